// A launcher's entry point run on the simulated platform until it ends the process: the exit
// hook jumps back here with the status, so the test goes on.
#pragma once
#include <windows.h>

#include "winsim/launch_control.h"

#include <csetjmp>

namespace entry_exit {

inline std::jmp_buf jump;
inline UINT status;

inline void leave(UINT exitStatus) {
  status = exitStatus;
  std::longjmp(jump, 1);
}

// The status the entry point ends the process with; 99 if it never does.
inline UINT runUntilExit(void (*entry)()) {
  winsim::setExitHook(leave);
  status = 99;
  if (setjmp(jump) == 0)
    entry();
  return status;
}

} // namespace entry_exit
