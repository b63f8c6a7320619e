/* highproc.dll, a Lua module of the Windows tests, linked at an image base above 4 GiB on x64: a
 * window class whose procedure lives here, and 64-bit values made and seen in C, so that no Lua
 * number stands between them and the platform. Values travel as decimal text. */
#include <windows.h>

#include <lauxlib.h>
#include <lua.h>

#include <stdio.h>
#include <stdlib.h>

#define WM_RECORD (WM_APP + 1)

static LONG_PTR lastWParam, lastLParam;

/* WM_COPYDATA answers the number its text holds; WM_RECORD keeps wParam and lParam and answers
 * lParam. */
static LRESULT CALLBACK highProcedure(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COPYDATA) {
    const COPYDATASTRUCT *cds = (const COPYDATASTRUCT *)lParam;
    return (LRESULT)strtoull((const char *)cds->lpData, NULL, 0);
  }
  if (msg == WM_RECORD) {
    lastWParam = (LONG_PTR)wParam;
    lastLParam = lParam;
    return lParam;
  }
  return DefWindowProcA(window, msg, wParam, lParam);
}

static void pushDecimal(lua_State *L, LONG_PTR v) {
  char text[32];
  snprintf(text, sizeof text, "%lld", (long long)v);
  lua_pushstring(L, text);
}

static LONG_PTR checkDecimal(lua_State *L, int i) {
  return (LONG_PTR)strtoull(luaL_checkstring(L, i), NULL, 0);
}

/* highproc.window(): a window of this thread with highProcedure, as its 32-bit handle. */
static int makeWindow(lua_State *L) {
  static ATOM atom;
  HINSTANCE self = GetModuleHandleA("highproc.dll");
  if (!atom) {
    WNDCLASSA c = {0};
    c.lpfnWndProc = highProcedure;
    c.hInstance = self;
    c.lpszClassName = "HighProcWindow";
    atom = RegisterClassA(&c);
  }
  HWND w = CreateWindowExA(0, "HighProcWindow", "", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL, self, NULL);
  lua_pushinteger(L, (lua_Integer)(int)(LONG_PTR)w);
  return 1;
}

/* highproc.procedure(): highProcedure's address. */
static int procedure(lua_State *L) {
  pushDecimal(L, (LONG_PTR)highProcedure);
  return 1;
}

/* highproc.last(): wParam and lParam of the latest WM_RECORD. */
static int last(lua_State *L) {
  pushDecimal(L, lastWParam);
  pushDecimal(L, lastLParam);
  return 2;
}

/* highproc.send(hwnd, msg, wParam, lParam): SendMessageA with values given as text; its result as
 * text. */
static int sendText(lua_State *L) {
  HWND w = (HWND)(LONG_PTR)(int)luaL_checknumber(L, 1);
  UINT msg = (UINT)luaL_checknumber(L, 2);
  pushDecimal(L, SendMessageA(w, msg, (WPARAM)checkDecimal(L, 3), checkDecimal(L, 4)));
  return 1;
}

/* highproc.sp(): an address in the caller's C stack frame. */
static int stackPointer(lua_State *L) {
  volatile char here = 0;
  pushDecimal(L, (LONG_PTR)&here);
  return 1;
}

static const luaL_Reg functions[] = {
    {"window", makeWindow}, {"procedure", procedure}, {"last", last},
    {"send", sendText},     {"sp", stackPointer},     {NULL, NULL},
};

__declspec(dllexport) int luaopen_highproc(lua_State *L) {
  luaL_register(L, "highproc", functions);
  lua_pushinteger(L, WM_RECORD);
  lua_setfield(L, -2, "WM_RECORD");
  return 1;
}
