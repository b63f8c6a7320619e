// A Lua state with the module loaded through require, as a host loads it, and the Lua side of
// the benchmarks (lua/module_side.lua) as the global table `side`.
#pragma once
extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

// luaDir: the folder that holds module_side.lua; the module comes from the program's own folder.
// Ends the program on any error.
lua_State *openSide(const char *luaDir);
// Pushes side[name], a function.
void pushSide(lua_State *L, const char *name);
// lua_pcall, or the program ends with the error.
void callSide(lua_State *L, int nargs, int nresults);
