// starter LINEFILE [SHOW]: LINEFILE holds UTF-16 code units (little-endian): the program's path,
// one zero unit, then the command line. Starts the program with exactly that command line
// through CreateProcessW (no shell, code page or quoting rule in between), with the show state
// SHOW in its start-up information when given, waits for it and ends with its exit status (255
// when it could not).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char **argv) {
  if (argc < 2)
    return 255;
  std::FILE *f = std::fopen(argv[1], "rb");
  if (!f)
    return 255;
  std::wstring units;
  unsigned char pair[2];
  while (std::fread(pair, 1, 2, f) == 2)
    units += static_cast<wchar_t>(pair[0] | pair[1] << 8);
  std::fclose(f);
  const std::size_t zero = units.find(L'\0');
  if (zero == std::wstring::npos)
    return 255;
  const std::wstring program = units.substr(0, zero);
  std::wstring line = units.substr(zero + 1);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  if (argc > 2) {
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(std::atoi(argv[2]));
  }
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    std::fprintf(stderr, "starter: CreateProcessW failed, error %lu\n", GetLastError());
    return 255;
  }
  DWORD status = 255;
  WaitForSingleObject(process.hProcess, INFINITE);
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(status);
}
