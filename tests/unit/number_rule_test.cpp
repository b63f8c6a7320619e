// The one integer rule at 32 and at 64 bits, against an independent reading of it: the C
// library's round to nearest even (exact on any double), then the remainder modulo 2^32 or 2^64
// (also exact).
#include "number_rule.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace {

// Serves as the expected value for the 32-bit tests. nearbyint follows the current rounding mode,
// which by default is nearest even, so 2.5 gives 2 and -3.5 gives -4.
std::int32_t reference(double v) {
  // Has to come first: fmod of an infinity is NaN, and converting NaN to an integer is undefined.
  if (!std::isfinite(v))
    return 0;
  double wrapped = std::fmod(std::nearbyint(v), 4294967296.0); // in (-2^32, 2^32)
  // The step through int64 is needed because converting a negative double straight to an unsigned
  // type is undefined. From int64 the narrowing is modulo 2^32: -2147483649 becomes 2147483647,
  // and 4294967295 becomes -1.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(wrapped)));
}

std::int64_t reference64(double v) {
  if (!std::isfinite(v))
    return 0;
  double wrapped = std::fmod(std::nearbyint(v), 18446744073709551616.0); // in (-2^64, 2^64)
  // A remainder just under 2^64 does not fit int64, so the sign is set aside and the magnitude
  // converted as unsigned. Unsigned negation then wraps: -2^64 - 8192 leaves -8192, magnitude
  // 8192, and 0 - 8192 reads back as -8192.
  std::uint64_t magnitude = static_cast<std::uint64_t>(std::fabs(wrapped));
  return static_cast<std::int64_t>(wrapped < 0 ? 0 - magnitude : magnitude);
}

double fromBits(std::uint64_t bits) {
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// Each row checks both the function and the reference, so a mistake in the reference cannot hide
// behind the random test. The rows sit on ties and wraps: 2^51 - 0.5 is a tie that goes to the
// even 2^51, whose low 32 bits are 0.
TEST(NumberInt32, EdgesOfEveryRange) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double v;
    std::int32_t want;
  } cases[] = {
      {0.5, 0},
      {std::nextafter(0.5, 1.0), 1},
      {std::nextafter(0.5, 0.0), 0},
      {1.5, 2},
      {2.5, 2},
      {-2.5, -2},
      {-3.5, -4},
      {2.7, 3},
      {2147483647.5, -2147483648},
      {2147483648.0, -2147483648},
      {-2147483648.5, -2147483648},
      {-2147483649.0, 2147483647},
      {4294967295.0, -1},
      {4294967296.0 + 32, 32},
      {std::ldexp(1, 51) - 0.5, 0},
      {std::ldexp(1, 52) - 0.5, 0},
      {std::ldexp(1, 52) + 3, 3},
      {std::ldexp(1, 63) + std::ldexp(1, 40), 0},
      {-std::ldexp(1, 62) - std::ldexp(1, 31), -2147483648},
      {DBL_MAX, 0},
      {DBL_MIN, 0},
      {DBL_TRUE_MIN, 0},
      {-0.0, 0},
      {inf, 0},
      {-inf, 0},
      {std::nan(""), 0},
      {-std::nan(""), 0},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(tovrel::int32FromNumber(c.v), c.want) << c.v;
    EXPECT_EQ(reference(c.v), c.want) << "the reference itself, " << c.v;
  }
}

// Random bit patterns over every exponent where the result is not simply 0, with the neighbours
// of each value and of its halves.
TEST(NumberInt32, AgreesWithTheReferenceEverywhere) {
  // The fixed seed repeats the same values on each run, so a mismatch can be reproduced.
  std::mt19937_64 random(13);
  for (int i = 0; i < 300000; ++i) {
    std::uint64_t exponent = 1022 + random() % 64; // 0.5 up to 2^64
    // The mask keeps the sign and the 52 fraction bits and clears the exponent field, which the
    // chosen exponent then fills. Field 1022 stands for magnitudes from 0.5 to just below 1.
    std::uint64_t bits = (random() & 0x800fffffffffffffu) | exponent << 52;
    double v = fromBits(bits);
    // The tie beside v. From 2^52 in magnitude doubles are at least 1 apart, so there the sum
    // rounds to a whole number.
    double half = std::floor(v) + 0.5;
    // Stepping towards 2 * v moves away from zero for either sign, because v and half are never
    // zero here.
    for (double x : {v, std::nextafter(v, 0.0), std::nextafter(v, 2 * v), half,
                     std::nextafter(half, 0.0), std::nextafter(half, 2 * half)})
      ASSERT_EQ(tovrel::int32FromNumber(x), reference(x)) << std::hexfloat << x;
  }
}

// Holds values the 32-bit rule would cut, then the wrap at 2^63 and 2^64. The largest double below
// 2^63 is 2^63 - 1024, which is INT64_MAX - 1023.
TEST(NumberInt64, EdgesOfEveryRange) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::int64_t two53 = std::int64_t{1} << 53;
  struct Case {
    double v;
    std::int64_t want;
  } cases[] = {
      {0.5, 0},
      {2.5, 2},
      {-3.5, -4},
      {2.7, 3},
      {2147483648.0, 2147483648},
      {4294967295.0, 4294967295},
      {4294967296.0 + 32, 4294967328},
      {-(4294967296.0 + 32), -4294967328},
      {std::ldexp(1, 40) + 3, (std::int64_t{1} << 40) + 3},
      {std::ldexp(1, 51) - 0.5, std::int64_t{1} << 51},
      {std::ldexp(1, 51) + 1.5, (std::int64_t{1} << 51) + 2},
      {std::ldexp(1, 53), two53},
      {std::ldexp(1, 53) + 2, two53 + 2},
      {std::ldexp(1, 63) - 1024, INT64_MAX - 1023},
      {std::ldexp(1, 63), INT64_MIN},
      {-std::ldexp(1, 63), INT64_MIN},
      {std::ldexp(1, 64), 0},
      {std::ldexp(1, 64) + std::ldexp(1, 12), 4096},
      {std::ldexp(1, 64) + std::ldexp(1, 63), INT64_MIN},
      {-std::ldexp(1, 64) - std::ldexp(1, 13), -8192},
      {std::ldexp(1, 1000), 0},
      {DBL_MAX, 0},
      {DBL_TRUE_MIN, 0},
      {-1.0, -1},
      {inf, 0},
      {-inf, 0},
      {std::nan(""), 0},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(tovrel::int64FromNumber(c.v), c.want) << std::hexfloat << c.v;
    EXPECT_EQ(reference64(c.v), c.want) << "the reference itself, " << std::hexfloat << c.v;
  }
}

TEST(NumberInt64, AgreesWithTheReferenceEverywhere) {
  std::mt19937_64 random(17);
  for (int i = 0; i < 300000; ++i) {
    // The exponents go past 2^64 because such values can still leave a remainder: 2^64 + 4096
    // gives 4096.
    std::uint64_t exponent = 1022 + random() % 96; // 0.5 up to 2^96
    std::uint64_t bits = (random() & 0x800fffffffffffffu) | exponent << 52;
    double v = fromBits(bits);
    double half = std::floor(v) + 0.5;
    for (double x : {v, std::nextafter(v, 0.0), std::nextafter(v, 2 * v), half,
                     std::nextafter(half, 0.0), std::nextafter(half, 2 * half)})
      ASSERT_EQ(tovrel::int64FromNumber(x), reference64(x)) << std::hexfloat << x;
  }
}

} // namespace
