// Writes one BMP file per depth class into the folder given, for an independent decoder to read.
#include "bitmap_file.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace tovrel;

namespace {

void *zeroed(std::size_t n) { return std::calloc(1, n); }

std::uint32_t u32(const std::uint8_t *p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Gives false when a block cannot be made or the file cannot be fully written. The height must be
// positive, since the stored image size sizes the pixel vector.
bool writeSample(const std::string &folder, std::int32_t width, std::int32_t height,
                 std::uint16_t bits) {
  std::uint8_t *info = buildBitmapInfo(width, height, 1, bits, zeroed);
  if (!info)
    return false;
  // Offset 20 holds the image size with row padding: 5x3 at 24 bits is 16 bytes a row, 48 in all.
  std::vector<std::uint8_t> pixels(u32(info + 20));
  for (std::size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = static_cast<std::uint8_t>(i * 37 + 11);
  BmpFile file = assembleBmpFile(info, pixels.data(), pixels.size());
  std::free(info);
  if (!file.bytes)
    return false;
  std::string path = folder + "/depth" + std::to_string(bits) + "_" + std::to_string(width) + "x" +
                     std::to_string(height) + ".bmp";
  // Binary mode keeps Windows from writing each 0x0A byte as two.
  std::FILE *f = std::fopen(path.c_str(), "wb");
  bool ok = f && std::fwrite(file.bytes, 1, file.size, f) == file.size;
  // Closing flushes buffered bytes and can fail too; fclose stands first so that it runs even
  // after a short write.
  if (f)
    ok = std::fclose(f) == 0 && ok;
  std::free(file.bytes);
  return ok;
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bmp_samples FOLDER\n");
    return 2;
  }
  // Width 5 leaves rows that need padding at every depth but 32.
  const struct {
    std::int32_t width, height;
    std::uint16_t bits;
  } samples[] = {{5, 3, 1}, {5, 3, 4}, {5, 3, 8}, {5, 3, 16}, {5, 3, 24}, {5, 3, 32}, {16, 16, 32}};
  for (const auto &s : samples)
    if (!writeSample(argv[1], s.width, s.height, s.bits)) {
      std::fprintf(stderr, "could not write the %u-bit sample\n", unsigned(s.bits));
      return 1;
    }
  return 0;
}
