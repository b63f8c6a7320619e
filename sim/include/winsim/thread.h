// Threads of the simulated platform: the one process runs on one real thread, and the thread
// that the calls see is the simulated thread a test switched to (winsim/thread_control.h).
#pragma once
#include "winsim/types.h"

#define TLS_OUT_OF_INDEXES ((DWORD)0xFFFFFFFF)

// The simulated thread that makes the call. It cannot fail.
DWORD WINAPI GetCurrentThreadId(void);

// Thread-local slots, one value per simulated thread, each zero until that thread sets it. A
// failed TlsAlloc gives TLS_OUT_OF_INDEXES.
DWORD WINAPI TlsAlloc(void);
BOOL WINAPI TlsFree(DWORD index);
LPVOID WINAPI TlsGetValue(DWORD index);
BOOL WINAPI TlsSetValue(DWORD index, LPVOID value);
