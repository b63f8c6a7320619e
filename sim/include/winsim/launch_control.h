// Test controls of the launcher's platform: its module path, its command line, the shell's
// answer and the request the shell received. Not part of the platform interface.
#pragma once
#include "winsim/launch.h"

#include <string>

namespace winsim {

// Defaults: C:\Tools\run.exe, started as the command line "C:\Tools\run.exe".
void setModulePath(const char *path);
void setCommandLine(const char *line);

// What ShellExecuteExA answers, TRUE by default.
void setShellResult(BOOL result);

// The record as the last ShellExecuteExA call received it, its strings copied.
struct ShellRequest {
  SHELLEXECUTEINFOA info;
  std::string verb, file, parameters, directory;
};
const ShellRequest &lastShellRequest();

// Called by ExitProcess with the exit status instead of ending the process; it must not return
// (a test leaves through longjmp). Null, the default, ends the process.
void setExitHook(void (*hook)(UINT exitCode));

// Restores every default above and forgets the last request.
void resetLaunch();

} // namespace winsim
