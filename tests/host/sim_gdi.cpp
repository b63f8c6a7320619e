// host.sim controls of the simulated icons and GDI objects.
#include "sim_controls.hpp"

void openGdiControls(lua_State *) {}
