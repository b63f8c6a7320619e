// Controls of the simulated platform's areas, each added to the host.sim table on top of the
// stack by the file of its area.
#pragma once

struct lua_State;

void openGdiControls(lua_State *L);
void openSystemControls(lua_State *L);
