/* box_lister REPORT LINEFILE: starts a program with the command line of LINEFILE (UTF-16: the
   program's path, one zero unit, then the command line), lists the top-level windows while it
   runs, and closes the first dialog box (class #32770) that the program shows. REPORT gets, as
   UTF-16 lines: "box <title>|<texts>" with "running" when the program was still waiting for
   the box, then "exit <status>". Every wait is bounded; exits 2 when the program could not be
   started. */
#include <windows.h>

#include <stdio.h>
#include <wchar.h>

#define FIND_MS 60000
#define EXIT_MS 20000

static DWORD program;
static HWND box;
static wchar_t texts[1024];

static BOOL CALLBACK byProgram(HWND window, LPARAM unused) {
  wchar_t name[64];
  DWORD owner = 0;
  (void)unused;
  GetWindowThreadProcessId(window, &owner);
  if (owner == program && IsWindowVisible(window) && GetClassNameW(window, name, 64) &&
      wcscmp(name, L"#32770") == 0) {
    box = window;
    return FALSE;
  }
  return TRUE;
}

static BOOL CALLBACK collect(HWND child, LPARAM unused) {
  wchar_t text[256];
  (void)unused;
  if (GetWindowTextW(child, text, 256) > 0 && wcslen(texts) + wcslen(text) + 2 < 1024) {
    wcscat(texts, L"|");
    wcscat(texts, text);
  }
  return TRUE;
}

static BOOL readLine(const wchar_t *file, wchar_t *units, DWORD size) {
  HANDLE f = CreateFileW(file, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
  DWORD got = 0;
  BOOL ok;
  if (f == INVALID_HANDLE_VALUE)
    return FALSE;
  ok = ReadFile(f, units, (size - 1) * sizeof *units, &got, NULL);
  CloseHandle(f);
  units[got / sizeof *units] = 0;
  return ok && got > 0;
}

int wmain(int argc, wchar_t **argv) {
  static wchar_t units[4096], report[2048], title[256];
  STARTUPINFOW startup;
  PROCESS_INFORMATION process;
  DWORD status = 255, waited = 0, written;
  BOOL running = FALSE;
  wchar_t *line;
  HANDLE out;
  if (argc < 3 || !readLine(argv[2], units, 4096))
    return 2;
  line = units + wcslen(units) + 1;
  memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  if (!CreateProcessW(units, line, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process))
    return 2;
  program = process.dwProcessId;
  for (; !box && waited < FIND_MS; waited += 50) {
    EnumWindows(byProgram, 0);
    if (!box && WaitForSingleObject(process.hProcess, 50) == WAIT_OBJECT_0)
      break;
  }
  if (box) {
    running = WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT;
    GetWindowTextW(box, title, 256);
    EnumChildWindows(box, collect, 0);
    PostMessageW(box, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process.hProcess, 2000) == WAIT_TIMEOUT)
      PostMessageW(box, WM_COMMAND, IDOK, 0);
    _snwprintf(report, 2048, L"box %ls %ls%ls\n", running ? L"running" : L"ended", title, texts);
  } else {
    _snwprintf(report, 2048, L"no box\n");
  }
  if (WaitForSingleObject(process.hProcess, EXIT_MS) == WAIT_OBJECT_0)
    GetExitCodeProcess(process.hProcess, &status);
  else
    TerminateProcess(process.hProcess, 255);
  _snwprintf(report + wcslen(report), 2048 - wcslen(report), L"exit %lu\n", status);
  out = CreateFileW(argv[1], GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (out != INVALID_HANDLE_VALUE) {
    WriteFile(out, report, wcslen(report) * sizeof *report, &written, NULL);
    CloseHandle(out);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return 0;
}
