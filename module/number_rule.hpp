// A Lua number as one of the platform's integers, by one rule on every Lua 5.1 runtime: rounded
// to the nearest integer with ties to even, then its low 32 or 64 bits read as signed (so
// 0x90000000 keeps its bit pattern in 32 bits). NaN and the infinities give 0.
#pragma once
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace tovrel {

// Int is std::int32_t or std::int64_t.
template <class Int> Int integerFromNumber(double v) {
  using Bits = std::make_unsigned_t<Int>;
  constexpr int width = 8 * sizeof(Int);
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  int exponent = static_cast<int>(bits >> 52 & 0x7ff);
  if (exponent == 0x7ff || exponent == 0)
    return 0; // NaN, infinities; zeros and subnormals round to 0
  std::uint64_t mantissa = (bits & 0xfffffffffffffu) | std::uint64_t{1} << 52;
  // v is mantissa * 2^scale.
  int scale = exponent - 1075;
  Bits magnitude = 0; // also for 2^width and above, and below one half
  if (scale >= 0 && scale < width) {
    magnitude = static_cast<Bits>(mantissa << scale);
  } else if (scale < 0 && scale >= -53) {
    int drop = -scale;
    std::uint64_t whole = mantissa >> drop;
    std::uint64_t rest = mantissa & ((std::uint64_t{1} << drop) - 1);
    std::uint64_t half = std::uint64_t{1} << (drop - 1);
    if (rest > half || (rest == half && (whole & 1)))
      ++whole;
    magnitude = static_cast<Bits>(whole);
  }
  bool negative = bits >> 63;
  return static_cast<Int>(negative ? Bits{0} - magnitude : magnitude);
}

inline std::int32_t int32FromNumber(double v) { return integerFromNumber<std::int32_t>(v); }
inline std::int64_t int64FromNumber(double v) { return integerFromNumber<std::int64_t>(v); }

} // namespace tovrel
