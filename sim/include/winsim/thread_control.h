// Test controls of the simulated threads. Not part of the platform interface.
#pragma once
#include "winsim/types.h"

namespace winsim {

// The thread every call runs on until a test switches, and a second one for the tests that need
// windows and Lua states of two threads.
constexpr DWORD firstThread = 0x104;
constexpr DWORD secondThread = 0x108;
// The thread and process of the windows of addForeignWindow.
constexpr DWORD foreignThread = 0x904;
constexpr DWORD foreignProcess = 0x900;
// The process of the simulated threads.
constexpr DWORD ownProcess = 0x100;

// Makes `thread` (non-zero) the calling thread of every later call; gives the one before.
DWORD switchThread(DWORD thread);

} // namespace winsim
