/* A library planted beside a program under a system library's name: loaded into a process, it
   writes <its own path>.loaded holding the path of the process's program (UTF-16). */
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID reserved) {
  wchar_t path[MAX_PATH + 8], program[MAX_PATH];
  DWORD n, m, written;
  HANDLE f;
  (void)reserved;
  if (reason != DLL_PROCESS_ATTACH)
    return TRUE;
  n = GetModuleFileNameW(self, path, MAX_PATH);
  m = GetModuleFileNameW(NULL, program, MAX_PATH);
  if (n == 0 || n >= MAX_PATH || m >= MAX_PATH)
    return TRUE;
  lstrcatW(path, L".loaded");
  f = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (f != INVALID_HANDLE_VALUE) {
    WriteFile(f, program, m * sizeof *program, &written, NULL);
    CloseHandle(f);
  }
  return TRUE;
}
