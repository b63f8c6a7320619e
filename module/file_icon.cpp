#include "functions.hpp"

namespace tovrel {

int getIconForFileType(lua_State *L) {
  lua_pushnil(L);
  return 1;
}

} // namespace tovrel
