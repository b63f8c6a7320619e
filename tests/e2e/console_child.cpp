// Stands at data\bin\node.exe for the console launcher's rows that Node.js cannot serve under
// Wine (pipes) or that need the platform's own view: started as
// "node.exe" "<script>" MODE ARGS..., it does what MODE says.
//   record FILE [HANDLE]  writes, NUL-separated and UTF-8: its path, GetCommandLineW, its working
//                         directory, the file type of its standard input, output and error (0 for
//                         none), whether it is in a job, and the path of the file that the handle
//                         value HANDLE (decimal) names in this process (empty for none)
// With CONSOLE_CHILD_RECORD=FILE in its environment it records into FILE whatever its arguments.
//   exit N                ends with exit code N (decimal or 0x hexadecimal, all 32 bits)
//   echo                  copies standard input to standard output until its end
//   spew OUT ERR          writes OUT bytes to standard output and ERR to standard error, in
//                         alternating 64 KiB pieces, a pattern a reader can check
//   wait FILE             writes its process id into FILE, then sleeps up to 60 s
//   spawn FILE            starts itself as "wait FILE.grand", then writes its own and that
//                         process's ids into FILE, then sleeps up to 60 s
//   ctrl c|break 0|own FILE  sends Ctrl+C or Ctrl+Break to process group 0 or its own id, waits
//                         up to 3 s for its handler and writes what arrived into FILE; exit 10
//                         when the event arrived, 11 when none did, 12 when sending failed
#include <windows.h>

#include <shellapi.h>

#include "utf16_to_utf8.hpp"

#include <cstdlib>
#include <string>

namespace {

bool writeWhole(const std::wstring &path, const std::string &bytes) {
  const std::wstring part = path + L".part";
  HANDLE f = CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE)
    return false;
  DWORD written = 0;
  const BOOL ok = WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(f);
  return ok && written == bytes.size() &&
         MoveFileExW(part.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

DWORD typeOf(DWORD which) {
  const HANDLE h = GetStdHandle(which);
  return h == nullptr || h == INVALID_HANDLE_VALUE ? 0 : GetFileType(h);
}

int record(const std::wstring &file, const wchar_t *handle) {
  static wchar_t self[32768], folder[32768], named[32768];
  GetModuleFileNameW(nullptr, self, 32768);
  GetCurrentDirectoryW(32768, folder);
  named[0] = L'\0';
  if (handle && !GetFinalPathNameByHandleW(
                    reinterpret_cast<HANDLE>(std::wcstoul(handle, nullptr, 10)), named, 32768, 0))
    named[0] = L'\0';
  BOOL inJob = FALSE;
  IsProcessInJob(GetCurrentProcess(), nullptr, &inJob);
  std::string out;
  const wchar_t *texts[] = {self, GetCommandLineW(), folder};
  for (const wchar_t *text : texts)
    out += utf8(std::wstring_view(text)) + '\0';
  const DWORD numbers[] = {typeOf(STD_INPUT_HANDLE), typeOf(STD_OUTPUT_HANDLE),
                           typeOf(STD_ERROR_HANDLE), static_cast<DWORD>(inJob)};
  for (DWORD n : numbers)
    out += std::to_string(n) + '\0';
  out += utf8(std::wstring_view(named));
  return writeWhole(file, out) ? 0 : 3;
}

int echo() {
  static char buffer[65536];
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE), out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD got = 0, written = 0;
  while (ReadFile(in, buffer, sizeof buffer, &got, nullptr) && got != 0)
    if (!WriteFile(out, buffer, got, &written, nullptr) || written != got)
      return 4;
  return 0;
}

// Byte i of a stream: a pattern that no shift or loss keeps.
char patternByte(unsigned long i, unsigned long seed) {
  return static_cast<char>((i * 7 + i / 251 + seed) & 0xFF);
}

int spew(unsigned long outBytes, unsigned long errBytes) {
  static char buffer[65536];
  const HANDLE handles[2] = {GetStdHandle(STD_OUTPUT_HANDLE), GetStdHandle(STD_ERROR_HANDLE)};
  unsigned long left[2] = {outBytes, errBytes}, done[2] = {0, 0};
  while (left[0] != 0 || left[1] != 0)
    for (int k = 0; k < 2; ++k) {
      const unsigned long n = left[k] < sizeof buffer ? left[k] : sizeof buffer;
      for (unsigned long i = 0; i < n; ++i)
        buffer[i] = patternByte(done[k] + i, static_cast<unsigned long>(k) * 101);
      DWORD written = 0;
      if (n != 0 && (!WriteFile(handles[k], buffer, n, &written, nullptr) || written != n))
        return 4;
      left[k] -= n;
      done[k] += n;
    }
  return 0;
}

volatile LONG arrived = -1;
BOOL WINAPI noteEvent(DWORD event) {
  InterlockedExchange(&arrived, static_cast<LONG>(event));
  return TRUE;
}

int ctrl(const wchar_t *which, const wchar_t *group, const std::wstring &file) {
  SetConsoleCtrlHandler(noteEvent, TRUE);
  const DWORD event = std::wstring(which) == L"c" ? CTRL_C_EVENT : CTRL_BREAK_EVENT;
  const DWORD to = std::wstring(group) == L"0" ? 0 : GetCurrentProcessId();
  const BOOL sent = GenerateConsoleCtrlEvent(event, to);
  const DWORD error = sent ? 0 : GetLastError();
  for (int i = 0; i < 300 && arrived < 0; ++i)
    Sleep(10);
  const std::string out = "sent " + std::to_string(sent) + " error " + std::to_string(error) +
                          " arrived " + std::to_string(arrived);
  writeWhole(file, out);
  return !sent ? 12 : arrived == static_cast<LONG>(event) ? 10 : 11;
}

int spawn(const std::wstring &file) {
  static wchar_t self[32768];
  GetModuleFileNameW(nullptr, self, 32768);
  std::wstring line = L"\"" + std::wstring(self) + L"\" x wait \"" + file + L".grand\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION p{};
  if (!CreateProcessW(self, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &p))
    return 6;
  const std::wstring grand = file + L".grand";
  for (int i = 0; i < 2000 && GetFileAttributesW(grand.c_str()) == INVALID_FILE_ATTRIBUTES; ++i)
    Sleep(10);
  writeWhole(file, std::to_string(GetCurrentProcessId()) + " " + std::to_string(p.dwProcessId));
  Sleep(60000);
  return 5;
}

} // namespace

int main() {
  static wchar_t recordFile[32768];
  if (GetEnvironmentVariableW(L"CONSOLE_CHILD_RECORD", recordFile, 32768))
    return record(recordFile, nullptr);
  int argc = 0;
  wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv || argc < 3)
    return 2;
  const std::wstring mode = argv[2];
  if (mode == L"record" && argc >= 4)
    return record(argv[3], argc >= 5 ? argv[4] : nullptr);
  if (mode == L"exit" && argc >= 4)
    ExitProcess(static_cast<UINT>(std::wcstoul(argv[3], nullptr, 0)));
  if (mode == L"echo")
    return echo();
  if (mode == L"spew" && argc >= 5)
    return spew(std::wcstoul(argv[3], nullptr, 10), std::wcstoul(argv[4], nullptr, 10));
  if (mode == L"wait" && argc >= 4) {
    writeWhole(argv[3], std::to_string(GetCurrentProcessId()));
    Sleep(60000);
    return 5;
  }
  if (mode == L"spawn" && argc >= 4)
    return spawn(argv[3]);
  if (mode == L"ctrl" && argc >= 6)
    return ctrl(argv[3], argv[4], argv[5]);
  return 2;
}
