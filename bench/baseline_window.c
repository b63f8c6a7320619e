/*
 * Provides the benchmark windows and the C procedures measured on them. registerBenchClasses has
 * to succeed before createBenchWindow can use either class; chainSubclass or callingSubclass then
 * puts its procedure in front of the window's current one and passes messages on to it. Each kind
 * of subclass keeps the previous procedure in a single static, so it serves one window at a time.
 */
#include "baselines.h"

const char benchClass[] = "TovrelBench";
const char copyClass[] = "TovrelBenchCopy";

static WNDPROC chainPrevious;
static WNDPROC callingPrevious;
static UINT callingMessage;

void emptyHandler(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  (void)window;
  (void)message;
  (void)wParam;
  (void)lParam;
}

/* Not constant: the compiler cannot drop or inline the call. */
void (*benchHandler)(HWND, UINT, WPARAM, LPARAM) = emptyHandler;

static LRESULT CALLBACK benchClassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  /* Answered here, without reaching DefWindowProcA. */
  if (message == WM_COPYDATA || message >= WM_APP)
    return 1;
  if (message == WM_DESTROY) {
    /* Each destroyed window posts its own quit, so a loop serving two windows sees one before the
       other is gone. */
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

char benchReceived[4096];
unsigned long benchReceivedCount;

static LRESULT CALLBACK copyingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COPYDATA) {
    const COPYDATASTRUCT *data = (const COPYDATASTRUCT *)lParam;
    /* Data beyond 4096 bytes is cut off, and each message overwrites the buffer from its start. */
    size_t n = data->cbData < sizeof benchReceived ? data->cbData : sizeof benchReceived;
    memcpy(benchReceived, data->lpData, n);
    ++benchReceivedCount;
    return 1;
  }
  return benchClassProc(window, message, wParam, lParam);
}

BOOL registerBenchClasses(HINSTANCE instance) {
  WNDCLASSA c;
  memset(&c, 0, sizeof c);
  c.lpfnWndProc = benchClassProc;
  c.hInstance = instance;
  c.lpszClassName = benchClass;
  if (!RegisterClassA(&c))
    return FALSE;
  /* The structure is reused with another procedure and name; if this registration fails, the first
     class stays registered. */
  c.lpfnWndProc = copyingProc;
  c.lpszClassName = copyClass;
  return RegisterClassA(&c) != 0;
}

HWND createBenchWindow(const char *className, HINSTANCE instance) {
  return CreateWindowExA(0, className, "tovrel bench", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                         CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, NULL, NULL, instance, NULL);
}

static LRESULT CALLBACK chainingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return CallWindowProcA(chainPrevious, window, message, wParam, lParam);
}

static LRESULT CALLBACK callingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == callingMessage)
    benchHandler(window, message, wParam, lParam);
  return CallWindowProcA(callingPrevious, window, message, wParam, lParam);
}

BOOL chainSubclass(HWND window) {
  chainPrevious = (WNDPROC)SetWindowLongPtrA(window, GWLP_WNDPROC, (LONG_PTR)chainingProc);
  return chainPrevious != NULL;
}

BOOL callingSubclass(HWND window, UINT message) {
  /* Set before the procedure is installed, since callingProc compares each message with it. */
  callingMessage = message;
  callingPrevious = (WNDPROC)SetWindowLongPtrA(window, GWLP_WNDPROC, (LONG_PTR)callingProc);
  return callingPrevious != NULL;
}
