// BMP assembly of a 256 x 256 x 32 picture (assembleBmpFile) against memcpy of the same bytes
// into a new block. The pixels lie on a page boundary, as a DIB section's do. For reference:
// the same source built to call the C library's memcpy; both once more with the pixels placed
// 2 bytes before where the file's pixels land, modulo a page (a copy expanded in line, rep
// movsb, slows down on some processors when the destination lies 1 to 63 bytes past the source
// modulo 4096); and memcpy into one reused block.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <windows.h>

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

std::size_t distance(const void *to, const void *from) {
  return (reinterpret_cast<std::uintptr_t>(to) - reinterpret_cast<std::uintptr_t>(from)) % page;
}

// `bytes` at `offset` past a page boundary, in pages of their own: the C heap, which serves the
// blocks measured, sees nothing of them.
std::uint8_t *placed(std::size_t bytes, std::size_t offset) {
  void *pages = VirtualAlloc(nullptr, bytes + page, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (!pages)
    fail("no pages for %u bytes", static_cast<unsigned>(bytes));
  return static_cast<std::uint8_t *>(pages) + offset;
}

tovrel::BmpFile libcall(const std::uint8_t *info, const std::uint8_t *pixels, std::size_t n) {
  std::size_t size = 0;
  std::uint8_t *bytes = libcallAssembleBmpFile(info, pixels, n, &size);
  return {bytes, size};
}

// Every distance that a loop saw between the file's pixels and the source pixels, or page + 1
// when it saw more than one.
struct Seen {
  std::size_t distance = page;
  void note(std::size_t d) { distance = distance == page || distance == d ? d : page + 1; }
};

template <class Assemble>
double assembleLoop(Assemble assemble, const std::uint8_t *info, const std::uint8_t *pixels,
                    Seen &seen) {
  double start = now();
  for (int i = 0; i < callsPerSample; ++i) {
    tovrel::BmpFile f = assemble(info, pixels, pixelBytes);
    seen.note(distance(f.bytes + 54, pixels));
    consume(f.bytes);
    std::free(f.bytes);
  }
  return (now() - start) / callsPerSample * 1e9;
}

} // namespace

int bmpBench(const char *group) {
  std::uint8_t *info = tovrel::buildBitmapInfo(side, side, 1, 32, zeroed);
  std::uint8_t *pixels = placed(pixelBytes, 0);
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
  std::uint8_t *source = placed(fileBytes, 0); // the same bytes
  std::memcpy(source, file.bytes, fileBytes);
  std::uint8_t *reused = placed(fileBytes, 0);
  std::free(file.bytes);
  std::free(other);

  // Within a sample each block of this size comes back where the last one was; before each
  // sample the worst pixels are put 2 bytes before the place where the file's pixels land,
  // modulo a page.
  std::uint8_t *worstPages = placed(pixelBytes + page, 0);
  auto worstPlace = [&] {
    tovrel::BmpFile probe = tovrel::assembleBmpFile(info, pixels, pixelBytes);
    std::size_t landing = distance(probe.bytes + 54, nullptr);
    std::free(probe.bytes);
    std::uint8_t *worst = worstPages + (landing + page - 2) % page;
    std::memcpy(worst, pixels, pixelBytes);
    return worst;
  };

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
  Seen ours, oursWorst, libcallSeen, libcallWorst;
  runRounds(
      group,
      {
          {"memcpy", [&] { return copyLoop(true); }},
          {"ours", [&] { return assembleLoop(tovrel::assembleBmpFile, info, pixels, ours); }},
          {"libcall", [&] { return assembleLoop(libcall, info, pixels, libcallSeen); }},
          {"ours_worst",
           [&] { return assembleLoop(tovrel::assembleBmpFile, info, worstPlace(), oursWorst); }},
          {"libcall_worst",
           [&] { return assembleLoop(libcall, info, worstPlace(), libcallWorst); }},
          {"memcpy_reused", [&] { return copyLoop(false); }},
      },
      3, 21);
  check("bmp_worst.placement_held", oursWorst.distance == 2 && libcallWorst.distance == 2);
  std::free(info);
  return 0;
}
