/*
 * Simulates threads as plain numbers: one current id that switchThread swaps, and a table of TLS
 * slots kept apart for each id. TlsGetValue and TlsSetValue work on the slots of whichever id is
 * current.
 */
#include "winsim/thread.h"
#include "winsim/control.h"
#include "winsim/thread_control.h"

#include <map>

namespace winsim {
namespace {

constexpr DWORD tlsSlots = 64;

DWORD current = firstThread;
bool taken[tlsSlots];

// The slots of each simulated thread that set one.
std::map<DWORD, LPVOID[tlsSlots]> &values() {
  static std::map<DWORD, LPVOID[tlsSlots]> v;
  return v;
}

} // namespace

// Returns the previous id, which the caller passes back to restore it.
DWORD switchThread(DWORD thread) {
  DWORD before = current;
  current = thread;
  return before;
}

} // namespace winsim

DWORD WINAPI GetCurrentThreadId(void) { return winsim::current; }

DWORD WINAPI TlsAlloc(void) {
  if (winsim::enter("TlsAlloc"))
    return TLS_OUT_OF_INDEXES;
  for (DWORD i = 0; i < winsim::tlsSlots; ++i)
    if (!winsim::taken[i]) {
      winsim::taken[i] = true;
      // TlsFree leaves old values in place, so they are cleared here, for every thread, before the
      // index is handed out again.
      for (auto &[thread, slots] : winsim::values())
        slots[i] = nullptr;
      return i;
    }
  return TLS_OUT_OF_INDEXES;
}

BOOL WINAPI TlsFree(DWORD index) {
  if (index >= winsim::tlsSlots || !winsim::taken[index])
    return FALSE;
  winsim::taken[index] = false;
  return TRUE;
}

// Not counted by winsim::enter: the module reads its slot at every nested dispatch.
LPVOID WINAPI TlsGetValue(DWORD index) {
  if (index >= winsim::tlsSlots || !winsim::taken[index])
    return nullptr;
  // A thread that never set a slot reads null and gets no entry.
  auto found = winsim::values().find(winsim::current);
  return found == winsim::values().end() ? nullptr : found->second[index];
}

BOOL WINAPI TlsSetValue(DWORD index, LPVOID value) {
  if (index >= winsim::tlsSlots || !winsim::taken[index])
    return FALSE;
  winsim::values()[winsim::current][index] = value;
  return TRUE;
}
