#include "winsim/launch.h"
#include "winsim/control.h"
#include "winsim/launch_control.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace winsim {
namespace {

constexpr char defaultModulePath[] = "C:\\Tools\\run.exe";

struct LaunchState {
  std::string modulePath = defaultModulePath;
  std::string commandLine = std::string("\"") + defaultModulePath + "\"";
  BOOL shellResult = TRUE;
  ShellRequest last{};
  void (*exitHook)(UINT) = nullptr;
};

LaunchState &state() {
  static LaunchState s;
  return s;
}

std::string copied(LPCSTR text) { return text ? text : ""; }

} // namespace

void setModulePath(const char *path) { state().modulePath = path; }
void setCommandLine(const char *line) { state().commandLine = line; }
void setShellResult(BOOL result) { state().shellResult = result; }
const ShellRequest &lastShellRequest() { return state().last; }
void setExitHook(void (*hook)(UINT)) { state().exitHook = hook; }
void resetLaunch() { state() = LaunchState{}; }

} // namespace winsim

using winsim::state;

DWORD WINAPI GetModuleFileNameA(HMODULE, LPSTR buffer, DWORD size) {
  if (winsim::enter("GetModuleFileNameA") || size == 0)
    return 0;
  const std::string &path = state().modulePath;
  if (path.size() < size) {
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return static_cast<DWORD>(path.size());
  }
  std::memcpy(buffer, path.data(), size - 1);
  buffer[size - 1] = '\0';
  return size;
}

HMODULE WINAPI GetModuleHandleA(LPCSTR name) {
  if (winsim::enter("GetModuleHandleA") || name)
    return nullptr;
  return reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(0x400000));
}

LPSTR WINAPI GetCommandLineA() {
  winsim::enter("GetCommandLineA");
  return state().commandLine.data();
}

void WINAPI ExitProcess(UINT exitCode) {
  winsim::enter("ExitProcess");
  if (state().exitHook)
    state().exitHook(exitCode);
  std::_Exit(static_cast<int>(exitCode));
}

LPSTR WINAPI PathFindFileNameA(LPCSTR path) {
  winsim::enter("PathFindFileNameA");
  LPCSTR name = path;
  for (LPCSTR p = path; *p; ++p)
    if (*p == '\\')
      name = p + 1;
  return const_cast<LPSTR>(name);
}

LPSTR WINAPI PathFindExtensionA(LPCSTR path) {
  winsim::enter("PathFindExtensionA");
  LPCSTR dot = nullptr;
  LPCSTR p = path;
  for (; *p; ++p)
    if (*p == '.')
      dot = p;
    else if (*p == '\\')
      dot = nullptr;
  return const_cast<LPSTR>(dot ? dot : p);
}

BOOL WINAPI ShellExecuteExA(SHELLEXECUTEINFOA *info) {
  const bool fail = winsim::enter("ShellExecuteExA");
  winsim::ShellRequest &last = state().last;
  last.info = *info;
  last.verb = winsim::copied(info->lpVerb);
  last.file = winsim::copied(info->lpFile);
  last.parameters = winsim::copied(info->lpParameters);
  last.directory = winsim::copied(info->lpDirectory);
  // The outputs, as the platform gives them: an instance result above 32 on success.
  const BOOL started = !fail && state().shellResult;
  info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(started ? 33 : 2));
  return started;
}
