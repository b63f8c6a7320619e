#include "baseline_floor.h"

static WNDPROC floorPrevious;
static UINT floorMessage;
static lua_State *floorThread;
static const char *floorName;

/* The least any Lua dispatch does: the global looked up by name on a thread of its own, the
   five values pushed, one protected call, the stack emptied; then the chain. */
static LRESULT CALLBACK floorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == floorMessage) {
    lua_State *H = floorThread;
    lua_getfield(H, LUA_GLOBALSINDEX, floorName);
    lua_pushinteger(H, (lua_Integer)(LONG_PTR)window);
    lua_pushinteger(H, (lua_Integer)message);
    lua_pushinteger(H, (lua_Integer)wParam);
    lua_pushinteger(H, (lua_Integer)lParam);
    lua_pushnil(H);
    lua_pcall(H, 5, 0, 0);
    lua_settop(H, 0);
  }
  return CallWindowProcA(floorPrevious, window, message, wParam, lParam);
}

BOOL floorSubclass(HWND window, UINT message, lua_State *L, const char *name) {
  floorMessage = message;
  floorName = name;
  floorThread = lua_newthread(L);
  luaL_ref(L, LUA_REGISTRYINDEX); /* kept for the program's life */
  floorPrevious = (WNDPROC)SetWindowLongPtrA(window, GWLP_WNDPROC, (LONG_PTR)floorProc);
  return floorPrevious != NULL;
}
