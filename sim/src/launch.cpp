#include "winsim/launch.h"
#include "names.hpp"
#include "winsim/control.h"
#include "winsim/launch_control.h"
#include "winsim/process.h"

#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace winsim {
namespace {

constexpr char16_t defaultModulePath[] = u"C:\\Tools\\run.exe";

// The system's libraries that the launcher loads, each with the calls it takes from it.
struct Library {
  const char16_t *name;
  std::uintptr_t handle;
  std::vector<std::pair<std::string, FARPROC>> exports;
};

// The result has lost its real signature, so a caller must cast it back before calling through it.
template <typename Call> FARPROC exported(Call call) {
  return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(call));
}

const std::vector<Library> &systemLibraries() {
  static const std::vector<Library> libraries = {
      {u"kernel32.dll",
       0x7b000000,
       {{"SetDefaultDllDirectories", exported(SetDefaultDllDirectories)}}},
      {u"shell32.dll", 0x7b100000, {{"ShellExecuteExW", exported(ShellExecuteExW)}}},
      {u"shlwapi.dll",
       0x7b200000,
       {{"PathFindFileNameW", exported(PathFindFileNameW)},
        {"PathFindExtensionW", exported(PathFindExtensionW)}}},
  };
  return libraries;
}

// A library planted in the program's folder and loaded from there: it exports nothing.
constexpr std::uintptr_t plantedHandle = 0x10000000;

struct LaunchState {
  std::u16string modulePath = defaultModulePath;
  std::u16string commandLine = u"\"" + modulePath + u"\"";
  std::map<std::u16string, DWORD> files = {
      {u"C:\\Tools\\data", FILE_ATTRIBUTE_DIRECTORY},
      {u"C:\\Tools\\data\\bin\\node.exe", FILE_ATTRIBUTE_ARCHIVE}};
  std::u16string currentDirectory = u"C:\\Users\\caller";
  std::vector<std::pair<std::u16string, std::u16string>> environment = {
      {u"OS", u"Windows_NT"},
      {u"PROCESSOR_ARCHITECTURE", u"x86"},
      {u"HOMEPATH", u"\\Users\\caller"}};
  BOOL shellResult = TRUE;
  ShellRequest last{};
  std::vector<LibraryLoad> loads;
  DWORD defaultDirectories = 0;
  std::vector<std::string> calls;
  void (*exitHook)(UINT) = nullptr;
};

LaunchState &state() {
  static LaunchState s;
  return s;
}

// Counts and logs the call; whether the test asked it to fail.
bool enterLaunch(const char *call) {
  state().calls.emplace_back(call);
  return enter(call);
}

std::u16string copied(LPCWSTR text) { return text ? text : u""; }

const Library *systemLibrary(std::u16string_view name) {
  for (const Library &l : systemLibraries())
    if (sameName(l.name, name))
      return &l;
  return nullptr;
}

bool isFile(const std::u16string &path) {
  const auto found = state().files.find(path);
  return found != state().files.end() && !(found->second & FILE_ATTRIBUTE_DIRECTORY);
}

bool isFolder(const std::u16string &path) {
  const auto found = state().files.find(path);
  return found != state().files.end() && (found->second & FILE_ATTRIBUTE_DIRECTORY);
}

const std::u16string *variable(std::u16string_view name) {
  for (const auto &[key, value] : state().environment)
    if (sameName(key, name))
      return &value;
  return nullptr;
}

std::u16string expanded(std::u16string_view text) {
  std::u16string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t close = text[i] == u'%' ? text.find(u'%', i + 1) : std::u16string::npos;
    const std::u16string *value =
        close == std::u16string::npos ? nullptr : variable(text.substr(i + 1, close - i - 1));
    if (value) {
      out += *value;
      i = close + 1;
    } else {
      out += text[i++];
    }
  }
  return out;
}

// C:\Tools\run.exe gives C:\Tools, without the last backslash; a path with no backslash gives an
// empty string.
std::u16string folderOf(const std::u16string &path) {
  const std::size_t slash = path.rfind(u'\\');
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
}

