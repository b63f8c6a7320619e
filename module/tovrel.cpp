#include <windows.h>

#include "functions.hpp"

namespace {

const luaL_Reg moduleFunctions[] = {
    {"send", tovrel::send},
    {"msgListen", tovrel::msgListen},
    {"setWindowLong", tovrel::setWindowLong},
    {"setForegroundWindow", tovrel::setForegroundWindow},
    {"getIconForFileType", tovrel::getIconForFileType},
    {"getLongPathName", tovrel::getLongPathName},
    {"getSystemMetrics", tovrel::getSystemMetrics},
    {nullptr, nullptr},
};

} // namespace

// The library wants no notice of threads that start or end.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH)
    DisableThreadLibraryCalls(instance);
  return TRUE;
}

// The one export: marked here rather than listed in a .def, so that any build of these sources
// (LuaRocks' included) exports it alone. [-0, +1, v]
extern "C" __declspec(dllexport) int luaopen_tovrel(lua_State *L) {
  // Before any function can be reached: Lua frees the library at the close, before the
  // finalizers of objects older than the module have run, and those may still call it.
  if (!tovrel::keepLoaded())
    return luaL_error(L, "tovrel: the module cannot be kept loaded");
  luaL_register(L, "tovrel", moduleFunctions);
  tovrel::makeAnchor(L);
  return 0; // no results: require then gives the table that registration stored in package.loaded
}
