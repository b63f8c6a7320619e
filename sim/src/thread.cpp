#include "winsim/thread.h"
#include "winsim/thread_control.h"

namespace winsim {
namespace {

DWORD current = firstThread;

} // namespace

DWORD switchThread(DWORD thread) {
  DWORD before = current;
  current = thread;
  return before;
}

} // namespace winsim

DWORD WINAPI GetCurrentThreadId(void) { return winsim::current; }
