// The bytes of a BMP file: depth class, info block (header plus colour-table room) and the
// whole file. Every field is written byte by byte, little-endian and packed.
#pragma once
#include <cstddef>
#include <cstdint>

namespace tovrel {

constexpr std::size_t bmpFileHeaderSize = 14;
constexpr std::size_t bmpInfoHeaderSize = 40;

// The depth class (1, 4, 8, 16, 24 or 32) of a bitmap with these planes and bits per pixel.
std::uint16_t normalizeColorBits(std::uint16_t planes, std::uint16_t bitsPerPixel);

// Length of the info block for a bitmap of this depth: 40 bytes plus the colour-table room.
std::size_t bitmapInfoSize(std::uint16_t planes, std::uint16_t bitsPerPixel);

// Memory for an info block; it must come back zero-filled (or null when none can be had).
using ZeroedAlloc = void *(*)(std::size_t bytes);

// An info block of bitmapInfoSize bytes taken from `alloc` and owned by the caller, or null.
std::uint8_t *buildBitmapInfo(std::int32_t width, std::int32_t height, std::uint16_t planes,
                              std::uint16_t bitsPerPixel, ZeroedAlloc alloc);

struct BmpFile {
  std::uint8_t *bytes; // from malloc, owned by the caller; null when memory could not be had
  std::size_t size;
};

// File header, the info block as built, then the pixel bytes unchanged.
BmpFile assembleBmpFile(const std::uint8_t *info, const std::uint8_t *pixels,
                        std::size_t pixelCount);

} // namespace tovrel
