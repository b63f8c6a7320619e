#include "winsim/window.h"
#include "names.hpp"
#include "winsim/control.h"
#include "winsim/thread.h"
#include "winsim/thread_control.h"
#include "winsim/window_control.h"

#include <algorithm>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace winsim {
namespace {

struct WindowClass {
  std::string name;
  WNDPROC procedure;
};

struct Window {
  DWORD procedure = 0; // a procedure value, see procedureFor
  DWORD thread = 0;    // the thread that made it, on which its procedure runs
  bool foreign = false;
  bool destroying = false;
  LRESULT foreignResult = 0;
  LONG_PTR instance = 0, id = 0, style = 0, exStyle = 0, userData = 0;
};

constexpr DWORD tokenBase = 0xFFFF0000u;

std::vector<WindowClass> classes;
std::vector<WNDPROC> procedures; // procedure value tokenBase + i + 1 names procedures[i]
std::map<UINT_PTR, Window> windows;
// Posted messages, each with the thread whose queue holds it.
struct Posted {
  MSG msg;
  DWORD thread;
};
std::deque<Posted> queue;
UINT_PTR nextHandle = 0x10010;
UINT_PTR reusedHandle = 0; // the handle the next window gets instead of a new one, when not 0
HWND foreground = nullptr;

Window *findWindow(HWND h) {
  auto it = windows.find(reinterpret_cast<UINT_PTR>(h));
  return it == windows.end() ? nullptr : &it->second;
}

// A procedure seen before keeps its value, so setting the same function again adds no entry.
DWORD valueOfProcedure(WNDPROC p) {
  if (!p)
    return 0;
  for (std::size_t i = 0; i < procedures.size(); ++i)
    if (procedures[i] == p)
      return tokenBase + DWORD(i + 1);
  // Stops at 0xFFFE entries, so the highest value given out is 0xFFFFFFFE, and 0xFFFFFFFF, which
  // is -1 as a LONG, never names a procedure.
  if (procedures.size() >= 0xFFFE)
    return 0;
  procedures.push_back(p);
  return tokenBase + DWORD(procedures.size());
}

// Null for 0, for anything else up to tokenBase and for a value not handed out yet. The first
// procedure has the value 0xFFFF0001 and sits at index 0.
WNDPROC procedureFor(DWORD value) {
  if (value <= tokenBase || value - tokenBase > procedures.size())
    return nullptr;
  return procedures[value - tokenBase - 1];
}

// A pointer-sized procedure value: a token, sign- or zero-extended, or else a real pointer.
bool isToken(LONG_PTR v) {
  auto u = static_cast<std::uint64_t>(static_cast<UINT_PTR>(v));
  // 0xFFFF0001 and 0xFFFFFFFFFFFF0001 both pass, while a pointer such as 0x7F0012345678 has the
  // upper half 0x7F00 and fails.
  std::uint64_t high = u >> 32;
  return (high == 0 || high == 0xFFFFFFFFu) && static_cast<DWORD>(u) > tokenBase;
}

DWORD valueFromPointerSized(LONG_PTR v) {
  if (isToken(v))
    return static_cast<DWORD>(static_cast<UINT_PTR>(v));
  return valueOfProcedure(reinterpret_cast<WNDPROC>(v));
}

LONG_PTR pointerSized(DWORD value) { return static_cast<LONG>(value); }

LONG_PTR *fixedSlot(Window &w, int index) {
  switch (index) {
  case GWL_HINSTANCE:
    return &w.instance;
  case GWL_ID:
    return &w.id;
  case GWL_STYLE:
    return &w.style;
  case GWL_EXSTYLE:
    return &w.exStyle;
  case GWL_USERDATA:
    return &w.userData;
  default:
    return nullptr;
  }
}

// The value at `index`, read or replaced; `size` is 4 for the 32-bit calls, 8 for the others.
// Gives the previous value, or 0 with `ok` false.
LONG_PTR accessLong(HWND h, int index, std::size_t size, const LONG_PTR *newValue, bool &ok) {
  ok = false;
  Window *w = findWindow(h);
  if (!w)
    return 0;
  if (index == GWL_WNDPROC) {
    LONG_PTR old = pointerSized(w->procedure);
    if (newValue) {
      // The procedure of a foreign window can be read but not replaced.
      if (w->foreign)
        return 0;
      // A 32-bit call has no room for a 64-bit pointer, so its value is stored as it stands; a
      // full-width one may be a real pointer, which is first given a value.
      w->procedure =
          size == sizeof(LONG) ? static_cast<DWORD>(*newValue) : valueFromPointerSized(*newValue);
    }
    ok = true;
    return old;
  }
  LONG_PTR *slot = fixedSlot(*w, index);
  if (!slot)
    return 0;
  LONG_PTR old = *slot;
  if (newValue)
    *slot = *newValue;
  ok = true;
  return old;
}

// The window's procedure runs on the window's thread; a caller on another thread waits for it.
LRESULT callWindow(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  Window *w = findWindow(h);
  if (!w)
    return 0;
  WNDPROC p = procedureFor(w->procedure);
  if (!p)
    return 0;
  // Nothing may touch w after the procedure has run, since it may have destroyed the window. The
  // previous thread is put back so that nested sends unwind in order.
  DWORD caller = switchThread(w->thread);
  LRESULT result = p(h, message, wParam, lParam);
  switchThread(caller);
  return result;
}

LRESULT CALLBACK foreignProcedure(HWND h, UINT, WPARAM, LPARAM) {
  Window *w = findWindow(h);
  return w ? w->foreignResult : 0;
}

HWND newWindow(Window w) {
  if (w.thread == 0)
    w.thread = GetCurrentThreadId();
  HWND h = reinterpret_cast<HWND>(reusedHandle != 0 ? reusedHandle : nextHandle);
  if (reusedHandle != 0)
    reusedHandle = 0;
  else
    nextHandle += 2;
  windows.emplace(reinterpret_cast<UINT_PTR>(h), std::move(w));
  acquire(Resource::windows);
  return h;
}

// HWND_BROADCAST and the all-ones handle, by their low 32 bits as the platform reads handles.
bool isBroadcast(HWND h) {
  auto v = static_cast<DWORD>(reinterpret_cast<UINT_PTR>(h));
  return v == 0xFFFFu || v == 0xFFFFFFFFu;
}

const WindowClass *findClass(LPCSTR name) {
  for (const WindowClass &c : classes)
    if (sameName(c.name, name))
      return &c;
  return nullptr;
}

} // namespace

