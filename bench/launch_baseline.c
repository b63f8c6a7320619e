/* The floor of any launcher: the same ShellExecuteExA request as run.exe, composed in plain C
   (the interpreter on run.js, in the data folder beside the program). */
#include <windows.h>

#include <shellapi.h>

#include <string.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR tail, int show) {
  char folder[MAX_PATH + 8];
  SHELLEXECUTEINFOA info;
  (void)instance;
  (void)previous;
  (void)tail;
  (void)show;
  if (!GetModuleFileNameA(NULL, folder, MAX_PATH))
    return 0;
  strcpy(strrchr(folder, '\\'), "\\data");
  memset(&info, 0, sizeof info);
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpVerb = "open";
  info.lpFile = "bin\\node.exe";
  info.lpParameters = "run.js";
  info.lpDirectory = folder;
  info.nShow = SW_SHOWNORMAL;
  return ShellExecuteExA(&info);
}
