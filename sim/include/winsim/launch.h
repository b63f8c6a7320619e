// The launcher's platform calls: its own module path and command line, the end of the process,
// the loading of libraries and the lookup of their calls, the two path helpers, the attributes
// of a file, the expansion of environment variables and the shell's execute service. All text
// is wide.
#pragma once
#include "winsim/types.h"

#define SW_SHOWNORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWDEFAULT 10

#define SEE_MASK_NOCLOSEPROCESS 0x00000040
#define SEE_MASK_FLAG_NO_UI 0x00000400

#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)

#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800

typedef INT_PTR(WINAPI *FARPROC)();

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
// The process's own executable for a null name, or a loaded library of the system by its file
// name (kernel32.dll is always loaded).
HMODULE WINAPI GetModuleHandleW(LPCWSTR name);
// The process's command line, program name included.
LPWSTR WINAPI GetCommandLineW();
[[noreturn]] void WINAPI ExitProcess(UINT exitCode);

// Where the loader looks for a library named without a path from now on: with
// LOAD_LIBRARY_SEARCH_SYSTEM32 the system folder only. FALSE for no or an unknown flag.
BOOL WINAPI SetDefaultDllDirectories(DWORD flags);
// A library by its file name: with LOAD_LIBRARY_SEARCH_SYSTEM32, or with no flag after
// SetDefaultDllDirectories, from the system folder only; with no flag before it, first from the
// program's own folder (a file planted there, see winsim::setFileAttributes), then the system
// folder. Null when it is found nowhere.
HMODULE WINAPI LoadLibraryExW(LPCWSTR name, HANDLE file, DWORD flags);
// The call of that name exported by the module; null for none. Only the system's libraries
// export anything.
FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name);

// Behind the last backslash of the path, or the path itself.
LPWSTR WINAPI PathFindFileNameW(LPCWSTR path);
// The last "." of the name, or its terminating NUL.
LPWSTR WINAPI PathFindExtensionW(LPCWSTR path);

// The attributes of the file or folder at exactly this path, INVALID_FILE_ATTRIBUTES when
// there is none (or the call fails).
DWORD WINAPI GetFileAttributesW(LPCWSTR path);

// The source with each %NAME% of a defined variable replaced by its value (names compared
// without regard to case); any other "%" stays. The units written, the NUL included, or the
// size needed when the buffer is too small; 0 on failure.
DWORD WINAPI ExpandEnvironmentStringsW(LPCWSTR source, LPWSTR buffer, DWORD size);

// A fully qualified name is looked up where it says and nowhere else: a file there "starts"
// (nothing runs in the simulation), a folder there is opened in a folder window, and a missing
// one fails with the shell's error (shown unless SEE_MASK_FLAG_NO_UI) and no other place tried.
// A relative name that holds a backslash is looked for as Windows' shell does: relative to
// lpDirectory, then relative to the caller's current directory, never in the calling program's
// own folder. TRUE when something was started or opened, FALSE otherwise.
BOOL WINAPI ShellExecuteExW(SHELLEXECUTEINFOW *info);

// The program's own entry, defined by the program.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR tail, int show);
