// The message filter: which message numbers reach the Lua handler, and the handler's name. One
// per process: msgListen writes it on any thread while windowProc reads it on every thread, so
// every field is atomic; what a reader may rely on is in the comments. Its rules:
// docs/module.md, "The bridge's rules".
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace tovrel {

constexpr std::size_t maxMsgIds = 32;
constexpr std::size_t maxHandlerName = 255;

// Places of the set of listed numbers, a power of two.
constexpr std::size_t msgSetSize = 4 * maxMsgIds;

// What a place of the set holds.
enum : std::uint8_t { placeEmpty, placeFilling, placeHolds };

struct MessageFilter {
  // The name, and a serial that is odd while a name is being written and counts up by two for
  // each name set (both ends released), so that a copy made between two equal even readings is
  // one whole name.
  std::atomic<char> handlerName[maxHandlerName + 1];
  std::atomic<std::uint32_t> nameSerial;
  // The listed numbers in the order given; the count is the entries taken, by compare-exchange,
  // so that two threads never take the same one (the list is read by the room check and tests).
  std::atomic<std::int32_t> msgIds[maxMsgIds];
  std::atomic<std::uint32_t> msgIdCount;
  // Bit n % 32 of word n / 32 is set when a listed number has n as its low six bits: most
  // unlisted messages are told apart by it alone. Set (release) once the number is in the set,
  // and read with acquire, so that a reader that sees the bit finds the number.
  std::atomic<std::uint32_t> msgIdMask[2];
  // The listed numbers once each, by open addressing on a hash of the number: a listed number
  // is found after the same probes wherever it stands in the list. A place is taken by
  // compare-exchange and holds its number (release) once it is written.
  std::atomic<std::int32_t> msgSet[msgSetSize];
  std::atomic<std::uint8_t> msgSetPlace[msgSetSize];
};

// How many more message numbers the list takes.
std::size_t msgIdRoom(const MessageFilter &f);
// Appends one number; false (and nothing changed) when the list is full.
bool addMsgId(MessageFilter &f, std::int32_t msg);
// Whether msg is listed.
bool isListed(const MessageFilter &f, std::int32_t msg);
// Copies name up to its first zero byte; false (and the old name kept) when it is too long. Two
// names set at the same moment on two threads may leave either, or a mix of both, in force: no
// lock is taken, and a host that listens from two threads at once orders those calls itself.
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
