// Test controls of the simulated windows. Not part of the platform interface.
#pragma once
#include "winsim/thread_control.h"
#include "winsim/types.h"

namespace winsim {

// The window that SetForegroundWindow brought forward last, null when none (or it is gone).
HWND foregroundWindow();

// A window that belongs to another process: it exists and takes messages (its procedure gives
// `result` for every message) but its procedure cannot be replaced; SetWindowLongA and
// SetWindowLongPtrA on GWL_WNDPROC give 0 there, as the real platform refuses; its thread and
// process are foreignThread and foreignProcess. Counts as a live window until DestroyWindow.
HWND addForeignWindow(LRESULT result = 0);

// How many messages wait in the queue.
int queuedMessages();

// The next window made gets `handle`, as the platform hands out a destroyed window's handle again
// (Wine after 65,534 windows made and destroyed); false, and nothing changed, for a handle that
// names a window now, null, or a broadcast handle.
bool reuseHandle(HWND handle);

} // namespace winsim
