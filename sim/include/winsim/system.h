// Paths and system metrics of the simulated platform.
#pragma once
#include "winsim/types.h"

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXSMICON 49
#define SM_CYSMICON 50
#define SM_CMONITORS 80

// Both give the length written without the zero byte (less than `size`), the size needed with
// the zero byte when the buffer is too small, or 0 for a null or unknown path.
DWORD WINAPI GetLongPathNameA(LPCSTR path, LPSTR buffer, DWORD size);
DWORD WINAPI GetShortPathNameA(LPCSTR path, LPSTR buffer, DWORD size);

// The metric the index selects, 0 for an index the platform does not know.
int WINAPI GetSystemMetrics(int index);
