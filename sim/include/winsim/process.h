// The console launcher's platform calls: a child process started suspended, a job that holds
// it, the wait for its end and its exit code, the handles of all of them, the standard handles
// and the console they may be, the handle list a child inherits, the console's control events,
// the last error, the system's messages and UTF-8 text. Only the members and flags the launcher
// uses are declared.
#pragma once
#include "winsim/types.h"

#include <cstdarg>

#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)
#define STD_INPUT_HANDLE ((DWORD)-10)
#define STD_OUTPUT_HANDLE ((DWORD)-11)
#define STD_ERROR_HANDLE ((DWORD)-12)
#define HANDLE_FLAG_INHERIT 0x00000001

#define STARTF_USESTDHANDLES 0x00000100
#define CREATE_SUSPENDED 0x00000004
#define EXTENDED_STARTUPINFO_PRESENT 0x00080000
#define PROC_THREAD_ATTRIBUTE_HANDLE_LIST 0x00020002

#define JOB_OBJECT_LIMIT_BREAKAWAY_OK 0x00000800
#define JOB_OBJECT_LIMIT_SILENT_BREAKAWAY_OK 0x00001000
#define JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE 0x00002000

#define INFINITE 0xFFFFFFFF
#define WAIT_OBJECT_0 0x00000000
#define WAIT_FAILED ((DWORD)0xFFFFFFFF)
#define STILL_ACTIVE 259

#define CTRL_C_EVENT 0
#define CTRL_BREAK_EVENT 1
#define CTRL_CLOSE_EVENT 2

#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000
#define CP_UTF8 65001

#define ERROR_FILE_NOT_FOUND 2
#define ERROR_PATH_NOT_FOUND 3
#define ERROR_ACCESS_DENIED 5
#define ERROR_INVALID_HANDLE 6
#define ERROR_NOT_ENOUGH_MEMORY 8
#define ERROR_INVALID_PARAMETER 87
#define ERROR_INSUFFICIENT_BUFFER 122
#define ERROR_PROC_NOT_FOUND 127
#define ERROR_BAD_PATHNAME 161
#define ERROR_BAD_EXE_FORMAT 193
#define ERROR_FILENAME_EXCED_RANGE 206
#define ERROR_MR_MID_NOT_FOUND 317

typedef struct _SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

typedef struct _STARTUPINFOW {
  DWORD cb;
  DWORD dwFlags;
  HANDLE hStdInput;
  HANDLE hStdOutput;
  HANDLE hStdError;
} STARTUPINFOW, *LPSTARTUPINFOW;

// Opaque: the caller gives the room, InitializeProcThreadAttributeList says how much.
typedef struct _PROC_THREAD_ATTRIBUTE_LIST *LPPROC_THREAD_ATTRIBUTE_LIST;

typedef struct _STARTUPINFOEXW {
  STARTUPINFOW StartupInfo;
  LPPROC_THREAD_ATTRIBUTE_LIST lpAttributeList;
} STARTUPINFOEXW, *LPSTARTUPINFOEXW;

typedef struct _PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
} PROCESS_INFORMATION, *LPPROCESS_INFORMATION;

typedef struct _JOBOBJECT_BASIC_LIMIT_INFORMATION {
  DWORD LimitFlags;
} JOBOBJECT_BASIC_LIMIT_INFORMATION;

typedef struct _JOBOBJECT_EXTENDED_LIMIT_INFORMATION {
  JOBOBJECT_BASIC_LIMIT_INFORMATION BasicLimitInformation;
} JOBOBJECT_EXTENDED_LIMIT_INFORMATION;

typedef enum _JOBOBJECTINFOCLASS { JobObjectExtendedLimitInformation = 9 } JOBOBJECTINFOCLASS;

typedef BOOL(WINAPI *PHANDLER_ROUTINE)(DWORD event);

// The calling thread's last error, which every failing call of this area sets.
DWORD WINAPI GetLastError(void);
void WINAPI SetLastError(DWORD error);

