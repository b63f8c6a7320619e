// The launcher's platform half: the checks before the launch, the request handed to the shell,
// the program's entry point.
#pragma once
#include <windows.h>

#include "launch_request.hpp"

// Makes the system folder the only place of every later library load, then loads shell32 and
// shlwapi from there and takes the three calls the launcher makes of them. False, with nothing
// taken, when any step fails (a Windows without SetDefaultDllDirectories among them).
bool loadShellCalls();

// The path rules of the shell's PathFindFileNameW and PathFindExtensionW, as loadShellCalls
// took them: those that wWinMain composes the request with.
extern const launcher::PathRules shellPathRules;

// Whether the shell may be asked for the request: the environment would not change its
// directory (a shell may expand %NAME% there unasked, and then start the interpreter somewhere
// else), and the interpreter's path is no folder (the shell would open a folder window). A
// missing interpreter or data folder is the shell's to report: it searches nowhere else for a
// full path, shows its error box and refuses.
bool requestSafe(const launcher::launchRequest &request);

// Issues the request once through the shell's execute service, once loadShellCalls succeeded;
// its BOOL result.
BOOL startInterpreter(const launcher::launchRequest &request);

// In place of the C run time's start-up: wWinMain with the tail of the wide command line, then
// the end of the process with wWinMain's result as the exit status.
extern "C" [[noreturn]] void launcherStart();
