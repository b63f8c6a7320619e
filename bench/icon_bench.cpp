// getIconForFileType("txt") from a Lua loop, against the same platform calls and the same BMP
// bytes in plain C.
#include <cstdlib>
#include <cstring>

#include "baselines.h"
#include "bench.hpp"
#include "lua_side.hpp"
#include "programs.hpp"

namespace {

constexpr int callsPerSample = 5;

// The C baseline as a Lua function: its bytes pushed as the module pushes its own.
int baselineFromLua(lua_State *L) {
  std::size_t size = 0;
  unsigned char *bytes = iconBmpBytes(lua_tostring(L, 1), &size);
  if (bytes)
    lua_pushlstring(L, reinterpret_cast<const char *>(bytes), size);
  else
    lua_pushnil(L);
  std::free(bytes);
  return 1;
}

} // namespace

int iconBench(const char *luaDir) {
  lua_State *L = openSide(luaDir);
  pushSide(L, "icon");
  lua_pushstring(L, "txt");
  callSide(L, 1, 1);
  std::size_t oursSize = 0;
  const char *ours = lua_tolstring(L, -1, &oursSize);
  std::size_t baseSize = 0;
  unsigned char *base = iconBmpBytes("txt", &baseSize);
  check("icon.both_give_bytes", ours && base);
  check("icon.same_bytes",
        ours && base && oursSize == baseSize && std::memcmp(ours, base, baseSize) == 0);
  value("icon.bytes", static_cast<double>(oursSize));
  std::free(base);
  lua_pop(L, 1);

  lua_register(L, "baselineIcon", baselineFromLua);
  auto luaLoop = [=](const char *loop) {
    pushSide(L, loop);
    lua_pushstring(L, "txt");
    lua_pushinteger(L, callsPerSample);
    double start = now();
    callSide(L, 2, 0);
    return (now() - start) / callsPerSample * 1e9;
  };
  auto cLoop = [] {
    double start = now();
    for (int i = 0; i < callsPerSample; ++i) {
      std::size_t size;
      std::free(iconBmpBytes("txt", &size));
    }
    return (now() - start) / callsPerSample * 1e9;
  };
  runRounds("icon",
            {{"c", cLoop},
             {"ours", [=] { return luaLoop("iconLoop"); }},
             {"c_from_lua", [=] { return luaLoop("baselineLoop"); }}},
            5, 361);
  lua_close(L);
  return 0;
}
