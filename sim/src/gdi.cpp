/*
 * Plays icons, bitmaps, device contexts, the local heap and the debug channel with tables instead
 * of real drawing objects. Handles are keys into the maps of one shared State; apart from the
 * stock bitmap, a handle missing from its map makes the call fail. The pixel path runs from
 * SHGetFileInfoA, which makes an icon, through CreateDIBSection and SelectObject to DrawIconEx,
 * which writes into memory the caller reads through the section's pointer. Calls enter themselves
 * in the trace before they can fail, so failed calls show up there too.
 */
#include "winsim/gdi.h"
#include "winsim/control.h"
#include "winsim/gdi_control.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace winsim {
namespace {

// The shape is copied when the icon is handed out, so a later setShellIcon affects new icons only.
struct Icon {
  ShellIcon shape;
  bool large;
};

struct Bitmap {
  const char *role; // "color", "mask", "dib" or "stock"
  LONG width, height;
  WORD planes, bitsPerPixel;
  std::vector<BYTE> bits; // pixel memory of a DIB section
  // The handle of the device context that holds the bitmap, 0 for none. It mirrors Dc::selected,
  // so the two must change together: DeleteObject refuses a bitmap while this is set.
  std::uintptr_t selectedInto = 0;
};

struct Dc {
  bool screen;
  // Starts as 0 for a screen context and as the stock bitmap for a memory one, so the first
  // SelectObject into a memory context has a non-null previous object to return.
  std::uintptr_t selected;
};

// Handles are small integers, never reused, so a stale handle is simply unknown.
std::uintptr_t nextHandle = 0x100;
// Lies below the first handle, 0x100, and is never put into State::bitmaps, so it cannot clash
// with a made bitmap. Map lookups miss it; calls that accept it compare the value.
constexpr std::uintptr_t stockBitmap = 0x80;

struct State {
  ShellIcon shellIcon;
  DrawMode drawMode = DrawMode::pattern;
  std::map<std::uintptr_t, Icon> icons;
  std::map<std::uintptr_t, Bitmap> bitmaps;
  std::map<std::uintptr_t, Dc> dcs;
  // Blocks from LocalAlloc that are not yet freed. LocalFree looks here first, so a pointer it
  // does not know never reaches std::free.
  std::set<void *> localBlocks;
  std::vector<std::string> probes, debugLog, trace;
  int coInitializeCalls = 0;
};

State &state() {
  static State s;
  return s;
}

std::uintptr_t newHandle() {
  std::uintptr_t h = nextHandle;
  nextHandle += 4;
  return h;
}

std::uintptr_t key(const void *h) { return reinterpret_cast<std::uintptr_t>(h); }
template <class T> T handle(std::uintptr_t v) { return reinterpret_cast<T>(v); }

void note(const char *call, const std::string &detail = {}) {
  state().trace.push_back(detail.empty() ? std::string(call) : std::string(call) + ":" + detail);
}

// Text beyond 255 characters is cut off.
template <class... A> std::string format(const char *f, A... a) {
  char text[256];
  std::snprintf(text, sizeof text, f, a...);
  return text;
}

const char *roleOf(std::uintptr_t h) {
  if (h == stockBitmap)
    return "stock";
  auto it = state().bitmaps.find(h);
  return it == state().bitmaps.end() ? "none" : it->second.role;
}

// Leaves the pixel memory empty, which is how drawPattern and GetObjectA tell an icon's bitmap
// from a DIB section. The count taken here is given back by DeleteObject.
std::uintptr_t makeBitmap(const char *role, LONG width, LONG height, WORD bitsPerPixel) {
  std::uintptr_t h = newHandle();
  state().bitmaps[h] = Bitmap{role, width, height, 1, bitsPerPixel, {}};
  acquire(Resource::gdiObjects);
  return h;
}

void drawPattern(Bitmap &b, int left, int top, int width, int height) {
  if (b.bitsPerPixel != 32 || b.bits.empty())
    return;
  LONG rows = b.height < 0 ? -b.height : b.height;
  for (int y = 0; y < height; ++y)
    for (int x = 1; x < width; ++x) {
      // The pattern's values count from the icon's corner, the position from the bitmap's: with
      // left = 4, x = 1 lands in column 5 but still writes blue 1. Pixels outside the bitmap are
      // skipped, so a partly visible icon is clipped.
      long px = long{left} + x, py = long{top} + y;
      if (px < 0 || py < 0 || px >= b.width || py >= rows)
        continue;
      // A positive height stores the bottom row first: with 16 rows, py = 0 goes to row 15 and py
      // = 15 to row 0.
      long row = b.height > 0 ? rows - 1 - py : py;
      BYTE *p = b.bits.data() + (row * b.width + px) * 4;
      p[0] = static_cast<BYTE>(x);
      p[1] = static_cast<BYTE>(y);
      p[2] = 0x80;
    }
}

} // namespace

