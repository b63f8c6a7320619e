#include "winsim/control.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>

namespace winsim {
namespace {

// Every call the simulated platform implements, by the name it enters with.
constexpr const char *simulatedCalls[] = {
    "AssignProcessToJobObject",
    "CallWindowProcA",
    "CloseHandle",
    "CoInitialize",
    "CreateCompatibleDC",
    "CreateDIBSection",
    "CreateJobObjectW",
    "CreateProcessW",
    "CreateWindowExA",
    "DefWindowProcA",
    "DeleteDC",
    "DeleteObject",
    "DeleteProcThreadAttributeList",
    "DestroyIcon",
    "DestroyWindow",
    "DisableThreadLibraryCalls",
    "DispatchMessageA",
    "DrawIconEx",
    "ExitProcess",
    "ExpandEnvironmentStringsW",
    "FormatMessageW",
    "GetCommandLineW",
    "GetConsoleMode",
    "GetDC",
    "GetExitCodeProcess",
    "GetFileAttributesW",
    "GetIconInfo",
    "GetLongPathNameA",
    "GetModuleFileNameW",
    "GetModuleHandleExA",
    "GetModuleHandleW",
    "GetObjectA",
    "GetProcAddress",
    "GetShortPathNameA",
    "GetStdHandle",
    "GetSystemMetrics",
    "GetWindowLongA",
    "GetWindowLongPtrA",
    "GetWindowThreadProcessId",
    "InitializeProcThreadAttributeList",
    "IsWindow",
    "LoadLibraryExW",
    "LocalAlloc",
    "LocalFree",
    "malloc",
    "OutputDebugStringA",
    "PathFindExtensionW",
    "PathFindFileNameW",
    "PeekMessageA",
    "PostMessageA",
    "RegisterClassA",
    "ReleaseDC",
    "ResumeThread",
    "SelectObject",
    "SendMessageA",
    "SetConsoleCtrlHandler",
    "SetDefaultDllDirectories",
    "SetForegroundWindow",
    "SetHandleInformation",
    "SetInformationJobObject",
    "SetWindowLongA",
    "SetWindowLongPtrA",
    "ShellExecuteExW",
    "SHGetFileInfoA",
    "TerminateProcess",
    "TlsAlloc",
    "UpdateProcThreadAttribute",
    "WaitForSingleObject",
    "WideCharToMultiByte",
    "WriteConsoleW",
    "WriteFile",
};

struct CallState {
  int count = 0;
  int skip = 0;
  int fail = 0;
};

std::map<std::string, CallState> &calls() {
  static std::map<std::string, CallState> table;
  return table;
}

// Calls whose armed failure was forgotten by a reset before it was made.
std::set<std::string> &unmade() {
  static std::set<std::string> names;
  return names;
}

long liveCounts[static_cast<int>(Resource::count)];

// The state of a call the platform implements; any other name ends the process: a misspelled
// name would arm or count nothing, and a test built on it would test nothing.
CallState &stateOf(const char *call, const char *asker) {
  auto &table = calls();
  if (auto it = table.find(call); it != table.end())
    return it->second;
  for (const char *name : simulatedCalls)
    if (std::strcmp(name, call) == 0)
      return table[call];
  std::fprintf(stderr, "winsim::%s: the simulated platform has no call named \"%s\"\n", asker,
               call);
  std::abort();
}

} // namespace

bool enter(const char *call) {
  CallState &s = stateOf(call, "enter");
  ++s.count;
  if (s.skip > 0) {
    --s.skip;
    return false;
  }
  if (s.fail > 0) {
    --s.fail;
    return true;
  }
  return false;
}

void failCall(const char *call, int times, int skip) {
  CallState &s = stateOf(call, "failCall");
  s.fail = times;
  s.skip = skip;
}

int callCount(const char *call) { return stateOf(call, "callCount").count; }

std::vector<std::string> unmadeFailures() {
  std::set<std::string> names = unmade();
  for (const auto &[name, s] : calls())
    if (s.fail > 0)
      names.insert(name);
  return {names.begin(), names.end()};
}

void forgetUnmadeFailures() {
  unmade().clear();
  for (auto &[name, s] : calls())
    s.fail = s.skip = 0;
}

void acquire(Resource r) { ++liveCounts[static_cast<int>(r)]; }
void release(Resource r) { --liveCounts[static_cast<int>(r)]; }
long live(Resource r) { return liveCounts[static_cast<int>(r)]; }

void resetCalls() {
  for (const auto &[name, s] : calls())
    if (s.fail > 0)
      unmade().insert(name);
  calls().clear();
}

} // namespace winsim

// The module's own heap blocks are counted: its link wraps malloc and free with these.
extern "C" void *__wrap_malloc(std::size_t n) {
  if (winsim::enter("malloc"))
    return nullptr;
  void *p = std::malloc(n);
  if (p)
    winsim::acquire(winsim::Resource::heapBlocks);
  return p;
}

extern "C" void __wrap_free(void *p) {
  // Freeing null is legal and was never counted, so it must not lower the count.
  if (p)
    winsim::release(winsim::Resource::heapBlocks);
  std::free(p);
}
