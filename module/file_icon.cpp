// getIconForFileType: the shell's small icon for an extension, drawn on white into a 32-bit
// surface and given back as the bytes of a BMP file.
#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "bitmap_file.hpp"

#include "functions.hpp"
#include "lua_args.hpp"
#include <atomic>

namespace tovrel {
namespace {

// Set by the first call that reaches the shell, just before its one CoInitialize; any thread
// may make that call, so the flag is taken by an atomic exchange.
std::atomic<bool> comInitialized{false};

constexpr char probePrefix[] = "foo.";

// The extension and everything one call acquires; null means not acquired.
struct IconExport {
  const char *extension;
  HICON icon;
  HDC memoryDc;
  ICONINFO iconInfo;
  HBITMAP surface;
  HGDIOBJ previous;
  std::uint8_t *info;
  BmpFile file;
};

void *localZeroed(std::size_t bytes) { return LocalAlloc(LPTR, bytes); }

// The info block describing a bitmap, from the local heap; null for no bitmap or no memory.
std::uint8_t *bitmapInfoFromBitmap(HBITMAP bitmap) {
  BITMAP bm;
  if (!GetObjectA(bitmap, sizeof bm, &bm))
    return nullptr;
  return buildBitmapInfo(bm.bmWidth, bm.bmHeight, bm.bmPlanes, bm.bmBitsPixel, localZeroed);
}

bool composeProbeName(char (&probe)[MAX_PATH], const char *extension) {
  std::size_t length = std::strlen(extension);
  if (length > sizeof probe - sizeof probePrefix)
    return false;
  std::memcpy(probe, probePrefix, sizeof probePrefix - 1);
  std::memcpy(probe + sizeof probePrefix - 1, extension, length + 1);
  return true;
}

// The hot spot doubled, or else the colour bitmap's size, or else the mask bitmap's.
bool iconSize(const ICONINFO &ii, LONG &width, LONG &height) {
  if (ii.xHotspot && ii.yHotspot) {
    width = static_cast<LONG>(2 * ii.xHotspot);
    height = static_cast<LONG>(2 * ii.yHotspot);
    return true;
  }
  BITMAP bm;
  if (!GetObjectA(ii.hbmColor, sizeof bm, &bm) && !GetObjectA(ii.hbmMask, sizeof bm, &bm))
    return false;
  width = bm.bmWidth;
  height = bm.bmHeight;
  return true;
}

// A bottom-up surface of 32 bits per pixel with no colour table.
HBITMAP createSurface(HDC dc, LONG width, LONG height, DWORD pixelBytes, void **pixels) {
  BITMAPINFO request{};
  request.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  request.bmiHeader.biWidth = width;
  request.bmiHeader.biHeight = height;
  request.bmiHeader.biPlanes = 1;
  request.bmiHeader.biBitCount = 32;
  request.bmiHeader.biCompression = BI_RGB;
  request.bmiHeader.biSizeImage = pixelBytes;
  return CreateDIBSection(dc, &request, DIB_RGB_COLORS, pixels, nullptr, 0);
}

// Runs the steps up to pushing the file bytes; false (and nothing pushed) where the result is
// nil. [-0, +(0|1), m]
bool exportIcon(lua_State *L, IconExport &e) {
  char probe[MAX_PATH];
  if (!composeProbeName(probe, e.extension))
    return false;
  if (!comInitialized.exchange(true))
    CoInitialize(nullptr);

  SHFILEINFOA shellInfo{};
  if (!SHGetFileInfoA(probe, 0, &shellInfo, sizeof shellInfo,
                      SHGFI_ICON | SHGFI_USEFILEATTRIBUTES | SHGFI_SMALLICON) ||
      !shellInfo.hIcon)
    return false;
  e.icon = shellInfo.hIcon;

  HDC screen = GetDC(nullptr);
  e.memoryDc = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);

  if (!GetIconInfo(e.icon, &e.iconInfo)) {
    e.iconInfo = ICONINFO{};
    OutputDebugStringA("failed to GetIconInfo");
    return false;
  }
  LONG width, height;
  if (!iconSize(e.iconInfo, width, height)) {
    OutputDebugStringA("failed to retrieve icon size");
    return false;
  }
  // Only a positive size whose byte count fits 32 bits has a bottom-up surface of exactly that
  // many bytes; a wrapped one (a doubled hot spot past 2^31) would overrun the surface.
  if (width <= 0 || height <= 0 || std::uint64_t(width) * std::uint64_t(height) * 4 > UINT32_MAX)
    return false;
  DWORD pixelBytes = static_cast<DWORD>(width) * static_cast<DWORD>(height) * 4;

  void *pixels = nullptr;
  e.surface = createSurface(e.memoryDc, width, height, pixelBytes, &pixels);
  if (!e.surface || !pixels)
    return false;
  e.info = bitmapInfoFromBitmap(e.surface);
  if (!e.info)
    return false;
  std::memset(pixels, 0xFF, pixelBytes);
  e.previous = SelectObject(e.memoryDc, e.surface);
  DrawIconEx(e.memoryDc, 0, 0, e.icon, width, height, 0, nullptr, DI_NORMAL);

  e.file = assembleBmpFile(e.info, static_cast<const std::uint8_t *>(pixels), pixelBytes);
  if (!e.file.bytes)
    return false;
  pushBytes(L, e.file.bytes, e.file.size);
  return true;
}

void releaseAll(IconExport &e) {
  if (e.file.bytes)
    std::free(e.file.bytes);
  if (e.previous)
    SelectObject(e.memoryDc, e.previous);
  if (e.surface)
    DeleteObject(e.surface);
  if (e.memoryDc)
    DeleteDC(e.memoryDc);
  if (e.info)
    LocalFree(e.info);
  if (e.iconInfo.hbmColor)
    DeleteObject(e.iconInfo.hbmColor);
  if (e.iconInfo.hbmMask)
    DeleteObject(e.iconInfo.hbmMask);
  if (e.icon)
    DestroyIcon(e.icon);
}

// Called protected with the export as argument 1; gives the file bytes or nil. [-0, +1, m]
int exportProtected(lua_State *L) {
  if (!exportIcon(L, *static_cast<IconExport *>(lua_touserdata(L, 1))))
    lua_pushnil(L);
  return 1;
}

} // namespace

// A Lua error in the middle (no memory for the file bytes' string) still finds everything
// released, in order, and is then raised again. [-0, +1, m]
int getIconForFileType(lua_State *L) {
  IconExport e{};
  e.extension = lua_tostring(L, 1);
  if (!e.extension) {
    lua_pushnil(L);
    return 1;
  }
  lua_pushcfunction(L, exportProtected); /* exportProtected */
  lua_pushlightuserdata(L, &e);          /* exportProtected, export */
  int status = lua_pcall(L, 1, 1, 0);    /* bytes, nil or the error */
  releaseAll(e);
  if (status != 0)
    return lua_error(L);
  return 1;
}

} // namespace tovrel
