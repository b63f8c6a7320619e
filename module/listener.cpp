#include "listener.hpp"

#include <cstring>

namespace tovrel {
namespace {

std::uint64_t maskBit(std::int32_t msg) { return std::uint64_t{1} << (std::uint32_t(msg) & 63); }

} // namespace

std::size_t msgIdRoom(const Listener &l) { return maxMsgIds - l.msgIdCount; }

bool addMsgId(Listener &l, std::int32_t msg) {
  if (l.msgIdCount >= maxMsgIds)
    return false;
  l.msgIds[l.msgIdCount++] = msg;
  l.msgIdMask |= maskBit(msg);
  return true;
}

bool isListed(const Listener &l, std::int32_t msg) {
  if ((l.msgIdMask & maskBit(msg)) == 0)
    return false;
  for (std::uint32_t i = 0; i < l.msgIdCount; ++i)
    if (l.msgIds[i] == msg)
      return true;
  return false;
}

bool setHandlerName(Listener &l, const char *name) {
  std::size_t n = std::strlen(name);
  if (n > maxHandlerName)
    return false;
  std::memcpy(l.handlerName, name, n + 1);
  return true;
}

const Subclass *findSubclass(const SubclassTable &t, std::uintptr_t window) {
  for (std::uint32_t i = 0; i < t.count; ++i)
    if (t.entries[i].window == window)
      return &t.entries[i];
  return nullptr;
}

bool isFull(const SubclassTable &t) { return t.count >= maxWindows; }

bool addSubclass(SubclassTable &t, Subclass entry) {
  if (isFull(t) || findSubclass(t, entry.window))
    return false;
  t.entries[t.count++] = entry;
  return true;
}

bool isInstalledValue(const SubclassTable &t, std::uintptr_t value) {
  for (std::uint32_t i = 0; i < t.count; ++i)
    if (t.entries[i].installed == value)
      return true;
  return false;
}

void removeSubclass(SubclassTable &t, std::uintptr_t window) {
  for (std::uint32_t i = 0; i < t.count; ++i)
    if (t.entries[i].window == window) {
      t.entries[i] = t.entries[--t.count];
      return;
    }
}

} // namespace tovrel
