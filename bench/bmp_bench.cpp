// BMP assembly of a 256 x 256 x 32 picture (assembleBmpFile) against memcpy of the same bytes
// into a new block. The pixels lie on a page boundary, as a DIB section's do; once more they lie
// 2 bytes before where the file's pixels land, modulo a page (the worst placement for a string
// move, rep movsb, which slows down on some processors when the destination lies 1 to 63 bytes
// past the source modulo 4096; the module's copy is the C library's memcpy, which must hold
// there too). For reference: memcpy into one reused block.
//
// Every new block comes from the heap at a place prepared before each sample: a block of the
// file's size taken, a second one taken behind it and held, the first one freed. Wine's heap
// gives back the pages of a freed block that ends its heap (beyond its first 64 KiB), so a block
// there costs fresh pages at every allocation, 70 to 100 µs against 5 to 7 µs for the copy,
// and would hide the copy; a block with a held one behind it keeps its pages.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <windows.h>

#include "bench.hpp"
#include "bitmap_file.hpp"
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

// The place of the blocks measured, prepared before each sample and given up after it.
struct Place {
  std::size_t bytes;
  std::uintptr_t at = 0;
  void *held = nullptr;
  bool kept = true; // every block measured came at the place, and its pages stayed

  void prepare() {
    void *first = std::malloc(bytes);
    held = std::malloc(bytes);
    if (!first || !held)
      fail("no blocks of %u bytes", static_cast<unsigned>(bytes));
    at = reinterpret_cast<std::uintptr_t>(first);
    std::free(first);
  }
  void note(const void *block) { kept = kept && reinterpret_cast<std::uintptr_t>(block) == at; }
  void giveUp() {
    MEMORY_BASIC_INFORMATION m{};
    kept = kept &&
           VirtualQuery(reinterpret_cast<void *>(at + bytes / 2), &m, sizeof m) == sizeof m &&
           m.State == MEM_COMMIT;
    std::free(held);
  }
};

// Every distance that a loop saw between the file's pixels and the source pixels, or page + 1
// when it saw more than one.
struct Seen {
  std::size_t distance = page;
  void note(std::size_t d) { distance = distance == page || distance == d ? d : page + 1; }
};

double assembleLoop(const std::uint8_t *info, const std::uint8_t *pixels, Place &place,
                    Seen &seen) {
  double start = now();
  for (int i = 0; i < callsPerSample; ++i) {
    tovrel::BmpFile f = tovrel::assembleBmpFile(info, pixels, pixelBytes);
    place.note(f.bytes);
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
  check("bmp.file_length", file.bytes && file.size == 54 + pixelBytes);
  check("bmp.pixels_behind_the_headers",
        file.bytes && std::memcmp(file.bytes + 54, pixels, pixelBytes) == 0);
  const std::size_t fileBytes = file.size;
  value("bmp.bytes", static_cast<double>(fileBytes));
  std::uint8_t *source = placed(fileBytes, 0); // the same bytes
  std::memcpy(source, file.bytes, fileBytes);
  std::uint8_t *reused = placed(fileBytes, 0);
  std::free(file.bytes);

  // Before each sample of the worst placement the pixels are put 2 bytes before the place
  // where the file's pixels land, modulo a page.
  std::uint8_t *worstPages = placed(pixelBytes + page, 0);
  auto worstPlace = [&] {
    tovrel::BmpFile probe = tovrel::assembleBmpFile(info, pixels, pixelBytes);
    std::size_t landing = distance(probe.bytes + 54, nullptr);
    std::free(probe.bytes);
    std::uint8_t *worst = worstPages + (landing + page - 2) % page;
    std::memcpy(worst, pixels, pixelBytes);
    return worst;
  };

  Place place{fileBytes};
  auto copyLoop = [&](bool newBlock) {
    double start = now();
    for (int i = 0; i < callsPerSample; ++i) {
      void *block = newBlock ? std::malloc(fileBytes) : reused;
      libraryMemcpy(block, source, fileBytes);
      if (newBlock)
        place.note(block);
      consume(block);
      if (newBlock)
        std::free(block);
    }
    return (now() - start) / callsPerSample * 1e9;
  };
  auto inPlace = [&](auto measure) {
    place.prepare();
    double t = measure();
    place.giveUp();
    return t;
  };
  Seen ours, oursWorst;
  runRounds(group,
            {
                {"memcpy", [&] { return inPlace([&] { return copyLoop(true); }); }},
                {"ours",
                 [&] { return inPlace([&] { return assembleLoop(info, pixels, place, ours); }); }},
                {"ours_worst",
                 [&] {
                   return inPlace([&] {
                     const std::uint8_t *worst = worstPlace();
                     return assembleLoop(info, worst, place, oursWorst);
                   });
                 }},
                {"memcpy_reused", [&] { return copyLoop(false); }},
            },
            3, 21);
  check("bmp_worst.placement_held", oursWorst.distance == 2);
  check("bmp.new_blocks_kept_their_pages", place.kept);
  std::free(info);
  return 0;
}
