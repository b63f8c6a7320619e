// Integers cross between Lua and the platform as 32-bit signed values, read by the module's own
// rule on every runtime (a number rounded to nearest, ties to even, then its low 32 bits), and a
// value with the top bit set comes back as a negative number.
#pragma once
#include <windows.h>

#include <lua.hpp>

#include <cstdint>

#include "number_int32.hpp"

inline std::int32_t checkInt32(lua_State *L, int index) {
  return tovrel::int32FromNumber(luaL_checknumber(L, index));
}
inline std::int32_t optInt32(lua_State *L, int index, std::int32_t fallback) {
  return tovrel::int32FromNumber(luaL_optnumber(L, index, fallback));
}
inline void pushInt32(lua_State *L, std::int32_t value) { lua_pushinteger(L, value); }

inline HWND checkWindow(lua_State *L, int index) {
  return reinterpret_cast<HWND>(static_cast<LONG_PTR>(checkInt32(L, index)));
}
inline WPARAM toWParam(std::int32_t value) {
  return static_cast<WPARAM>(static_cast<LONG_PTR>(value));
}
inline LPARAM toLParam(std::int32_t value) { return static_cast<LPARAM>(value); }
