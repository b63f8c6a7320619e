// host.sim controls of the simulated icons, drawing, shell lookup and debugger channel.
#include "sim_controls.hpp"
#include "winsim/gdi_control.h"

#include "lua_int32.hpp"

namespace {

// Reads {w, h} from field `name` of the table at index 1; false leaves `present` false.
void readSize(lua_State *L, const char *name, bool &present, LONG &w, LONG &h) {
  lua_getfield(L, 1, name);
  if (lua_isboolean(L, -1) && !lua_toboolean(L, -1)) {
    present = false;
  } else if (!lua_isnil(L, -1)) {
    luaL_checktype(L, -1, LUA_TTABLE);
    lua_rawgeti(L, -1, 1);
    lua_rawgeti(L, -2, 2);
    w = checkInt32(L, -2);
    h = checkInt32(L, -1);
    lua_pop(L, 2);
  }
  lua_pop(L, 1);
}

// shellicon{given = bool, hotspot = {x, y}, color = {w, h} or false, mask = {w, h}}: fields
// left out keep their defaults.
int shellIcon(lua_State *L) {
  winsim::ShellIcon icon;
  luaL_checktype(L, 1, LUA_TTABLE);
  lua_getfield(L, 1, "given");
  if (!lua_isnil(L, -1))
    icon.given = lua_toboolean(L, -1);
  lua_pop(L, 1);
  bool hot = true, mask = true;
  LONG x = static_cast<LONG>(icon.hotX), y = static_cast<LONG>(icon.hotY);
  readSize(L, "hotspot", hot, x, y);
  icon.hotX = static_cast<DWORD>(x);
  icon.hotY = static_cast<DWORD>(y);
  readSize(L, "color", icon.hasColor, icon.colorWidth, icon.colorHeight);
  readSize(L, "mask", mask, icon.maskWidth, icon.maskHeight);
  winsim::setShellIcon(icon);
  return 0;
}

int drawMode(lua_State *L) {
  static const char *const modes[] = {"pattern", "none", nullptr};
  winsim::setDrawMode(luaL_checkoption(L, 1, nullptr, modes) == 0 ? winsim::DrawMode::pattern
                                                                  : winsim::DrawMode::none);
  return 0;
}

int pushList(lua_State *L, const std::vector<std::string> &list) {
  lua_createtable(L, static_cast<int>(list.size()), 0);
  for (std::size_t i = 0; i < list.size(); ++i) {
    lua_pushlstring(L, list[i].data(), list[i].size());
    lua_rawseti(L, -2, static_cast<int>(i + 1));
  }
  return 1;
}

int probes(lua_State *L) { return pushList(L, winsim::probeNames()); }
int debugLog(lua_State *L) { return pushList(L, winsim::debugMessages()); }

int gdiTrace(lua_State *L) {
  std::string trace = winsim::gdiTrace();
  lua_pushlstring(L, trace.data(), trace.size());
  return 1;
}

int coInitCalls(lua_State *L) {
  lua_pushinteger(L, winsim::coInitializeCalls());
  return 1;
}

int resetGdi(lua_State *) {
  winsim::resetGdi();
  return 0;
}

const luaL_Reg gdiControls[] = {
    {"shellicon", shellIcon}, {"drawmode", drawMode}, {"probes", probes},
    {"debuglog", debugLog},   {"gditrace", gdiTrace}, {"coinitcalls", coInitCalls},
    {"resetgdi", resetGdi},   {nullptr, nullptr},
};

} // namespace

void openGdiControls(lua_State *L) { luaL_register(L, nullptr, gdiControls); }
