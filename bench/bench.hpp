// What the benchmark programs share: a monotonic clock, rounds of interleaved variants, and the
// lines that scripts/bench reads back ("samples", "check", "value").
#pragma once
#include <functional>
#include <vector>

// Seconds on a monotonic clock.
double now();

struct Variant {
  const char *name;
  std::function<double()> run; // one measurement, in nanoseconds per operation
};

// Runs every variant once per round, the order rotated from round to round so that a drift of
// the machine falls on all of them alike; the first `warmup` rounds are dropped. Prints one
// line per variant: "samples GROUP.NAME v1 v2 ...", the values in round order.
void runRounds(const char *group, const std::vector<Variant> &variants, int warmup, int rounds);

// Prints "check NAME 1" or "check NAME 0": the report refuses a table whose checks failed.
void check(const char *name, bool ok);
// Prints "value NAME V".
void value(const char *name, double v);

[[noreturn]] void fail(const char *format, ...);
