// Arguments and results of the module's functions beyond Lua's own calls: the platform's 32-bit
// and pointer-sized integers carried as Lua numbers, handles, and the type-strict checks.
#pragma once
#include <lua.hpp>

#include "number_rule.hpp"
#include "pointer_value.hpp"

#include <cstdint>
#include <type_traits>

namespace tovrel {

// An integer argument: lua_tonumber, then the one 32-bit rule, so every runtime reads the same
// value (anything that is no number gives 0). [-0, +0, -]
inline std::int32_t toInt32(lua_State *L, int i) { return int32FromNumber(lua_tonumber(L, i)); }

// A pointer-sized argument: the same rule at the width of PointerValue. [-0, +0, -]
inline PointerValue toPointerValue(lua_State *L, int i) {
  return integerFromNumber<PointerValue>(lua_tonumber(L, i));
}

// luaL_checktype with LUA_TNUMBER, then as toInt32: a numeric string is refused. [-0, +0, v]
inline std::int32_t checkStrictInt32(lua_State *L, int i) {
  luaL_checktype(L, i, LUA_TNUMBER);
  return toInt32(L, i);
}

// luaL_checktype with LUA_TSTRING, then luaL_checkstring: a number is refused. [-0, +0, v]
inline const char *checkStrictString(lua_State *L, int i) {
  luaL_checktype(L, i, LUA_TSTRING);
  return luaL_checkstring(L, i);
}

// A handle from its 32-bit value, sign-extended to the pointer's width as the platform does for
// handles (their values fit 32 bits on 64-bit Windows too).
template <class T> T fromInt32(std::int32_t v) {
  return reinterpret_cast<T>(static_cast<std::intptr_t>(v));
}
// [-0, +0, -]
template <class T> T toHandle(lua_State *L, int i) { return fromInt32<T>(toInt32(L, i)); }

// The 32-bit value of a handle: its low 32 bits, read as signed.
template <class T> std::int32_t handleValue(T h) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(h)));
}

// A 32-bit result as a Lua number, sign-extended: the top bit set arrives negative. [-0, +1, -]
inline void pushInt32(lua_State *L, std::int32_t v) { lua_pushinteger(L, v); }

// Any 32-bit integer the platform gives back (LONG, UINT, BOOL...) as its 32-bit value.
// [-0, +1, -]
template <class T> void pushInt32Of(lua_State *L, T v) {
  pushInt32(L, static_cast<std::int32_t>(static_cast<std::uint32_t>(v)));
}

// A pointer-sized value as a Lua number, signed: exact up to 2^53, beyond that rounded to the
// nearest number (ties to even). [-0, +1, -]
inline void pushPointerValue(lua_State *L, PointerValue v) {
  if constexpr (sizeof v == 4)
    pushInt32(L, static_cast<std::int32_t>(v));
  else
    lua_pushnumber(L, static_cast<lua_Number>(v));
}

// Any pointer-sized value the platform gives back (LRESULT, WPARAM, LPARAM, LONG_PTR, a window
// procedure's value) as its low bits at the width of PointerValue. [-0, +1, -]
template <class T> void pushPointerValueOf(lua_State *L, T v) {
  using Bits = std::make_unsigned_t<PointerValue>;
  pushPointerValue(L, static_cast<PointerValue>(static_cast<Bits>(v)));
}

// [-0, +1, -]
template <class T> void pushHandle(lua_State *L, T h) { pushInt32(L, handleValue(h)); }

// Bytes with an exact count, zeros included. [-0, +1, m]
inline void pushBytes(lua_State *L, const void *p, std::size_t n) {
  lua_pushlstring(L, static_cast<const char *>(p), n);
}

} // namespace tovrel