void setShellIcon(const ShellIcon &icon) { state().shellIcon = icon; }
void setDrawMode(DrawMode mode) { state().drawMode = mode; }
const std::vector<std::string> &probeNames() { return state().probes; }
const std::vector<std::string> &debugMessages() { return state().debugLog; }
int coInitializeCalls() { return state().coInitializeCalls; }

std::string gdiTrace() {
  std::string all;
  for (const std::string &t : state().trace)
    all += (all.empty() ? "" : " ") + t;
  return all;
}

void resetGdi() {
  State &s = state();
  s.shellIcon = ShellIcon{};
  s.drawMode = DrawMode::pattern;
  s.probes.clear();
  s.debugLog.clear();
  s.trace.clear();
}

} // namespace winsim

using namespace winsim;

DWORD_PTR WINAPI SHGetFileInfoA(LPCSTR path, DWORD fileAttributes, SHFILEINFOA *info, UINT infoSize,
                                UINT flags) {
  note("SHGetFileInfoA", format("%u,0x%x", unsigned(fileAttributes), flags));
  if (path)
    state().probes.push_back(path);
  // enter comes first in the condition so that a call with bad arguments is still counted and
  // still uses up a scripted failure.
  if (enter("SHGetFileInfoA") || !path || !info || infoSize != sizeof(SHFILEINFOA))
    return 0;
  // Nothing exists as a file: a name is only looked up by its attributes.
  if (!(flags & SHGFI_USEFILEATTRIBUTES))
    return 0;
  std::memset(info, 0, sizeof *info);
  if ((flags & SHGFI_ICON) && state().shellIcon.given) {
    std::uintptr_t h = newHandle();
    state().icons[h] = Icon{state().shellIcon, !(flags & SHGFI_SMALLICON)};
    acquire(Resource::icons);
    info->hIcon = handle<HICON>(h);
  }
  return 1;
}

HDC WINAPI GetDC(HWND window) {
  note("GetDC");
  if (enter("GetDC") || window)
    return nullptr;
  std::uintptr_t h = newHandle();
  state().dcs[h] = Dc{true, 0};
  acquire(Resource::deviceContexts);
  return handle<HDC>(h);
}

int WINAPI ReleaseDC(HWND window, HDC dc) {
  note("ReleaseDC");
  auto it = state().dcs.find(key(dc));
  // Takes back only contexts from GetDC; those from CreateCompatibleDC must go to DeleteDC, which
  // in turn refuses screen contexts.
  if (enter("ReleaseDC") || window || it == state().dcs.end() || !it->second.screen)
    return 0;
  state().dcs.erase(it);
  release(Resource::deviceContexts);
  return 1;
}

HDC WINAPI CreateCompatibleDC(HDC dc) {
  note("CreateCompatibleDC");
  if (enter("CreateCompatibleDC") || (dc && !state().dcs.count(key(dc))))
    return nullptr;
  std::uintptr_t h = newHandle();
  state().dcs[h] = Dc{false, stockBitmap};
  acquire(Resource::deviceContexts);
  return handle<HDC>(h);
}

BOOL WINAPI DeleteDC(HDC dc) {
  note("DeleteDC");
  auto it = state().dcs.find(key(dc));
  if (enter("DeleteDC") || it == state().dcs.end() || it->second.screen)
    return FALSE;
  // Frees the bitmap still selected here; otherwise it would stay bound to a dead context and
  // DeleteObject would refuse it for good.
  auto b = state().bitmaps.find(it->second.selected);
  if (b != state().bitmaps.end())
    b->second.selectedInto = 0;
  state().dcs.erase(it);
  release(Resource::deviceContexts);
  return TRUE;
}

