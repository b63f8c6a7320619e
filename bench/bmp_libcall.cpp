// Compiled with the module's namespace renamed (see CMakeLists.txt), so that this build of
// bitmap_file.cpp lives beside the module's own in one program.
#include "bmp_libcall.hpp"

#include "bitmap_file.hpp"

std::uint8_t *libcallAssembleBmpFile(const std::uint8_t *info, const std::uint8_t *pixels,
                                     std::size_t pixelCount, std::size_t *size) {
  auto file = tovrel::assembleBmpFile(info, pixels, pixelCount);
  *size = file.size;
  return file.bytes;
}
