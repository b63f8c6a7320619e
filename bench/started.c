/* Stands at bin\node.exe for the launch benchmark: as soon as it runs, and only when it was
   asked for run.js in the data folder, it signals the benchmark's event. */
#include <windows.h>

#include <string.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR tail, int show) {
  char folder[MAX_PATH];
  DWORD n = GetCurrentDirectoryA(MAX_PATH, folder);
  size_t t = strlen(tail);
  HANDLE started;
  (void)instance;
  (void)previous;
  (void)show;
  if (n < 5 || _stricmp(folder + n - 5, "\\data") != 0 || t < 6 || strcmp(tail + t - 6, "run.js"))
    return 3;
  started = OpenEventA(EVENT_MODIFY_STATE, FALSE, "TovrelBenchStarted");
  if (!started)
    return 2;
  SetEvent(started);
  CloseHandle(started);
  return 0;
}
