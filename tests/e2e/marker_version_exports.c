/* The calls that the system's user32 imports from version.dll, so that the marker can stand in
   for it at load time; each answers "no version information". Declared here, not from the
   platform's headers, which declare these names as imports. */
typedef unsigned long DWORD;
typedef int BOOL;

__declspec(dllexport) DWORD __stdcall GetFileVersionInfoSizeW(const void *name, DWORD *handle) {
  (void)name;
  if (handle)
    *handle = 0;
  return 0;
}

__declspec(dllexport) BOOL
    __stdcall GetFileVersionInfoW(const void *name, DWORD handle, DWORD size, void *data) {
  (void)name;
  (void)handle;
  (void)size;
  (void)data;
  return 0;
}

__declspec(dllexport) BOOL
    __stdcall VerQueryValueW(const void *block, const void *sub, void **value, unsigned *length) {
  (void)block;
  (void)sub;
  (void)value;
  (void)length;
  return 0;
}
