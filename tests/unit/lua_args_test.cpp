// The 32-bit integer convention between Lua and the platform, on a real Lua state.
#include "lua_args.hpp"

#include <gtest/gtest.h>

namespace {

struct LuaState : testing::Test {
  lua_State *L = luaL_newstate();
  ~LuaState() override { lua_close(L); }
  // Runs a Lua chunk that leaves one value on the stack.
  void value(const char *expr) {
    lua_settop(L, 0);
    ASSERT_EQ(luaL_loadstring(L, expr), 0) << expr;
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0) << expr;
  }
};

// What reaches the rule is lua_tonumber's number: numeric strings count, other values are 0.
TEST_F(LuaState, IntegerArgumentsAreTheirNumberByTheOneRule) {
  struct Case {
    const char *expr;
    std::int32_t want;
  } cases[] = {
      {"return 2.5", 2},
      {"return 0x90000000", -1879048192},
      {"return 4294967296 + 7", 7},
      {"return '42'", 42},
      {"return ' 0x10 '", 16},
      {"return '3.5'", 4},
      {"return 'abc'", 0},
      {"return nil", 0},
      {"return true", 0},
      {"return {}", 0},
  };
  for (const Case &c : cases) {
    value(c.expr);
    EXPECT_EQ(tovrel::toInt32(L, 1), c.want) << c.expr;
  }
  EXPECT_EQ(tovrel::toInt32(L, 5), 0) << "missing argument";
}

TEST_F(LuaState, ResultsAreSignExtended) {
  tovrel::pushInt32(L, -5);
  tovrel::pushInt32Of(L, 0x80000000u);
  tovrel::pushInt32Of(L, std::uint64_t{0x1FFFFFFFFu});
  tovrel::pushInt32Of(L, 0);
  EXPECT_EQ(lua_tonumber(L, 1), -5.0);
  EXPECT_EQ(lua_tonumber(L, 2), -2147483648.0);
  EXPECT_EQ(lua_tonumber(L, 3), -1.0);
  EXPECT_EQ(lua_type(L, 4), LUA_TNUMBER);
  EXPECT_EQ(lua_tonumber(L, 4), 0.0);
}

TEST_F(LuaState, HandlesTravelAsTheir32BitValue) {
  struct Window;
  using Proc = long (*)(int);
  value("return 4294967295");
  auto *w = tovrel::toHandle<Window *>(L, 1);
  EXPECT_EQ(reinterpret_cast<std::intptr_t>(w), -1) << "sign-extended like a platform handle";
  EXPECT_EQ(tovrel::handleValue(w), -1);
  EXPECT_EQ(tovrel::handleValue(tovrel::fromInt32<Proc>(0x1234)), 0x1234);
  tovrel::pushHandle(L, tovrel::fromInt32<Window *>(INT32_MIN));
  EXPECT_EQ(lua_tonumber(L, -1), -2147483648.0);
}

} // namespace
