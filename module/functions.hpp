// The seven functions of the module table, each defined in the file of its area.
#pragma once
#include <lua.hpp>

namespace tovrel {
int send(lua_State *L);                // bridge.cpp
int msgListen(lua_State *L);           // bridge.cpp
int setWindowLong(lua_State *L);       // utilities.cpp
int setForegroundWindow(lua_State *L); // utilities.cpp
int getIconForFileType(lua_State *L);  // file_icon.cpp
int getLongPathName(lua_State *L);     // utilities.cpp
int getSystemMetrics(lua_State *L);    // utilities.cpp

// Pins the module in the process for good (no finalizer of any age can then call into a
// freed library) and makes the thread-local count of nested dispatches; false when either
// cannot be had. bridge.cpp
bool keepLoaded();
// What the bridge keeps in each state that opens the module, made by the open function: its
// handler thread and the finalizer that ends listening when the state closes. bridge.cpp
void makeAnchor(lua_State *L);

// What a state's anchor holds, as tests read it: the module's handler thread of the state of L,
// and the Lua thread that listened last (the handler is found in its globals); null when the
// state has no anchor. bridge.cpp
lua_State *handlerThreadOf(lua_State *L);
lua_State *listenerThreadOf(lua_State *L);
} // namespace tovrel
