// The window side of the bridge: windowProc put in front of a window's own procedure, and taken
// out again; the nesting count of each thread's dispatches.
#include "bridge.hpp"

namespace tovrel {
namespace {

// The procedure in force on a window, as the platform reports it.
WNDPROC windowProcedure(HWND hwnd) {
  return reinterpret_cast<WNDPROC>(GetWindowLongPtrA(hwnd, GWLP_WNDPROC));
}

// Whether the window belongs to the calling thread (not to another thread or process).
bool isCallersWindow(HWND hwnd) {
  return GetWindowThreadProcessId(hwnd, nullptr) == GetCurrentThreadId();
}

// Puts windowProc in force on the window and fills the entry; false when the window has no
// procedure of its own to chain to (none, or windowProc already, perhaps under another value).
bool install(HWND hwnd, Subclass &s) {
  WNDPROC previous =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrA(hwnd, GWLP_WNDPROC, procedureValue(windowProc)));
  WNDPROC installed = windowProcedure(hwnd);
  if (previous == nullptr || previous == windowProc || previous == installed)
    return false;
  s.previous = previous;
  s.installed = installed;
  return true;
}

// Frees the entries of windows that are gone without windowProc seeing their last message (their
// own procedure had been put back).
void dropGoneWindows() {
  for (Subclass &s : bridge.core.subclasses.entries)
    if (HWND hwnd = windowOf(s); hwnd != nullptr && !IsWindow(hwnd))
      dropSubclass(bridge.core.subclasses, s, hwnd);
}

// A dispatch counted among those nested on this thread (nestingTripped): it runs the handler
// unless the bound was reached. The handler's call never leaves by a long jump, so the count
// and the mark always come back down.
void dispatchNested(HandlerSlot &s, const Message &m) {
  DWORD index = bridge.nestingIndexPlusOne.load(std::memory_order_relaxed) - 1;
  auto before = reinterpret_cast<std::uintptr_t>(TlsGetValue(index));
  std::uintptr_t inner = enterNesting(before);
  if (inner == 0)
    return;
  TlsSetValue(index, reinterpret_cast<LPVOID>(inner));
  runHandler(s, m);
  std::uintptr_t after =
      before == 0 ? 0 : leaveNesting(before, reinterpret_cast<std::uintptr_t>(TlsGetValue(index)));
  TlsSetValue(index, reinterpret_cast<LPVOID>(after));
}

} // namespace

LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Subclass *s = findSubclass(bridge.core.subclasses, hwnd);
  if (s == nullptr) // a window that got this procedure from elsewhere has no previous one
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  WNDPROC previous = s->previous;
  if (HandlerSlot *h =
          dispatchingSlot(bridge.core, static_cast<std::int32_t>(msg), GetCurrentThreadId))
    dispatchNested(*h, {hwnd, msg, wParam, lParam});
  LRESULT result = CallWindowProcA(previous, hwnd, msg, wParam, lParam);
  if (msg == WM_NCDESTROY) // the window's last message: its handle may name another one later
    dropSubclass(bridge.core.subclasses, *s, hwnd);
  return result;
}

void restoreWindows() {
  for (Subclass &s : bridge.core.subclasses.entries) {
    HWND hwnd = windowOf(s);
    if (hwnd == nullptr || !isCallersWindow(hwnd) || windowProcedure(hwnd) != s.installed)
      continue;
    // Refused, the window keeps windowProc and its entry, and forwards as before.
    if (SetWindowLongPtrA(hwnd, GWLP_WNDPROC, procedureValue(s.previous)) != 0)
      dropSubclass(bridge.core.subclasses, s, hwnd);
  }
}

void procedureReplaced(HWND hwnd, LONG_PTR old, LONG_PTR value) {
  Subclass *s = findSubclass(bridge.core.subclasses, hwnd);
  // The thread first: only the window's own thread reads and writes its entry's procedures.
  if (s != nullptr && isCallersWindow(hwnd) && old == procedureValue(s->installed) &&
      value == procedureValue(s->previous))
    dropSubclass(bridge.core.subclasses, *s, hwnd);
}

WNDPROC subclass(HWND hwnd) {
  if (!isCallersWindow(hwnd))
    return nullptr;
  if (Subclass *s = findSubclass(bridge.core.subclasses, hwnd)) {
    WNDPROC current = windowProcedure(hwnd);
    if (current == s->installed)
      return s->previous;
    // Its previous procedure was put back: windowProc goes in front of it again.
    return current == s->previous && install(hwnd, *s) ? s->previous : nullptr;
  }
  Subclass *s = takeSubclass(bridge.core.subclasses, hwnd);
  if (s == nullptr) {
    dropGoneWindows();
    s = takeSubclass(bridge.core.subclasses, hwnd);
  }
  if (s == nullptr)
    return nullptr;
  if (!install(hwnd, *s)) {
    dropSubclass(bridge.core.subclasses, *s, hwnd);
    return nullptr;
  }
  return s->previous;
}

} // namespace tovrel
