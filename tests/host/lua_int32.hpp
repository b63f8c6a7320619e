// Integers cross between Lua and the platform as 32-bit signed values: a Lua integer is cut to
// its low 32 bits, and a value with the top bit set comes back as a negative number.
#pragma once
#include <windows.h>

#include <cstdint>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

inline std::int32_t toInt32(lua_Integer value) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}
inline std::int32_t checkInt32(lua_State *L, int index) {
  return toInt32(luaL_checkinteger(L, index));
}
inline std::int32_t optInt32(lua_State *L, int index, std::int32_t fallback) {
  return toInt32(luaL_optinteger(L, index, fallback));
}
inline void pushInt32(lua_State *L, std::int32_t value) { lua_pushinteger(L, value); }

inline HWND checkWindow(lua_State *L, int index) {
  return reinterpret_cast<HWND>(static_cast<LONG_PTR>(checkInt32(L, index)));
}
inline WPARAM toWParam(std::int32_t value) {
  return static_cast<WPARAM>(static_cast<LONG_PTR>(value));
}
inline LPARAM toLParam(std::int32_t value) { return static_cast<LPARAM>(value); }
