// Threads of the simulated platform: the one process runs on one real thread, and the thread
// that the calls see is the simulated thread a test switched to (winsim/thread_control.h).
#pragma once
#include "winsim/types.h"

// The simulated thread that makes the call. It cannot fail.
DWORD WINAPI GetCurrentThreadId(void);
