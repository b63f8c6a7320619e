// Icons, bitmaps and device contexts of the simulated platform, the shell's icon lookup, COM
// initialisation, the local heap and the debugger channel.
#pragma once
#include "winsim/types.h"

typedef struct tagBITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
} BITMAP, *PBITMAP, *LPBITMAP;

typedef struct tagBITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
} BITMAPINFOHEADER, *PBITMAPINFOHEADER, *LPBITMAPINFOHEADER;

typedef struct tagRGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
} RGBQUAD;

typedef struct tagBITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
} BITMAPINFO, *PBITMAPINFO, *LPBITMAPINFO;

typedef struct _ICONINFO {
  BOOL fIcon;
  DWORD xHotspot;
  DWORD yHotspot;
  HBITMAP hbmMask;
  HBITMAP hbmColor;
} ICONINFO, *PICONINFO;

typedef struct _SHFILEINFOA {
  HICON hIcon;
  int iIcon;
  DWORD dwAttributes;
  CHAR szDisplayName[MAX_PATH];
  CHAR szTypeName[80];
} SHFILEINFOA;

#define SHGFI_LARGEICON 0x0
#define SHGFI_SMALLICON 0x1
#define SHGFI_USEFILEATTRIBUTES 0x10
#define SHGFI_ICON 0x100

#define DI_MASK 0x1
#define DI_IMAGE 0x2
#define DI_NORMAL 0x3

#define DIB_RGB_COLORS 0
#define BI_RGB 0

#define LMEM_FIXED 0x0
#define LMEM_ZEROINIT 0x40
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)

// The shell's icon for a file name, found from the name alone when SHGFI_USEFILEATTRIBUTES is
// given; with SHGFI_ICON the icon belongs to the caller. 0 on failure.
DWORD_PTR WINAPI SHGetFileInfoA(LPCSTR path, DWORD fileAttributes, SHFILEINFOA *info, UINT infoSize,
                                UINT flags);

HDC WINAPI GetDC(HWND window);
int WINAPI ReleaseDC(HWND window, HDC dc);
HDC WINAPI CreateCompatibleDC(HDC dc);
BOOL WINAPI DeleteDC(HDC dc);

// Makes a mask bitmap and, for a colour icon, a colour bitmap, both owned by the caller.
BOOL WINAPI GetIconInfo(HICON icon, PICONINFO info);
BOOL WINAPI DestroyIcon(HICON icon);
BOOL WINAPI DrawIconEx(HDC dc, int left, int top, HICON icon, int width, int height, UINT step,
                       HBRUSH flickerFreeBrush, UINT flags);

// Fills a BITMAP for a bitmap handle; 0 for anything else or a buffer of the wrong size.
int WINAPI GetObjectA(HANDLE object, int size, LPVOID buffer);
HBITMAP WINAPI CreateDIBSection(HDC dc, const BITMAPINFO *info, UINT usage, VOID **bits,
                                HANDLE section, DWORD offset);
HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object);
// Fails for an object that is selected into a device context.
BOOL WINAPI DeleteObject(HGDIOBJ object);

HRESULT WINAPI CoInitialize(LPVOID reserved);

HLOCAL WINAPI LocalAlloc(UINT flags, SIZE_T bytes);
// Null on success, the block itself on failure.
HLOCAL WINAPI LocalFree(HLOCAL block);

void WINAPI OutputDebugStringA(LPCSTR text);
