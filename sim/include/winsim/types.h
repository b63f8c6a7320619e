// Basic types of the simulated platform. Integer widths follow 32-bit Windows (LONG, DWORD,
// UINT are 32 bits); pointers, handles and the *_PTR types are pointer-sized, as on Win64.
#pragma once
#include <cstddef>
#include <cstdint>

#define WINAPI
#define CALLBACK
#define APIENTRY
#define CONST const
// The export marker of the platform's compilers; a shared object exports such names anyway.
#define __declspec(attribute) __attribute__((visibility("default")))

typedef int BOOL;
typedef unsigned char BYTE;
typedef unsigned short WORD;
typedef std::uint32_t DWORD;
typedef std::int32_t LONG;
typedef std::uint32_t ULONG;
typedef unsigned int UINT;
typedef int INT;
typedef char CHAR;
typedef std::intptr_t LONG_PTR;
typedef std::intptr_t INT_PTR;
typedef std::uintptr_t ULONG_PTR;
typedef std::uintptr_t UINT_PTR;
typedef std::uintptr_t DWORD_PTR;
typedef std::size_t SIZE_T;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
typedef void VOID;
typedef void *PVOID, *LPVOID, *HANDLE;
typedef const void *LPCVOID;
typedef char *LPSTR, *PSTR;
typedef const char *LPCSTR, *PCSTR;
// Wide text is UTF-16 code units, 16 bits as on Windows (wchar_t is 32 bits here).
typedef char16_t WCHAR;
typedef WCHAR *LPWSTR;
typedef const WCHAR *LPCWSTR;
typedef DWORD *LPDWORD;
typedef BYTE *LPBYTE;
typedef long HRESULT;

#define WINSIM_HANDLE(name)                                                                        \
  struct name##__ {                                                                                \
    int unused;                                                                                    \
  };                                                                                               \
  typedef name##__ *name
WINSIM_HANDLE(HWND);
WINSIM_HANDLE(HINSTANCE);
WINSIM_HANDLE(HICON);
WINSIM_HANDLE(HDC);
WINSIM_HANDLE(HBITMAP);
WINSIM_HANDLE(HBRUSH);
WINSIM_HANDLE(HMENU);
WINSIM_HANDLE(HKEY);
#undef WINSIM_HANDLE
typedef HINSTANCE HMODULE;
typedef HICON HCURSOR;
typedef void *HGDIOBJ;
typedef void *HLOCAL;

#define TRUE 1
#define FALSE 0
#define MAX_PATH 260
