/* The floor of a console launcher: CreateProcessW of data\bin\node.exe on data\run.js beside
   the program, by their full paths, with the program's own standard handles; waits and ends
   with the interpreter's exit code. Plain C with the C run time, as programs commonly are. */
#include <windows.h>

#include <wchar.h>

int wmain(void) {
  wchar_t folder[MAX_PATH], node[MAX_PATH + 32], line[3 * MAX_PATH];
  STARTUPINFOW startup;
  PROCESS_INFORMATION child;
  DWORD status = 127;
  if (!GetModuleFileNameW(NULL, folder, MAX_PATH))
    return 127;
  *wcsrchr(folder, L'\\') = L'\0';
  swprintf(node, sizeof node / sizeof *node, L"%ls\\data\\bin\\node.exe", folder);
  swprintf(line, sizeof line / sizeof *line, L"\"%ls\" \"%ls\\data\\run.js\"", node, folder);
  memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  if (!CreateProcessW(node, line, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &child))
    return 127;
  WaitForSingleObject(child.hProcess, INFINITE);
  GetExitCodeProcess(child.hProcess, &status);
  return (int)status;
}
