// Filled in by its area.
#pragma once
#include "winsim/types.h"
