#include "listener.hpp"

#include <cstring>

namespace tovrel {
namespace {

std::uint64_t maskBit(std::int32_t msg) { return std::uint64_t{1} << (std::uint32_t(msg) & 63); }

} // namespace

std::size_t msgIdRoom(const Listener &l) { return maxMsgIds - l.msgIdCount; }

bool addMsgId(Listener &l, std::int32_t msg) {
  std::uint32_t n = l.msgIdCount; // read once: the bound and the index are the same count
  if (n >= maxMsgIds)
    return false;
  l.msgIds[n] = msg;
  l.msgIdCount = n + 1;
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

} // namespace tovrel
