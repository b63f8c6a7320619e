// send of a 1 KiB text to a window of another process, round trip: a Lua sender (send) to a
// Lua handler (msgListen), against a C sender to a C window procedure that copies the bytes.
// Both receiving windows live in one child of this program, on one thread with one message
// loop, so that wherever the system runs that child, it runs both receivers alike.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "baselines.h"
#include "bench.hpp"
#include "lua_side.hpp"
#include "programs.hpp"

namespace {

constexpr ULONG_PTR cReceiver = 1, luaReceiver = 2;
constexpr int sendsPerSample = 50;
constexpr DWORD startLimitMs = 60000;

HWND receivers[3];

// What the children announce: their window, as text, in a WM_COPYDATA tagged with their kind.
LRESULT CALLBACK announceProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COPYDATA) {
    const COPYDATASTRUCT *data = reinterpret_cast<const COPYDATASTRUCT *>(lParam);
    char text[32] = {};
    std::memcpy(text, data->lpData, data->cbData < sizeof text - 1 ? data->cbData : 0);
    if (data->dwData == cReceiver || data->dwData == luaReceiver)
      receivers[data->dwData] = reinterpret_cast<HWND>(std::strtoll(text, nullptr, 10));
    return 1;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

HWND announceWindow() {
  WNDCLASSA c{};
  c.lpfnWndProc = announceProc;
  c.hInstance = GetModuleHandleA(nullptr);
  c.lpszClassName = "TovrelBenchAnnounce";
  if (!RegisterClassA(&c))
    fail("cannot register the announce class");
  HWND window = CreateWindowExA(0, c.lpszClassName, "", 0, 0, 0, 0, 0, nullptr, nullptr,
                                c.hInstance, nullptr);
  if (!window)
    fail("cannot create the announce window");
  return window;
}

void announce(HWND parent, HWND window, ULONG_PTR kind) {
  char text[32];
  int n = std::snprintf(text, sizeof text, "%lld",
                        static_cast<long long>(reinterpret_cast<LONG_PTR>(window)));
  COPYDATASTRUCT data{kind, static_cast<DWORD>(n + 1), text};
  SendMessageA(parent, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
}

HWND parentOf(const char *text) {
  return reinterpret_cast<HWND>(static_cast<LONG_PTR>(std::strtoll(text, nullptr, 10)));
}

HANDLE spawn(const char *arguments) {
  char self[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
  if (n == 0 || n >= sizeof self)
    fail("cannot find the program");
  static char line[2 * MAX_PATH + 64];
  std::snprintf(line, sizeof line, "\"%s\" %s", self, arguments);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessA(self, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
    fail("cannot start %s", arguments);
  CloseHandle(info.hThread);
  return info.hProcess;
}

void waitForReceivers() {
  DWORD start = GetTickCount();
  while (!receivers[cReceiver] || !receivers[luaReceiver]) {
    if (GetTickCount() - start > startLimitMs)
      fail("the receivers did not announce themselves");
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
      DispatchMessageA(&msg);
  }
}

// The process's exit status, or 1 when it does not end.
DWORD endOf(HANDLE process) {
  DWORD status = 1;
  if (WaitForSingleObject(process, 20000) != WAIT_OBJECT_0 || !GetExitCodeProcess(process, &status))
    status = 1;
  CloseHandle(process);
  return status;
}

const char *kilobyteText() {
  static char text[1025];
  for (int i = 0; i < 1024; ++i)
    text[i] = "0123456789abcdef"[i % 16];
  return text;
}

} // namespace

// What the receiving child's exit status holds, bit by bit, when a receiver missed its bytes.
constexpr DWORD cMissed = 4, luaMissed = 8;

int copyBench(const char *luaDir, const char *label) {
  HWND parent = announceWindow();
  char arguments[MAX_PATH + 64];
  std::snprintf(arguments, sizeof arguments, "serve \"%s\" %lld", luaDir,
                static_cast<long long>(reinterpret_cast<LONG_PTR>(parent)));
  HANDLE child = spawn(arguments);
  waitForReceivers();

  lua_State *L = openSide(luaDir);
  const char *text = kilobyteText();
  COPYDATASTRUCT data{0, 1025, const_cast<char *>(text)};
  HWND cWindow = receivers[cReceiver], luaWindow = receivers[luaReceiver];
  LPARAM lParam = reinterpret_cast<LPARAM>(&data);
  char group[64], name[96];
  std::snprintf(group, sizeof group, "copy_%s", label);
  auto checkOf = [&](const char *what, bool ok) {
    std::snprintf(name, sizeof name, "%s.%s", group, what);
    check(name, ok);
  };
  checkOf("c_receiver_answers", SendMessageA(cWindow, WM_COPYDATA, 0, lParam) == 1);
  auto cLoop = [=] {
    double start = now();
    for (int i = 0; i < sendsPerSample; ++i)
      SendMessageA(cWindow, WM_COPYDATA, 0, lParam);
    return (now() - start) / sendsPerSample * 1e9;
  };
  auto luaLoop = [=] {
    pushSide(L, "sendLoop");
    lua_pushinteger(L, static_cast<lua_Integer>(reinterpret_cast<LONG_PTR>(luaWindow)));
    lua_pushstring(L, text);
    lua_pushinteger(L, sendsPerSample);
    double start = now();
    callSide(L, 3, 0);
    return (now() - start) / sendsPerSample * 1e9;
  };
  runRounds(group, {{"c", cLoop}, {"ours", luaLoop}}, 9, 241);

  PostMessageA(cWindow, WM_CLOSE, 0, 0);
  PostMessageA(luaWindow, WM_CLOSE, 0, 0);
  DWORD status = endOf(child);
  const bool ended = (status & ~(cMissed | luaMissed)) == 0;
  checkOf("receiver_ended", ended);
  checkOf("c_receiver_got_the_bytes", ended && !(status & cMissed));
  checkOf("lua_handler_got_the_text", ended && !(status & luaMissed));
  lua_close(L);
  return 0;
}

// The receiving child: the C window and the window that msgListen subclasses, both announced;
// it ends when both are closed, its status telling which receiver missed its bytes.
int serve(const char *luaDir, const char *parentText) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  if (!registerBenchClasses(instance))
    return 2;
  HWND cWindow = createBenchWindow(copyClass, instance);
  HWND luaWindow = createBenchWindow(benchClass, instance);
  if (!cWindow || !luaWindow)
    return 2;
  lua_State *L = openSide(luaDir);
  pushSide(L, "listen");
  lua_pushinteger(L, static_cast<lua_Integer>(reinterpret_cast<LONG_PTR>(luaWindow)));
  lua_createtable(L, 1, 0);
  lua_pushinteger(L, WM_COPYDATA);
  lua_rawseti(L, -2, 1);
  lua_pushstring(L, "onCopy");
  callSide(L, 3, 1);
  if (lua_tointeger(L, -1) == 0)
    return 2;
  lua_pop(L, 1);
  announce(parentOf(parentText), cWindow, cReceiver);
  announce(parentOf(parentText), luaWindow, luaReceiver);
  // Each window's end posts a quit; the loop goes on until both are gone.
  MSG msg;
  BOOL got = 1;
  while ((IsWindow(cWindow) || IsWindow(luaWindow)) && got >= 0)
    if ((got = GetMessageA(&msg, nullptr, 0, 0)) > 0)
      DispatchMessageA(&msg);
  DWORD status = 0;
  if (benchReceivedCount == 0 || std::memcmp(benchReceived, kilobyteText(), 1025) != 0)
    status |= cMissed;
  lua_getglobal(L, "received");
  lua_getglobal(L, "lastText");
  if (lua_tointeger(L, -2) == 0 || !lua_isstring(L, -1) ||
      std::strcmp(lua_tostring(L, -1), kilobyteText()) != 0)
    status |= luaMissed;
  lua_close(L);
  return static_cast<int>(status);
}
