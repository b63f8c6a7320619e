// What lua-host does differently on each platform; one source file per platform holds it.
#pragma once
#include <windows.h>

#include <lua.hpp>

// "win32" or "sim".
extern const char *const hostPlatform;
// The pattern of the module's file name beside the host, such as "?.dll".
extern const char *const modulePattern;

// The folder that holds the host's own program, with its trailing separator; false when unknown.
bool hostFolder(char *buffer, DWORD size);
// The instance that owns the host's window class.
HINSTANCE hostInstance();
// Waits up to `ms` milliseconds for a message to arrive; false when none can arrive at all.
bool waitForMessages(DWORD ms);

// host.spawn and host.wait.
int spawnHost(lua_State *L);
int waitHost(lua_State *L);
// Adds the platform's own entries to the host table on top of the stack.
void openPlatform(lua_State *L);
