// Pieces the module's suites share: windows of a class of their own, texts sent as WM_COPYDATA,
// and Lua states on an allocator that counts what they take and can fail it, which load the
// module with Lua's own loader from MODULE_CPATH, as a host does.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace harness {

// A window procedure that answers N to WM_COPYDATA.
template <LRESULT N>
LRESULT CALLBACK answerCopyData(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  return msg == WM_COPYDATA ? N : DefWindowProcA(window, msg, wParam, lParam);
}

inline bool registerClass(const char *className, WNDPROC procedure) {
  WNDCLASSA c{};
  c.lpfnWndProc = procedure;
  c.lpszClassName = className;
  return RegisterClassA(&c) != 0;
}

inline HWND createWindow(const char *className) {
  return CreateWindowExA(0, className, "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
}

// A window of a class of its own, registered here.
inline HWND makeWindow(const char *className, WNDPROC procedure) {
  registerClass(className, procedure);
  return createWindow(className);
}

// The text with its terminating NUL, as the module sends a string.
inline LRESULT sendText(HWND window, const char *text) {
  COPYDATASTRUCT cds{};
  cds.cbData = static_cast<DWORD>(std::char_traits<char>::length(text) + 1);
  cds.lpData = const_cast<char *>(text);
  return SendMessageA(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
}

// The handle as a Lua number literal.
inline std::string handleText(HWND window) {
  return std::to_string(static_cast<long long>(reinterpret_cast<LONG_PTR>(window)));
}

// What a state's allocator counts: the requests that grow a block (a new block is one) and the
// bytes they add. It can fail the `failAt`-th counted request, and remembers the size it refused.
struct Memory {
  // Count (and fail) the requests that shrink a block too.
  bool everyRequest = false;
  // Fail every counted request from the `failAt`-th on, not that one alone: a failure that is
  // caught on the way cannot let the call end normally.
  bool onward = false;
  long failAt = 0; // 0: never
  long requests = 0;
  long bytes = 0;
  size_t failedSize = 0;
  // Counts from nothing again, failing the `failing`-th request (0: none).
  void restart(long failing = 0) { failAt = failing, requests = 0, bytes = 0, failedSize = 0; }
  void stopFailing() { failAt = 0; }
};

inline void *allocate(void *ud, void *block, size_t oldSize, size_t size) {
  Memory *m = static_cast<Memory *>(ud);
  if (size == 0) {
    std::free(block);
    return nullptr;
  }
  const bool grows = size > oldSize || block == nullptr;
  if (grows || m->everyRequest) {
    ++m->requests;
    if (m->failAt != 0 && (m->onward ? m->requests >= m->failAt : m->requests == m->failAt)) {
      m->failedSize = size;
      return nullptr;
    }
    if (grows)
      m->bytes += static_cast<long>(size - (block ? oldSize : 0));
  }
  return std::realloc(block, size);
}

// The first line of a chunk that loads the module as the global `tovrel`.
inline const std::string requireModule =
    "package.cpath = '" MODULE_CPATH "'; tovrel = require 'tovrel'\n";

// A Lua state with the standard libraries; a chunk it runs must succeed.
struct LuaState {
  Memory memory;
  lua_State *L = lua_newstate(allocate, &memory);
  LuaState() { luaL_openlibs(L); }
  LuaState(const LuaState &) = delete;
  LuaState &operator=(const LuaState &) = delete;
  ~LuaState() { close(); }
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
  bool holds(const std::string &condition) {
    run("return " + condition);
    bool yes = lua_toboolean(L, -1);
    lua_pop(L, 1);
    return yes;
  }
};

} // namespace harness
