// Windows and messages of the simulated platform: window classes, top-level windows with
// procedures, a message queue for posted messages and synchronous sending: what the module
// and the hosts call, as they rely on it.
//
// Window handles are small integers, so they survive the 32-bit narrowing of the Lua convention;
// a handle is handed out again only on a test's request (winsim::reuseHandle). Window procedures
// travel through GWL(P)_WNDPROC as procedure values, small 32-bit tokens 0xFFFF0001 and up that the
// layer hands out for each distinct procedure, as the real platform hands out thunks: the
// pointer-sized calls carry them sign-extended, the 32-bit calls carry them as they are, and only
// CallWindowProcA may call them (it also takes a real procedure pointer). A procedure value that
// names no procedure receives no messages: sending to such a window gives 0.
#pragma once
#include "winsim/types.h"

typedef WORD ATOM;
typedef LRESULT(CALLBACK *WNDPROC)(HWND, UINT, WPARAM, LPARAM);

typedef struct tagPOINT {
  LONG x;
  LONG y;
} POINT, *PPOINT, *LPPOINT;

typedef struct tagMSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
} MSG, *PMSG, *LPMSG;

typedef struct tagWNDCLASSA {
  UINT style;
  WNDPROC lpfnWndProc;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
} WNDCLASSA, *PWNDCLASSA, *LPWNDCLASSA;

typedef struct tagCOPYDATASTRUCT {
  ULONG_PTR dwData;
  DWORD cbData;
  PVOID lpData;
} COPYDATASTRUCT, *PCOPYDATASTRUCT;

#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_COPYDATA 0x004A
#define WM_NCDESTROY 0x0082
#define WM_USER 0x0400
#define WM_APP 0x8000

// The parent of a message-only window (the simulated windows have no parent; it is ignored).
#define HWND_MESSAGE ((HWND)(LONG_PTR)-3)
#define HWND_BROADCAST ((HWND)0xFFFF)

#define GWL_WNDPROC (-4)
#define GWL_HINSTANCE (-6)
#define GWL_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWL_USERDATA (-21)
#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_ID (-12)
#define GWLP_USERDATA (-21)

#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_OVERLAPPEDWINDOW 0x00CF0000L
#define CW_USEDEFAULT ((int)0x80000000)

#define PM_REMOVE 0x0001

// 0 when the class has no name or procedure, or a class of that name exists; windows are made
// by the class's name.
ATOM WINAPI RegisterClassA(const WNDCLASSA *windowClass);

// A window of a registered class (names compare without case); null for an unknown class. No
// creation messages are sent. Counts as a live window until DestroyWindow.
HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x,
                            int y, int width, int height, HWND parent, HMENU menu,
                            HINSTANCE instance, LPVOID param);
// Sends WM_DESTROY and WM_NCDESTROY, then the handle names no window and its posted messages are
// gone.
BOOL WINAPI DestroyWindow(HWND window);
BOOL WINAPI IsWindow(HWND window);
// WM_CLOSE destroys the window; every other message gives 0.
LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The indexes every window has are GWL_WNDPROC, GWL_HINSTANCE, GWL_ID, GWL_STYLE, GWL_EXSTYLE
// and GWL_USERDATA (no extra bytes). The Set calls give the previous value; all give 0 for an
// unknown window or an index the window lacks.
LONG WINAPI SetWindowLongA(HWND window, int index, LONG value);
LONG WINAPI GetWindowLongA(HWND window, int index);
LONG_PTR WINAPI SetWindowLongPtrA(HWND window, int index, LONG_PTR value);
LONG_PTR WINAPI GetWindowLongPtrA(HWND window, int index);
// Calls the procedure that a procedure value names, or a real procedure pointer as it is; 0 for
// a null pointer or a value that names no procedure.
LRESULT WINAPI CallWindowProcA(WNDPROC procedure, HWND window, UINT message, WPARAM wParam,
                               LPARAM lParam);

// Calls the window's current procedure at once and gives its result; 0 for an unknown window.
// Every procedure of a window runs on the thread that made the window (a sender on another
// thread waits for it, as if that thread were waiting for messages), and so do the messages of
// DestroyWindow and DispatchMessageA. HWND_BROADCAST (0xFFFF) and the all-ones handle, by their
// low 32 bits, send the message to every window, in this process and others (all are
// top-level), and give 1.
LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Queues the message for the window's thread; a null window makes it a message of the calling
// thread. FALSE for an unknown window.
BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The calling thread's oldest queued message, taken from the queue with PM_REMOVE; no filters
// (the hosts pass none). FALSE when none is there: the simulated platform never waits.
BOOL WINAPI PeekMessageA(LPMSG msg, HWND window, UINT first, UINT last, UINT remove);
// Hands a queued message to its window's procedure; 0 for a thread message.
LRESULT WINAPI DispatchMessageA(const MSG *msg);

// The thread that made the window, and its process in *processId when that is not null; 0 (and
// process 0) for an unknown window.
DWORD WINAPI GetWindowThreadProcessId(HWND window, LPDWORD processId);

// Non-zero for an existing window, which becomes the foreground window; 0 otherwise.
BOOL WINAPI SetForegroundWindow(HWND window);
