// The launcher's platform half: the request handed to the shell, the program's entry point.
#pragma once
#include <windows.h>

#include "command_line.hpp"

// Issues the request once through the shell's execute service; its BOOL result.
BOOL startInterpreter(const launcher::launchRequest &request);

// In place of the C run time's start-up: WinMain with the tail of the narrow command line, then
// the end of the process with WinMain's result as the exit status.
extern "C" [[noreturn]] void launcherStart();
