#include "functions.hpp"

namespace tovrel {

int send(lua_State *L) {
  lua_pushnil(L);
  return 1;
}

int msgListen(lua_State *L) {
  lua_pushnil(L);
  return 1;
}

} // namespace tovrel
