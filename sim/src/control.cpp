/*
 * Keeps one table of call counts and scripted failures, keyed by call name, and a separate array
 * of live resource counts, so clearing the table between tests leaves the balance of acquire and
 * release untouched.
 */
#include "winsim/control.h"

#include <cstdlib>
#include <map>
#include <string>

namespace winsim {
namespace {

struct CallState {
  int count = 0;
  int skip = 0;
  int fail = 0;
};

std::map<std::string, CallState> &calls() {
  static std::map<std::string, CallState> table;
  return table;
}

long liveCounts[static_cast<int>(Resource::count)];

} // namespace

bool enter(const char *call) {
  CallState &s = calls()[call];
  ++s.count;
  // Skips are used up before failures: after failCall("GetDC", 1, 2) the first two calls pass, the
  // third fails and the fourth passes again.
  if (s.skip > 0) {
    --s.skip;
    return false;
  }
  if (s.fail > 0) {
    --s.fail;
    return true;
  }
  return false;
}

void failCall(const char *call, int times, int skip) {
  CallState &s = calls()[call];
  s.fail = times;
  s.skip = skip;
}

int callCount(const char *call) {
  auto it = calls().find(call);
  return it == calls().end() ? 0 : it->second.count;
}

void acquire(Resource r) { ++liveCounts[static_cast<int>(r)]; }
void release(Resource r) { --liveCounts[static_cast<int>(r)]; }
long live(Resource r) { return liveCounts[static_cast<int>(r)]; }

void resetCalls() { calls().clear(); }

} // namespace winsim

// The module's own heap blocks are counted: its link wraps malloc and free with these.
extern "C" void *__wrap_malloc(std::size_t n) {
  if (winsim::enter("malloc"))
    return nullptr;
  void *p = std::malloc(n);
  if (p)
    winsim::acquire(winsim::Resource::heapBlocks);
  return p;
}

extern "C" void __wrap_free(void *p) {
  // Freeing null is legal and was never counted, so it must not lower the count.
  if (p)
    winsim::release(winsim::Resource::heapBlocks);
  std::free(p);
}
