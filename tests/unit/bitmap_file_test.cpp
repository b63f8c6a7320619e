/*
 * Checks the byte layout of a BMP made in two steps: buildBitmapInfo makes the 40-byte header and
 * colour table through an allocator the test supplies, then assembleBmpFile puts 14 bytes in front
 * of that block and the pixels behind it. A table of cases drives both steps and reads the fields
 * back at fixed offsets; the single tests cover exact bytes, a failing allocator, the depth
 * classes and overflow. Both blocks belong to the caller and are released with std::free.
 */
#include "bitmap_file.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace tovrel;

namespace {

// Reads little-endian whatever the host's byte order. The top byte is cast first because 0x80 or
// more, shifted by 24 as a promoted int, would not fit a signed int.
std::uint32_t u32(const std::uint8_t *p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t u16(const std::uint8_t *p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// Size asked for in the latest recordingCalloc call; the parameterized test clears it before
// building, so a value left by an earlier case cannot pass.
std::size_t requested;
void *recordingCalloc(std::size_t n) {
  requested = n;
  return std::calloc(1, n);
}
void *noMemory(std::size_t) { return nullptr; }

struct Case {
  const char *name;
  std::int32_t width, height;
  std::uint16_t planes, bits;
  std::uint16_t colorBits;
  // Entries of 4 bytes each that infoSize counts behind the header: 256 give 40 + 1024 = 1064.
  std::uint32_t clrUsed;
  std::size_t infoSize;
  std::uint32_t sizeImage; // 32-bit pattern
  std::size_t pixels;      // pixel bytes handed to the assembly
  std::uint32_t bfSize;
};

// Sizes follow the depth class; biBitCount keeps the bitmap's own bits per pixel.
const Case cases[] = {
    {"16x16 at 32 bpp", 16, 16, 1, 32, 32, 0, 40, 1024, 1024, 1078},
    {"3x2 at 24 bpp pads rows to 12 bytes", 3, 2, 1, 24, 24, 0, 40, 24, 24, 78},
    {"2 bpp is depth class 4", 5, 3, 1, 2, 4, 16, 104, 12, 12, 130},
    {"0 planes is depth class 4", 8, 2, 0, 8, 4, 16, 104, 8, 8, 126},
    {"0 bpp is depth class 4", 8, 2, 1, 0, 4, 16, 104, 8, 8, 126},
    {"1 bpp", 33, 2, 1, 1, 1, 2, 48, 16, 16, 78},
    {"8 bpp", 3, 3, 1, 8, 8, 256, 1064, 12, 12, 1090},
    {"16 bpp has 65536 colour entries", 2, 2, 1, 16, 16, 65536, 262184, 8, 8, 262206},
    {"4 planes of 8 bits is depth class 32", 1, 1, 4, 8, 32, 0, 40, 4, 4, 58},
    {"product wraps to 0 in 16 bits", 4, 4, 256, 256, 4, 16, 104, 16, 16, 134},
    {"negative height wraps the image size", 16, -16, 1, 32, 32, 0, 40, 0xFFFFFC00u, 1024,
     0xFFFFFC36u},
    {"fewer pixel bytes than the image size", 16, 16, 1, 32, 32, 0, 40, 1024, 100, 1078},
    {"more pixel bytes than the image size", 2, 2, 1, 24, 24, 0, 40, 16, 40, 70},
    {"no pixel bytes", 16, 16, 1, 32, 32, 0, 40, 1024, 0, 1078},
    {"zero width", 0, 5, 1, 32, 32, 0, 40, 0, 0, 54},
};

class BitmapFile : public ::testing::TestWithParam<Case> {};

TEST_P(BitmapFile, InfoBlockAndFileBytes) {
  const Case &c = GetParam();
  EXPECT_EQ(normalizeColorBits(c.planes, c.bits), c.colorBits);
  EXPECT_EQ(bitmapInfoSize(c.planes, c.bits), c.infoSize);

  requested = 0;
  std::uint8_t *info = buildBitmapInfo(c.width, c.height, c.planes, c.bits, recordingCalloc);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(requested, c.infoSize);
  EXPECT_EQ(u32(info + 0), 40u);
  EXPECT_EQ(u32(info + 4), static_cast<std::uint32_t>(c.width));
  EXPECT_EQ(u32(info + 8), static_cast<std::uint32_t>(c.height));
  EXPECT_EQ(u16(info + 12), c.planes);
  EXPECT_EQ(u16(info + 14), c.bits);
  EXPECT_EQ(u32(info + 16), 0u);
  EXPECT_EQ(u32(info + 20), c.sizeImage);
  EXPECT_EQ(u32(info + 24), 0u);
  EXPECT_EQ(u32(info + 28), 0u);
  EXPECT_EQ(u32(info + 32), c.clrUsed);
  EXPECT_EQ(u32(info + 36), 0u);
  // ASSERT stops at the first wrong byte; the 16 bpp case walks 262144 of them.
  for (std::size_t i = 40; i < c.infoSize; ++i)
    ASSERT_EQ(info[i], 0) << "colour table byte " << i;

  std::vector<std::uint8_t> pixels(c.pixels);
  for (std::size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = static_cast<std::uint8_t>(i * 7 + 1);
  BmpFile file = assembleBmpFile(info, pixels.empty() ? nullptr : pixels.data(), pixels.size());
  ASSERT_NE(file.bytes, nullptr);
  // The block's length follows the pixel bytes handed over, while the size field at offset 2
  // follows the image size: with 100 bytes for a 1024-byte image, 14 + 40 + 100 = 154 against
  // 1078.
  EXPECT_EQ(file.size, 14 + c.infoSize + c.pixels);
  EXPECT_EQ(u16(file.bytes), 0x4D42);
  EXPECT_EQ(file.bytes[0], 'B');
  EXPECT_EQ(file.bytes[1], 'M');
  EXPECT_EQ(u32(file.bytes + 2), c.bfSize);
  EXPECT_EQ(u32(file.bytes + 6), 0u);
  EXPECT_EQ(u32(file.bytes + 10), 14 + c.infoSize);
  EXPECT_EQ(std::memcmp(file.bytes + 14, info, c.infoSize), 0);
  // An empty vector's data() may be null, which memcmp must not be given even for zero bytes.
  if (c.pixels > 0) {
    EXPECT_EQ(std::memcmp(file.bytes + 14 + c.infoSize, pixels.data(), c.pixels), 0);
  }
  std::free(file.bytes);
  std::free(info);
}

// GoogleTest takes only letters, digits and underscores in these names and needs them unique, so
// case names must still differ after the replacement.
INSTANTIATE_TEST_SUITE_P(EdgeCases, BitmapFile, ::testing::ValuesIn(cases), [](const auto &info) {
  std::string name;
  for (const char *p = info.param.name; *p; ++p)
    name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
});

TEST(BitmapFile, FirstBytesOf16x16At32Bpp) {
  const std::uint8_t want[54] = {
      0x42, 0x4D, 0x36, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x36, 0x00, 0x00,
      0x00, 0x28, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00,
      0x01, 0x00, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00}; // then 16 zero bytes
  std::uint8_t *info = buildBitmapInfo(16, 16, 1, 32, recordingCalloc);
  ASSERT_NE(info, nullptr);
  std::vector<std::uint8_t> pixels(1024, 0xAB);
  BmpFile file = assembleBmpFile(info, pixels.data(), pixels.size());
  // Must hold before the comparisons, which read up to byte 1078 of the block.
  ASSERT_EQ(file.size, 1078u);
  EXPECT_EQ(std::memcmp(file.bytes, want, sizeof want), 0);
  EXPECT_EQ(std::memcmp(file.bytes + 54, pixels.data(), pixels.size()), 0);
  std::free(file.bytes);
  std::free(info);
}

TEST(BitmapFile, SixteenBitPixelsBeginBehindTheColourRoom) {
  std::uint8_t *info = buildBitmapInfo(2, 2, 1, 16, recordingCalloc);
  ASSERT_NE(info, nullptr);
  const std::uint8_t pixels[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  BmpFile file = assembleBmpFile(info, pixels, sizeof pixels);
  // 14 + 40 + 65536 * 4 = 262198 bytes come before the first pixel.
  ASSERT_EQ(file.size, 262198u + sizeof pixels);
  EXPECT_EQ(u32(file.bytes + 10), 262198u);
  EXPECT_EQ(std::memcmp(file.bytes + 262198, pixels, sizeof pixels), 0);
  std::free(file.bytes);
  std::free(info);
}

TEST(BitmapFile, NoMemoryGivesNoBlock) {
  EXPECT_EQ(buildBitmapInfo(16, 16, 1, 32, noMemory), nullptr);
}

// Only the low 16 bits of the product count: 0x8000 * 2 leaves 0 and gives class 4, 0xFFFF *
// 0xFFFF leaves 1 and gives class 1.
TEST(BitmapFile, ColourClassByProduct) {
  // Product of planes and bits per pixel, in its low 16 bits, to depth class.
  const struct {
    std::uint16_t planes, bits, colorBits;
  } rows[] = {{1, 1, 1},      {0, 0, 4},      {1, 2, 4},       {1, 3, 4},          {2, 2, 4},
              {1, 5, 8},      {1, 8, 8},      {3, 3, 16},      {1, 16, 16},        {1, 17, 24},
              {3, 8, 24},     {1, 25, 32},    {1, 32, 32},     {2, 32, 32},        {1, 0xFFFF, 32},
              {0x8000, 2, 4}, {0x8001, 2, 4}, {0x7FFF, 2, 32}, {0xFFFF, 0xFFFF, 1}};
  for (const auto &r : rows)
    EXPECT_EQ(normalizeColorBits(r.planes, r.bits), r.colorBits) << r.planes << " x " << r.bits;
}

TEST(BitmapFile, WidthOverflowWrapsInSignedArithmetic) {
  // 32 * 0x7FFFFFFF + 31 wraps to -1 before clearing the low bits: rows of -4 bytes.
  std::uint8_t *info = buildBitmapInfo(0x7FFFFFFF, 3, 1, 32, recordingCalloc);
  ASSERT_NE(info, nullptr);
  // Three rows of -4 bytes give -12, stored as 0xFFFFFFF4.
  EXPECT_EQ(u32(info + 20), static_cast<std::uint32_t>(-12));
  std::free(info);
}

} // namespace
