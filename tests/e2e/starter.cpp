// starter PROGRAM HEXLINE [SHOW]: starts PROGRAM with exactly the command line that HEXLINE
// spells in hexadecimal (no quoting rules in between), with the show state SHOW in its start-up
// information when given, waits for it and ends with its exit status (255 when it could not).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char **argv) {
  if (argc < 3 || std::strlen(argv[2]) % 2 != 0)
    return 255;
  std::vector<char> line;
  for (const char *p = argv[2]; *p; p += 2) {
    char byte[3] = {p[0], p[1], 0};
    line.push_back(static_cast<char>(std::strtoul(byte, nullptr, 16)));
  }
  line.push_back('\0');
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  if (argc > 3) {
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(std::atoi(argv[3]));
  }
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(argv[1], line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    std::fprintf(stderr, "starter: CreateProcessA failed, error %lu\n", GetLastError());
    return 255;
  }
  DWORD status = 255;
  WaitForSingleObject(process.hProcess, INFINITE);
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(status);
}
