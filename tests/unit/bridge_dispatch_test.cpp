// What a dispatch costs the listening state: no allocation at all for a listed message other
// than WM_COPYDATA (whose text Lua copies), counted by the state's own allocator.
#include "module_harness.hpp"

#include <string>

namespace {

constexpr UINT listed = WM_USER + 3;
constexpr UINT unlisted = WM_USER + 4;

LRESULT CALLBACK answer(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  return msg >= WM_USER || msg == WM_COPYDATA ? 3 : DefWindowProcA(window, msg, wParam, lParam);
}

TEST(BridgeDispatch, AListedMessageAllocatesNothing) {
  HWND w = harness::makeWindow("dispatchCount", answer);
  ASSERT_NE(w, nullptr);
  harness::LuaState lua;
  lua_State *L = lua.L;
  lua.run(harness::requireModule + "calls = 0; function empty() end; onMessage = empty\n"
                                   "function counting() calls = calls + 1 end");
  ASSERT_NE(lua.number("tovrel.msgListen(" + harness::handleText(w) + ", {" +
                       std::to_string(listed) + ", 74}, 'onMessage')"),
            0);
  for (int i = 0; i < 100; ++i) // the handler thread's stack and call frames find their size
    SendMessageA(w, listed, 0, 0);

  struct Case {
    const char *what;
    const char *handler;
    UINT msg;
  } cases[] = {
      {"a listed message, empty handler", "empty", listed},
      {"a listed message, handler that counts", "counting", listed},
      {"an unlisted message", "empty", unlisted},
  };
  for (const Case &k : cases) {
    lua_getglobal(L, k.handler);
    lua_setglobal(L, "onMessage");
    lua.memory.restart();
    for (int i = 0; i < 10000; ++i)
      ASSERT_EQ(SendMessageA(w, k.msg, static_cast<WPARAM>(i), 0), 3) << k.what;
    EXPECT_EQ(lua.memory.requests, 0) << k.what;
    EXPECT_EQ(lua.memory.bytes, 0) << k.what;
  }
  lua_getglobal(L, "calls");
  EXPECT_EQ(lua_tointeger(L, -1), 10000) << "the counting handler ran for each message";
  lua_pop(L, 1);

  // The counter sees the one allocation a dispatch does make: the text of a WM_COPYDATA.
  lua.memory.restart();
  const char text[] = "a text the state has never seen";
  EXPECT_EQ(harness::sendText(w, text), 3);
  EXPECT_GT(lua.memory.bytes, static_cast<long>(sizeof text));
  lua.close();
  DestroyWindow(w);
}

} // namespace