// Takes a drive followed by a backslash (C:\x) or a leading double backslash. C:x and \x count as
// relative, so ShellExecuteExW joins them to a folder.
bool isAbsolute(std::u16string_view path) {
  return (path.size() >= 3 && path[1] == u':' && path[2] == u'\\') ||
         (path.size() >= 2 && path[0] == u'\\' && path[1] == u'\\');
}

} // namespace

void setModulePath(const char16_t *path) { state().modulePath = path; }
void setCommandLine(const char16_t *line) { state().commandLine = line; }
void setCurrentDirectory(const char16_t *path) { state().currentDirectory = path; }
void setShellResult(BOOL result) { state().shellResult = result; }

void setEnvironmentVariable(const char16_t *name, const char16_t *value) {
  auto &environment = state().environment;
  for (auto it = environment.begin(); it != environment.end(); ++it)
    if (sameName(it->first, name)) {
      environment.erase(it);
      break;
    }
  if (value)
    environment.emplace_back(name, value);
}
const ShellRequest &lastShellRequest() { return state().last; }
const std::vector<LibraryLoad> &libraryLoads() { return state().loads; }
DWORD defaultDllDirectories() { return state().defaultDirectories; }
const std::vector<std::string> &launchCalls() { return state().calls; }
void setExitHook(void (*hook)(UINT)) { state().exitHook = hook; }
void resetLaunch() { state() = LaunchState{}; }

// INVALID_FILE_ATTRIBUTES is what GetFileAttributesW returns for a missing path, so setting it
// removes the entry instead of storing it.
void setFileAttributes(const char16_t *path, DWORD attributes) {
  if (attributes == INVALID_FILE_ATTRIBUTES)
    state().files.erase(path);
  else
    state().files[path] = attributes;
}

} // namespace winsim

using winsim::state;

DWORD WINAPI GetModuleFileNameW(HMODULE, LPWSTR buffer, DWORD size) {
  if (winsim::enterLaunch("GetModuleFileNameW") || size == 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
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
  if (winsim::enterLaunch("GetModuleHandleW"))
    return nullptr;
  if (name == nullptr)
    return reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(0x400000));
  // Of the system's libraries only kernel32 is loaded before the program asks for one.
  const winsim::Library *library = winsim::systemLibrary(name);
  return library && winsim::sameName(library->name, u"kernel32.dll")
             ? reinterpret_cast<HMODULE>(library->handle)
             : nullptr;
}

// Accepts LOAD_LIBRARY_SEARCH_SYSTEM32 alone, so LoadLibraryExW need only test the stored value
// for non-zero to know that the search is limited to the system.
BOOL WINAPI SetDefaultDllDirectories(DWORD flags) {
  if (winsim::enterLaunch("SetDefaultDllDirectories") || flags == 0 ||
      (flags & ~static_cast<DWORD>(LOAD_LIBRARY_SEARCH_SYSTEM32)) != 0)
    return FALSE;
  state().defaultDirectories = flags;
  return TRUE;
}

// With the default state, a load of shell32.dll first looks for C:\Tools\shell32.dll in the file
// table and returns the planted handle if it is there. The system flag, on this call or as the
// default, skips that step. Failed attempts are recorded too, with an empty origin.
HMODULE WINAPI LoadLibraryExW(LPCWSTR name, HANDLE, DWORD flags) {
  const bool fail = winsim::enterLaunch("LoadLibraryExW");
  winsim::LibraryLoad load{winsim::copied(name), flags, ""};
  HMODULE module = nullptr;
  const bool systemOnly = (flags & LOAD_LIBRARY_SEARCH_SYSTEM32) || state().defaultDirectories != 0;
  const std::u16string besideProgram = winsim::folderOf(state().modulePath) + u"\\" + load.name;
  if (fail || name == nullptr) {
  } else if (!systemOnly && winsim::isFile(besideProgram)) {
    load.from = "program folder";
    module = reinterpret_cast<HMODULE>(winsim::plantedHandle);
  } else if (const winsim::Library *library = winsim::systemLibrary(load.name)) {
    load.from = "system";
    module = reinterpret_cast<HMODULE>(library->handle);
  }
  state().loads.push_back(load);
  return module;
}

