// Two threads of the simulated platform, each with its windows and its Lua state: msgListen
// refuses the other thread's windows, and a message calls Lua only on the thread that owns the
// listening state; everywhere else it goes straight on to the window's previous procedure.
#include "module_harness.hpp"

#include "winsim/thread_control.h"

#include <string>

namespace {

using harness::handleText;

constexpr UINT ping = WM_USER + 1;

LRESULT CALLBACK answer(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COPYDATA || msg == ping)
    return 10 + static_cast<LRESULT>(GetWindowThreadProcessId(window, nullptr) & 0xF);
  return DefWindowProcA(window, msg, wParam, lParam);
}

HWND makeWindow(DWORD thread) {
  static bool registered = false;
  if (!registered)
    registered = harness::registerClass("threadTest", answer);
  DWORD caller = winsim::switchThread(thread);
  HWND w = harness::createWindow("threadTest");
  winsim::switchThread(caller);
  return w;
}

// The thread a handler runs on, as the platform says.
int currentThread(lua_State *L) {
  lua_pushinteger(L, static_cast<lua_Integer>(GetCurrentThreadId()));
  return 1;
}

// A Lua state run by one simulated thread: every call into it is made on that thread. Its
// handlers count their calls and the calls that ran on any other thread.
struct State {
  DWORD thread;
  harness::LuaState lua;
  explicit State(DWORD t) : thread(t) {
    lua_register(lua.L, "currentThread", currentThread);
    run(harness::requireModule + "own = " + std::to_string(thread) +
        "; calls, elsewhere = 0, 0\n"
        "function onMessage() calls = calls + 1\n"
        "  if currentThread() ~= own then elsewhere = elsewhere + 1 end end");
  }
  ~State() {
    DWORD caller = winsim::switchThread(thread);
    lua.close();
    winsim::switchThread(caller);
  }
  void run(const std::string &code) {
    DWORD caller = winsim::switchThread(thread);
    lua.run(code);
    winsim::switchThread(caller);
  }
  lua_Integer number(const std::string &expr) {
    run("result = " + expr);
    lua_getglobal(lua.L, "result");
    lua_Integer n = lua_tointeger(lua.L, -1);
    lua_pop(lua.L, 1);
    return n;
  }
  lua_Integer listen(HWND w, const std::string &ids, const char *name) {
    return number("tovrel.msgListen(" + handleText(w) + ", " + ids + ", '" + name + "')");
  }
};

TEST(BridgeThreads, AWindowOfAnotherThreadIsRefusedAfterTheStateSwitched) {
  HWND own = makeWindow(winsim::firstThread);
  HWND other = makeWindow(winsim::secondThread);
  LONG_PTR otherProc = GetWindowLongPtrA(other, GWLP_WNDPROC);
  State first(winsim::firstThread);
  ASSERT_NE(first.listen(own, "{74}", "onMessage"), 0);
  first.run("function onRenamed() renamed = (renamed or 0) + 1 end");

  EXPECT_EQ(first.listen(other, "{" + std::to_string(ping) + "}", "onRenamed"), 0);
  EXPECT_EQ(GetWindowLongPtrA(other, GWLP_WNDPROC), otherProc) << "no subclass";
  // What a failed subclass changes did change: the number is listed and the name replaced.
  EXPECT_EQ(SendMessageA(own, ping, 0, 0), 14);
  EXPECT_EQ(first.number("renamed"), 1);
  EXPECT_EQ(first.number("calls"), 0);
  // The other thread's window stays unlistened, whoever sends to it.
  EXPECT_EQ(SendMessageA(other, ping, 0, 0), 18);
  EXPECT_EQ(first.number("renamed"), 1);
  DestroyWindow(own);
  DestroyWindow(other);
}

TEST(BridgeThreads, OnlyTheOwnerOfTheListeningStateCallsLua) {
  HWND one = makeWindow(winsim::firstThread);
  HWND two = makeWindow(winsim::secondThread);
  State first(winsim::firstThread), second(winsim::secondThread);
  std::string ids = "{74, " + std::to_string(ping) + "}";
  ASSERT_NE(first.listen(one, ids, "onMessage"), 0);
  ASSERT_NE(second.listen(two, "{}", "onMessage"), 0);
  EXPECT_EQ(first.listen(two, "{}", "onMessage"), 0) << "the second thread's window";
  ASSERT_NE(second.listen(two, "{}", "onMessage"), 0);

  // The second thread's state listens: messages of the first thread's window, sent from either
  // thread, reach its previous procedure and no Lua state.
  for (DWORD sender : {winsim::firstThread, winsim::secondThread}) {
    DWORD caller = winsim::switchThread(sender);
    for (int i = 0; i < 100; ++i) {
      EXPECT_EQ(SendMessageA(one, ping, 0, 0), 14);
      EXPECT_EQ(SendMessageA(two, ping, 0, 0), 18);
    }
    winsim::switchThread(caller);
  }
  EXPECT_EQ(first.number("calls"), 0);
  EXPECT_EQ(second.number("calls"), 200);
  EXPECT_EQ(second.number("elsewhere"), 0);

  // And the other way round once the first thread's state listens again.
  ASSERT_NE(first.listen(one, "{}", "onMessage"), 0);
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(first.number("tovrel.send(" + handleText(one) + ", 'x')"), 14);
    EXPECT_EQ(first.number("tovrel.send(" + handleText(two) + ", 'x')"), 18);
  }
  EXPECT_EQ(first.number("calls"), 100);
  EXPECT_EQ(first.number("elsewhere"), 0);
  EXPECT_EQ(second.number("calls"), 200);
  DestroyWindow(one);
  DestroyWindow(two);
}

// A state that listens from another thread than before takes that thread as the owner.
TEST(BridgeThreads, AStateListeningFromAnotherThreadMovesWithIt) {
  HWND one = makeWindow(winsim::firstThread);
  HWND two = makeWindow(winsim::secondThread);
  State s(winsim::firstThread);
  ASSERT_NE(s.listen(one, "{" + std::to_string(ping) + "}", "onMessage"), 0);
  EXPECT_EQ(SendMessageA(one, ping, 0, 0), 14);
  EXPECT_EQ(s.number("calls"), 1);
  s.thread = winsim::secondThread; // the host hands the state over
  s.run("own = " + std::to_string(s.thread));
  ASSERT_NE(s.listen(two, "{}", "onMessage"), 0);
  EXPECT_EQ(SendMessageA(one, ping, 0, 0), 14);
  EXPECT_EQ(SendMessageA(two, ping, 0, 0), 18);
  EXPECT_EQ(s.number("calls"), 2) << "only the second thread's window";
  EXPECT_EQ(s.number("elsewhere"), 0);
  DestroyWindow(two);
  s.thread = winsim::firstThread;
  s.run("own = " + std::to_string(s.thread));
  DestroyWindow(one);
}

} // namespace
