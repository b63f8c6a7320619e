// A Lua number as the platform's 32-bit integer, by one rule on every Lua 5.1 runtime: rounded
// to the nearest integer with ties to even, then its low 32 bits read as signed (so 0x90000000
// keeps its bit pattern). NaN and the infinities give 0.
#pragma once
#include <cstdint>
#include <cstring>

namespace tovrel {

inline std::int32_t int32FromNumber(double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  int exponent = static_cast<int>(bits >> 52 & 0x7ff);
  if (exponent == 0x7ff || exponent == 0)
    return 0; // NaN, infinities; zeros and subnormals round to 0
  std::uint64_t mantissa = (bits & 0xfffffffffffffu) | std::uint64_t{1} << 52;
  // v is mantissa * 2^scale.
  int scale = exponent - 1075;
  std::uint32_t magnitude = 0; // also for 2^32 and above, and below one half
  if (scale >= 0 && scale < 32) {
    magnitude = static_cast<std::uint32_t>(mantissa << scale);
  } else if (scale < 0 && scale >= -53) {
    int drop = -scale;
    std::uint64_t whole = mantissa >> drop;
    std::uint64_t rest = mantissa & ((std::uint64_t{1} << drop) - 1);
    std::uint64_t half = std::uint64_t{1} << (drop - 1);
    if (rest > half || (rest == half && (whole & 1)))
      ++whole;
    magnitude = static_cast<std::uint32_t>(whole);
  }
  bool negative = bits >> 63;
  return static_cast<std::int32_t>(negative ? 0u - magnitude : magnitude);
}

} // namespace tovrel
