// The simulated platform: the part of the Win32 interface that this project's code uses,
// implemented in sim/src for the native build. Each area lives in a header of its own.
//
// The rule of this layer: it models what module/ and launcher/ call (and the test hosts call
// to drive them), with the behaviour they rely on, plus the failures Wine cannot provoke (any
// call failing on demand, live counts of what calls acquire). Everything else is tested under
// Wine; a call or behaviour that no product code relies on does not belong here.
#pragma once
#include "winsim/gdi.h"
#include "winsim/launch.h"
#include "winsim/module.h"
#include "winsim/process.h"
#include "winsim/system.h"
#include "winsim/thread.h"
#include "winsim/types.h"
#include "winsim/window.h"
