// The simulated platform: the part of the Win32 interface that this project's code uses,
// implemented in sim/src for the native build. Each area lives in a header of its own.
#pragma once
#include "winsim/gdi.h"
#include "winsim/launch.h"
#include "winsim/module.h"
#include "winsim/system.h"
#include "winsim/types.h"
#include "winsim/window.h"
