// Same-thread SendMessageA loops through four procedures: the bare window, the floor of any
// subclass (C, chaining only), the module's subclass from msgListen with 32 numbers listed (an
// unlisted and a listed message with an empty Lua handler), and a C subclass that calls an
// empty C function before it chains.
#include <cstdio>

#include "baselines.h"
#include "bench.hpp"
#include "lua_side.hpp"
#include "programs.hpp"

namespace {

constexpr UINT listedMessage = WM_APP + 31; // the last of the 32 listed: a full scan
constexpr UINT unlistedMessage = WM_APP + 100;
constexpr int sendsPerSample = 20000;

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

char checkGroup[64];
void checkOf(const char *what, bool ok) {
  char name[128];
  std::snprintf(name, sizeof name, "%s.%s", checkGroup, what);
  check(name, ok);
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
    for (UINT message : {listedMessage, unlistedMessage})
      answered = answered && SendMessageA(ours, message, 0, 0) == 1 &&
                 SendMessageA(calling, message, 0, 0) == 1;
  checkOf("lua_handler_runs_for_listed_only", luaCalls(L) == 10);
  checkOf("c_handler_runs_for_listed_only", countedCalls == 10);
  checkOf("previous_procedure_answers", answered);
  if (luaL_dostring(L, "function onMessage() end") != 0)
    fail("cannot restore the empty handler");
  benchHandler = emptyHandler;
}

} // namespace

int windowBench(const char *luaDir, const char *moduleFolder) {
  std::snprintf(checkGroup, sizeof checkGroup, "window%s%s", moduleFolder ? "_" : "",
                moduleFolder ? moduleFolder : "");
  if (!registerBenchClasses(GetModuleHandleA(nullptr)))
    fail("cannot register the window classes");
  lua_State *L = openSide(luaDir, moduleFolder);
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
  checkOf("msgListen_subclassed", lua_tointeger(L, -1) != 0);
  lua_pop(L, 1);
  checkDispatch(L, ours, calling);

  runRounds(checkGroup,
            {
                {"bare", [=] { return sendLoop(bare, unlistedMessage); }},
                {"c_chain", [=] { return sendLoop(chained, unlistedMessage); }},
                {"ours_unlisted", [=] { return sendLoop(ours, unlistedMessage); }},
                {"c_call", [=] { return sendLoop(calling, listedMessage); }},
                {"ours_listed", [=] { return sendLoop(ours, listedMessage); }},
            },
            3, 31);
  lua_close(L);
  return 0;
}
