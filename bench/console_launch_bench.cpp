// Console launcher start until the script runs, with the real Node.js: run-console.exe as
// run.exe, a plain C program making the same CreateProcessW of the same node.exe on the same
// script, and that node.exe started directly from here; the script opens this program's pipe as
// soon as it runs.
#include <cstdio>
#include <cstring>

#include <windows.h>

#include "bench.hpp"
#include "programs.hpp"

namespace {

constexpr DWORD limitMs = 30000;

struct Start {
  HANDLE pipe, connected;
  char program[MAX_PATH];
  char line[3 * MAX_PATH];
  DWORD exitStatus;
};

double startOnce(Start &s) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  OVERLAPPED wait{};
  wait.hEvent = s.connected;
  ResetEvent(s.connected);
  const double start = now();
  if (!CreateProcessA(s.program, s.line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &info))
    fail("cannot start %s", s.program);
  if (!ConnectNamedPipe(s.pipe, &wait)) {
    const DWORD error = GetLastError();
    if (error == ERROR_IO_PENDING) {
      if (WaitForSingleObject(s.connected, limitMs) != WAIT_OBJECT_0)
        fail("the script did not run after %s", s.program);
    } else if (error != ERROR_PIPE_CONNECTED) {
      fail("the pipe refused a connection (%lu)", error);
    }
  }
  const double elapsed = now() - start;
  WaitForSingleObject(info.hProcess, limitMs);
  GetExitCodeProcess(info.hProcess, &s.exitStatus);
  DisconnectNamedPipe(s.pipe);
  CloseHandle(info.hProcess);
  CloseHandle(info.hThread);
  return elapsed * 1e9;
}

} // namespace

int consoleLaunchBench() {
  char folder[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, folder, sizeof folder);
  if (n == 0 || n >= sizeof folder)
    fail("cannot find the program's folder");
  *std::strrchr(folder, '\\') = '\0';
  const HANDLE pipe =
      CreateNamedPipeA("\\\\.\\pipe\\TovrelBenchScript", PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED,
                       PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0, 0, 0, nullptr);
  const HANDLE connected = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (pipe == INVALID_HANDLE_VALUE || !connected)
    fail("cannot create the pipe");
  Start ours{pipe, connected, {}, {}, 2}, base{pipe, connected, {}, {}, 2},
      direct{pipe, connected, {}, {}, 2};
  const char *at = folder;
  std::snprintf(ours.program, sizeof ours.program, "%s\\console-launch\\run.exe", at);
  std::snprintf(ours.line, sizeof ours.line, "\"%s\"", ours.program);
  std::snprintf(base.program, sizeof base.program, "%s\\console-launch\\base.exe", at);
  std::snprintf(base.line, sizeof base.line, "\"%s\"", base.program);
  std::snprintf(direct.program, sizeof direct.program, "%s\\console-launch\\data\\bin\\node.exe",
                at);
  std::snprintf(direct.line, sizeof direct.line, "\"%s\" \"%s\\console-launch\\data\\run.js\"",
                direct.program, at);
  std::vector<Variant> variants = {{"c", [&] { return startOnce(base); }},
                                   {"ours", [&] { return startOnce(ours); }},
                                   {"direct", [&] { return startOnce(direct); }}};
  // Every round starts each program once, in an order that rotates from round to round.
  runRounds("console_launch", variants, 3, 31);
  check("console_launch.ours_passes_the_exit_code", ours.exitStatus == 0);
  check("console_launch.baseline_passes_the_exit_code", base.exitStatus == 0);
  CloseHandle(connected);
  CloseHandle(pipe);
  return 0;
}
