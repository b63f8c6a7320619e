// run-console.exe: starts <dir>\data\bin\node.exe on <dir>\data\<stem>.js by their full paths
// with CreateProcessW, in the caller's working directory, with the launcher's own standard
// handles and console; waits for it and ends with its exit code. Imports kernel32 alone and
// loads no library.
#include <windows.h>

#include "console_start.hpp"

namespace {

LPCWSTR wide(const char16_t *text) { return reinterpret_cast<LPCWSTR>(text); }
LPWSTR wide(char16_t *text) { return reinterpret_cast<LPWSTR>(text); }
const char16_t *units(LPCWSTR text) { return reinterpret_cast<const char16_t *>(text); }

using SetDirectoriesCall = BOOL(WINAPI *)(DWORD);

// Every later load in the process searches the system folder only, as run.exe makes it.
bool restrictLibrarySearch() {
  const HMODULE kernel32 = GetModuleHandleW(wide(u"kernel32.dll"));
  const FARPROC found = kernel32 ? GetProcAddress(kernel32, "SetDefaultDllDirectories") : nullptr;
  const auto setDirectories =
      reinterpret_cast<SetDirectoriesCall>(reinterpret_cast<void (*)()>(found));
  return setDirectories && setDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

// Writes the failure's line to standard error: on a console as UTF-16, anywhere else as
// UTF-8; with no standard error, nowhere.
void reportFailure(const char16_t *program, const char16_t *path, DWORD error) {
  char16_t systemMessage[512], report[launcher::reportSize];
  char reportBytes[3 * launcher::reportSize];
  const DWORD found =
      FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                     wide(systemMessage), sizeof systemMessage / sizeof *systemMessage, nullptr);
  if (found == 0)
    systemMessage[0] = u'\0';
  const std::size_t length = launcher::composeReport(report, program, path, systemMessage, error);
  const HANDLE out = GetStdHandle(STD_ERROR_HANDLE);
  if (out == nullptr || out == INVALID_HANDLE_VALUE)
    return;
  DWORD mode, written;
  if (GetConsoleMode(out, &mode)) {
    WriteConsoleW(out, wide(report), static_cast<DWORD>(length), &written, nullptr);
    return;
  }
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide(report), static_cast<int>(length),
                                        reportBytes, sizeof reportBytes, nullptr, nullptr);
  if (bytes > 0)
    WriteFile(out, reportBytes, static_cast<DWORD>(bytes), &written, nullptr);
}

// Ctrl+C, Ctrl+Break and the console's close reach the child through the console they share;
// the launcher stays to wait for it and pass on its exit code. The "ignore Ctrl+C" flag would
// do as much, but the child would inherit it.
BOOL WINAPI keepWaiting(DWORD) { return TRUE; }

// A job that ends whatever is in it once its only handle, the launcher's, closes: when the
// launcher ends in any way. Processes the script starts leave it silently, so they live as they
// would without the launcher. Null when the platform refuses either step.
HANDLE makeJob() {
  const HANDLE job = CreateJobObjectW(nullptr, nullptr); // not inheritable
  if (job == nullptr)
    return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags =
      JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_SILENT_BREAKAWAY_OK;
  if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
    CloseHandle(job);
    return nullptr;
  }
  return job;
}

struct StandardHandles {
  HANDLE given[3];     // as GetStdHandle gives them, none included
  HANDLE inherited[3]; // the distinct real ones, made inheritable
  DWORD count;
};

StandardHandles takeStandardHandles() {
  StandardHandles h{};
  const DWORD which[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  for (int i = 0; i < 3; ++i) {
    const HANDLE handle = GetStdHandle(which[i]);
    h.given[i] = handle;
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
      continue;
    bool listed = false;
    for (DWORD k = 0; k < h.count; ++k)
      listed = listed || h.inherited[k] == handle;
    if (!listed && SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT))
      h.inherited[h.count++] = handle;
  }
  return h;
}

} // namespace

