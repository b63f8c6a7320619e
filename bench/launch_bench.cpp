// Launcher start until the interpreter runs: run.exe, a plain C program making the same
// ShellExecuteExW request and, when scripts/bench built it, the run.exe of an earlier commit in
// the layout it expects, started in turn from here; the recorder at the interpreter's place
// signals an event as soon as it runs.
#include <cstdio>
#include <cstring>

#include <windows.h>

#include "bench.hpp"
#include "programs.hpp"

namespace {

constexpr DWORD limitMs = 30000;

struct Start {
  HANDLE started;
  char program[MAX_PATH];
  DWORD exitStatus;
};

double startOnce(Start &s) {
  char line[MAX_PATH + 2];
  std::snprintf(line, sizeof line, "\"%s\"", s.program);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  ResetEvent(s.started);
  double start = now();
  if (!CreateProcessA(s.program, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &info))
    fail("cannot start %s", s.program);
  if (WaitForSingleObject(s.started, limitMs) != WAIT_OBJECT_0)
    fail("the recorder did not run after %s", s.program);
  double elapsed = now() - start;
  WaitForSingleObject(info.hProcess, limitMs);
  GetExitCodeProcess(info.hProcess, &s.exitStatus);
  CloseHandle(info.hProcess);
  CloseHandle(info.hThread);
  Sleep(20); // the recorder's own end stays out of the next start
  return elapsed * 1e9;
}

} // namespace

int launchBench() {
  char folder[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, folder, sizeof folder);
  if (n == 0 || n >= sizeof folder)
    fail("cannot find the program's folder");
  *std::strrchr(folder, '\\') = '\0';
  HANDLE started = CreateEventA(nullptr, FALSE, FALSE, "TovrelBenchStarted");
  if (!started)
    fail("cannot create the event");
  Start ours{started, {}, 2}, base{started, {}, 2}, old{started, {}, 2};
  std::snprintf(ours.program, sizeof ours.program, "%s\\launch\\run.exe", folder);
  std::snprintf(base.program, sizeof base.program, "%s\\launch\\base.exe", folder);
  std::snprintf(old.program, sizeof old.program, "%s\\launch-old\\run.exe", folder);
  std::vector<Variant> variants = {{"c", [&] { return startOnce(base); }},
                                   {"ours", [&] { return startOnce(ours); }}};
  const bool withOld = GetFileAttributesA(old.program) != INVALID_FILE_ATTRIBUTES;
  if (withOld)
    variants.push_back({"old", [&] { return startOnce(old); }});
  // Every round starts each program once, in an order that rotates from round to round.
  runRounds("launch", variants, 3, 81);
  check("launch.run_exe_reports_started", ours.exitStatus == 1);
  check("launch.baseline_reports_started", base.exitStatus != 0);
  if (withOld)
    check("launch.old_run_exe_reports_started", old.exitStatus == 1);
  CloseHandle(started);
  return 0;
}
