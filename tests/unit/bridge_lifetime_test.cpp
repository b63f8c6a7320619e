// The module's windows across the life of the Lua states that listen: each window ends in its
// own previous procedure, closing the listening state gives the windows their procedures back,
// and a window that still calls the module after its state closed (another procedure sits on
// top) finds it loaded. The module is loaded by Lua's own loader, as a host loads it.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace {

LRESULT CALLBACK answerOne(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  return msg == WM_COPYDATA ? 1 : DefWindowProcA(window, msg, wParam, lParam);
}

LRESULT CALLBACK answerTwo(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  return msg == WM_COPYDATA ? 2 : DefWindowProcA(window, msg, wParam, lParam);
}

// A procedure put on top of the module's, forwarding to it.
LONG_PTR belowOuter;
int outerCalls;
LRESULT CALLBACK outer(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  ++outerCalls;
  return CallWindowProcA(reinterpret_cast<WNDPROC>(belowOuter), window, msg, wParam, lParam);
}

HWND makeWindow(const char *className, WNDPROC procedure) {
  WNDCLASSA c{};
  c.lpfnWndProc = procedure;
  c.lpszClassName = className;
  RegisterClassA(&c);
  return CreateWindowExA(0, className, "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
}

LRESULT sendText(HWND window, const char *text) {
  COPYDATASTRUCT cds{};
  cds.cbData = static_cast<DWORD>(std::strlen(text) + 1);
  cds.lpData = const_cast<char *>(text);
  return SendMessageA(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
}

std::string handle(HWND window) {
  return std::to_string(static_cast<long long>(reinterpret_cast<LONG_PTR>(window)));
}

// An allocator that fails once `left` reaches 0; a negative `left` never fails.
struct Budget {
  long left = -1;
};
void *budgetAlloc(void *ud, void *block, size_t, size_t size) {
  Budget *b = static_cast<Budget *>(ud);
  if (size == 0) {
    std::free(block);
    return nullptr;
  }
  if (b->left == 0)
    return nullptr;
  if (b->left > 0)
    --b->left;
  return std::realloc(block, size);
}

struct Lua {
  Budget budget;
  lua_State *L = lua_newstate(budgetAlloc, &budget);
  Lua() {
    luaL_openlibs(L);
    run("package.cpath = '" MODULE_CPATH "'; tovrel = require 'tovrel'; calls = 0; texts = ''\n"
        "function onText(_, _, _, _, text) calls = calls + 1; texts = texts .. text end");
  }
  ~Lua() { close(); }
  void close() {
    if (L)
      lua_close(L);
    L = nullptr;
  }
  void run(const std::string &code) {
    ASSERT_EQ(luaL_dostring(L, code.c_str()), 0) << lua_tostring(L, -1);
  }
  lua_Number number(const std::string &expr) {
    run("return " + expr);
    lua_Number n = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return n;
  }
  std::string text(const std::string &expr) {
    run("return " + expr);
    std::string s = lua_tostring(L, -1);
    lua_pop(L, 1);
    return s;
  }
};

TEST(BridgeLifetime, AWindowThatStillCallsTheModuleAfterItsStateClosedIsServed) {
  HWND w = makeWindow("lifetimeOuter", answerOne);
  Lua lua;
  EXPECT_NE(lua.number("tovrel.msgListen(" + handle(w) + ", {74}, 'onText')"), 0);
  belowOuter = SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(outer));
  ASSERT_NE(belowOuter, 0);
  EXPECT_EQ(sendText(w, "before"), 1);
  EXPECT_EQ(lua.number("calls"), 1);
  // Closing the state unloads the library as far as Lua is concerned; the module's procedure
  // is not in force, so it stays in the chain and must still be there to forward.
  lua.close();
  EXPECT_EQ(sendText(w, "after"), 1);
  EXPECT_EQ(outerCalls, 2);
  DestroyWindow(w);
}

// With another procedure in front of the module's, a second subclass could close a loop (that
// procedure calls the module's): listening again gives 0, and the chain keeps working.
TEST(BridgeLifetime, ListeningAgainBehindAnotherProcedureGivesZeroAndKeepsTheChain) {
  HWND w = makeWindow("lifetimeFront", answerOne);
  Lua lua;
  std::string listen = "tovrel.msgListen(" + handle(w) + ", {74}, 'onText')";
  lua_Number previous = lua.number(listen);
  ASSERT_NE(previous, 0);
  belowOuter = SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(outer));
  outerCalls = 0;
  EXPECT_EQ(lua.number(listen), 0);
  EXPECT_EQ(sendText(w, "through"), 1);
  EXPECT_EQ(outerCalls, 1);
  EXPECT_EQ(lua.text("texts"), "through") << "still listening behind it";
  SetWindowLongPtrA(w, GWLP_WNDPROC, belowOuter); // it takes itself out again
  EXPECT_EQ(lua.number(listen), previous);
  EXPECT_EQ(sendText(w, "again"), 1);
  EXPECT_EQ(lua.text("texts"), "throughagain");
  DestroyWindow(w);
}

