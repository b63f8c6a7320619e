// Modules of the simulated platform: the entry-point notifications of a library and the lookup
// of the module that holds an address.
#pragma once
#include "winsim/types.h"

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

#define GET_MODULE_HANDLE_EX_FLAG_PIN 0x1
#define GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT 0x2
#define GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS 0x4

// Turns off the thread attach and detach notifications of a library; FALSE for no module.
BOOL WINAPI DisableThreadLibraryCalls(HMODULE module);

// The module named by `name`, or with FROM_ADDRESS the loaded module that holds the address
// `name`. Only FROM_ADDRESS lookups are simulated. With PIN the module stays loaded until the
// process ends, however often it is unloaded; FALSE (and a null module) when none holds it.
BOOL WINAPI GetModuleHandleExA(DWORD flags, LPCSTR name, HMODULE *module);
