// The bridge's process-wide state, its core (bridge_core.hpp) over the platform's types, and
// what the bridge's two sides call of each other: the window side (subclass.cpp: subclassing a
// window, windowProc, the nesting count) and the Lua side (bridge.cpp: msgListen, send, each
// state's anchor and the handler's call). No Lua in it. Its rules: docs/module.md, "The bridge's
// rules".
#pragma once
#include <windows.h>

#include "bridge_core.hpp"

#include <atomic>

namespace tovrel {

using Subclass = SubclassOf<HWND, WNDPROC>;
using HandlerSlot = ListenerOf<DWORD>;

// One per process, shared by every Lua state that loads the module, all zero at load and never
// reset (but by tests, resetBridge on its core).
struct BridgeState {
  BridgeCoreOf<HWND, WNDPROC, DWORD> core;
  std::atomic<bool> modulePinned;
  // The thread-local index that counts the dispatches nested on each thread (its C stack is
  // shared by every state the thread runs), plus one: 0 until it is had, so that the whole
  // state is zero at load.
  std::atomic<DWORD> nestingIndexPlusOne;
  char anchorKey; // its address is the registry key of a state's anchor
};
extern BridgeState bridge;

struct Message {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

inline LONG_PTR procedureValue(WNDPROC proc) { return reinterpret_cast<LONG_PTR>(proc); }

// The window side.
LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// The window's procedure before windowProc, or null when it could not be subclassed: a window
// of another thread or process, or none; no room; or another procedure in front of windowProc,
// which may still call it, so that subclassing again could close a loop.
WNDPROC subclass(HWND hwnd);
// Gives each window of this thread whose procedure is still windowProc its previous one back;
// the others keep forwarding through windowProc, which calls Lua no more for this state.
void restoreWindows();
// After the module's setWindowLong put `value` in force on a window where `old` was: when that
// gave a window of this thread its previous procedure back in place of windowProc, the window's
// entry is dropped, so that a later msgListen on the handle (the same window, or a new one that
// got the handle of a destroyed one) subclasses it as a new window.
void procedureReplaced(HWND hwnd, LONG_PTR old, LONG_PTR value);

// The Lua side: runs the slot's handler for the message, protected; nothing raises.
void runHandler(HandlerSlot &s, const Message &m);

} // namespace tovrel