TEST(BridgeLifetime, EachWindowEndsInItsOwnPreviousProcedure) {
  HWND a = makeWindow("lifetimeOne", answerOne);
  HWND b = makeWindow("lifetimeTwo", answerTwo);
  LONG_PTR procA = GetWindowLongPtrA(a, GWLP_WNDPROC);
  LONG_PTR procB = GetWindowLongPtrA(b, GWLP_WNDPROC);
  Lua lua;
  EXPECT_NE(lua.number("tovrel.msgListen(" + handle(a) + ", {74}, 'onText')"), 0);
  EXPECT_NE(lua.number("tovrel.msgListen(" + handle(b) + ", {}, 'onText')"), 0);
  EXPECT_EQ(sendText(a, "a"), 1);
  EXPECT_EQ(sendText(b, "b"), 2);
  EXPECT_EQ(sendText(a, "a"), 1) << "the second subclass left the first window's chain alone";
  EXPECT_EQ(lua.text("texts"), "aba");
  EXPECT_NE(GetWindowLongPtrA(a, GWLP_WNDPROC), procA);

  // The listening state closes: both windows get their own procedures back.
  lua.close();
  EXPECT_EQ(GetWindowLongPtrA(a, GWLP_WNDPROC), procA);
  EXPECT_EQ(GetWindowLongPtrA(b, GWLP_WNDPROC), procB);
  EXPECT_EQ(sendText(a, "a"), 1);
  EXPECT_EQ(sendText(b, "b"), 2);
  DestroyWindow(a);
  DestroyWindow(b);
}

TEST(BridgeLifetime, OnlyTheListeningStateEndsListeningWhenItCloses) {
  HWND c = makeWindow("lifetimeThree", answerOne);
  LONG_PTR procC = GetWindowLongPtrA(c, GWLP_WNDPROC);
  Lua first, second;
  first.number("tovrel.msgListen(" + handle(c) + ", {74}, 'onText')");
  second.number("tovrel.msgListen(" + handle(c) + ", {}, 'onText')");
  // The latest call's state runs the handler; closing the other one changes nothing.
  first.close();
  EXPECT_EQ(sendText(c, "kept"), 1);
  EXPECT_EQ(second.text("texts"), "kept");
  EXPECT_NE(GetWindowLongPtrA(c, GWLP_WNDPROC), procC);
  second.close();
  EXPECT_EQ(GetWindowLongPtrA(c, GWLP_WNDPROC), procC);
  EXPECT_EQ(sendText(c, "gone"), 1);

  // A new state listens on the window again from scratch.
  Lua third;
  EXPECT_NE(third.number("tovrel.msgListen(" + handle(c) + ", {}, 'onText')"), 0);
  EXPECT_EQ(sendText(c, "again"), 1);
  EXPECT_EQ(third.text("texts"), "again");
  DestroyWindow(c);
}

// The module keeps one entry per state that listens: 64 states listen at once, the 65th is
// refused and changes nothing, and a state that closes makes room.
TEST(BridgeLifetime, SixtyFourStatesListenAtOnceAndTheNextIsRefused) {
  HWND w = makeWindow("lifetimeMany", answerOne);
  std::vector<std::unique_ptr<Lua>> states;
  for (int i = 0; i < 64; ++i) { // only the first lists a number: the list holds 32 in all
    std::string ids = i == 0 ? "{" + std::to_string(WM_USER + 60) + "}" : "{}";
    states.push_back(std::make_unique<Lua>());
    ASSERT_NE(states.back()->number("tovrel.msgListen(" + handle(w) + ", " + ids + ", 'onText')"),
              0)
        << "state " << i + 1;
  }
  Lua refused;
  refused.run("function onRefused() calls = calls + 1 end");
  EXPECT_EQ(refused.number("tovrel.msgListen(" + handle(w) + ", {" + std::to_string(WM_USER + 61) +
                           "}, 'onRefused')"),
            0);
  // Nothing changed: the 64th state still listens, under its name, to the numbers listed.
  EXPECT_EQ(SendMessageA(w, WM_USER + 61, 0, 0), 0);
  EXPECT_EQ(SendMessageA(w, WM_USER + 60, 0, 0), 0);
  EXPECT_EQ(states.back()->number("calls"), 1);
  EXPECT_EQ(refused.number("calls"), 0);
  states.front()->close();
  EXPECT_NE(refused.number("tovrel.msgListen(" + handle(w) + ", {}, 'onRefused')"), 0);
  EXPECT_EQ(SendMessageA(w, WM_USER + 61, 0, 0), 0);
  EXPECT_EQ(refused.number("calls"), 0) << "the refused call appended nothing";
  EXPECT_EQ(SendMessageA(w, WM_USER + 60, 0, 0), 0);
  EXPECT_EQ(refused.number("calls"), 1);
  states.clear();
  refused.close();
  DestroyWindow(w);
}

TEST(BridgeLifetime, MsgListenOutOfMemoryAtAnyStepLeavesNoBrokenListener) {
  HWND d = makeWindow("lifetimeFour", answerOne);
  LONG_PTR procD = GetWindowLongPtrA(d, GWLP_WNDPROC);
  std::string call = "return tovrel.msgListen(" + handle(d) + ", {74}, 'onText')";
  int failures = 0;
  for (long allowed = 0;; ++allowed) {
    ASSERT_LT(allowed, 1000);
    Lua lua;
    ASSERT_EQ(luaL_loadstring(lua.L, call.c_str()), 0);
    lua.budget.left = allowed;
    int status = lua_pcall(lua.L, 0, 1, 0);
    lua.budget.left = -1;
    if (status == 0)
      break;
    ++failures;
    EXPECT_EQ(status, LUA_ERRMEM) << allowed;
    // The same state listens again, then closes: listening ends as after any other call.
    EXPECT_NE(lua.number(call.substr(7)), 0) << allowed;
    EXPECT_EQ(sendText(d, "listened"), 1);
    EXPECT_EQ(lua.text("texts"), "listened") << allowed;
    lua.close();
    EXPECT_EQ(GetWindowLongPtrA(d, GWLP_WNDPROC), procD) << allowed;
    EXPECT_EQ(sendText(d, "closed"), 1) << allowed;
  }
  EXPECT_GT(failures, 0);
  DestroyWindow(d);
}

} // namespace
