// run.exe: starts bin\node.exe on data\<stem>.js, hands on its command-line tail and ends with
// the shell's answer as its exit status (1 started, 0 refused or not composed).
#include <windows.h>

#include <shellapi.h>
#include <shlwapi.h>

#include "start.hpp"

namespace {

const char *platformFileName(const char *path) { return PathFindFileNameA(path); }
const char *platformExtension(const char *name) { return PathFindExtensionA(name); }
constexpr launcher::pathRules platformRules{platformFileName, platformExtension};

} // namespace

BOOL startInterpreter(const launcher::launchRequest &request) {
  SHELLEXECUTEINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = request.mask;
  info.lpVerb = request.verb;
  info.lpFile = request.file;
  info.lpParameters = request.parameters;
  info.lpDirectory = request.directory;
  info.nShow = request.show;
  return ShellExecuteExA(&info);
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR tail, int) {
  char modulePath[MAX_PATH];
  // A path that fills the buffer may have been cut: its length, MAX_PATH, is over the limit.
  const DWORD length = GetModuleFileNameA(nullptr, modulePath, MAX_PATH);
  const launcher::launchRequest request =
      launcher::composeLaunch({modulePath, length}, tail, platformRules);
  return request.valid ? startInterpreter(request) : FALSE;
}

extern "C" void launcherStart() {
  LPSTR line = GetCommandLineA();
  LPSTR tail = line + (launcher::commandTail(line) - line);
  ExitProcess(static_cast<UINT>(WinMain(GetModuleHandleA(nullptr), nullptr, tail, SW_SHOWDEFAULT)));
}