BOOL WINAPI GetIconInfo(HICON icon, PICONINFO info) {
  note("GetIconInfo");
  auto it = state().icons.find(key(icon));
  if (enter("GetIconInfo") || it == state().icons.end() || !info)
    return FALSE;
  const ShellIcon &s = it->second.shape;
  int scale = it->second.large ? 2 : 1;
  info->fIcon = TRUE;
  info->xHotspot = s.hotX * scale;
  info->yHotspot = s.hotY * scale;
  // Each call makes new bitmaps, even for the same icon, and destroying the icon does not remove
  // them.
  info->hbmMask = handle<HBITMAP>(makeBitmap("mask", s.maskWidth * scale, s.maskHeight * scale, 1));
  info->hbmColor =
      s.hasColor
          ? handle<HBITMAP>(makeBitmap("color", s.colorWidth * scale, s.colorHeight * scale, 32))
          : nullptr;
  return TRUE;
}

BOOL WINAPI DestroyIcon(HICON icon) {
  note("DestroyIcon");
  if (enter("DestroyIcon") || !state().icons.erase(key(icon)))
    return FALSE;
  release(Resource::icons);
  return TRUE;
}

BOOL WINAPI DrawIconEx(HDC dc, int left, int top, HICON icon, int width, int height, UINT step,
                       HBRUSH flickerFreeBrush, UINT flags) {
  note("DrawIconEx", format("%d,%d,%d,%d,%u,%u%s", left, top, width, height, step, flags,
                            flickerFreeBrush ? ",brush" : ""));
  auto d = state().dcs.find(key(dc));
  auto i = state().icons.find(key(icon));
  if (enter("DrawIconEx") || d == state().dcs.end() || i == state().icons.end())
    return FALSE;
  // A screen context or the stock bitmap has no entry here, so nothing is drawn and the call still
  // succeeds.
  auto b = state().bitmaps.find(d->second.selected);
  if (state().drawMode == DrawMode::pattern && (flags & DI_IMAGE) && b != state().bitmaps.end())
    drawPattern(b->second, left, top, width, height);
  return TRUE;
}

int WINAPI GetObjectA(HANDLE object, int size, LPVOID buffer) {
  note("GetObjectA", roleOf(key(object)));
  auto it = state().bitmaps.find(key(object));
  if (enter("GetObjectA") || it == state().bitmaps.end())
    return 0;
  if (!buffer)
    return sizeof(BITMAP);
  // A larger buffer is accepted, but only sizeof(BITMAP) bytes are written.
  if (size < static_cast<int>(sizeof(BITMAP)))
    return 0;
  const Bitmap &b = it->second;
  BITMAP bm{};
  bm.bmWidth = b.width;
  bm.bmHeight = b.height < 0 ? -b.height : b.height;
  // Rows of an icon's bitmap are rounded up to 2 bytes, those of a DIB section to 4: at 1 bit per
  // pixel and width 16 that gives 2 and 4 bytes.
  bm.bmWidthBytes = b.bits.empty() ? (b.width * b.bitsPerPixel + 15) / 16 * 2
                                   : (b.width * b.bitsPerPixel + 31) / 32 * 4;
  bm.bmPlanes = b.planes;
  bm.bmBitsPixel = b.bitsPerPixel;
  bm.bmBits = b.bits.empty() ? nullptr : const_cast<BYTE *>(b.bits.data());
  std::memcpy(buffer, &bm, sizeof bm);
  return sizeof(BITMAP);
}

HBITMAP WINAPI CreateDIBSection(HDC dc, const BITMAPINFO *info, UINT usage, VOID **bits,
                                HANDLE section, DWORD offset) {
  const BITMAPINFOHEADER *h = info ? &info->bmiHeader : nullptr;
  note("CreateDIBSection",
       h ? format("%u,%d,%d,%u,%u,%u,%u,%d,%d,%u,%u,%u", unsigned(h->biSize), int(h->biWidth),
                  int(h->biHeight), h->biPlanes, h->biBitCount, unsigned(h->biCompression),
                  unsigned(h->biSizeImage), int(h->biXPelsPerMeter), int(h->biYPelsPerMeter),
                  unsigned(h->biClrUsed), unsigned(h->biClrImportant), usage)
         : std::string("null"));
  // Cleared before any check, so a failed call leaves null and not the caller's old pointer.
  if (bits)
    *bits = nullptr;
  if (enter("CreateDIBSection") || !h || !bits || section || offset || usage != DIB_RGB_COLORS)
    return nullptr;
  if (dc && !state().dcs.count(key(dc)))
    return nullptr;
  WORD bpp = h->biBitCount;
  bool depthOk = bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
  if (h->biSize < sizeof(BITMAPINFOHEADER) || h->biPlanes != 1 || !depthOk ||
      h->biCompression != BI_RGB || h->biWidth <= 0 || h->biHeight == 0)
    return nullptr;
  // Widened before the sign change, because the lowest LONG has no positive counterpart in 32
  // bits.
  long long rows = h->biHeight < 0 ? -static_cast<long long>(h->biHeight) : h->biHeight;
  long long stride = (static_cast<long long>(h->biWidth) * bpp + 31) / 32 * 4;
  // The limit is 67108864 bytes: 4096x4096 at 32 bits per pixel fits exactly, one more row does
  // not.
  if (stride * rows > (64 << 20)) // more than the simulated platform cares to hold
    return nullptr;
  std::uintptr_t bm = makeBitmap("dib", h->biWidth, h->biHeight, bpp);
  Bitmap &b = state().bitmaps[bm];
  // Sized once and never resized, so the pointer given to the caller stays valid until
  // DeleteObject erases the bitmap.
  b.bits.assign(static_cast<std::size_t>(stride * rows), 0);
  *bits = b.bits.data();
  return handle<HBITMAP>(bm);
}

HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object) {
  note("SelectObject", roleOf(key(object)));
  auto d = state().dcs.find(key(dc));
  if (enter("SelectObject") || d == state().dcs.end())
    return nullptr;
  std::uintptr_t h = key(object);
  auto b = state().bitmaps.find(h);
  if (h != stockBitmap) {
    // A bitmap can be selected into one memory device context at a time.
    if (b == state().bitmaps.end() || d->second.screen ||
        (b->second.selectedInto && b->second.selectedInto != d->first))
      return nullptr;
    b->second.selectedInto = d->first;
  }
  // The old bitmap is let go only after the new one was accepted, so a refused call changes
  // nothing. Selecting the same bitmap again must not clear its mark, hence the comparison with h.
  std::uintptr_t previous = d->second.selected;
  auto p = state().bitmaps.find(previous);
  if (p != state().bitmaps.end() && previous != h)
    p->second.selectedInto = 0;
  d->second.selected = h;
  return handle<HGDIOBJ>(previous);
}

BOOL WINAPI DeleteObject(HGDIOBJ object) {
  note("DeleteObject", roleOf(key(object)));
  if (enter("DeleteObject"))
    return FALSE;
  // Deleting the stock bitmap succeeds without effect, and no count changes.
  if (key(object) == stockBitmap)
    return TRUE;
  auto it = state().bitmaps.find(key(object));
  if (it == state().bitmaps.end() || it->second.selectedInto)
    return FALSE;
  state().bitmaps.erase(it);
  release(Resource::gdiObjects);
  return TRUE;
}

HRESULT WINAPI CoInitialize(LPVOID reserved) {
  note("CoInitialize");
  ++state().coInitializeCalls;
  if (enter("CoInitialize") || reserved)
    return static_cast<HRESULT>(0x80004005L);    // E_FAIL
  return state().coInitializeCalls == 1 ? 0 : 1; // S_OK, then S_FALSE: already initialised
}

HLOCAL WINAPI LocalAlloc(UINT flags, SIZE_T bytes) {
  note("LocalAlloc", format("0x%x,%zu", flags, static_cast<std::size_t>(bytes)));
  // LMEM_FIXED is 0 and passes; a flag other than LMEM_ZEROINIT makes the call fail.
  if (enter("LocalAlloc") || (flags & ~UINT{LMEM_ZEROINIT}))
    return nullptr;
  // A request for 0 bytes still gets a block of its own, so null always means failure.
  void *p = std::malloc(bytes ? bytes : 1);
  if (!p)
    return nullptr;
  // A block that is not asked to be zeroed holds leftovers.
  std::memset(p, (flags & LMEM_ZEROINIT) ? 0 : 0xCD, bytes);
  state().localBlocks.insert(p);
  acquire(Resource::heapBlocks);
  return p;
}

HLOCAL WINAPI LocalFree(HLOCAL block) {
  note("LocalFree");
  if (enter("LocalFree") || !block)
    return block;
  // Erasing the entry also catches a second free of the same block, which is handed back as a
  // failure unless the address was allocated anew.
  if (!state().localBlocks.erase(block))
    return block;
  std::free(block);
  release(Resource::heapBlocks);
  return nullptr;
}

void WINAPI OutputDebugStringA(LPCSTR text) {
  note("OutputDebugStringA");
  // Only counts the call: there is no failure value to return, so the text is logged even when a
  // failure was requested.
  enter("OutputDebugStringA");
  state().debugLog.push_back(text ? text : "");
}
