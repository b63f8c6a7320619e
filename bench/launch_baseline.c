/* The floor of any launcher: the same checks and ShellExecuteExW request as run.exe, composed
   in plain C (the interpreter by its full path, data\bin\node.exe, on run.js, in the data
   folder beside the program), with shell32 imported as programs commonly do. */
#include <windows.h>

#include <shellapi.h>

#include <wchar.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR tail, int show) {
  wchar_t folder[MAX_PATH + 16], interpreter[MAX_PATH + 16], expanded[MAX_PATH + 16];
  DWORD attributes;
  SHELLEXECUTEINFOW info;
  (void)instance;
  (void)previous;
  (void)tail;
  (void)show;
  if (!GetModuleFileNameW(NULL, folder, MAX_PATH))
    return 0;
  *wcsrchr(folder, L'\\') = L'\0';
  wcscat(folder, L"\\data");
  wcscpy(interpreter, folder);
  wcscat(interpreter, L"\\bin\\node.exe");
  attributes = GetFileAttributesW(interpreter);
  if (ExpandEnvironmentStringsW(folder, expanded, MAX_PATH + 16) != wcslen(folder) + 1 ||
      wcscmp(expanded, folder) != 0 ||
      (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)))
    return 0;
  memset(&info, 0, sizeof info);
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpVerb = L"open";
  info.lpFile = interpreter;
  info.lpParameters = L"run.js";
  info.lpDirectory = folder;
  info.nShow = SW_SHOWNORMAL;
  return ShellExecuteExW(&info);
}
