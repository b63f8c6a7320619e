/* The floor of the Lua dispatch: a C subclass that calls a named Lua global with the handler's
   five values under lua_pcall, on a Lua thread of its own, and chains. */
#pragma once
#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif
#include <lauxlib.h>
#include <lua.h>

/* Subclasses window: for `message`, the global `name` of L's globals is called on a new thread
   of L. */
BOOL floorSubclass(HWND window, UINT message, lua_State *L, const char *name);

#ifdef __cplusplus
}
#endif
