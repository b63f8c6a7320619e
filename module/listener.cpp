#include "listener.hpp"

#include <cstring>

namespace tovrel {
namespace {

std::uint64_t maskBit(std::int32_t msg) { return std::uint64_t{1} << (std::uint32_t(msg) & 63); }

std::size_t msgHome(std::int32_t msg) { return (std::uint32_t(msg) * 0x9E3779B9u) >> 25; }
static_assert(msgSlots == 128, "msgHome takes 7 bits");

} // namespace

std::size_t msgIdRoom(const Listener &l) { return maxMsgIds - l.msgIdCount; }

bool addMsgId(Listener &l, std::int32_t msg) {
  std::uint32_t n = l.msgIdCount; // read once: the bound and the index are the same count
  if (n >= maxMsgIds)
    return false;
  l.msgIds[n] = msg;
  l.msgIdCount = n + 1;
  std::size_t i = msgHome(msg);
  while (l.msgSetUsed[i] && l.msgSet[i] != msg)
    i = (i + 1) & (msgSlots - 1);
  l.msgSet[i] = msg; // the set is filled before the mask lets a message look into it
  l.msgSetUsed[i] = true;
  l.msgIdMask |= maskBit(msg);
  return true;
}

bool isListed(const Listener &l, std::int32_t msg) {
  if ((l.msgIdMask & maskBit(msg)) == 0)
    return false;
  for (std::size_t i = msgHome(msg); l.msgSetUsed[i]; i = (i + 1) & (msgSlots - 1))
    if (l.msgSet[i] == msg)
      return true;
  return false;
}

bool setHandlerName(Listener &l, const char *name) {
  std::size_t n = std::strlen(name);
  if (n > maxHandlerName)
    return false;
  std::memcpy(l.handlerName, name, n + 1);
  ++l.nameSerial;
  return true;
}

} // namespace tovrel
