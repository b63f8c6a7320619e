// setWindowLong, setForegroundWindow, getLongPathName and getSystemMetrics: one platform call
// each, one value back.
#include <windows.h>

#include "bridge.hpp"
#include "functions.hpp"
#include "lua_args.hpp"

namespace tovrel {
namespace {

// The attribute call of the value's width: 32-bit values through SetWindowLongA, pointer-sized
// ones (64-bit Windows) through SetWindowLongPtrA. A build uses one of the two.
[[maybe_unused]] LONG setAttribute(HWND window, int index, std::int32_t value) {
  return SetWindowLongA(window, index, value);
}
[[maybe_unused]] LONG_PTR setAttribute(HWND window, int index, std::int64_t value) {
  return SetWindowLongPtrA(window, index, value);
}

} // namespace

// [-0, +1, -]
int setWindowLong(lua_State *L) {
  HWND window = toHandle<HWND>(L, 1);
  int index = toInt32(L, 2);
  PointerValue value = toPointerValue(L, 3);
  auto previous = setAttribute(window, index, value);
  if (index == GWLP_WNDPROC)
    procedureReplaced(window, previous, value);
  pushPointerValueOf(L, previous);
  return 1;
}

// [-0, +1, -]
int setForegroundWindow(lua_State *L) {
  pushInt32(L, SetForegroundWindow(toHandle<HWND>(L, 1)));
  return 1;
}

// Only a result that fits the buffer is a whole long form; anything else gives nil. A value that
// is no string gives a null path, which the platform call itself refuses with 0, so that call
// stays the one place that decides, as for every other unusable path. [-0, +1, m]
int getLongPathName(lua_State *L) {
  const char *path = lua_tostring(L, 1); // may be null
  char longPath[MAX_PATH];
  DWORD length = GetLongPathNameA(path, longPath, sizeof longPath);
  if (length >= 1 && length < sizeof longPath)
    lua_pushstring(L, longPath);
  else
    lua_pushnil(L);
  return 1;
}

// [-0, +1, -]
int getSystemMetrics(lua_State *L) {
  pushInt32(L, GetSystemMetrics(toInt32(L, 1)));
  return 1;
}

} // namespace tovrel
