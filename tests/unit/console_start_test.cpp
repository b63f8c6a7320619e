// The console launcher's platform half on the simulated platform, where every call can fail:
// what it starts (nothing, or the child resumed), its exit status (the child's code or 127),
// the one line on standard error and where it goes, the handles the child inherits, and that
// every handle the launcher opens is closed again on every path.
#include <windows.h>

#include "console_start.hpp"
#include "entry_exit.hpp"
#include "utf16_to_utf8.hpp"
#include "winsim/control.h"
#include "winsim/launch_control.h"
#include "winsim/process_control.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using winsim::Device;

constexpr DWORD childCode = 7;
const std::u16string interpreter = u"C:\\Tools\\data\\bin\\node.exe";
const std::u16string prefix = u"\"C:\\Tools\\data\\bin\\node.exe\" \"C:\\Tools\\data\\greet.js\"";
// The longest tail: the prefix, a blank, the tail and the NUL fill the command line.
const std::size_t longestTail = launcher::commandLineSize - prefix.size() - 2;

std::u16string line(const std::u16string &path, const std::u16string &message, DWORD error,
                    const std::u16string &program = u"greet.exe: ") {
  std::u16string text = program + u"cannot start " + path + u": " + message + u" (error ";
  for (char c : std::to_string(error))
    text += static_cast<char16_t>(c);
  return text + u")\r\n";
}

struct ConsoleLauncher : testing::Test {
  long handlesBefore = 0;
  HANDLE stdHandles[3] = {};

  void SetUp() override {
    winsim::resetLaunch();
    winsim::resetCalls();
    winsim::resetProcess();
    winsim::setModulePath(u"C:\\Tools\\greet.exe");
    winsim::setChildExitCode(childCode);
    for (int i = 0; i < 3; ++i)
      stdHandles[i] = GetStdHandle(STD_INPUT_HANDLE - i);
    winsim::resetCalls();
  }
  void TearDown() override {
    winsim::resetProcess();
    winsim::resetLaunch();
  }

  UINT run(const std::u16string &tail = u"") {
    handlesBefore = winsim::live(winsim::Resource::handles);
    const UINT status = runConsoleLauncher(tail.c_str());
    expectNothingLeftOpen();
    return status;
  }

  // Every handle the launcher opened is closed; those it was given are still open.
  void expectNothingLeftOpen() {
    EXPECT_EQ(winsim::live(winsim::Resource::handles), handlesBefore);
    EXPECT_EQ(winsim::live(winsim::Resource::attributeLists), 0);
    const winsim::ProcessRecord &p = winsim::lastProcess();
    for (HANDLE h : {p.process, p.thread, winsim::lastJob().handle})
      EXPECT_TRUE(h == nullptr || !winsim::isOpen(h));
    for (HANDLE h : stdHandles)
      EXPECT_TRUE(h == nullptr || h == INVALID_HANDLE_VALUE || winsim::isOpen(h));
  }
};

// What became of the child.
enum class Child { none, ran, endedByLauncher };

struct Failure {
  const char *call;
  int skip;
  DWORD error;
};

struct FailureCase {
  const char *name;
  std::vector<Failure> failures;
  Child child;
  bool inJob;
  UINT status;
  // The line on standard error (a console here), empty for none.
  std::u16string report;
  std::u16string modulePath = u"C:\\Tools\\greet.exe";
  std::u16string tail = u"";
};

const std::u16string longFolder = u"C:\\" + std::u16string(239, u'\u65e5');

