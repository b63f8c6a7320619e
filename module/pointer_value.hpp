// The integer in which the platform's pointer-sized values (window procedures, attribute values,
// wParam, lParam, a window's result) cross between Lua and the module. Its width follows the
// target: 64 bits for 64-bit Windows, 32 bits for 32-bit Windows and for the simulated platform,
// which hands out values that fit 32 bits so that the native build tests the 32-bit contract.
#pragma once
#include <cstdint>

namespace tovrel {

#ifdef _WIN64
using PointerValue = std::int64_t;
#else
using PointerValue = std::int32_t;
#endif

} // namespace tovrel