UINT runConsoleLauncher(const char16_t *tail) {
  char16_t modulePath[MAX_PATH];
  // Writable, as CreateProcessW requires of it.
  char16_t commandLine[launcher::commandLineSize];
  // The attribute list that hands the child exactly the standard handles: one attribute, room
  // to spare on either width.
  alignas(8) unsigned char attributeRoom[128];
  const DWORD length = GetModuleFileNameW(nullptr, wide(modulePath), MAX_PATH);
  if (length == 0) {
    reportFailure(u"", launcher::interpreterName, GetLastError());
    return notStarted;
  }
  const char16_t *program = launcher::fileNameOf(modulePath);
  const launcher::ConsoleLaunch launch =
      launcher::composeConsoleLaunch({modulePath, length}, tail, commandLine);
  switch (launch.outcome) {
  case launcher::ConsoleOutcome::ready:
    break;
  case launcher::ConsoleOutcome::noDirectory:
    reportFailure(program, modulePath, ERROR_BAD_PATHNAME);
    return notStarted;
  case launcher::ConsoleOutcome::pathTooLong:
    reportFailure(program, modulePath, ERROR_FILENAME_EXCED_RANGE);
    return notStarted;
  case launcher::ConsoleOutcome::folderTooLong:
  case launcher::ConsoleOutcome::lineTooLong:
    reportFailure(program, launch.interpreterPath, ERROR_FILENAME_EXCED_RANGE);
    return notStarted;
  }
  // As run.exe: not a step further on a system that cannot keep later loads to its own folder.
  if (!restrictLibrarySearch()) {
    reportFailure(program, launch.interpreterPath, ERROR_PROC_NOT_FOUND);
    return notStarted;
  }

  const StandardHandles handles = takeStandardHandles();
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup.StartupInfo;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = handles.given[0];
  startup.StartupInfo.hStdOutput = handles.given[1];
  startup.StartupInfo.hStdError = handles.given[2];
  DWORD flags = CREATE_SUSPENDED;
  // Without the list the child would inherit every inheritable handle of the launcher's, or
  // with inheritance off get standard handle values that are not its own: it is not started.
  if (handles.count != 0) {
    SIZE_T room = sizeof attributeRoom;
    auto *list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributeRoom);
    if (!InitializeProcThreadAttributeList(list, 1, 0, &room)) {
      reportFailure(program, launch.interpreterPath, GetLastError());
      return notStarted;
    }
    if (!UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                   const_cast<HANDLE *>(handles.inherited),
                                   handles.count * sizeof(HANDLE), nullptr, nullptr)) {
      const DWORD error = GetLastError();
      DeleteProcThreadAttributeList(list);
      reportFailure(program, launch.interpreterPath, error);
      return notStarted;
    }
    startup.StartupInfo.cb = sizeof startup;
    startup.lpAttributeList = list;
    flags |= EXTENDED_STARTUPINFO_PRESENT;
  }
  const HANDLE job = makeJob();
  SetConsoleCtrlHandler(keepWaiting, TRUE);
  PROCESS_INFORMATION child{};
  // Inheritance is on only for the listed standard handles; with no list (none of them real)
  // nothing is inherited.
  const BOOL created = CreateProcessW(wide(launch.interpreterPath), wide(commandLine), nullptr,
                                      nullptr, startup.lpAttributeList != nullptr, flags, nullptr,
                                      nullptr, &startup.StartupInfo, &child);
  const DWORD createError = GetLastError();
  if (startup.lpAttributeList != nullptr)
    DeleteProcThreadAttributeList(startup.lpAttributeList);
  if (!created) {
    if (job != nullptr)
      CloseHandle(job);
    reportFailure(program, launch.interpreterPath, createError);
    return notStarted;
  }
  // Not in the job (no job, or the launcher's own job forbids it): the script runs all the
  // same.
  if (job != nullptr)
    AssignProcessToJobObject(job, child.hProcess);
  DWORD status = notStarted, error = 0;
  bool waited = false;
  if (ResumeThread(child.hThread) == static_cast<DWORD>(-1))
    error = GetLastError();
  else if (WaitForSingleObject(child.hProcess, INFINITE) != WAIT_OBJECT_0 ||
           !GetExitCodeProcess(child.hProcess, &status))
    error = GetLastError();
  else
    waited = true;
  // A child that was never resumed, or that the launcher can no longer wait for, ends here:
  // it does not outlive the launcher, in a job or not.
  if (!waited)
    TerminateProcess(child.hProcess, notStarted);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  // Closed once the child has ended; what the script started left the job and lives on.
  if (job != nullptr)
    CloseHandle(job);
  if (!waited) {
    reportFailure(program, launch.interpreterPath, error);
    return notStarted;
  }
  return status;
}

// The loader enters here with the stack aligned to 4 bytes only; compiled code may assume more.
extern "C" __attribute__((force_align_arg_pointer)) void consoleStart() {
  LPWSTR line = GetCommandLineW();
  ExitProcess(runConsoleLauncher(launcher::commandTail(units(line))));
}