const FailureCase failureCases[] = {
    // Without the job the script runs all the same: only the tie to the launcher is missing.
    {"JobNotCreated",
     {{"CreateJobObjectW", 0, ERROR_NOT_ENOUGH_MEMORY}},
     Child::ran,
     false,
     childCode,
     u""},
    {"JobLimitsRefused",
     {{"SetInformationJobObject", 0, ERROR_ACCESS_DENIED}},
     Child::ran,
     false,
     childCode,
     u""},
    {"JobForbidsAssignment",
     {{"AssignProcessToJobObject", 0, ERROR_ACCESS_DENIED}},
     Child::ran,
     false,
     childCode,
     u""},
    {"ControlHandlerRefused",
     {{"SetConsoleCtrlHandler", 0, ERROR_INVALID_PARAMETER}},
     Child::ran,
     true,
     childCode,
     u""},
    // Without the handle list nothing is started: the child would get standard handles that
    // are not its own, or every inheritable one of the launcher's.
    {"HandleListNotInitialised",
     {{"InitializeProcThreadAttributeList", 0, ERROR_NOT_ENOUGH_MEMORY}},
     Child::none,
     false,
     notStarted,
     line(interpreter, u"There is not enough memory.", ERROR_NOT_ENOUGH_MEMORY)},
    {"HandleListNotUpdated",
     {{"UpdateProcThreadAttribute", 0, ERROR_INVALID_PARAMETER}},
     Child::none,
     false,
     notStarted,
     line(interpreter, u"A parameter is not valid.", ERROR_INVALID_PARAMETER)},
    {"NoInterpreter",
     {{"CreateProcessW", 0, ERROR_FILE_NOT_FOUND}},
     Child::none,
     false,
     notStarted,
     line(interpreter, u"The file was not found.", ERROR_FILE_NOT_FOUND)},
    {"NoDataFolder",
     {{"CreateProcessW", 0, ERROR_PATH_NOT_FOUND}},
     Child::none,
     false,
     notStarted,
     line(interpreter, u"The path was not found.", ERROR_PATH_NOT_FOUND)},
    {"InterpreterAccessDenied",
     {{"CreateProcessW", 0, ERROR_ACCESS_DENIED}},
     Child::none,
     false,
     notStarted,
     line(interpreter, u"Access is denied.", ERROR_ACCESS_DENIED)},
    {"InterpreterNotAProgram",
     {{"CreateProcessW", 0, ERROR_BAD_EXE_FORMAT}},
     Child::none,
     false,
     notStarted,
     line(interpreter, interpreter + u" is not a program of this system.", ERROR_BAD_EXE_FORMAT)},
    {"InterpreterNameTooLong",
     {{"CreateProcessW", 0, ERROR_FILENAME_EXCED_RANGE}},
     Child::none,
     false,
     notStarted,
     line(interpreter, u"The name is too long.", ERROR_FILENAME_EXCED_RANGE)},
    // With no text for the error its number stands alone.
    {"ErrorWithoutAMessage",
     {{"CreateProcessW", 0, 1392}},
     Child::none,
     false,
     notStarted,
     line(interpreter, u"", 1392)},
    {"MessageNotFormatted",
     {{"CreateProcessW", 0, ERROR_FILE_NOT_FOUND}, {"FormatMessageW", 0, ERROR_NOT_ENOUGH_MEMORY}},
     Child::none,
     false,
     notStarted,
     line(interpreter, u"", ERROR_FILE_NOT_FOUND)},
    // Created but never resumed: ended before the launcher reports and ends.
    {"NotResumed",
     {{"ResumeThread", 0, ERROR_ACCESS_DENIED}},
     Child::endedByLauncher,
     true,
     notStarted,
     line(interpreter, u"Access is denied.", ERROR_ACCESS_DENIED)},
    // Running, but no longer waited for: ended, not left running without the launcher.
    {"WaitFailed",
     {{"WaitForSingleObject", 0, ERROR_INVALID_HANDLE}},
     Child::endedByLauncher,
     true,
     notStarted,
     line(interpreter, u"The handle is not valid.", ERROR_INVALID_HANDLE)},
    {"WaitFailedOutsideAJob",
     {{"WaitForSingleObject", 0, ERROR_INVALID_HANDLE},
      {"AssignProcessToJobObject", 0, ERROR_ACCESS_DENIED}},
     Child::endedByLauncher,
     false,
     notStarted,
     line(interpreter, u"The handle is not valid.", ERROR_INVALID_HANDLE)},
    {"ExitCodeNotRead",
     {{"GetExitCodeProcess", 0, ERROR_ACCESS_DENIED}},
     Child::ran,
     true,
     notStarted,
     line(interpreter, u"Access is denied.", ERROR_ACCESS_DENIED)},
    // A system that cannot keep later loads to its own folder.
    {"NoLibrarySearchRestriction",
     {{"GetProcAddress", 0, 0}},
     Child::none,
     false,
     notStarted,
     line(interpreter, u"The procedure was not found.", ERROR_PROC_NOT_FOUND)},
    {"ModulePathNotRead",
     {{"GetModuleFileNameW", 0, 0}},
     Child::none,
     false,
     notStarted,
     line(u"bin\\node.exe", u"There is not enough memory.", ERROR_NOT_ENOUGH_MEMORY, u"")},
    {"CommandLineAtItsLimit",
     {},
     Child::ran,
     true,
     childCode,
     u"",
     u"C:\\Tools\\greet.exe",
     std::u16string(longestTail, u'\u65e5')},
    {"CommandLineOverItsLimit",
     {},
     Child::none,
     false,
     notStarted,
     line(interpreter, u"The name is too long.", ERROR_FILENAME_EXCED_RANGE),
     u"C:\\Tools\\greet.exe",
     std::u16string(longestTail + 1, u't')},
    {"FolderAtItsLimit",
     {},
     Child::ran,
     true,
     childCode,
     u"",
     longFolder.substr(0, 241) + u"\\g.exe"},
    {"FolderOverItsLimit",
     {},
     Child::none,
     false,
     notStarted,
     line(longFolder + u"\\data\\bin\\node.exe", u"The name is too long.",
          ERROR_FILENAME_EXCED_RANGE, u"g.exe: "),
     longFolder + u"\\g.exe"},
};

