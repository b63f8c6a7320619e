// Test controls of the simulated modules.
#pragma once
#include "winsim/types.h"

namespace winsim {

// The module of the latest DisableThreadLibraryCalls, null when none was made.
HMODULE threadCallsDisabledFor();

// Whether the module that holds `address` was pinned by GetModuleHandleExA.
bool isPinned(const void *address);

} // namespace winsim
