// Test controls of the simulated icons, GDI and shell lookup. Not part of the platform
// interface.
#pragma once
#include "winsim/types.h"

#include <string>
#include <vector>

namespace winsim {

// The small icon that SHGetFileInfoA hands out (a large one has every size doubled). The
// defaults are a fresh prefix's document icon: hot spot 8,8, a 16x16 colour bitmap at 32 bits
// per pixel and a 16x16 mask.
struct ShellIcon {
  bool given = true; // false: the lookup succeeds but hands out no icon
  DWORD hotX = 8, hotY = 8;
  bool hasColor = true;
  LONG colorWidth = 16, colorHeight = 16;
  LONG maskWidth = 16, maskHeight = 16;
};
void setShellIcon(const ShellIcon &icon);

// What DrawIconEx writes into a 32-bit DIB section selected into the device context:
// pattern: every picture pixel (x, y) of the drawn area except the transparent left column
//   x = 0 gets blue x, green y, red 0x80 and keeps its fourth byte; rows are stored bottom-up
//   for a positive height;
// none: nothing.
enum class DrawMode { pattern, none };
void setDrawMode(DrawMode mode);

// The names SHGetFileInfoA was asked about since the last reset, in order.
const std::vector<std::string> &probeNames();
// The texts written with OutputDebugStringA since the last reset.
const std::vector<std::string> &debugMessages();
// The calls of this area since the last reset, space-separated, each with the details that
// tell what it was asked: "SHGetFileInfoA:0,0x111", "GetObjectA:color", "SelectObject:dib",
// "CreateDIBSection:<the eleven header fields>,<usage>", "DrawIconEx:x,y,w,h,step,flags", ...
std::string gdiTrace();
// CoInitialize calls over the whole life of the process (never reset).
int coInitializeCalls();

// Default icon and drawing, empty logs and trace; objects that exist stay.
void resetGdi();

} // namespace winsim
