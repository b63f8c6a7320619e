/* copydata_limit: how large a WM_COPYDATA reaches another process (a platform limit, measured
 * by hand; see docs/reliability.md).
 *   copydata_limit receive FILE MS   makes a window, writes its handle to FILE, serves it MS ms
 *   copydata_limit send HANDLE       sends 1.5, 1.9, 2 and 4 MiB with a 5 s time-out each and
 *                                    prints result, error and time of each */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static LRESULT CALLBACK receiver(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COPYDATA) {
    printf("received %lu bytes\n", (unsigned long)((COPYDATASTRUCT *)lParam)->cbData);
    fflush(stdout);
    return 1;
  }
  return DefWindowProcA(window, msg, wParam, lParam);
}

static int receive(const char *file, DWORD ms) {
  WNDCLASSA c;
  HWND window;
  FILE *f;
  MSG msg;
  DWORD end = GetTickCount() + ms;
  memset(&c, 0, sizeof c);
  c.lpfnWndProc = receiver;
  c.lpszClassName = "copydataLimit";
  RegisterClassA(&c);
  window = CreateWindowExA(0, "copydataLimit", "", 0, 0, 0, 1, 1, NULL, NULL, NULL, NULL);
  f = fopen(file, "w");
  if (!window || !f)
    return 1;
  fprintf(f, "%ld", (long)(LONG_PTR)window);
  fclose(f);
  while ((LONG)(end - GetTickCount()) > 0)
    if (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE))
      DispatchMessageA(&msg);
    else
      MsgWaitForMultipleObjects(0, NULL, FALSE, 10, QS_ALLINPUT);
  return 0;
}

static int sendSizes(HWND window) {
  static const double mebibytes[] = {1.5, 1.9, 2.0, 4.0};
  LARGE_INTEGER frequency, start, end;
  int i;
  QueryPerformanceFrequency(&frequency);
  for (i = 0; i < 4; ++i) {
    DWORD size = (DWORD)(mebibytes[i] * 1024 * 1024);
    char *bytes = malloc(size);
    COPYDATASTRUCT cds;
    DWORD_PTR result = 0;
    LRESULT sent;
    DWORD error;
    if (!bytes)
      return 1;
    memset(bytes, 'x', size);
    cds.dwData = 0;
    cds.cbData = size;
    cds.lpData = bytes;
    SetLastError(0);
    QueryPerformanceCounter(&start);
    sent = SendMessageTimeoutA(window, WM_COPYDATA, 0, (LPARAM)&cds, SMTO_NORMAL, 5000, &result);
    error = GetLastError();
    QueryPerformanceCounter(&end);
    printf("%.1f MiB: sent %ld, result %lu, error %lu, %.1f ms\n", mebibytes[i], (long)sent,
           (unsigned long)result, (unsigned long)error,
           (double)(end.QuadPart - start.QuadPart) * 1000.0 / (double)frequency.QuadPart);
    free(bytes);
  }
  return 0;
}

int main(int argc, char **argv) {
  if (argc == 4 && strcmp(argv[1], "receive") == 0)
    return receive(argv[2], (DWORD)atol(argv[3]));
  if (argc == 3 && strcmp(argv[1], "send") == 0)
    return sendSizes((HWND)(LONG_PTR)atol(argv[2]));
  fputs("usage: copydata_limit receive FILE MS | send HANDLE\n", stderr);
  return 2;
}
