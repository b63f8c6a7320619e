// Arguments and results of the module's functions: the four ways of reading an argument, the
// ways of pushing a result, and the 32-bit platform integers carried as Lua numbers.
#pragma once
#include "lua_api.hpp"

#include <cstdint>

namespace tovrel {

// A Lua integer as the platform's 32-bit value: where lua_Integer is wider, its low 32 bits
// read as signed, so both builds see the same value.
constexpr std::int32_t narrow32(lua_Integer v) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

// lua_tointeger, unchecked: anything that converts to no number gives 0.
inline std::int32_t toInt32(lua_State *L, int i) { return narrow32(lua_tointeger(L, i)); }

// luaL_checktype with LUA_TNUMBER, then as toInt32: a numeric string is refused.
inline std::int32_t checkInt32(lua_State *L, int i) {
  luaL_checktype(L, i, LUA_TNUMBER);
  return toInt32(L, i);
}

// lua_tolstring, unchecked: a string or a number in its string form, otherwise null. The
// length is never taken: the text ends at its first zero byte.
inline const char *toText(lua_State *L, int i) { return lua_tolstring(L, i, nullptr); }

// luaL_checklstring: as toText, but anything else raises the standard argument error.
inline const char *checkText(lua_State *L, int i) { return luaL_checklstring(L, i, nullptr); }

// luaL_checktype with LUA_TSTRING, then as checkText: a number is refused.
inline const char *checkString(lua_State *L, int i) {
  luaL_checktype(L, i, LUA_TSTRING);
  return checkText(L, i);
}

// A handle, window procedure or other pointer from its 32-bit value, sign-extended to the
// pointer's width as the platform does for handles.
template <class T> T fromInt32(std::int32_t v) {
  return reinterpret_cast<T>(static_cast<std::intptr_t>(v));
}
template <class T> T toHandle(lua_State *L, int i) { return fromInt32<T>(toInt32(L, i)); }

// The 32-bit value of a handle or pointer: its low 32 bits, read as signed.
template <class T> std::int32_t handleValue(T h) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(h)));
}

// A 32-bit result as a Lua number, sign-extended: the top bit set arrives negative.
inline void pushInt32(lua_State *L, std::int32_t v) { lua_pushinteger(L, v); }

// Any integer the platform gives back (LONG, LRESULT, WPARAM, UINT...) as its 32-bit value.
template <class T> void pushInt32Of(lua_State *L, T v) {
  pushInt32(L, static_cast<std::int32_t>(static_cast<std::uint32_t>(v)));
}

template <class T> void pushHandle(lua_State *L, T h) { pushInt32(L, handleValue(h)); }

// Text up to its first zero byte; bytes with an exact count (zeros included).
inline void pushText(lua_State *L, const char *s) { lua_pushstring(L, s); }
inline void pushBytes(lua_State *L, const void *p, std::size_t n) {
  lua_pushlstring(L, static_cast<const char *>(p), n);
}

} // namespace tovrel
