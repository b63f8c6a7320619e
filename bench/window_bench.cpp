// Same-thread SendMessageA loops through five procedures: the bare window, the floor of any
// subclass (C, chaining only), the module's subclass from msgListen with 32 numbers listed (an
// unlisted message, one that shares its low six bits with a listed one, the first and the last
// listed message with an empty Lua handler), a C subclass that calls an empty C function before
// it chains, and the floor of a Lua dispatch (a C subclass calling the same empty handler by
// name under lua_pcall). Then the module's window alone against the same window while 1,000
// more are listened on, in alternating phases. Given an earlier build of the module, its subclass
// of a window of its own, listening on the same numbers, runs in the same rounds as ours.

#include "baseline_floor.h"
#include "baselines.h"
#include "bench.hpp"
#include "lua_side.hpp"
#include "programs.hpp"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// WM_APP + 0 to 31 are listed. The message filter keeps a mask of the listed numbers' low six bits:
// the unlisted message's bits (36) are clear in it, so it is refused without the scan; the
// shared one's (0) are set, so it costs the scan of all 32, as the listed one does.
constexpr UINT listedMessage = WM_APP + 31; // the last of the 32 listed
constexpr UINT firstListed = WM_APP;
constexpr UINT unlistedMessage = WM_APP + 100;
constexpr UINT sharedMessage = WM_APP + 64;
constexpr int sendsPerSample = 5000;
constexpr int manyWindows = 1000, manyPhases = 8, roundsPerPhase = 15;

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

// Listens on the window with the 32 numbers, through side[listen]; false when refused.
bool listen32(lua_State *L, const char *listen, HWND window) {
  pushSide(L, listen);
  lua_pushinteger(L, static_cast<lua_Integer>(reinterpret_cast<LONG_PTR>(window)));
  lua_createtable(L, 32, 0);
  for (int i = 0; i < 32; ++i) {
    lua_pushinteger(L, static_cast<lua_Integer>(WM_APP + i));
    lua_rawseti(L, -2, i + 1);
  }
  lua_pushstring(L, "onMessage");
  callSide(L, 3, 1);
  bool listened = lua_tointeger(L, -1) != 0;
  lua_pop(L, 1);
  return listened;
}

// Both handlers run exactly for the listed message, and every message reaches the class's
// procedure (which answers 1).
void checkDispatch(lua_State *L, const std::string &group, HWND ours, HWND calling, HWND floor) {
  auto named = [&](const char *what) { return (group + "." + what); };
  lua_pushinteger(L, 0);
  lua_setglobal(L, "calls");
  countedCalls = 0;
  lua_getglobal(L, "countingHandler");
  lua_setglobal(L, "onMessage");
  benchHandler = countingHandler;
  bool answered = true;
  for (int i = 0; i < 10; ++i)
    for (UINT message : {listedMessage, unlistedMessage, sharedMessage})
      answered = answered && SendMessageA(ours, message, 0, 0) == 1 &&
                 SendMessageA(calling, message, 0, 0) == 1;
  check(named("lua_handler_runs_for_listed_only").c_str(), luaCalls(L) == 10);
  check(named("c_handler_runs_for_listed_only").c_str(), countedCalls == 10);
  for (int i = 0; i < 10; ++i)
    for (UINT message : {firstListed, listedMessage, unlistedMessage})
      answered = answered && SendMessageA(floor, message, 0, 0) == 1;
  check(named("floor_runs_for_its_message_only").c_str(), luaCalls(L) == 20);
  for (int i = 0; i < 10; ++i)
    answered = answered && SendMessageA(ours, firstListed, 0, 0) == 1;
  check(named("first_listed_reaches_the_handler").c_str(), luaCalls(L) == 30);
  check(named("previous_procedure_answers").c_str(), answered);
  if (luaL_dostring(L, "function onMessage() end") != 0)
    fail("cannot restore the empty handler");
  benchHandler = emptyHandler;
}

