#include "functions.hpp"

namespace tovrel {

int setWindowLong(lua_State *L) {
  lua_pushnil(L);
  return 1;
}

int setForegroundWindow(lua_State *L) {
  lua_pushnil(L);
  return 1;
}

int getLongPathName(lua_State *L) {
  lua_pushnil(L);
  return 1;
}

int getSystemMetrics(lua_State *L) {
  lua_pushnil(L);
  return 1;
}

} // namespace tovrel
