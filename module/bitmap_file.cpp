/*
 * Builds BMP data in two steps. buildBitmapInfo fills an info block whose size, image size and
 * colour count all come from the depth class, and assembleBmpFile later reads those fields back
 * from the block to lay out the file header, the block and the pixels in one allocation. Both go
 * through the byte-wise helpers, so neither struct padding nor alignment matters.
 */
#include "bitmap_file.hpp"

#include <cstdlib>
#include <cstring>

namespace tovrel {
namespace {

void put16(std::uint8_t *p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(std::uint8_t *p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t get32(const std::uint8_t *p) {
  // The top byte is widened before its shift because a byte promoted to int could be pushed into
  // the sign bit.
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Offsets inside the info block.
enum : std::size_t {
  biSize = 0,
  biWidth = 4,
  biHeight = 8,
  biPlanes = 12,
  biBitCount = 14,
  biCompression = 16,
  biSizeImage = 20,
  biXPelsPerMeter = 24,
  biYPelsPerMeter = 28,
  biClrUsed = 32,
  biClrImportant = 36,
};

std::uint32_t colorTableEntries(std::uint16_t colorBits) {
  return colorBits < 24 ? std::uint32_t{1} << colorBits : 0;
}

// Row length padded to 32-bit words, times the rows: signed 32-bit arithmetic that wraps.
std::uint32_t imageSize(std::uint16_t colorBits, std::int32_t width, std::int32_t height) {
  // Adding 31 and clearing the low five bits rounds up to whole words: 24 bits by 3 pixels is 72,
  // which becomes 96 bits or 12 bytes a row.
  auto padded = static_cast<std::int32_t>((colorBits * static_cast<std::uint32_t>(width) + 31) &
                                          ~std::uint32_t{31});
  auto rowBytes = padded / 8; // exact: a multiple of 32, also when negative
  return static_cast<std::uint32_t>(rowBytes) * static_cast<std::uint32_t>(height);
}

} // namespace

std::uint16_t normalizeColorBits(std::uint16_t planes, std::uint16_t bitsPerPixel) {
  auto product = static_cast<std::uint16_t>(std::uint32_t{planes} * bitsPerPixel);
  // Each bound rounds up to the next class, so 15 gives 16; a product of 0 gives 4, since only
  // exactly 1 stays 1.
  if (product == 1)
    return 1;
  if (product <= 4)
    return 4;
  if (product <= 8)
    return 8;
  if (product <= 16)
    return 16;
  if (product <= 24)
    return 24;
  return 32;
}

std::size_t bitmapInfoSize(std::uint16_t planes, std::uint16_t bitsPerPixel) {
  return bmpInfoHeaderSize +
         std::size_t{4} * colorTableEntries(normalizeColorBits(planes, bitsPerPixel));
}

std::uint8_t *buildBitmapInfo(std::int32_t width, std::int32_t height, std::uint16_t planes,
                              std::uint16_t bitsPerPixel, ZeroedAlloc alloc) {
  std::uint16_t colorBits = normalizeColorBits(planes, bitsPerPixel);
  // The block's length and biClrUsed must come from the same class: assembleBmpFile copies 40 + 4
  // * biClrUsed bytes from it.
  auto *info = static_cast<std::uint8_t *>(alloc(bitmapInfoSize(planes, bitsPerPixel)));
  if (!info)
    return nullptr;
  put32(info + biSize, bmpInfoHeaderSize);
  put32(info + biWidth, static_cast<std::uint32_t>(width));
  put32(info + biHeight, static_cast<std::uint32_t>(height));
  put16(info + biPlanes, planes);
  put16(info + biBitCount, bitsPerPixel);
  put32(info + biCompression, 0);
  put32(info + biSizeImage, imageSize(colorBits, width, height));
  put32(info + biXPelsPerMeter, 0);
  put32(info + biYPelsPerMeter, 0);
  put32(info + biClrUsed, colorTableEntries(colorBits));
  put32(info + biClrImportant, 0);
  return info; // the colour table keeps the allocator's zeros
}

BmpFile assembleBmpFile(const std::uint8_t *info, const std::uint8_t *pixels,
                        std::size_t pixelCount) {
  std::uint32_t headerSize = get32(info + biSize);
  std::uint32_t clrUsed = get32(info + biClrUsed);
  // An 8-bit block with 256 colours puts the pixels at 14 + 40 + 1024 = 1078; one without a table,
  // at 54.
  std::uint32_t offBits = bmpFileHeaderSize + headerSize + 4 * clrUsed;
  std::uint32_t fileSize = offBits + get32(info + biSizeImage);

  // The length in bytes is computed wide so that no size can wrap into a short block.
  std::uint64_t infoBytes = bmpInfoHeaderSize + std::uint64_t{4} * clrUsed;
  std::uint64_t total = bmpFileHeaderSize + infoBytes + pixelCount;
  // pixelCount is tested by itself too, because a huge one could wrap the sum to a small total.
  if (total > PTRDIFF_MAX || pixelCount > PTRDIFF_MAX)
    return {nullptr, 0};
  auto *bytes = static_cast<std::uint8_t *>(std::malloc(static_cast<std::size_t>(total)));
  if (!bytes)
    return {nullptr, 0};

  put16(bytes + 0, 0x4D42);
  put32(bytes + 2, fileSize);
  put16(bytes + 6, 0);
  put16(bytes + 8, 0);
  put32(bytes + 10, offBits);
  std::memcpy(bytes + bmpFileHeaderSize, info, static_cast<std::size_t>(infoBytes));
  // With no pixels the copy is skipped, so the pointer may then be null.
  if (pixelCount > 0)
    std::memcpy(bytes + bmpFileHeaderSize + infoBytes, pixels, pixelCount);
  return {bytes, static_cast<std::size_t>(total)};
}

} // namespace tovrel
