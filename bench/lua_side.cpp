/*
 * Builds a Lua state whose require searches just the program's folder for DLLs and luaDir for
 * scripts, then keeps the loaded script's table in a global from which functions are pushed for
 * protected calls.
 */
#include "lua_side.hpp"

#include <windows.h>

#include "bench.hpp"

lua_State *openSide(const char *luaDir) {
  char folder[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, folder, sizeof folder);
  if (n == 0 || n >= sizeof folder)
    fail("cannot find the program's folder");
  // Keeps the separator: C:\b\x.exe leaves C:\b\, so the pattern becomes C:\b\?.dll.
  while (n > 0 && folder[n - 1] != '\\' && folder[n - 1] != '/')
    --n;
  folder[n] = '\0';
  lua_State *L = luaL_newstate();
  if (!L)
    fail("no Lua state");
  luaL_openlibs(L);
  lua_getglobal(L, "package");
  lua_pushfstring(L, "%s?.dll", folder);
  lua_setfield(L, -2, "cpath"); // only the module beside the program
  lua_pushfstring(L, "%s/?.lua", luaDir);
  lua_setfield(L, -2, "path");
  lua_pop(L, 1);
  lua_getglobal(L, "require");
  lua_pushstring(L, "module_side");
  callSide(L, 1, 1);
  lua_setglobal(L, "side");
  return L;
}

void pushSide(lua_State *L, const char *name) {
  lua_getglobal(L, "side");
  lua_getfield(L, -1, name);
  // Takes the table out from under the function, leaving one new value.
  lua_remove(L, -2);
  if (!lua_isfunction(L, -1))
    fail("side.%s is no function", name);
}

void callSide(lua_State *L, int nargs, int nresults) {
  if (lua_pcall(L, nargs, nresults, 0) != 0)
    fail("Lua: %s", lua_tostring(L, -1));
}
