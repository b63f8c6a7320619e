/*
 * Builds a 32-bit BMP file in memory from the small icon the shell shows for a file extension.
 * iconBmpBytes gets the icon, draws it into a DIB section, has sectionInfo describe that section,
 * and hands description and pixels to bmpBytes, which lays them out in one malloc block that the
 * caller frees. comReady outlives the call, so later calls skip CoInitialize.
 */
#include "baselines.h"

#include <objbase.h>
#include <shellapi.h>

#include <stdlib.h>
#include <string.h>

static BOOL comReady;

/* Low byte first, as BMP fields are stored, and bytewise, so p needs no alignment. */
static void put16(unsigned char *p, unsigned v) {
  p[0] = (unsigned char)v;
  p[1] = (unsigned char)(v >> 8);
}

static void put32(unsigned char *p, unsigned long v) {
  put16(p, (unsigned)(v & 0xFFFF));
  put16(p + 2, (unsigned)(v >> 16));
}

/* The 32-bit surface's BMP file: file header, info header, pixels. */
static unsigned char *bmpBytes(const BITMAPINFOHEADER *info, const void *pixels, DWORD count,
                               size_t *size) {
  unsigned char *bytes = malloc(14 + sizeof *info + count);
  if (!bytes)
    return NULL;
  put16(bytes, 0x4D42);
  /* For a 16 x 16 icon this is 14 + 40 + 1024 = 1078 bytes, and the pixels start at offset 54. */
  put32(bytes + 2, 14 + info->biSize + info->biSizeImage);
  put32(bytes + 6, 0);
  put32(bytes + 10, 14 + info->biSize);
  memcpy(bytes + 14, info, sizeof *info);
  memcpy(bytes + 14 + sizeof *info, pixels, count);
  *size = 14 + sizeof *info + count;
  return bytes;
}

/* The section's own info block, read back from the platform as the module does. */
static BITMAPINFOHEADER *sectionInfo(HBITMAP section) {
  BITMAP bm;
  BITMAPINFOHEADER *info;
  if (!GetObjectA(section, sizeof bm, &bm))
    return NULL;
  info = (BITMAPINFOHEADER *)LocalAlloc(LPTR, sizeof *info);
  if (!info)
    return NULL;
  info->biSize = sizeof *info;
  info->biWidth = bm.bmWidth;
  info->biHeight = bm.bmHeight;
  info->biPlanes = bm.bmPlanes;
  info->biBitCount = bm.bmBitsPixel;
  /* Rows are rounded up to whole 32-bit units: width 16 gives 512 bits or 64 bytes, and 16 rows
     make 1024. */
  info->biSizeImage = (DWORD)(((32 * bm.bmWidth + 31) & ~31) / 8 * bm.bmHeight);
  return info;
}

unsigned char *iconBmpBytes(const char *extension, size_t *size) {
  char probe[MAX_PATH] = "foo.";
  SHFILEINFOA shell;
  HDC screen, dc;
  ICONINFO ii;
  BITMAP bm;
  LONG width, height;
  BITMAPINFO request;
  HBITMAP section;
  void *pixels = NULL;
  unsigned char *bytes = NULL;

  /* probe already holds four characters and needs a terminator, so at most 255 more fit. */
  if (strlen(extension) > sizeof probe - 5)
    return NULL;
  strcat(probe, extension);
  if (!comReady) {
    comReady = TRUE;
    CoInitialize(NULL);
  }
  memset(&shell, 0, sizeof shell);
  /* SHGFI_USEFILEATTRIBUTES makes the shell go by the name alone, so the file need not exist. */
  if (!SHGetFileInfoA(probe, 0, &shell, sizeof shell,
                      SHGFI_ICON | SHGFI_USEFILEATTRIBUTES | SHGFI_SMALLICON) ||
      !shell.hIcon)
    return NULL;
  screen = GetDC(NULL);
  dc = CreateCompatibleDC(screen);
  ReleaseDC(NULL, screen);
  if (GetIconInfo(shell.hIcon, &ii)) {
    /* An icon's hotspot is its centre, so 8 and 8 mean 16 x 16; if either is zero, the bitmaps
       give the size. */
    if (ii.xHotspot && ii.yHotspot) {
      width = 2 * (LONG)ii.xHotspot;
      height = 2 * (LONG)ii.yHotspot;
    } else if (GetObjectA(ii.hbmColor, sizeof bm, &bm) || GetObjectA(ii.hbmMask, sizeof bm, &bm)) {
      width = bm.bmWidth;
      height = bm.bmHeight;
    } else {
      width = height = 0;
    }
    memset(&request, 0, sizeof request);
    request.bmiHeader.biSize = sizeof request.bmiHeader;
    request.bmiHeader.biWidth = width;
    request.bmiHeader.biHeight = height;
    request.bmiHeader.biPlanes = 1;
    request.bmiHeader.biBitCount = 32;
    request.bmiHeader.biCompression = BI_RGB;
    request.bmiHeader.biSizeImage = (DWORD)(width * height * 4);
    section = width > 0 && height > 0
                  ? CreateDIBSection(dc, &request, DIB_RGB_COLORS, &pixels, NULL, 0)
                  : NULL;
    if (section) {
      BITMAPINFOHEADER *info = sectionInfo(section);
      if (info) {
        HGDIOBJ previous;
        /* White shows wherever the icon is transparent. */
        memset(pixels, 0xFF, request.bmiHeader.biSizeImage);
        previous = SelectObject(dc, section);
        DrawIconEx(dc, 0, 0, shell.hIcon, width, height, 0, NULL, DI_NORMAL);
        bytes = bmpBytes(info, pixels, request.bmiHeader.biSizeImage, size);
        /* The section must leave the DC before DeleteObject can delete it. */
        SelectObject(dc, previous);
        LocalFree(info);
      }
      DeleteObject(section);
    }
    /* GetIconInfo creates both bitmaps for its caller, who must delete them. */
    if (ii.hbmColor)
      DeleteObject(ii.hbmColor);
    if (ii.hbmMask)
      DeleteObject(ii.hbmMask);
  }
  DeleteDC(dc);
  DestroyIcon(shell.hIcon);
  return bytes;
}
