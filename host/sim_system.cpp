// host.sim controls of the simulated file names and metrics.
#include "sim_controls.hpp"
#include "winsim/system_control.h"

#include "lua_int32.hpp"

namespace {

int addFile(lua_State *L) {
  winsim::addFile(luaL_checkstring(L, 1), luaL_optstring(L, 2, nullptr));
  return 0;
}

int setMetric(lua_State *L) {
  winsim::setMetric(checkInt32(L, 1), checkInt32(L, 2));
  return 0;
}

int resetSystem(lua_State *) {
  winsim::resetSystem();
  return 0;
}

const luaL_Reg systemControls[] = {
    {"addfile", addFile},
    {"setmetric", setMetric},
    {"resetsystem", resetSystem},
    {nullptr, nullptr},
};

} // namespace

void openSystemControls(lua_State *L) { luaL_register(L, nullptr, systemControls); }
