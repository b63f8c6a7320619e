#include "message_filter.hpp"

#include <cstring>

namespace tovrel {
namespace {

constexpr auto relaxed = std::memory_order_relaxed;
constexpr auto acquire = std::memory_order_acquire;
constexpr auto release = std::memory_order_release;

// The mask's word and bit of a number's low six bits.
std::size_t maskWord(std::int32_t msg) { return (std::uint32_t(msg) >> 5) & 1; }
std::uint32_t maskBit(std::int32_t msg) { return std::uint32_t{1} << (std::uint32_t(msg) & 31); }

std::size_t msgHome(std::int32_t msg) { return (std::uint32_t(msg) * 0x9E3779B9u) >> 25; }
static_assert(msgSetSize == 128, "msgHome takes 7 bits");

std::size_t nextPlace(std::size_t i) { return (i + 1) & (msgSetSize - 1); }

// Puts msg in the set, unless a place holds it already. At most maxMsgIds places are ever
// taken (one per entry of the list), so an empty one is always ahead.
void putInSet(MessageFilter &f, std::int32_t msg) {
  for (std::size_t i = msgHome(msg);; i = nextPlace(i)) {
    std::uint8_t place = f.msgSetPlace[i].load(acquire);
    if (place == placeEmpty && f.msgSetPlace[i].compare_exchange_strong(place, placeFilling)) {
      f.msgSet[i].store(msg, relaxed);
      f.msgSetPlace[i].store(placeHolds, release);
      return;
    }
    // As found, or as another thread made it meanwhile (which may be the same number: then it
    // stands twice, which finds it all the same).
    if (place == placeHolds && f.msgSet[i].load(relaxed) == msg)
      return;
  }
}

} // namespace

std::size_t msgIdRoom(const MessageFilter &f) { return maxMsgIds - f.msgIdCount.load(acquire); }

bool addMsgId(MessageFilter &f, std::int32_t msg) {
  std::uint32_t n = f.msgIdCount.load(relaxed);
  do
    if (n >= maxMsgIds)
      return false;
  while (!f.msgIdCount.compare_exchange_weak(n, n + 1, std::memory_order_acq_rel, relaxed));
  f.msgIds[n].store(msg, relaxed);
  putInSet(f, msg);
  f.msgIdMask[maskWord(msg)].fetch_or(maskBit(msg), release); // the set first, then the mask
  return true;
}

bool isListed(const MessageFilter &f, std::int32_t msg) {
  if ((f.msgIdMask[maskWord(msg)].load(acquire) & maskBit(msg)) == 0)
    return false;
  for (std::size_t i = msgHome(msg);; i = nextPlace(i)) {
    std::uint8_t place = f.msgSetPlace[i].load(acquire);
    if (place == placeEmpty)
      return false;
    if (place == placeHolds && f.msgSet[i].load(relaxed) == msg)
      return true;
  }
}

bool setHandlerName(MessageFilter &f, const char *name) {
  std::size_t n = std::strlen(name);
  if (n > maxHandlerName)
    return false;
  f.nameSerial.fetch_add(1, std::memory_order_acq_rel); // odd: being written
  for (std::size_t i = 0; i <= n; ++i)
    f.handlerName[i].store(name[i], relaxed);
  f.nameSerial.fetch_add(1, release); // even: written
  return true;
}

std::uint32_t listedCount(const MessageFilter &f) { return f.msgIdCount.load(acquire); }

std::int32_t listedAt(const MessageFilter &f, std::size_t i) { return f.msgIds[i].load(relaxed); }

std::uint32_t handlerNameSerial(const MessageFilter &f) { return f.nameSerial.load(acquire); }

bool copyHandlerName(const MessageFilter &f, char (&out)[maxHandlerName + 1],
                     std::uint32_t &serial) {
  std::uint32_t before = f.nameSerial.load(acquire);
  if (before & 1)
    return false;
  // Each load acquires, so that the second reading comes after them all.
  for (std::size_t i = 0; i <= maxHandlerName; ++i)
    if ((out[i] = f.handlerName[i].load(acquire)) == '\0')
      break;
  out[maxHandlerName] = '\0';
  if (f.nameSerial.load(relaxed) != before)
    return false;
  serial = before;
  return true;
}

void resetMessageFilter(MessageFilter &f) {
  for (auto &c : f.handlerName)
    c.store('\0', relaxed);
  f.nameSerial.store(0, relaxed);
  for (auto &id : f.msgIds)
    id.store(0, relaxed);
  f.msgIdCount.store(0, relaxed);
  for (auto &w : f.msgIdMask)
    w.store(0, relaxed);
  for (std::size_t i = 0; i < msgSetSize; ++i) {
    f.msgSet[i].store(0, relaxed);
    f.msgSetPlace[i].store(placeEmpty, relaxed);
  }
}

} // namespace tovrel
