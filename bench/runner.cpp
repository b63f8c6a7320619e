/*
 * Runs benchmark variants in interleaved rounds and reports samples, checks and values as flushed
 * stdout lines, while a failure goes to stderr and ends the process.
 */
#include "bench.hpp"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

void runRounds(const char *group, const std::vector<Variant> &variants, int warmup, int rounds) {
  std::vector<std::vector<double>> samples(variants.size());
  for (auto &s : samples)
    s.reserve(static_cast<std::size_t>(rounds)); // no allocation between two measurements
  for (int r = 0; r < warmup + rounds; ++r)
    for (std::size_t k = 0; k < variants.size(); ++k) {
      // Each round starts one variant later, so positions rotate: with 3 variants, round 1 runs 1,
      // 2, 0.
      std::size_t i = (k + static_cast<std::size_t>(r)) % variants.size();
      double v = variants[i].run();
      if (r >= warmup)
        samples[i].push_back(v);
    }
  // Printing waits until every round is done, so no output falls between measurements.
  for (std::size_t i = 0; i < variants.size(); ++i) {
    std::printf("samples %s.%s", group, variants[i].name);
    for (double v : samples[i])
      std::printf(" %.6g", v);
    std::printf("\n");
  }
  std::fflush(stdout);
}

void check(const char *name, bool ok) {
  std::printf("check %s %d\n", name, ok ? 1 : 0);
  std::fflush(stdout);
}

void value(const char *name, double v) {
  std::printf("value %s %.6g\n", name, v);
  std::fflush(stdout);
}

// Callers rely on this not returning and use the checked handle or state right after.
void fail(const char *format, ...) {
  std::va_list args;
  va_start(args, format);
  std::fputs("tovrel_bench: ", stderr);
  std::vfprintf(stderr, format, args);
  std::fputc('\n', stderr);
  va_end(args);
  std::fflush(stdout);
  std::exit(1);
}
