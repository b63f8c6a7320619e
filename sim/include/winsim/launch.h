// The launcher's platform calls: its own module path and command line, the end of the process,
// the two path helpers and the shell's execute service.
#pragma once
#include "winsim/types.h"

#define SW_SHOWNORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWDEFAULT 10

#define SEE_MASK_NOCLOSEPROCESS 0x00000040
#define SEE_MASK_FLAG_NO_UI 0x00000400

typedef struct _SHELLEXECUTEINFOA {
  DWORD cbSize;
  ULONG fMask;
  HWND hwnd;
  LPCSTR lpVerb;
  LPCSTR lpFile;
  LPCSTR lpParameters;
  LPCSTR lpDirectory;
  int nShow;
  HINSTANCE hInstApp;
  void *lpIDList;
  LPCSTR lpClass;
  HKEY hkeyClass;
  DWORD dwHotKey;
  union {
    HANDLE hIcon;
    HANDLE hMonitor;
  };
  HANDLE hProcess;
} SHELLEXECUTEINFOA, *LPSHELLEXECUTEINFOA;

// The path of the given module, the process's own executable for none. Cut to size - 1 bytes
// and a NUL when too long, then returning size; 0 on failure.
DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);
// The process's own executable for a null name.
HMODULE WINAPI GetModuleHandleA(LPCSTR name);
// The process's narrow command line, program name included.
LPSTR WINAPI GetCommandLineA();
[[noreturn]] void WINAPI ExitProcess(UINT exitCode);

// Behind the last backslash of the path, or the path itself.
LPSTR WINAPI PathFindFileNameA(LPCSTR path);
// The last "." of the name, or its terminating NUL.
LPSTR WINAPI PathFindExtensionA(LPCSTR path);

// TRUE when the program was started; no program is ever started in the simulation.
BOOL WINAPI ShellExecuteExA(SHELLEXECUTEINFOA *info);

// The program's own entry, defined by the program.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR tail, int show);
