// The forwarding lua51.dll has no code of its own: its entry point only accepts every notice.
#include <windows.h>

BOOL WINAPI forwarderEntry(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)instance;
  (void)reason;
  (void)reserved;
  return TRUE;
}
