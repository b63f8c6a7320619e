// What a dispatch costs the listening state: no allocation at all for a listed message other
// than WM_COPYDATA (whose text Lua copies), counted by the state's own allocator.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace {

constexpr UINT listed = WM_USER + 3;
constexpr UINT unlisted = WM_USER + 4;

LRESULT CALLBACK answer(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  return msg >= WM_USER || msg == WM_COPYDATA ? 3 : DefWindowProcA(window, msg, wParam, lParam);
}

// Counts every allocation and every byte that a block grows by.
struct Counts {
  long allocations = 0;
  long bytes = 0;
};
void *countingAlloc(void *ud, void *block, size_t old, size_t size) {
  Counts *c = static_cast<Counts *>(ud);
  if (size == 0) {
    std::free(block);
    return nullptr;
  }
  if (size > old || block == nullptr) {
    ++c->allocations;
    c->bytes += static_cast<long>(size - (block ? old : 0));
  }
  return std::realloc(block, size);
}

TEST(BridgeDispatch, AListedMessageAllocatesNothing) {
  WNDCLASSA c{};
  c.lpfnWndProc = answer;
  c.lpszClassName = "dispatchCount";
  RegisterClassA(&c);
  HWND w =
      CreateWindowExA(0, "dispatchCount", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  Counts counts;
  lua_State *L = lua_newstate(countingAlloc, &counts);
  luaL_openlibs(L);
  std::string listen = "package.cpath = '" MODULE_CPATH "'; tovrel = require 'tovrel'\n"
                       "calls = 0; function empty() end; onMessage = empty\n"
                       "function counting() calls = calls + 1 end\n"
                       "return tovrel.msgListen(" +
                       std::to_string(static_cast<long long>(reinterpret_cast<LONG_PTR>(w))) +
                       ", {" + std::to_string(listed) + ", 74}, 'onMessage')";
  ASSERT_EQ(luaL_dostring(L, listen.c_str()), 0) << lua_tostring(L, -1);
  ASSERT_NE(lua_tointeger(L, -1), 0);
  lua_pop(L, 1);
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
    counts = {};
    for (int i = 0; i < 10000; ++i)
      ASSERT_EQ(SendMessageA(w, k.msg, static_cast<WPARAM>(i), 0), 3) << k.what;
    EXPECT_EQ(counts.allocations, 0) << k.what;
    EXPECT_EQ(counts.bytes, 0) << k.what;
  }
  lua_getglobal(L, "calls");
  EXPECT_EQ(lua_tointeger(L, -1), 10000) << "the counting handler ran for each message";
  lua_pop(L, 1);

  // The counter sees the one allocation a dispatch does make: the text of a WM_COPYDATA.
  counts = {};
  char text[] = "a text the state has never seen";
  COPYDATASTRUCT cds{0, sizeof text, text};
  EXPECT_EQ(SendMessageA(w, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), 3);
  EXPECT_GT(counts.bytes, static_cast<long>(sizeof text));
  lua_close(L);
  DestroyWindow(w);
}

} // namespace