// The standard handle as the process was given it: a handle, null, or INVALID_HANDLE_VALUE.
HANDLE WINAPI GetStdHandle(DWORD which);
// With HANDLE_FLAG_INHERIT in mask, makes the handle inheritable or not; FALSE for a handle
// that is not open.
BOOL WINAPI SetHandleInformation(HANDLE handle, DWORD mask, DWORD flags);
// TRUE for a console's handle only.
BOOL WINAPI GetConsoleMode(HANDLE handle, LPDWORD mode);
// UTF-16 to a console's handle only.
BOOL WINAPI WriteConsoleW(HANDLE handle, const void *text, DWORD units, LPDWORD written,
                          LPVOID reserved);
// Bytes to any open handle of a file, a pipe or a console.
BOOL WINAPI WriteFile(HANDLE handle, LPCVOID bytes, DWORD size, LPDWORD written, LPVOID overlapped);
// Adds (or with add FALSE removes) a handler of the console's control events; a null handler
// with add TRUE is the flag that ignores Ctrl+C, which children inherit.
BOOL WINAPI SetConsoleCtrlHandler(PHANDLER_ROUTINE handler, BOOL add);

// The system's text of a message, with FORMAT_MESSAGE_FROM_SYSTEM and the inserts left as they
// are: its length, or 0 (ERROR_MR_MID_NOT_FOUND for an unknown number, ERROR_INSUFFICIENT_BUFFER
// when the text and its NUL do not fit).
DWORD WINAPI FormatMessageW(DWORD flags, LPCVOID source, DWORD message, DWORD language,
                            LPWSTR buffer, DWORD size, va_list *arguments);
// UTF-16 to UTF-8 only (CP_UTF8, no flags): a lone surrogate becomes U+FFFD. The bytes
// written, the bytes needed for size 0, or 0 (ERROR_INSUFFICIENT_BUFFER) when they do not fit.
int WINAPI WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR text, int units, LPSTR bytes,
                               int size, LPCSTR defaultChar, BOOL *usedDefault);

// Without room (or too little) FALSE with ERROR_INSUFFICIENT_BUFFER and the size needed.
BOOL WINAPI InitializeProcThreadAttributeList(LPPROC_THREAD_ATTRIBUTE_LIST list, DWORD count,
                                              DWORD flags, SIZE_T *size);
// Only PROC_THREAD_ATTRIBUTE_HANDLE_LIST: keeps the pointer to the handles, which must stay
// valid until the process is created, as on the platform.
BOOL WINAPI UpdateProcThreadAttribute(LPPROC_THREAD_ATTRIBUTE_LIST list, DWORD flags,
                                      DWORD_PTR attribute, PVOID value, SIZE_T size, PVOID previous,
                                      SIZE_T *returnSize);
void WINAPI DeleteProcThreadAttributeList(LPPROC_THREAD_ATTRIBUTE_LIST list);

// A job, its handle inheritable only as the attributes say.
HANDLE WINAPI CreateJobObjectW(LPSECURITY_ATTRIBUTES attributes, LPCWSTR name);
// Only JobObjectExtendedLimitInformation, of its exact size.
BOOL WINAPI SetInformationJobObject(HANDLE job, JOBOBJECTINFOCLASS kind, LPVOID information,
                                    DWORD size);
BOOL WINAPI AssignProcessToJobObject(HANDLE job, HANDLE process);

// Records what it was asked (winsim/process_control.h) and creates a child that runs nothing:
// it ends, once resumed and waited for, with the exit code the test gave it. The command line
// must be writable. With EXTENDED_STARTUPINFO_PRESENT the record must be a STARTUPINFOEXW;
// every handle of a list must be open and inheritable.
BOOL WINAPI CreateProcessW(LPCWSTR application, LPWSTR commandLine,
                           LPSECURITY_ATTRIBUTES processAttributes,
                           LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD flags,
                           LPVOID environment, LPCWSTR directory, LPSTARTUPINFOW startup,
                           LPPROCESS_INFORMATION information);
// The thread's suspend count before the call, (DWORD)-1 on failure.
DWORD WINAPI ResumeThread(HANDLE thread);
BOOL WINAPI TerminateProcess(HANDLE process, UINT exitCode);
// A process ends while it is waited for; waiting for one that was never resumed would never
// return, and ends the test program with a message.
DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds);
// STILL_ACTIVE while the process runs.
BOOL WINAPI GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
// Closing a job's last handle ends the processes in it when it kills on close.
BOOL WINAPI CloseHandle(HANDLE handle);
