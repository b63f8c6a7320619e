// Integers cross between Lua and the platform as 32-bit signed values, read by the module's own
// rule on every runtime (a number rounded to nearest, ties to even, then its low 32 bits), and a
// value with the top bit set comes back as a negative number. Pointer-sized values (a window's
// result, wParam, lParam) cross as the module's PointerValue, by the same rule at its width.
#pragma once
#include <windows.h>

#include <lua.hpp>

#include <cstdint>

#include "number_rule.hpp"
#include "pointer_value.hpp"

using tovrel::PointerValue;

inline std::int32_t checkInt32(lua_State *L, int index) {
  return tovrel::int32FromNumber(luaL_checknumber(L, index));
}
inline std::int32_t optInt32(lua_State *L, int index, std::int32_t fallback) {
  return tovrel::int32FromNumber(luaL_optnumber(L, index, fallback));
}
inline void pushInt32(lua_State *L, std::int32_t value) { lua_pushinteger(L, value); }

inline PointerValue optPointerValue(lua_State *L, int index) {
  return tovrel::integerFromNumber<PointerValue>(luaL_optnumber(L, index, 0));
}
inline void pushPointerValue(lua_State *L, LONG_PTR value) {
  using Bits = std::make_unsigned_t<PointerValue>;
  lua_pushnumber(L, static_cast<lua_Number>(static_cast<PointerValue>(static_cast<Bits>(value))));
}

inline HWND checkWindow(lua_State *L, int index) {
  return reinterpret_cast<HWND>(static_cast<LONG_PTR>(checkInt32(L, index)));
}
inline WPARAM toWParam(PointerValue value) {
  return static_cast<WPARAM>(static_cast<LONG_PTR>(value));
}
inline LPARAM toLParam(PointerValue value) { return static_cast<LPARAM>(value); }
