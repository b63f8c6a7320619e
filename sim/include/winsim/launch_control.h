// Test controls of the launcher's platform: its module path, its command line, the files and
// folders that exist, the shell's answer and the request the shell received. Not part of the
// platform interface.
#pragma once
#include "winsim/launch.h"

#include <string>

namespace winsim {

// Defaults: C:\Tools\run.exe, started as the command line "C:\Tools\run.exe".
void setModulePath(const char16_t *path);
void setCommandLine(const char16_t *line);

// What GetFileAttributesW answers for exactly this path; INVALID_FILE_ATTRIBUTES removes it.
// Default: the folder C:\Tools\data and the file C:\Tools\bin\node.exe.
void setFileAttributes(const char16_t *path, DWORD attributes);

// What ShellExecuteExW answers, TRUE by default.
void setShellResult(BOOL result);

// The record as the last ShellExecuteExW call received it, its strings copied.
struct ShellRequest {
  SHELLEXECUTEINFOW info;
  std::u16string verb, file, parameters, directory;
};
const ShellRequest &lastShellRequest();

// Called by ExitProcess with the exit status instead of ending the process; it must not return
// (a test leaves through longjmp). Null, the default, ends the process.
void setExitHook(void (*hook)(UINT exitCode));

// Restores every default above and forgets the last request.
void resetLaunch();

} // namespace winsim