HWND foregroundWindow() { return foreground; }

HWND addForeignWindow(LRESULT result) {
  Window w;
  w.procedure = valueOfProcedure(foreignProcedure);
  w.foreign = true;
  w.thread = foreignThread;
  w.foreignResult = result;
  return newWindow(std::move(w));
}

int queuedMessages() { return static_cast<int>(queue.size()); }

bool reuseHandle(HWND handle) {
  auto v = reinterpret_cast<UINT_PTR>(handle);
  if (v == 0 || findWindow(handle) || isBroadcast(handle))
    return false;
  reusedHandle = v;
  return true;
}

} // namespace winsim

using namespace winsim;

ATOM WINAPI RegisterClassA(const WNDCLASSA *windowClass) {
  if (enter("RegisterClassA") || !windowClass || !windowClass->lpfnWndProc)
    return 0;
  LPCSTR name = windowClass->lpszClassName;
  // Class names ignore letter case, so Main and MAIN clash.
  if (!name || !*name || findClass(name))
    return 0;
  classes.push_back({name, windowClass->lpfnWndProc});
  return static_cast<ATOM>(classes.size()); // non-zero; no call takes it back
}

// The title, position, size and parent are not kept, and no message is sent during creation. The
// menu argument becomes the window's id.
HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR, DWORD style, int, int, int,
                            int, HWND, HMENU menu, HINSTANCE instance, LPVOID) {
  if (enter("CreateWindowExA") || !className)
    return nullptr;
  const WindowClass *c = findClass(className);
  if (!c)
    return nullptr;
  Window w;
  w.procedure = valueOfProcedure(c->procedure);
  w.instance = reinterpret_cast<LONG_PTR>(instance);
  w.id = reinterpret_cast<LONG_PTR>(menu);
  w.style = static_cast<LONG>(style);
  w.exStyle = static_cast<LONG>(exStyle);
  return newWindow(std::move(w));
}

BOOL WINAPI DestroyWindow(HWND window) {
  if (enter("DestroyWindow"))
    return FALSE;
  Window *w = findWindow(window);
  if (!w || w->destroying)
    return FALSE;
  // Set before the messages go out, so a procedure that calls DestroyWindow again gets FALSE
  // instead of recursing.
  w->destroying = true;
  callWindow(window, WM_DESTROY, 0, 0);
  callWindow(window, WM_NCDESTROY, 0, 0);
  // Comes after both messages, as callWindow has to find the window to reach its procedure.
  windows.erase(reinterpret_cast<UINT_PTR>(window));
  release(Resource::windows);
  // Done last, so it also drops messages that the procedure posted to this window while handling
  // the two above.
  queue.erase(std::remove_if(queue.begin(), queue.end(),
                             [window](const Posted &p) { return p.msg.hwnd == window; }),
              queue.end());
  if (foreground == window)
    foreground = nullptr;
  return TRUE;
}

