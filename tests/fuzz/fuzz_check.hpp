// What every fuzz target shares: a check that stops the run with its reason, and the
// little-endian readers for the bytes an input encodes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

// A broken invariant is a finding: say which, then end like a crash so the fuzzer keeps the input.
[[noreturn]] inline void fail(const char *what, const char *file, int line) {
  std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, what);
  std::abort();
}

// The input's bytes read front to back; past the end every byte reads as 0.
struct Reader {
  const std::uint8_t *data;
  std::size_t size;

  std::uint8_t byte() {
    if (size == 0)
      return 0;
    --size;
    return *data++;
  }
  std::uint16_t u16() { return static_cast<std::uint16_t>(byte() | byte() << 8); }
  std::uint32_t u32() { return u16() | static_cast<std::uint32_t>(u16()) << 16; }
};

} // namespace fuzz

#define FUZZ_CHECK(condition) ((condition) ? void(0) : fuzz::fail(#condition, __FILE__, __LINE__))
