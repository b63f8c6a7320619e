// The bitmap builders: any width, height, planes, bits per pixel and pixel bytes give an info
// block and a file whose every field and length follow the BMP formulas, with 32-bit wrap.
// Input: width (i32), height (i32), planes (u16), bits per pixel (u16), then the pixel bytes.
#include "bitmap_file.hpp"
#include "fuzz_check.hpp"

#include <cstring>

namespace {

// The pixel bytes of one input are capped, so that every input stays fast.
constexpr std::size_t maxPixelBytes = 1 << 16;

std::uint32_t get16(const std::uint8_t *p) { return p[0] | p[1] << 8; }
std::uint32_t get32(const std::uint8_t *p) { return get16(p) | get16(p + 2) << 16; }

// 32-bit two's complement of any value.
std::uint32_t wrap(std::int64_t v) { return static_cast<std::uint32_t>(v); }
std::int32_t wrapSigned(std::int64_t v) { return static_cast<std::int32_t>(wrap(v)); }

// The depth class: the first row whose range holds the low 16 bits of planes × bits.
std::uint32_t depthClass(std::uint16_t planes, std::uint16_t bits) {
  struct Row {
    std::uint32_t low, high, colorBits;
  };
  constexpr Row rows[] = {{1, 1, 1},   {0, 4, 4},    {5, 8, 8},
                          {9, 16, 16}, {17, 24, 24}, {25, 0xFFFF, 32}};
  const std::uint32_t product = (std::uint32_t{planes} * bits) & 0xFFFF;
  for (const Row &row : rows)
    if (product >= row.low && product <= row.high)
      return row.colorBits;
  fuzz::fail("a product outside every row", __FILE__, __LINE__);
}

// Rows padded to whole 32-bit words, times the rows, all in wrapping signed 32-bit arithmetic.
std::uint32_t imageSize(std::uint32_t colorBits, std::int32_t width, std::int32_t height) {
  const std::int32_t bits = wrapSigned(std::int64_t{colorBits} * width + 31);
  const std::int32_t padded = wrapSigned(bits - (bits & 31)); // five low bits cleared
  return wrap(std::int64_t{padded / 8} * height);
}

std::size_t requested;
void *recordingCalloc(std::size_t n) {
  requested = n;
  return std::calloc(1, n);
}
void *noMemory(std::size_t) { return nullptr; }

bool allZero(const std::uint8_t *p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (p[i] != 0)
      return false;
  return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  fuzz::Reader in{data, size};
  const auto width = static_cast<std::int32_t>(in.u32());
  const auto height = static_cast<std::int32_t>(in.u32());
  const std::uint16_t planes = in.u16();
  const std::uint16_t bits = in.u16();
  const std::uint8_t *pixels = in.data;
  const std::size_t pixelCount = in.size < maxPixelBytes ? in.size : maxPixelBytes;

  const std::uint32_t colorBits = depthClass(planes, bits);
  FUZZ_CHECK(tovrel::normalizeColorBits(planes, bits) == colorBits);
  const std::uint32_t clrUsed = colorBits < 24 ? std::uint32_t{1} << colorBits : 0;
  const std::size_t blockSize = 40 + std::size_t{4} * clrUsed;
  FUZZ_CHECK(tovrel::bitmapInfoSize(planes, bits) == blockSize);

  FUZZ_CHECK(tovrel::buildBitmapInfo(width, height, planes, bits, noMemory) == nullptr);
  requested = 0;
  std::uint8_t *info = tovrel::buildBitmapInfo(width, height, planes, bits, recordingCalloc);
  FUZZ_CHECK(info != nullptr && requested == blockSize);

  const std::uint32_t sizeImage = imageSize(colorBits, width, height);
  FUZZ_CHECK(get32(info + 0) == 40);
  FUZZ_CHECK(get32(info + 4) == static_cast<std::uint32_t>(width));
  FUZZ_CHECK(get32(info + 8) == static_cast<std::uint32_t>(height));
  FUZZ_CHECK(get16(info + 12) == planes);
  FUZZ_CHECK(get16(info + 14) == bits); // the bitmap's own bits, not the depth class
  FUZZ_CHECK(get32(info + 16) == 0);
  FUZZ_CHECK(get32(info + 20) == sizeImage);
  FUZZ_CHECK(get32(info + 24) == 0 && get32(info + 28) == 0);
  FUZZ_CHECK(get32(info + 32) == clrUsed);
  FUZZ_CHECK(get32(info + 36) == 0);
  FUZZ_CHECK(allZero(info + 40, blockSize - 40)); // the colour table is room only

  const tovrel::BmpFile file = tovrel::assembleBmpFile(info, pixels, pixelCount);
  FUZZ_CHECK(file.bytes != nullptr);
  FUZZ_CHECK(file.size == 14 + blockSize + pixelCount);
  const std::uint8_t *b = file.bytes;
  FUZZ_CHECK(b[0] == 'B' && b[1] == 'M');
  FUZZ_CHECK(get32(b + 2) == wrap(std::int64_t{14} + 40 + 4 * std::int64_t{clrUsed} + sizeImage));
  FUZZ_CHECK(get16(b + 6) == 0 && get16(b + 8) == 0);
  FUZZ_CHECK(get32(b + 10) == wrap(std::int64_t{14} + 40 + 4 * std::int64_t{clrUsed}));
  FUZZ_CHECK(std::memcmp(b + 14, info, blockSize) == 0);
  FUZZ_CHECK(pixelCount == 0 || std::memcmp(b + 14 + blockSize, pixels, pixelCount) == 0);

  std::free(file.bytes);
  std::free(info);
  return 0;
}