void PrintTo(const FailureCase &c, std::ostream *os) { *os << c.name; }

struct Failures : ConsoleLauncher, testing::WithParamInterface<FailureCase> {};

TEST_P(Failures, StartsWhatItCanReportsTheRestAndClosesEveryHandle) {
  const FailureCase &c = GetParam();
  winsim::setModulePath(c.modulePath.c_str());
  for (const Failure &f : c.failures) {
    winsim::failCall(f.call, 1, f.skip);
    winsim::setFailureError(f.call, f.error);
  }
  EXPECT_EQ(run(c.tail), c.status);
  EXPECT_EQ(utf8(winsim::consoleText(stdHandles[2])), utf8(c.report));
  EXPECT_EQ(winsim::consoleText(stdHandles[1]), u"");
  const winsim::ProcessRecord &p = winsim::lastProcess();
  EXPECT_EQ(p.created, c.child != Child::none);
  EXPECT_EQ(p.resumed && !p.terminated, c.child == Child::ran);
  EXPECT_EQ(p.terminated, c.child == Child::endedByLauncher);
  EXPECT_EQ(p.inJob, c.inJob);
  // Nothing is left running once the launcher returns.
  EXPECT_TRUE(!p.created || p.ended);
  // Nothing at all is started, and only a failing CreateProcessW was tried.
  if (c.child == Child::none) {
    bool tried = false;
    for (const Failure &f : c.failures)
      tried = tried || f.call == std::string("CreateProcessW");
    EXPECT_EQ(winsim::callCount("CreateProcessW"), tried ? 1 : 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Each, Failures, testing::ValuesIn(failureCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The standard handles as the launcher was given them.
enum class Std { console, file, pipe, none, invalid, output };

struct StdCase {
  const char *name;
  Std in, out, err;
  // The handles in the child's list, of "ioe".
  const char *listed;
  // SetHandleInformation refuses the output handle.
  bool outputRefused = false;
};

const StdCase stdCases[] = {
    {"Consoles", Std::console, Std::console, Std::console, "ioe"},
    {"FilesAndPipes", Std::pipe, Std::file, Std::pipe, "ioe"},
    {"ErrorSharesOutput", Std::console, Std::file, Std::output, "io"},
    {"NoneAtAll", Std::none, Std::none, Std::none, ""},
    {"InvalidValues", Std::invalid, Std::invalid, Std::invalid, ""},
    {"OnlyOutput", Std::none, Std::pipe, Std::invalid, "o"},
    {"OutputNotMadeInheritable", Std::file, Std::pipe, Std::file, "ie", true},
};

void PrintTo(const StdCase &c, std::ostream *os) { *os << c.name; }

struct StandardHandles : ConsoleLauncher, testing::WithParamInterface<StdCase> {
  // A handle the launcher inherited from its caller, which it must not pass on.
  HANDLE callers = nullptr;

  void SetUp() override {
    ConsoleLauncher::SetUp();
    const StdCase &c = GetParam();
    const Std kinds[3] = {c.in, c.out, c.err};
    for (int i = 0; i < 3; ++i) {
      HANDLE h = nullptr;
      switch (kinds[i]) {
      case Std::console:
        h = winsim::openDevice(Device::console);
        break;
      case Std::file:
        h = winsim::openDevice(Device::file);
        break;
      case Std::pipe:
        h = winsim::openDevice(Device::pipe);
        break;
      case Std::none:
        break;
      case Std::invalid:
        h = INVALID_HANDLE_VALUE;
        break;
      case Std::output:
        h = stdHandles[1];
        break;
      }
      stdHandles[i] = h;
      winsim::setStdHandle(STD_INPUT_HANDLE - i, h);
    }
    callers = winsim::openDevice(Device::pipe);
    SetHandleInformation(callers, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    winsim::resetCalls();
    if (c.outputRefused) {
      const int before = (stdHandles[0] != nullptr && stdHandles[0] != INVALID_HANDLE_VALUE);
      winsim::failCall("SetHandleInformation", 1, before);
    }
  }

  std::vector<HANDLE> listed() const {
    std::vector<HANDLE> handles;
    for (const char *p = GetParam().listed; *p; ++p)
      handles.push_back(stdHandles[*p == 'i' ? 0 : *p == 'o' ? 1 : 2]);
    return handles;
  }
};

TEST_P(StandardHandles, PassesThemAsGivenAndInheritsOnlyTheRealOnes) {
  EXPECT_EQ(run(), childCode);
  const winsim::ProcessRecord &p = winsim::lastProcess();
  ASSERT_TRUE(p.created);
  EXPECT_EQ(p.startupFlags, static_cast<DWORD>(STARTF_USESTDHANDLES));
  EXPECT_EQ(p.stdInput, stdHandles[0]);
  EXPECT_EQ(p.stdOutput, stdHandles[1]);
  EXPECT_EQ(p.stdError, stdHandles[2]);
  const std::vector<HANDLE> expected = listed();
  EXPECT_EQ(p.hasHandleList, !expected.empty());
  EXPECT_EQ(p.handleList, expected);
  EXPECT_EQ(p.inheritHandles, expected.empty() ? FALSE : TRUE);
  // Only the listed ones: not the job, not the caller's.
  EXPECT_EQ(p.inherited, expected);
  EXPECT_EQ(p.flags & EXTENDED_STARTUPINFO_PRESENT,
            expected.empty() ? 0u : static_cast<DWORD>(EXTENDED_STARTUPINFO_PRESENT));
  EXPECT_EQ(p.startupSize, expected.empty() ? sizeof(STARTUPINFOW) : sizeof(STARTUPINFOEXW));
  EXPECT_EQ(winsim::callCount("WriteConsoleW") + winsim::callCount("WriteFile"), 0);
}

TEST_P(StandardHandles, WritesTheFailureAsUtf16OnAConsoleAndAsUtf8Elsewhere) {
  const std::u16string folder = u"C:\\\u041f\u0430\u043f\u043a\u0430\\\u65e5\u672c";
  winsim::setModulePath((folder + u"\\\U0001F600.exe").c_str());
  winsim::failCall("CreateProcessW");
  winsim::setFailureError("CreateProcessW", ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(run(), notStarted);
  const std::u16string report = line(folder + u"\\data\\bin\\node.exe", u"The path was not found.",
                                     ERROR_PATH_NOT_FOUND, u"\U0001F600.exe: ");
  const HANDLE err = stdHandles[2];
  const Std kind = GetParam().err == Std::output ? GetParam().out : GetParam().err;
  const bool console = kind == Std::console, real = err != nullptr && err != INVALID_HANDLE_VALUE;
  EXPECT_EQ(winsim::consoleText(err), console ? report : u"");
  EXPECT_EQ(winsim::fileBytes(err), real && !console ? utf8(report) : "");
  EXPECT_EQ(winsim::callCount("WriteConsoleW") + winsim::callCount("WriteFile"), real ? 1 : 0);
  EXPECT_EQ(winsim::fileBytes(stdHandles[1] == err ? nullptr : stdHandles[1]), "");
}

INSTANTIATE_TEST_SUITE_P(Each, StandardHandles, testing::ValuesIn(stdCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ConsoleLauncher, UnreadableStandardHandlesCountAsNone) {
  winsim::failCall("GetStdHandle", 3);
  EXPECT_EQ(run(), childCode);
  const winsim::ProcessRecord &p = winsim::lastProcess();
  EXPECT_EQ(p.stdInput, INVALID_HANDLE_VALUE);
  EXPECT_EQ(p.stdError, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(p.hasHandleList);
  EXPECT_FALSE(p.inheritHandles);
  EXPECT_TRUE(p.inherited.empty());
}

TEST_F(ConsoleLauncher, StartsTheInterpreterSuspendedInItsJobThenResumesAndWaits) {
  EXPECT_EQ(run(u"a  \"b c\""), childCode);
  const winsim::ProcessRecord &p = winsim::lastProcess();
  EXPECT_EQ(p.application, interpreter);
  EXPECT_EQ(p.commandLine, prefix + u" a  \"b c\"");
  // The caller's working directory.
  EXPECT_EQ(p.directory, u"");
  EXPECT_EQ(p.flags, static_cast<DWORD>(CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT));
  EXPECT_TRUE(p.inJob);
  EXPECT_TRUE(p.resumed);
  EXPECT_FALSE(p.terminated);
  EXPECT_FALSE(p.endedByJob);
  const winsim::JobRecord &job = winsim::lastJob();
  EXPECT_FALSE(job.inheritable);
  EXPECT_EQ(job.limits, static_cast<DWORD>(JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE |
                                           JOB_OBJECT_LIMIT_SILENT_BREAKAWAY_OK));
  // The handler is in place before the child can get an event, and it is no inherited flag.
  ASSERT_EQ(winsim::consoleHandlers().size(), 1u);
  EXPECT_FALSE(winsim::ignoresCtrlC());
  // Into the job before it runs a single instruction; the job closed only after the end.
  const std::vector<std::string> order = {"SetConsoleCtrlHandler",    "CreateProcessW",
                                          "AssignProcessToJobObject", "ResumeThread",
                                          "WaitForSingleObject",      "GetExitCodeProcess"};
  std::vector<std::string> seen;
  for (const std::string &call : winsim::processCalls())
    for (const std::string &wanted : order)
      if (call == wanted)
        seen.push_back(call);
  EXPECT_EQ(seen, order);
  EXPECT_EQ(winsim::processCalls().back(), "CloseHandle");
}

struct ExitCodes : ConsoleLauncher, testing::WithParamInterface<DWORD> {};

TEST_P(ExitCodes, AreTheChildsAllThirtyTwoBits) {
  winsim::setChildExitCode(GetParam());
  EXPECT_EQ(run(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Each, ExitCodes,
                         testing::Values(0u, 1u, 127u, 255u, 256u, 259u, 0xC0000005u, 0xC000013Au,
                                         0xFFFFFFFFu));

struct ConsoleEvents : ConsoleLauncher, testing::WithParamInterface<DWORD> {};

TEST_P(ConsoleEvents, LeaveTheLauncherWaitingForTheChildsExitCode) {
  winsim::setEventDuringWait(GetParam());
  winsim::setChildExitCode(0xC000013A);
  EXPECT_EQ(run(), 0xC000013Au);
  EXPECT_FALSE(winsim::endedByConsoleEvent());
  EXPECT_FALSE(winsim::lastProcess().terminated);
}

INSTANTIATE_TEST_SUITE_P(Each, ConsoleEvents,
                         testing::Values(CTRL_C_EVENT, CTRL_BREAK_EVENT, CTRL_CLOSE_EVENT));

// Runs the entry point until it ends the process; its exit status.
UINT runEntry() { return entry_exit::runUntilExit(consoleStart); }

TEST_F(ConsoleLauncher, EntryPointPassesTheTailAndExitsWithTheStatus) {
  struct Case {
    std::u16string commandLine;
    UINT status;
    std::u16string started;
  } cases[] = {
      {u"\"C:\\Tools\\greet.exe\"x  \"y z\"", childCode, prefix + u" x  \"y z\""},
      {u"greet", childCode, prefix},
      {u"greet " + std::u16string(longestTail + 1, u't'), notStarted, u""},
  };
  for (const Case &c : cases) {
    winsim::resetProcess();
    winsim::setChildExitCode(childCode);
    winsim::setCommandLine(c.commandLine.c_str());
    EXPECT_EQ(runEntry(), c.status);
    EXPECT_EQ(winsim::lastProcess().commandLine, c.started);
  }
}

} // namespace
