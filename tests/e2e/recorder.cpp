// Stands where the shell looks for bin\node.exe and records how it was started: its own path,
// its narrow command line, its working directory and the show state of its start-up
// information, as NUL-separated fields in record.bin beside itself.
#include <windows.h>

#include <cstdio>
#include <cstring>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  char self[MAX_PATH], folder[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, self, MAX_PATH);
  if (n == 0 || n >= MAX_PATH || !GetCurrentDirectoryA(MAX_PATH, folder))
    return 2;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  GetStartupInfoA(&startup);

  char record[MAX_PATH + 16], partial[MAX_PATH + 16];
  std::strcpy(record, self);
  std::strcpy(std::strrchr(record, '\\') + 1, "record.bin");
  std::snprintf(partial, sizeof partial, "%s.part", record);
  FILE *f = std::fopen(partial, "wb");
  if (!f)
    return 3;
  char flags[32];
  std::snprintf(flags, sizeof flags, "%lu", static_cast<unsigned long>(startup.dwFlags));
  char show[32];
  std::snprintf(show, sizeof show, "%u", static_cast<unsigned>(startup.wShowWindow));
  const char *fields[] = {self, GetCommandLineA(), folder, flags, show};
  for (const char *field : fields)
    std::fwrite(field, 1, std::strlen(field) + 1, f);
  std::fclose(f);
  // Appears whole or not at all: the test polls for it.
  return MoveFileExA(partial, record, MOVEFILE_REPLACE_EXISTING) ? 0 : 4;
}
