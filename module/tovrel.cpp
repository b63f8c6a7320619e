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

extern "C" int luaopen_tovrel(lua_State *L) {
  luaL_register(L, "tovrel", moduleFunctions);
  return 0;
}
