// Test controls of the simulated platform: make any call fail on demand, count calls, and read
// live counts of the resources that calls acquire. Not part of the platform interface.
#pragma once
#include <cstddef>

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

// The next `times` calls of `call` fail, after `skip` calls that succeed.
void failCall(const char *call, int times = 1, int skip = 0);
// How often `call` was made since the last reset.
int callCount(const char *call);

void acquire(Resource r);
void release(Resource r);
long live(Resource r);

// Forgets failures and call counts (live counts stay: they describe what exists).
void resetCalls();

} // namespace winsim
