/* The control of the loading test: a program that imports shell32 as programs commonly do, and
   makes the launcher's request (data\bin\node.exe beside it, by its full path, on control.js
   in that data folder). */
#include <windows.h>

#include <shellapi.h>

#include <wchar.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR tail, int show) {
  wchar_t folder[MAX_PATH + 8], file[MAX_PATH + 24];
  SHELLEXECUTEINFOW info;
  DWORD n = GetModuleFileNameW(NULL, folder, MAX_PATH);
  (void)instance;
  (void)previous;
  (void)tail;
  (void)show;
  if (n == 0 || n >= MAX_PATH || !wcsrchr(folder, L'\\'))
    return 0;
  wcscpy(wcsrchr(folder, L'\\'), L"\\data");
  wcscpy(file, folder);
  wcscat(file, L"\\bin\\node.exe");
  memset(&info, 0, sizeof info);
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpVerb = L"open";
  info.lpFile = file;
  info.lpParameters = L"control.js";
  info.lpDirectory = folder;
  info.nShow = SW_SHOWNORMAL;
  return ShellExecuteExW(&info);
}
