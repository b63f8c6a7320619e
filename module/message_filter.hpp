// The message filter: which message numbers reach the Lua handler, and the handler's name.
#pragma once
#include <cstddef>
#include <cstdint>

namespace tovrel {

constexpr std::size_t maxMsgIds = 32;
constexpr std::size_t maxHandlerName = 255;

// Places of the set of listed numbers, a power of two.
constexpr std::size_t msgSetSize = 4 * maxMsgIds;

struct MessageFilter {
  char handlerName[maxHandlerName + 1];
  std::uint32_t nameSerial; // counts the names set, so that a copy of the name can tell it is stale
  std::int32_t msgIds[maxMsgIds];
  std::uint32_t msgIdCount;
  // Bit n is set when a listed number has n as its low six bits: most unlisted messages are
  // told apart by it alone.
  std::uint64_t msgIdMask;
  // The listed numbers once each, by open addressing on a hash of the number: a listed number
  // is found after the same probes wherever it stands in the list.
  std::int32_t msgSet[msgSetSize];
  bool msgSetUsed[msgSetSize];
};

// How many more message numbers the list takes.
std::size_t msgIdRoom(const MessageFilter &f);
// Appends one number; false (and nothing changed) when the list is full.
bool addMsgId(MessageFilter &f, std::int32_t msg);
// Whether msg is listed.
bool isListed(const MessageFilter &f, std::int32_t msg);
// Copies name up to its first zero byte; false (and the old name kept) when it is too long.
bool setHandlerName(MessageFilter &f, const char *name);

// What a reader on any thread sees: the numbers listed so far and each of them, and the serial
// of the name in force.
std::uint32_t listedCount(const MessageFilter &f);
std::int32_t listedAt(const MessageFilter &f, std::size_t i);
std::uint32_t handlerNameSerial(const MessageFilter &f);
// Copies the name in force, zero-terminated, and gives its serial in `serial`; false (and `out`
// not to be used) when a name was being set meanwhile.
bool copyHandlerName(const MessageFilter &f, char (&out)[maxHandlerName + 1],
                     std::uint32_t &serial);
// Empty, as at load.
void resetMessageFilter(MessageFilter &f);

} // namespace tovrel
