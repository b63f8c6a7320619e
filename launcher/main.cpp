// run.exe: starts bin\node.exe on data\<stem>.js, hands on its command-line tail and ends with
// the shell's answer as its exit status (1 started, 0 refused, not composed or not complete).
// Text goes through the wide calls only, so no code page can change a character on the way.
#include <windows.h>

#include <shellapi.h>
#include <shlwapi.h>

#include "start.hpp"

namespace {

// The platform's wide characters are the launcher's 16-bit code units.
LPCWSTR wide(const char16_t *text) { return reinterpret_cast<LPCWSTR>(text); }
const char16_t *units(LPCWSTR text) { return reinterpret_cast<const char16_t *>(text); }

const char16_t *platformFileName(const char16_t *path) {
  return units(PathFindFileNameW(wide(path)));
}
const char16_t *platformExtension(const char16_t *name) {
  return units(PathFindExtensionW(wide(name)));
}
constexpr launcher::pathRules platformRules{platformFileName, platformExtension};

bool exists(const char16_t *path, bool folder) {
  const DWORD attributes = GetFileAttributesW(wide(path));
  return attributes != INVALID_FILE_ATTRIBUTES &&
         ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) == folder;
}

} // namespace

BOOL startInterpreter(const launcher::launchRequest &request) {
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = request.mask;
  info.lpVerb = wide(request.verb);
  info.lpFile = wide(request.file);
  info.lpParameters = wide(request.parameters);
  info.lpDirectory = wide(request.directory);
  info.nShow = request.show;
  return ShellExecuteExW(&info);
}

bool distributionComplete(const launcher::launchRequest &request) {
  return exists(request.directory, true) && exists(request.interpreterPath, false);
}

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR tail, int) {
  char16_t modulePath[MAX_PATH];
  // A path that fills the buffer may have been cut: its length, MAX_PATH, is over the limit.
  const DWORD length = GetModuleFileNameW(nullptr, reinterpret_cast<LPWSTR>(modulePath), MAX_PATH);
  const launcher::launchRequest request =
      launcher::composeLaunch({modulePath, length}, units(tail), platformRules);
  return request.valid && distributionComplete(request) ? startInterpreter(request) : FALSE;
}

// The loader enters here with the stack aligned to 4 bytes only; compiled code may assume more.
extern "C" __attribute__((force_align_arg_pointer)) void launcherStart() {
  LPWSTR line = GetCommandLineW();
  LPWSTR tail = line + (launcher::commandTail(units(line)) - units(line));
  ExitProcess(
      static_cast<UINT>(wWinMain(GetModuleHandleW(nullptr), nullptr, tail, SW_SHOWDEFAULT)));
}
