// The launcher's platform calls: its own module path and command line, the end of the process,
// the two path helpers, the attributes of a file and the shell's execute service. All text is
// wide.
#pragma once
#include "winsim/types.h"

#define SW_SHOWNORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWDEFAULT 10

#define SEE_MASK_NOCLOSEPROCESS 0x00000040

#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)

typedef struct _SHELLEXECUTEINFOW {
  DWORD cbSize;
  ULONG fMask;
  HWND hwnd;
  LPCWSTR lpVerb;
  LPCWSTR lpFile;
  LPCWSTR lpParameters;
  LPCWSTR lpDirectory;
  int nShow;
  HINSTANCE hInstApp;
  void *lpIDList;
  LPCWSTR lpClass;
  HKEY hkeyClass;
  DWORD dwHotKey;
  union {
    HANDLE hIcon;
    HANDLE hMonitor;
  };
  HANDLE hProcess;
} SHELLEXECUTEINFOW, *LPSHELLEXECUTEINFOW;

// The path of the given module, the process's own executable for none. Cut to size - 1 units
// and a NUL when too long, then returning size; 0 on failure.
DWORD WINAPI GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);
// The process's own executable for a null name.
HMODULE WINAPI GetModuleHandleW(LPCWSTR name);
// The process's command line, program name included.
LPWSTR WINAPI GetCommandLineW();
[[noreturn]] void WINAPI ExitProcess(UINT exitCode);

// Behind the last backslash of the path, or the path itself.
LPWSTR WINAPI PathFindFileNameW(LPCWSTR path);
// The last "." of the name, or its terminating NUL.
LPWSTR WINAPI PathFindExtensionW(LPCWSTR path);

// The attributes of the file or folder at exactly this path, INVALID_FILE_ATTRIBUTES when
// there is none (or the call fails).
DWORD WINAPI GetFileAttributesW(LPCWSTR path);

// TRUE when the program was started; no program is ever started in the simulation.
BOOL WINAPI ShellExecuteExW(SHELLEXECUTEINFOW *info);

// The program's own entry, defined by the program.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR tail, int show);
