// lua-host on the simulated platform: one process, no second host, and the host.sim controls.
#include "host_platform.hpp"
#include "lua_int32.hpp"
#include "sim_controls.hpp"
#include "winsim/control.h"
#include "winsim/window_control.h"

#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

const char *const hostPlatform = "sim";
const char *const modulePattern = "?.so";

bool hostFolder(char *buffer, DWORD size) {
  ssize_t length = readlink("/proc/self/exe", buffer, size - 1);
  if (length <= 0)
    return false;
  buffer[length] = '\0';
  char *slash = std::strrchr(buffer, '/');
  if (!slash)
    return false;
  slash[1] = '\0';
  return true;
}

HINSTANCE hostInstance() { return nullptr; }

// Nothing but this thread posts messages here, so none can arrive while it waits.
bool waitForMessages(DWORD) { return false; }

int spawnHost(lua_State *L) {
  luaL_checkstring(L, 1);
  lua_pushnil(L);
  return 1;
}

int waitHost(lua_State *L) {
  checkInt32(L, 1);
  return luaL_argerror(L, 1, "no process started by this host");
}

namespace {

constexpr struct {
  const char *name;
  winsim::Resource resource;
} resources[] = {
    {"icons", winsim::Resource::icons},
    {"gdiObjects", winsim::Resource::gdiObjects},
    {"deviceContexts", winsim::Resource::deviceContexts},
    {"heapBlocks", winsim::Resource::heapBlocks},
    {"windows", winsim::Resource::windows},
};

int fail(lua_State *L) {
  winsim::failCall(luaL_checkstring(L, 1), optInt32(L, 2, 1), optInt32(L, 3, 0));
  return 0;
}

int calls(lua_State *L) {
  lua_pushinteger(L, winsim::callCount(luaL_checkstring(L, 1)));
  return 1;
}

int live(lua_State *L) {
  const char *name = luaL_checkstring(L, 1);
  for (const auto &r : resources)
    if (std::strcmp(r.name, name) == 0) {
      lua_pushinteger(L, winsim::live(r.resource));
      return 1;
    }
  return luaL_argerror(L, 1, "no such resource");
}

int reset(lua_State *) {
  winsim::resetCalls();
  return 0;
}

// host.sim.unmade(): the calls whose armed failure was not made, as a list; forgotten then.
int unmade(lua_State *L) {
  std::vector<std::string> calls = winsim::unmadeFailures();
  winsim::forgetUnmadeFailures();
  lua_createtable(L, static_cast<int>(calls.size()), 0);
  for (std::size_t i = 0; i < calls.size(); ++i) {
    lua_pushstring(L, calls[i].c_str());
    lua_rawseti(L, -2, static_cast<int>(i + 1));
  }
  return 1;
}

int foreignWindow(lua_State *L) {
  HWND window = winsim::addForeignWindow(optInt32(L, 1, 0));
  pushInt32(L, static_cast<std::int32_t>(reinterpret_cast<LONG_PTR>(window)));
  return 1;
}

int foreground(lua_State *L) {
  pushInt32(L, static_cast<std::int32_t>(reinterpret_cast<LONG_PTR>(winsim::foregroundWindow())));
  return 1;
}

const luaL_Reg simFunctions[] = {
    {"fail", fail},
    {"calls", calls},
    {"live", live},
    {"reset", reset},
    {"unmade", unmade},
    {"foreignwindow", foreignWindow},
    {"foreground", foreground},
    {nullptr, nullptr},
};

} // namespace

void openPlatform(lua_State *L) {
  lua_newtable(L);
  luaL_register(L, nullptr, simFunctions);
  openGdiControls(L);
  openSystemControls(L);
  lua_setfield(L, -2, "sim");
}
