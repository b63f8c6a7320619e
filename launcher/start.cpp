// run.exe: starts data\bin\node.exe on data\<stem>.js, hands on its command-line tail and ends
// with the shell's answer as its exit status (1 started, 0 refused, not composed, not safe to
// ask for or not loaded). Text goes through the wide calls only, so no code page can change a
// character on the way. The program imports kernel32 alone: every library it needs beyond that
// comes from the system folder, never from beside the launcher.
#include <windows.h>

#include <shellapi.h>
#include <shlwapi.h>

#include "start.hpp"

// The request's fixed values are the platform's.
static_assert(launcher::showNormal == SW_SHOWNORMAL);
static_assert(launcher::launchMask == SEE_MASK_NOCLOSEPROCESS);

namespace {

// The platform's wide characters are the launcher's 16-bit code units.
LPCWSTR wide(const char16_t *text) { return reinterpret_cast<LPCWSTR>(text); }
const char16_t *units(LPCWSTR text) { return reinterpret_cast<const char16_t *>(text); }

using SetDirectoriesCall = BOOL(WINAPI *)(DWORD);
using ExecuteCall = BOOL(WINAPI *)(SHELLEXECUTEINFOW *);
using FindCall = LPWSTR(WINAPI *)(LPCWSTR);

// The shell's calls, taken from the libraries once they are loaded. Constant-initialised: no
// constructor has to run before the entry point.
struct ShellCalls {
  ExecuteCall execute;
  FindCall fileName, extension;
};
ShellCalls shell;

// The call of that name in the library (a null library has none).
template <typename Call> bool lookUp(HMODULE library, const char *name, Call &call) {
  const FARPROC found = library ? GetProcAddress(library, name) : nullptr;
  call = reinterpret_cast<Call>(reinterpret_cast<void (*)()>(found));
  return found != nullptr;
}

HMODULE loadFromSystem(const char16_t *name) {
  return LoadLibraryExW(wide(name), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}

const char16_t *shellFileName(const char16_t *path) { return units(shell.fileName(wide(path))); }
const char16_t *shellExtension(const char16_t *name) { return units(shell.extension(wide(name))); }

std::size_t lengthOf(const char16_t *text) {
  std::size_t n = 0;
  while (text[n] != u'\0')
    ++n;
  return n;
}

// Whether the environment leaves the text as it is: some shells expand %NAME% in a request's
// directory although the request does not ask for it. False when the platform cannot tell.
bool unexpandable(const char16_t *text) {
  char16_t expanded[launcher::bufferSize];
  const DWORD size = ExpandEnvironmentStringsW(wide(text), reinterpret_cast<LPWSTR>(expanded),
                                               launcher::bufferSize);
  const std::size_t length = lengthOf(text);
  if (size != length + 1)
    return false;
  for (std::size_t i = 0; i < length; ++i)
    if (expanded[i] != text[i])
      return false;
  return true;
}

bool isFolder(const char16_t *path) {
  const DWORD attributes = GetFileAttributesW(wide(path));
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

} // namespace

constexpr launcher::PathRules shellPathRules{shellFileName, shellExtension};

bool loadShellCalls() {
  shell = ShellCalls{};
  // First the search of every later load, the shell's own included: the system folder only.
  SetDirectoriesCall setDirectories;
  if (!lookUp(GetModuleHandleW(wide(u"kernel32.dll")), "SetDefaultDllDirectories",
              setDirectories) ||
      !setDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32))
    return false;
  const HMODULE shell32 = loadFromSystem(u"shell32.dll");
  const HMODULE shlwapi = shell32 ? loadFromSystem(u"shlwapi.dll") : nullptr;
  ShellCalls found;
  if (!lookUp(shell32, "ShellExecuteExW", found.execute) ||
      !lookUp(shlwapi, "PathFindFileNameW", found.fileName) ||
      !lookUp(shlwapi, "PathFindExtensionW", found.extension))
    return false;
  shell = found;
  return true;
}

BOOL startInterpreter(const launcher::launchRequest &request) {
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = request.mask;
  info.lpVerb = wide(request.verb);
  info.lpFile = wide(request.file);
  info.lpParameters = wide(request.parameters);
  info.lpDirectory = wide(request.directory);
  info.nShow = request.show;
  return shell.execute(&info);
}

bool requestSafe(const launcher::launchRequest &request) {
  return unexpandable(request.directory) && !isFolder(request.file);
}

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR tail, int) {
  if (!loadShellCalls())
    return FALSE;
  char16_t modulePath[MAX_PATH];
  // A path that fills the buffer may have been cut: its length, MAX_PATH, is over the limit.
  const DWORD length = GetModuleFileNameW(nullptr, reinterpret_cast<LPWSTR>(modulePath), MAX_PATH);
  const launcher::launchRequest request =
      launcher::composeLaunch({modulePath, length}, units(tail), shellPathRules);
  return request.valid && requestSafe(request) ? startInterpreter(request) : FALSE;
}

// The loader enters here with the stack aligned to 4 bytes only; compiled code may assume more.
extern "C" __attribute__((force_align_arg_pointer)) void launcherStart() {
  LPWSTR line = GetCommandLineW();
  LPWSTR tail = line + (launcher::commandTail(units(line)) - units(line));
  ExitProcess(
      static_cast<UINT>(wWinMain(GetModuleHandleW(nullptr), nullptr, tail, SW_SHOWDEFAULT)));
}
