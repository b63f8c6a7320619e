/* The plain C baselines: what the same work costs with nothing but the platform's calls. */
#pragma once
#include <windows.h>

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Window classes of the benchmarks. "TovrelBench": the procedure every benchmark window starts
   with (it answers the benchmark messages and WM_COPYDATA with 1). "TovrelBenchCopy": a
   procedure that copies the bytes of every WM_COPYDATA it receives. */
extern const char benchClass[];
extern const char copyClass[];
BOOL registerBenchClasses(HINSTANCE instance);
HWND createBenchWindow(const char *className, HINSTANCE instance);

/* The floor of any subclass: a procedure that only chains with CallWindowProcA. */
BOOL chainSubclass(HWND window);
/* A subclass that calls benchHandler for one message number, then chains. */
BOOL callingSubclass(HWND window, UINT message);
/* What callingSubclass calls: emptyHandler unless a check swaps it. */
extern void (*benchHandler)(HWND, UINT, WPARAM, LPARAM);
void emptyHandler(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

/* What the copying procedure has received: its bytes land here. */
extern char benchReceived[4096];
extern unsigned long benchReceivedCount;

/* getIconForFileType's platform calls and BMP bytes in plain C: the file bytes from malloc
   and their length, or null. */
unsigned char *iconBmpBytes(const char *extension, size_t *size);

#ifdef __cplusplus
}
#endif