BOOL WINAPI IsWindow(HWND window) {
  if (enter("IsWindow"))
    return FALSE;
  return findWindow(window) ? TRUE : FALSE;
}

LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM, LPARAM) {
  if (enter("DefWindowProcA"))
    return 0;
  if (message == WM_CLOSE)
    DestroyWindow(window);
  return 0;
}

LONG WINAPI SetWindowLongA(HWND window, int index, LONG value) {
  if (enter("SetWindowLongA"))
    return 0;
  bool ok;
  LONG_PTR v = value;
  return static_cast<LONG>(accessLong(window, index, sizeof(LONG), &v, ok));
}

LONG WINAPI GetWindowLongA(HWND window, int index) {
  if (enter("GetWindowLongA"))
    return 0;
  bool ok;
  return static_cast<LONG>(accessLong(window, index, sizeof(LONG), nullptr, ok));
}

LONG_PTR WINAPI SetWindowLongPtrA(HWND window, int index, LONG_PTR value) {
  if (enter("SetWindowLongPtrA"))
    return 0;
  bool ok;
  return accessLong(window, index, sizeof(LONG_PTR), &value, ok);
}

LONG_PTR WINAPI GetWindowLongPtrA(HWND window, int index) {
  if (enter("GetWindowLongPtrA"))
    return 0;
  bool ok;
  return accessLong(window, index, sizeof(LONG_PTR), nullptr, ok);
}

LRESULT WINAPI CallWindowProcA(WNDPROC procedure, HWND window, UINT message, WPARAM wParam,
                               LPARAM lParam) {
  if (enter("CallWindowProcA"))
    return 0;
  auto v = reinterpret_cast<LONG_PTR>(procedure);
  // Both a value read with GetWindowLongPtrA and a real pointer work here. Unlike callWindow, this
  // leaves the current thread as it is.
  WNDPROC p = isToken(v) ? procedureFor(static_cast<DWORD>(static_cast<UINT_PTR>(v))) : procedure;
  return p ? p(window, message, wParam, lParam) : 0;
}

LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (enter("SendMessageA"))
    return 0;
  if (!isBroadcast(window))
    return callWindow(window, message, wParam, lParam);
  std::vector<UINT_PTR> all; // those that exist now, each while it still exists
  for (const auto &w : windows)
    all.push_back(w.first);
  for (UINT_PTR h : all)
    callWindow(reinterpret_cast<HWND>(h), message, wParam, lParam);
  return 1;
}

BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (enter("PostMessageA"))
    return FALSE;
  // Without a window, the message goes to the calling thread itself.
  DWORD thread = GetCurrentThreadId();
  if (window) {
    Window *w = findWindow(window);
    if (!w)
      return FALSE;
    thread = w->thread;
  }
  queue.push_back({MSG{window, message, wParam, lParam, 0, {0, 0}}, thread});
  return TRUE;
}

// The window and range filters are ignored: the oldest message of the calling thread is taken.
// Without PM_REMOVE it stays queued, and the next call gives it again.
BOOL WINAPI PeekMessageA(LPMSG msg, HWND, UINT, UINT, UINT remove) {
  if (enter("PeekMessageA") || !msg)
    return FALSE;
  DWORD thread = GetCurrentThreadId();
  auto it = std::find_if(queue.begin(), queue.end(),
                         [thread](const Posted &p) { return p.thread == thread; });
  if (it == queue.end())
    return FALSE;
  *msg = it->msg;
  if (remove & PM_REMOVE)
    queue.erase(it);
  return TRUE;
}

LRESULT WINAPI DispatchMessageA(const MSG *msg) {
  if (enter("DispatchMessageA") || !msg || !msg->hwnd)
    return 0;
  return callWindow(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

DWORD WINAPI GetWindowThreadProcessId(HWND window, LPDWORD processId) {
  Window *w = enter("GetWindowThreadProcessId") ? nullptr : findWindow(window);
  // Written on failure too, as 0.
  if (processId)
    *processId = w ? (w->foreign ? foreignProcess : ownProcess) : 0;
  return w ? w->thread : 0;
}

BOOL WINAPI SetForegroundWindow(HWND window) {
  if (enter("SetForegroundWindow") || !findWindow(window))
    return FALSE;
  foreground = window;
  return TRUE;
}
