#include "message_filter.hpp"

#include <cstring>

namespace tovrel {
namespace {

std::uint64_t maskBit(std::int32_t msg) { return std::uint64_t{1} << (std::uint32_t(msg) & 63); }

std::size_t msgHome(std::int32_t msg) { return (std::uint32_t(msg) * 0x9E3779B9u) >> 25; }
static_assert(msgSetSize == 128, "msgHome takes 7 bits");

} // namespace

std::size_t msgIdRoom(const MessageFilter &f) { return maxMsgIds - f.msgIdCount; }

bool addMsgId(MessageFilter &f, std::int32_t msg) {
  std::uint32_t n = f.msgIdCount; // read once: the bound and the index are the same count
  if (n >= maxMsgIds)
    return false;
  f.msgIds[n] = msg;
  f.msgIdCount = n + 1;
  std::size_t i = msgHome(msg);
  while (f.msgSetUsed[i] && f.msgSet[i] != msg)
    i = (i + 1) & (msgSetSize - 1);
  f.msgSet[i] = msg; // the set is filled before the mask lets a message look into it
  f.msgSetUsed[i] = true;
  f.msgIdMask |= maskBit(msg);
  return true;
}

bool isListed(const MessageFilter &f, std::int32_t msg) {
  if ((f.msgIdMask & maskBit(msg)) == 0)
    return false;
  for (std::size_t i = msgHome(msg); f.msgSetUsed[i]; i = (i + 1) & (msgSetSize - 1))
    if (f.msgSet[i] == msg)
      return true;
  return false;
}

bool setHandlerName(MessageFilter &f, const char *name) {
  std::size_t n = std::strlen(name);
  if (n > maxHandlerName)
    return false;
  std::memcpy(f.handlerName, name, n + 1);
  ++f.nameSerial;
  return true;
}

std::uint32_t listedCount(const MessageFilter &f) { return f.msgIdCount; }

std::int32_t listedAt(const MessageFilter &f, std::size_t i) { return f.msgIds[i]; }

std::uint32_t handlerNameSerial(const MessageFilter &f) { return f.nameSerial; }

bool copyHandlerName(const MessageFilter &f, char (&out)[maxHandlerName + 1],
                     std::uint32_t &serial) {
  serial = f.nameSerial;
  std::memcpy(out, f.handlerName, sizeof out);
  return true;
}

void resetMessageFilter(MessageFilter &f) { f = {}; }

} // namespace tovrel