// Export names are compared with their letter case. The planted handle matches no library in the
// table, so a lookup on it gives null.
FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name) {
  if (winsim::enterLaunch("GetProcAddress") || name == nullptr)
    return nullptr;
  for (const winsim::Library &library : winsim::systemLibraries())
    if (reinterpret_cast<HMODULE>(library.handle) == module)
      for (const auto &[exportName, call] : library.exports)
        if (exportName == name)
          return call;
  return nullptr;
}

LPWSTR WINAPI GetCommandLineW() {
  winsim::enterLaunch("GetCommandLineW");
  return state().commandLine.data();
}

void WINAPI ExitProcess(UINT exitCode) {
  winsim::enterLaunch("ExitProcess");
  // If the hook returns, or none is set, the process ends at _Exit, which runs no atexit handlers
  // or static destructors.
  if (state().exitHook)
    state().exitHook(exitCode);
  std::_Exit(static_cast<int>(exitCode));
}

LPWSTR WINAPI PathFindFileNameW(LPCWSTR path) {
  winsim::enterLaunch("PathFindFileNameW");
  LPCWSTR name = path;
  for (LPCWSTR p = path; *p; ++p)
    if (*p == u'\\')
      name = p + 1;
  return const_cast<LPWSTR>(name);
}

// A backslash drops a dot found earlier, so C:\a.b\run has no extension. The result is then the
// terminator, an empty string, and never null.
LPWSTR WINAPI PathFindExtensionW(LPCWSTR path) {
  winsim::enterLaunch("PathFindExtensionW");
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
  if (winsim::enterLaunch("GetFileAttributesW"))
    return INVALID_FILE_ATTRIBUTES;
  const auto found = state().files.find(path);
  return found == state().files.end() ? INVALID_FILE_ATTRIBUTES : found->second;
}

DWORD WINAPI ExpandEnvironmentStringsW(LPCWSTR source, LPWSTR buffer, DWORD size) {
  if (winsim::enterLaunch("ExpandEnvironmentStringsW") || source == nullptr)
    return 0;
  const std::u16string out = winsim::expanded(source);
  if (out.size() < size) {
    out.copy(buffer, out.size());
    buffer[out.size()] = u'\0';
  }
  return static_cast<DWORD>(out.size() + 1);
}

BOOL WINAPI ShellExecuteExW(SHELLEXECUTEINFOW *info) {
  const bool fail = winsim::enterLaunch("ShellExecuteExW");
  winsim::ShellRequest &last = state().last;
  last.info = *info;
  last.verb = winsim::copied(info->lpVerb);
  last.file = winsim::copied(info->lpFile);
  last.parameters = winsim::copied(info->lpParameters);
  last.directory = winsim::copied(info->lpDirectory);
  last.started.clear();
  last.openedFolder = false;
  std::vector<std::u16string> places;
  if (winsim::isAbsolute(last.file)) {
    places.push_back(last.file);
  } else {
    if (!last.directory.empty())
      places.push_back(last.directory + u"\\" + last.file);
    places.push_back(state().currentDirectory + u"\\" + last.file);
  }
  if (!fail && state().shellResult)
    for (const std::u16string &place : places)
      if (winsim::isFile(place) || winsim::isFolder(place)) {
        last.started = place;
        last.openedFolder = winsim::isFolder(place);
        break;
      }
  // The outputs, as the platform gives them: an instance result above 32 on success, 2 (file
  // not found) otherwise, when the shell also shows its error unless told not to.
  const BOOL started = !last.started.empty();
  last.showedError = !started && !(info->fMask & SEE_MASK_FLAG_NO_UI);
  info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(started ? 33 : 2));
  return started;
}
