#include "winsim/launch.h"
#include "winsim/control.h"
#include "winsim/launch_control.h"

#include <cstdlib>
#include <map>
#include <string>

namespace winsim {
namespace {

constexpr char16_t defaultModulePath[] = u"C:\\Tools\\run.exe";

struct LaunchState {
  std::u16string modulePath = defaultModulePath;
  std::u16string commandLine = u"\"" + modulePath + u"\"";
  std::map<std::u16string, DWORD> files = {{u"C:\\Tools\\data", FILE_ATTRIBUTE_DIRECTORY},
                                           {u"C:\\Tools\\bin\\node.exe", FILE_ATTRIBUTE_ARCHIVE}};
  BOOL shellResult = TRUE;
  ShellRequest last{};
  void (*exitHook)(UINT) = nullptr;
};

LaunchState &state() {
  static LaunchState s;
  return s;
}

std::u16string copied(LPCWSTR text) { return text ? text : u""; }

} // namespace

void setModulePath(const char16_t *path) { state().modulePath = path; }
void setCommandLine(const char16_t *line) { state().commandLine = line; }
void setShellResult(BOOL result) { state().shellResult = result; }
const ShellRequest &lastShellRequest() { return state().last; }
void setExitHook(void (*hook)(UINT)) { state().exitHook = hook; }
void resetLaunch() { state() = LaunchState{}; }

void setFileAttributes(const char16_t *path, DWORD attributes) {
  if (attributes == INVALID_FILE_ATTRIBUTES)
    state().files.erase(path);
  else
    state().files[path] = attributes;
}

} // namespace winsim

using winsim::state;

DWORD WINAPI GetModuleFileNameW(HMODULE, LPWSTR buffer, DWORD size) {
  if (winsim::enter("GetModuleFileNameW") || size == 0)
    return 0;
  const std::u16string &path = state().modulePath;
  if (path.size() < size) {
    path.copy(buffer, path.size());
    buffer[path.size()] = u'\0';
    return static_cast<DWORD>(path.size());
  }
  path.copy(buffer, size - 1);
  buffer[size - 1] = u'\0';
  return size;
}

HMODULE WINAPI GetModuleHandleW(LPCWSTR name) {
  if (winsim::enter("GetModuleHandleW") || name)
    return nullptr;
  return reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(0x400000));
}

LPWSTR WINAPI GetCommandLineW() {
  winsim::enter("GetCommandLineW");
  return state().commandLine.data();
}

void WINAPI ExitProcess(UINT exitCode) {
  winsim::enter("ExitProcess");
  if (state().exitHook)
    state().exitHook(exitCode);
  std::_Exit(static_cast<int>(exitCode));
}

LPWSTR WINAPI PathFindFileNameW(LPCWSTR path) {
  winsim::enter("PathFindFileNameW");
  LPCWSTR name = path;
  for (LPCWSTR p = path; *p; ++p)
    if (*p == u'\\')
      name = p + 1;
  return const_cast<LPWSTR>(name);
}

LPWSTR WINAPI PathFindExtensionW(LPCWSTR path) {
  winsim::enter("PathFindExtensionW");
  LPCWSTR dot = nullptr;
  LPCWSTR p = path;
  for (; *p; ++p)
    if (*p == u'.')
      dot = p;
    else if (*p == u'\\')
      dot = nullptr;
  return const_cast<LPWSTR>(dot ? dot : p);
}

DWORD WINAPI GetFileAttributesW(LPCWSTR path) {
  if (winsim::enter("GetFileAttributesW"))
    return INVALID_FILE_ATTRIBUTES;
  const auto found = state().files.find(path);
  return found == state().files.end() ? INVALID_FILE_ATTRIBUTES : found->second;
}

BOOL WINAPI ShellExecuteExW(SHELLEXECUTEINFOW *info) {
  const bool fail = winsim::enter("ShellExecuteExW");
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
