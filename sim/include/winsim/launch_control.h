// Test controls of the launcher's platform: its module path, its command line, the files and
// folders that exist, the shell's answer and the request the shell received. Not part of the
// platform interface.
#pragma once
#include "winsim/launch.h"

#include <string>
#include <vector>

namespace winsim {

// Defaults: C:\Tools\run.exe, started as the command line "C:\Tools\run.exe".
void setModulePath(const char16_t *path);
void setCommandLine(const char16_t *line);

// What GetFileAttributesW answers for exactly this path; INVALID_FILE_ATTRIBUTES removes it.
// The shell and the loader look at the same files. Default: the folder C:\Tools\data and the
// file C:\Tools\data\bin\node.exe.
void setFileAttributes(const char16_t *path, DWORD attributes);

// The caller's current directory, where the shell looks second. Default: C:\Users\caller.
void setCurrentDirectory(const char16_t *path);

// An environment variable for ExpandEnvironmentStringsW; a null value removes it. Defaults:
// OS=Windows_NT, PROCESSOR_ARCHITECTURE=x86, HOMEPATH=\Users\caller.
void setEnvironmentVariable(const char16_t *name, const char16_t *value);

// FALSE: the shell refuses even a program it found (one that is no program, access denied).
// TRUE by default.
void setShellResult(BOOL result);

// The record as the last ShellExecuteExW call received it, its strings copied; the path of the
// program it started or the folder it opened (empty for none); whether it showed its error box.
struct ShellRequest {
  SHELLEXECUTEINFOW info;
  std::u16string verb, file, parameters, directory;
  std::u16string started;
  bool openedFolder;
  bool showedError;
};
const ShellRequest &lastShellRequest();

// One LoadLibraryExW call: the name and flags it was given, and where the library came from
// ("system", "program folder", or "" when it was found nowhere or the call failed).
struct LibraryLoad {
  std::u16string name;
  DWORD flags;
  std::string from;
};
const std::vector<LibraryLoad> &libraryLoads();
// The flags of the last successful SetDefaultDllDirectories call, 0 before any.
DWORD defaultDllDirectories();

// The launcher's platform calls in the order they were made since the last reset.
const std::vector<std::string> &launchCalls();

// Called by ExitProcess with the exit status instead of ending the process; it must not return
// (a test leaves through longjmp). Null, the default, ends the process.
void setExitHook(void (*hook)(UINT exitCode));

// Restores every default above and forgets the last request.
void resetLaunch();

} // namespace winsim
