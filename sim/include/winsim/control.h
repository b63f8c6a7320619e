// Test controls of the simulated platform: make any call fail on demand, count calls, and read
// live counts of the resources that calls acquire. Not part of the platform interface.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace winsim {

// Resources whose live count tests can read.
enum class Resource {
  icons,
  gdiObjects,
  deviceContexts,
  heapBlocks,
  windows,
  handles,
  attributeLists,
  count
};

// Every simulated call starts with enter("Name"): it counts the call and says whether the test
// asked it to fail. A call that fails returns the platform's failure value.
bool enter(const char *call);

// The next `times` calls of `call` fail, after `skip` calls that succeed. A name that no
// simulated call has ends the process with a message (so does callCount's): a misspelled name
// would arm nothing, and the test would pass without testing anything.
void failCall(const char *call, int times = 1, int skip = 0);
// How often `call` was made since the last reset.
int callCount(const char *call);
// The calls with an armed failure that was not made (still armed, or forgotten by a reset before
// it was), since the process started or forgetUnmadeFailures: a test that armed it tested
// nothing. The test programs on this platform fail on any (tests/unit/armed_failures.cpp,
// testlib's done).
std::vector<std::string> unmadeFailures();
// Disarms every failure and forgets those not made, for a caller that arms failures which may
// rightly not be reached (a fuzz target's).
void forgetUnmadeFailures();

void acquire(Resource r);
void release(Resource r);
long live(Resource r);

// Forgets failures and call counts (live counts stay: they describe what exists).
void resetCalls();

} // namespace winsim
