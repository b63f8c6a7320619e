// BMP assembly of a 256 x 256 x 32 picture (assembleBmpFile) against memcpy of the same bytes
// into a new block. The pixels lie on a page boundary, as a DIB section's do. For reference:
// the same source built to call the C library's memcpy, and memcpy into one reused block.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench.hpp"
#include "bitmap_file.hpp"
#include "bmp_libcall.hpp"
#include "programs.hpp"

namespace {

constexpr int side = 256;
constexpr std::size_t pixelBytes = std::size_t{side} * side * 4;
constexpr std::size_t page = 4096;
constexpr int callsPerSample = 100;

// Reads nothing, but the compiler cannot know: no copy into a block can be left out.
__attribute__((noipa)) void consume(void *) {}
// The C library's own memcpy, never expanded in line.
void *(*volatile libraryMemcpy)(void *, const void *, std::size_t) = std::memcpy;

void *zeroed(std::size_t bytes) { return std::calloc(1, bytes); }

// A page-aligned place for `bytes` inside `store`.
std::uint8_t *pageAligned(std::vector<std::uint8_t> &store, std::size_t bytes) {
  store.resize(bytes + page);
  auto base = reinterpret_cast<std::uintptr_t>(store.data());
  return reinterpret_cast<std::uint8_t *>((base + page - 1) / page * page);
}

tovrel::BmpFile libcall(const std::uint8_t *info, const std::uint8_t *pixels, std::size_t n) {
  std::size_t size = 0;
  std::uint8_t *bytes = libcallAssembleBmpFile(info, pixels, n, &size);
  return {bytes, size};
}

template <class Assemble>
double assembleLoop(Assemble assemble, const std::uint8_t *info, const std::uint8_t *pixels) {
  double start = now();
  for (int i = 0; i < callsPerSample; ++i) {
    tovrel::BmpFile f = assemble(info, pixels, pixelBytes);
    consume(f.bytes);
    std::free(f.bytes);
  }
  return (now() - start) / callsPerSample * 1e9;
}

} // namespace

int bmpBench(const char *group) {
  std::uint8_t *info = tovrel::buildBitmapInfo(side, side, 1, 32, zeroed);
  std::vector<std::uint8_t> pixelStore, sourceStore, reusedStore;
  std::uint8_t *pixels = pageAligned(pixelStore, pixelBytes);
  for (std::size_t i = 0; i < pixelBytes; ++i)
    pixels[i] = static_cast<std::uint8_t>(i * 7 + 3);

  tovrel::BmpFile file = tovrel::assembleBmpFile(info, pixels, pixelBytes);
  std::size_t size = 0;
  std::uint8_t *other = libcallAssembleBmpFile(info, pixels, pixelBytes, &size);
  check("bmp.file_length", file.bytes && file.size == 54 + pixelBytes);
  check("bmp.pixels_behind_the_headers",
        file.bytes && std::memcmp(file.bytes + 54, pixels, pixelBytes) == 0);
  check("bmp.both_builds_agree",
        file.bytes && other && size == file.size && std::memcmp(other, file.bytes, size) == 0);
  const std::size_t fileBytes = file.size;
  value("bmp.bytes", static_cast<double>(fileBytes));
  std::uint8_t *source = pageAligned(sourceStore, fileBytes); // the same bytes
  std::memcpy(source, file.bytes, fileBytes);
  std::uint8_t *reused = pageAligned(reusedStore, fileBytes);
  std::free(file.bytes);
  std::free(other);

  auto copyLoop = [&](bool newBlock) {
    double start = now();
    for (int i = 0; i < callsPerSample; ++i) {
      void *block = newBlock ? std::malloc(fileBytes) : reused;
      libraryMemcpy(block, source, fileBytes);
      consume(block);
      if (newBlock)
        std::free(block);
    }
    return (now() - start) / callsPerSample * 1e9;
  };
  runRounds(group,
            {
                {"memcpy", [&] { return copyLoop(true); }},
                {"ours", [&] { return assembleLoop(tovrel::assembleBmpFile, info, pixels); }},
                {"libcall", [&] { return assembleLoop(libcall, info, pixels); }},
                {"memcpy_reused", [&] { return copyLoop(false); }},
            },
            3, 21);
  std::free(info);
  return 0;
}
