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
extern const launcher::pathRules shellPathRules;

// The parts of the distribution that the request relies on: its directory is a folder and the
// interpreter the shell finds there is a file. Without them the shell would go on to the
// caller's current directory and start whatever lies there.
bool distributionComplete(const launcher::launchRequest &request);

// Issues the request once through the shell's execute service, once loadShellCalls succeeded;
// its BOOL result.
BOOL startInterpreter(const launcher::launchRequest &request);

// In place of the C run time's start-up: wWinMain with the tail of the wide command line, then
// the end of the process with wWinMain's result as the exit status.
extern "C" [[noreturn]] void launcherStart();
