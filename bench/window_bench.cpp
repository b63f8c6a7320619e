// Same-thread SendMessageA loops through four procedures: the bare window, the floor of any
// subclass (C, chaining only), the module's subclass from msgListen with 32 numbers listed (an
// unlisted message, one that shares its low six bits with a listed one, and a listed message
// with an empty Lua handler), and a C subclass that calls an empty C function before it chains.

#include "baselines.h"
#include "bench.hpp"
#include "lua_side.hpp"
#include "programs.hpp"

namespace {

// WM_APP + 0 to 31 are listed. The listener keeps a mask of the listed numbers' low six bits:
// the unlisted message's bits (36) are clear in it, so it is refused without the scan; the
// shared one's (0) are set, so it costs the scan of all 32, as the listed one does.
constexpr UINT listedMessage = WM_APP + 31; // the last of the 32 listed: a full scan
constexpr UINT unlistedMessage = WM_APP + 100;
constexpr UINT sharedMessage = WM_APP + 64;
constexpr int sendsPerSample = 5000;

double sendLoop(HWND window, UINT message) {
  double start = now();
  for (int i = 0; i < sendsPerSample; ++i)
    SendMessageA(window, message, static_cast<WPARAM>(i), 0);
  return (now() - start) / sendsPerSample * 1e9;
}

HWND newWindow() {
  HWND window = createBenchWindow(benchClass, GetModuleHandleA(nullptr));
  if (!window)
    fail("cannot create a window");
  return window;
}

lua_Integer luaCalls(lua_State *L) {
  lua_getglobal(L, "calls");
  lua_Integer n = lua_tointeger(L, -1);
  lua_pop(L, 1);
  return n;
}

int countedCalls;
void countingHandler(HWND, UINT, WPARAM, LPARAM) { ++countedCalls; }

// Both handlers run exactly for the listed message, and every message reaches the class's
// procedure (which answers 1).
void checkDispatch(lua_State *L, HWND ours, HWND calling) {
  lua_getglobal(L, "countingHandler");
  lua_setglobal(L, "onMessage");
  benchHandler = countingHandler;
  bool answered = true;
  for (int i = 0; i < 10; ++i)
    for (UINT message : {listedMessage, unlistedMessage, sharedMessage})
      answered = answered && SendMessageA(ours, message, 0, 0) == 1 &&
                 SendMessageA(calling, message, 0, 0) == 1;
  check("window.lua_handler_runs_for_listed_only", luaCalls(L) == 10);
  check("window.c_handler_runs_for_listed_only", countedCalls == 10);
  check("window.previous_procedure_answers", answered);
  if (luaL_dostring(L, "function onMessage() end") != 0)
    fail("cannot restore the empty handler");
  benchHandler = emptyHandler;
}

} // namespace

int windowBench(const char *luaDir) {
  if (!registerBenchClasses(GetModuleHandleA(nullptr)))
    fail("cannot register the window classes");
  lua_State *L = openSide(luaDir);
  HWND bare = newWindow(), chained = newWindow(), calling = newWindow(), ours = newWindow();
  if (!chainSubclass(chained) || !callingSubclass(calling, listedMessage))
    fail("cannot subclass the C windows");

  pushSide(L, "listen");
  lua_pushinteger(L, static_cast<lua_Integer>(reinterpret_cast<LONG_PTR>(ours)));
  lua_createtable(L, 32, 0);
  for (int i = 0; i < 32; ++i) {
    lua_pushinteger(L, static_cast<lua_Integer>(WM_APP + i));
    lua_rawseti(L, -2, i + 1);
  }
  lua_pushstring(L, "onMessage");
  callSide(L, 3, 1);
  check("window.msgListen_subclassed", lua_tointeger(L, -1) != 0);
  lua_pop(L, 1);
  checkDispatch(L, ours, calling);

  runRounds("window",
            {
                {"bare", [=] { return sendLoop(bare, unlistedMessage); }},
                {"c_chain", [=] { return sendLoop(chained, unlistedMessage); }},
                {"ours_unlisted", [=] { return sendLoop(ours, unlistedMessage); }},
                {"ours_shared", [=] { return sendLoop(ours, sharedMessage); }},
                {"c_call", [=] { return sendLoop(calling, listedMessage); }},
                {"ours_listed", [=] { return sendLoop(ours, listedMessage); }},
            },
            5, 121);
  lua_close(L);
  return 0;
}
