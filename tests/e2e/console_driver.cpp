// driver LINEFILE [OPTIONS]: LINEFILE holds UTF-16 code units (little-endian): the program's
// path, one zero unit, then the command line. Starts the program with exactly that line through
// CreateProcessW, handing it standard handles and inheritable handles as the options say, waits
// for it and ends with its exit status (255 when it could not start it).
//   --in|--out|--err inherit|nul|none  the driver's own handle (default), the NUL device, or none
//   --leak              an inheritable handle of the driver's, of the file LINEFILE.leak, that
//                       the program is not meant to pass on; "{leak}" in the line becomes its
//                       handle value
//   --job plain|breakaway  the program starts in a job of the driver's: one that lets no process
//                       leave it, or one that lets processes leave it when they ask
//   --kill FILE         once FILE holds "CHILD GRANDCHILD" (process ids), terminates the
//                       program, then notes whether the child ended and the grandchild lives
//   --survive           a console control handler that keeps the driver alive
//   --new-console       the program gets a console of its own (CREATE_NEW_CONSOLE)
//   --report FILE       what the driver saw, as "key value" lines
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

BOOL WINAPI stay(DWORD) { return TRUE; }

std::wstring readLine(const char *path) {
  std::FILE *f = std::fopen(path, "rb");
  std::wstring units;
  if (!f)
    return units;
  unsigned char pair[2];
  while (std::fread(pair, 1, 2, f) == 2)
    units += static_cast<wchar_t>(pair[0] | pair[1] << 8);
  std::fclose(f);
  return units;
}

HANDLE handleFor(const char *how, DWORD which) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  if (std::strcmp(how, "none") == 0)
    return nullptr;
  if (std::strcmp(how, "nul") == 0)
    return CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       &inherit, OPEN_EXISTING, 0, nullptr);
  const HANDLE h = GetStdHandle(which);
  if (h && h != INVALID_HANDLE_VALUE)
    SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  return h;
}

bool readIds(const char *path, DWORD &child, DWORD &grand) {
  for (int i = 0; i < 3000; ++i) {
    if (std::FILE *f = std::fopen(path, "rb")) {
      unsigned long a = 0, b = 0;
      const int n = std::fscanf(f, "%lu %lu", &a, &b);
      std::fclose(f);
      if (n == 2) {
        child = a;
        grand = b;
        return true;
      }
    }
    Sleep(10);
  }
  return false;
}

} // namespace

int main(int argc, char **argv) {
  if (argc < 2)
    return 255;
  const char *in = "inherit", *out = "inherit", *err = "inherit", *job = nullptr;
  const char *kill = nullptr, *reportPath = nullptr;
  bool leak = false;
  DWORD flags = 0;
  for (int i = 2; i < argc; ++i) {
    const std::string option = argv[i];
    const char *value = i + 1 < argc ? argv[i + 1] : "";
    if (option == "--in")
      in = value, ++i;
    else if (option == "--out")
      out = value, ++i;
    else if (option == "--err")
      err = value, ++i;
    else if (option == "--job")
      job = value, ++i;
    else if (option == "--kill")
      kill = value, ++i;
    else if (option == "--report")
      reportPath = value, ++i;
    else if (option == "--leak")
      leak = true;
    else if (option == "--new-console")
      flags |= CREATE_NEW_CONSOLE;
    else if (option == "--survive")
      SetConsoleCtrlHandler(stay, TRUE);
    else
      return 255;
  }
  std::string report;
  const std::wstring units = readLine(argv[1]);
  const std::size_t zero = units.find(L'\0');
  if (zero == std::wstring::npos)
    return 255;
  const std::wstring program = units.substr(0, zero);
  std::wstring line = units.substr(zero + 1);
  if (leak) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const std::string name = std::string(argv[1]) + ".leak";
    const HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    const std::wstring value = std::to_wstring(reinterpret_cast<std::uintptr_t>(file));
    for (std::size_t at; (at = line.find(L"{leak}")) != std::wstring::npos;)
      line.replace(at, 6, value);
  }

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = handleFor(in, STD_INPUT_HANDLE);
  startup.hStdOutput = handleFor(out, STD_OUTPUT_HANDLE);
  startup.hStdError = handleFor(err, STD_ERROR_HANDLE);
  HANDLE container = nullptr;
  if (job) {
    container = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    if (std::strcmp(job, "breakaway") == 0)
      limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_BREAKAWAY_OK;
    SetInformationJobObject(container, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  }
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                      flags | (container ? CREATE_SUSPENDED : 0), nullptr, nullptr, &startup,
                      &process)) {
    std::fprintf(stderr, "driver: CreateProcessW failed, error %lu\n", GetLastError());
    return 255;
  }
  if (container) {
    report +=
        "in_job " + std::to_string(AssignProcessToJobObject(container, process.hProcess)) + "\n";
    ResumeThread(process.hThread);
  }
  if (kill) {
    DWORD child = 0, grand = 0;
    const bool ready = readIds(kill, child, grand);
    report += "ready " + std::to_string(ready) + "\n";
    TerminateProcess(process.hProcess, 9);
    WaitForSingleObject(process.hProcess, 10000);
    const HANDLE c = OpenProcess(SYNCHRONIZE, FALSE, child);
    const HANDLE g = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, grand);
    report += "child_ended " + std::to_string(!c || WaitForSingleObject(c, 5000) == 0) + "\n";
    report +=
        "grandchild_lives " + std::to_string(g && WaitForSingleObject(g, 0) == WAIT_TIMEOUT) + "\n";
    if (g)
      TerminateProcess(g, 0);
  }
  DWORD status = 255;
  WaitForSingleObject(process.hProcess, INFINITE);
  GetExitCodeProcess(process.hProcess, &status);
  report += "status " + std::to_string(status) + "\n";
  if (reportPath)
    if (std::FILE *f = std::fopen(reportPath, "wb")) {
      std::fputs(report.c_str(), f);
      std::fclose(f);
    }
  return static_cast<int>(status);
}
