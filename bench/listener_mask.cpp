// For the benchmark only, a prototype of a faster unlisted message: isListed tries a 64-bit
// mask of the listed numbers (one bit per number modulo 64) before the scan, so that a number
// whose bit is clear is refused at once. The list only grows, so the mask is rebuilt when its
// count changes; a change to the module itself would keep the mask in the listener state.
#include "listener.hpp"

namespace tovrel {

bool scanListed(const Listener &l, std::int32_t msg); // the module's own isListed

bool isListed(const Listener &l, std::int32_t msg) {
  static const Listener *maskOf;
  static std::uint32_t maskCount;
  static std::uint64_t mask;
  if (&l != maskOf || l.msgIdCount != maskCount) {
    mask = 0;
    for (std::uint32_t i = 0; i < l.msgIdCount; ++i)
      mask |= std::uint64_t{1} << (static_cast<std::uint32_t>(l.msgIds[i]) & 63);
    maskOf = &l;
    maskCount = l.msgIdCount;
  }
  if (!(mask >> (static_cast<std::uint32_t>(msg) & 63) & 1))
    return false;
  return scanListed(l, msg);
}

} // namespace tovrel
