// Stands where the shell looks for bin\node.exe and records how it was started: its own path,
// its command line (GetCommandLineW), its working directory, the flags and show state of its
// start-up information and the process's ANSI code page, as NUL-separated fields in record.bin
// beside itself. Text is written as UTF-8; a code unit of a lone surrogate as the three bytes
// it would have as a character, so that every unit comes back exactly.
#include <windows.h>

#include "utf16_to_utf8.hpp"

#include <string>
#include <string_view>

namespace {

void appendField(std::string &record, std::wstring_view text) {
  record += utf8(text);
  record += '\0';
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  static wchar_t self[32768], folder[32768];
  const DWORD n = GetModuleFileNameW(nullptr, self, 32768);
  if (n == 0 || n >= 32768 || !GetCurrentDirectoryW(32768, folder))
    return 2;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  GetStartupInfoW(&startup);

  std::string record;
  const wchar_t *texts[] = {self, GetCommandLineW(), folder};
  for (const wchar_t *text : texts)
    appendField(record, text);
  for (unsigned long number :
       {static_cast<unsigned long>(startup.dwFlags),
        static_cast<unsigned long>(startup.wShowWindow), static_cast<unsigned long>(GetACP())})
    appendField(record, std::to_wstring(number));

  std::wstring path = self;
  path.replace(path.rfind(L'\\') + 1, std::wstring::npos, L"record.bin");
  const std::wstring partial = path + L".part";
  HANDLE f = CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE)
    return 3;
  DWORD written = 0;
  const BOOL ok = WriteFile(f, record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
  CloseHandle(f);
  if (!ok || written != record.size())
    return 3;
  // Appears whole or not at all: the test polls for it.
  return MoveFileExW(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 4;
}
