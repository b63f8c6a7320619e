// The Lua 5.1 C API, which is a C interface.
#pragma once
extern "C" {
#include <lauxlib.h>
#include <lua.h>
}