// The module's window alone, then while 1,000 more windows of this thread are listened on, in
// alternating phases; each phase's samples pair with the next one's. An unlisted message (the
// window's lookup is most of its cost) and the listed one.
void manyBench(lua_State *L, HWND ours, const std::string &group) {
  std::vector<double> alone[2], among[2];
  bool listened = true, answered = true;
  std::vector<HWND> windows;
  for (int phase = 0; phase < 2 * manyPhases; ++phase) {
    bool many = phase % 2 == 1;
    if (many) {
      for (int i = 0; i < manyWindows; ++i) {
        HWND w = newWindow();
        pushSide(L, "listen");
        lua_pushinteger(L, static_cast<lua_Integer>(reinterpret_cast<LONG_PTR>(w)));
        lua_createtable(L, 0, 0);
        lua_pushstring(L, "onMessage");
        callSide(L, 3, 1);
        listened = listened && lua_tointeger(L, -1) != 0;
        lua_pop(L, 1);
        windows.push_back(w);
      }
      for (HWND w : windows)
        answered = answered && SendMessageA(w, unlistedMessage, 0, 0) == 1;
    }
    for (int r = 0; r < roundsPerPhase; ++r)
      for (int k = 0; k < 2; ++k) {
        double v = sendLoop(ours, k == 0 ? unlistedMessage : listedMessage);
        if (phase >= 2) // the first pair warms up
          (many ? among : alone)[k].push_back(v);
      }
    for (HWND w : windows)
      DestroyWindow(w);
    windows.clear();
  }
  check((group + ".listened").c_str(), listened);
  check((group + ".answered").c_str(), answered);
  const char *names[2][2] = {{"alone_unlisted", "among_unlisted"},
                             {"alone_listed", "among_listed"}};
  for (int k = 0; k < 2; ++k)
    for (int m = 0; m < 2; ++m) {
      std::printf("samples %s.%s", group.c_str(), names[k][m]);
      for (double v : (m == 0 ? alone : among)[k])
        std::printf(" %.6g", v);
      std::printf("\n");
    }
  std::fflush(stdout);
}

} // namespace

int windowBench(const char *luaDir, const char *group, const char *previousModule) {
  if (!registerBenchClasses(GetModuleHandleA(nullptr)))
    fail("cannot register the window classes");
  lua_State *L = openSide(luaDir);
  HWND bare = newWindow(), chained = newWindow(), calling = newWindow(), ours = newWindow(),
       floor = newWindow();
  if (!chainSubclass(chained) || !callingSubclass(calling, listedMessage) ||
      !floorSubclass(floor, listedMessage, L, "onMessage"))
    fail("cannot subclass the C windows");

  check((std::string(group) + ".msgListen_subclassed").c_str(), listen32(L, "listen", ours));
  checkDispatch(L, group, ours, calling, floor);

  std::vector<Variant> variants = {
      {"bare", [=] { return sendLoop(bare, unlistedMessage); }},
      {"c_chain", [=] { return sendLoop(chained, unlistedMessage); }},
      {"ours_unlisted", [=] { return sendLoop(ours, unlistedMessage); }},
      {"ours_shared", [=] { return sendLoop(ours, sharedMessage); }},
      {"c_call", [=] { return sendLoop(calling, listedMessage); }},
      {"floor", [=] { return sendLoop(floor, listedMessage); }},
      {"ours_listed", [=] { return sendLoop(ours, listedMessage); }},
      {"ours_first", [=] { return sendLoop(ours, firstListed); }},
  };
  if (previousModule) {
    HWND previous = newWindow();
    pushSide(L, "openPrevious");
    lua_pushstring(L, previousModule);
    callSide(L, 1, 0);
    check((std::string(group) + "_previous.msgListen_subclassed").c_str(),
          listen32(L, "listenPrevious", previous));
    checkDispatch(L, std::string(group) + "_previous", previous, calling, floor);
    variants.insert(variants.end(),
                    {
                        {"previous_unlisted", [=] { return sendLoop(previous, unlistedMessage); }},
                        {"previous_shared", [=] { return sendLoop(previous, sharedMessage); }},
                        {"previous_listed", [=] { return sendLoop(previous, listedMessage); }},
                        {"previous_first", [=] { return sendLoop(previous, firstListed); }},
                    });
  }
  runRounds(group, variants, 5, 121);
  manyBench(L, ours, std::string(group) + "_many");
  lua_close(L);
  return 0;
}
