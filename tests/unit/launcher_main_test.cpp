// The launcher's platform half on the simulated platform: WinMain reads its module path,
// composes one request, hands it to the shell and returns the shell's answer; the entry point
// gives WinMain the tail of the narrow command line and ends the process with that answer.
#include <windows.h>

#include <shellapi.h>

#include "start.hpp"
#include "winsim/control.h"
#include "winsim/launch_control.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <string>

namespace {

struct Launcher : testing::Test {
  void SetUp() override {
    winsim::resetLaunch();
    winsim::resetCalls();
  }
  void TearDown() override { winsim::resetLaunch(); }

  int winMain(const char *modulePath, const char *tail) {
    winsim::setModulePath(modulePath);
    return WinMain(nullptr, nullptr, const_cast<LPSTR>(tail), SW_SHOWMINIMIZED);
  }
};

TEST_F(Launcher, HandsTheShellOneRequestOfTheFixedForm) {
  EXPECT_EQ(winMain("C:\\Tools\\run.exe", "--verbose \"my file.txt\""), 1);
  EXPECT_EQ(winsim::callCount("ShellExecuteExA"), 1);
  const winsim::ShellRequest &r = winsim::lastShellRequest();
  EXPECT_EQ(r.info.cbSize, sizeof(SHELLEXECUTEINFOA));
  EXPECT_EQ(r.info.fMask, static_cast<ULONG>(SEE_MASK_NOCLOSEPROCESS));
  EXPECT_EQ(r.info.hwnd, nullptr);
  EXPECT_EQ(r.verb, "open");
  EXPECT_EQ(r.file, "bin\\node.exe");
  EXPECT_EQ(r.parameters, "run.js --verbose \"my file.txt\"");
  EXPECT_EQ(r.directory, "C:\\Tools\\data");
  // Started minimized or not, the interpreter is shown normally.
  EXPECT_EQ(r.info.nShow, SW_SHOWNORMAL);
  // Every other member is zero: outputs, or inputs that no bit of the mask selects.
  EXPECT_EQ(r.info.hInstApp, nullptr);
  EXPECT_EQ(r.info.lpIDList, nullptr);
  EXPECT_EQ(r.info.lpClass, nullptr);
  EXPECT_EQ(r.info.hkeyClass, nullptr);
  EXPECT_EQ(r.info.dwHotKey, 0u);
  EXPECT_EQ(r.info.hIcon, nullptr);
  EXPECT_EQ(r.info.hProcess, nullptr);
}

TEST_F(Launcher, MakesItsCallsOnceEach) {
  winMain("C:\\Tools\\my.tool.exe", "");
  for (const char *call :
       {"GetModuleFileNameA", "PathFindFileNameA", "PathFindExtensionA", "ShellExecuteExA"})
    EXPECT_EQ(winsim::callCount(call), 1) << call;
  EXPECT_EQ(winsim::lastShellRequest().parameters, "my.tool.js");
}

TEST_F(Launcher, ReturnsTheShellsAnswer) {
  winsim::setShellResult(FALSE);
  EXPECT_EQ(winMain("C:\\Tools\\run.exe", "x"), 0);
  EXPECT_EQ(winsim::callCount("ShellExecuteExA"), 1);
  winsim::resetLaunch();
  winsim::failCall("ShellExecuteExA");
  EXPECT_EQ(winMain("C:\\Tools\\run.exe", "x"), 0);
}

TEST_F(Launcher, LaunchesNothingWhenTheRequestCannotBeComposed) {
  struct Case {
    const char *what;
    std::string modulePath;
    std::string tail;
  } cases[] = {
      {"module path cut by the platform", "C:\\" + std::string(249, 'a') + "\\run.exe", ""},
      {"module path without a backslash", "run.exe", ""},
      {"tail too long", "C:\\Tools\\run.exe", std::string(244, 't')},
  };
  for (const Case &c : cases) {
    winsim::resetCalls();
    EXPECT_EQ(winMain(c.modulePath.c_str(), c.tail.c_str()), 0) << c.what;
    EXPECT_EQ(winsim::callCount("ShellExecuteExA"), 0) << c.what;
  }
  winsim::resetCalls();
  winsim::failCall("GetModuleFileNameA");
  EXPECT_EQ(winMain("C:\\Tools\\run.exe", ""), 0);
  EXPECT_EQ(winsim::callCount("ShellExecuteExA"), 0);
  // The longest module path the buffer holds whole still launches.
  winsim::resetCalls();
  EXPECT_EQ(winMain(("C:\\" + std::string(248, 'a') + "\\run.exe").c_str(), ""), 1);
  EXPECT_EQ(winsim::callCount("ShellExecuteExA"), 1);
}

std::jmp_buf exitJump;
UINT exitStatus;

void leave(UINT status) {
  exitStatus = status;
  std::longjmp(exitJump, 1);
}

// Runs the entry point until it ends the process; its exit status.
UINT runEntry() {
  winsim::setExitHook(leave);
  exitStatus = 99;
  if (setjmp(exitJump) == 0)
    launcherStart();
  return exitStatus;
}

TEST_F(Launcher, EntryPointPassesTheTailOfTheCommandLineAndExitsWithTheAnswer) {
  struct Case {
    const char *line;
    BOOL shell;
    const char *parameters;
  } cases[] = {
      {"\"C:\\Tools\\run.exe\"abc def", TRUE, "run.js abc def"},
      {"run  a  \"b c\" ", TRUE, "run.js a  \"b c\" "},
      {"\"C:\\Tools\\run.exe\"", TRUE, "run.js"},
      {"run.exe\t\xe9", FALSE, "run.js \xe9"},
  };
  for (const Case &c : cases) {
    winsim::resetLaunch();
    winsim::setCommandLine(c.line);
    winsim::setShellResult(c.shell);
    EXPECT_EQ(runEntry(), static_cast<UINT>(c.shell)) << c.line;
    EXPECT_EQ(winsim::lastShellRequest().parameters, c.parameters) << c.line;
  }
  // Over the limit: nothing launched, exit status 0.
  winsim::resetLaunch();
  winsim::resetCalls();
  winsim::setCommandLine(("run.exe " + std::string(300, 't')).c_str());
  EXPECT_EQ(runEntry(), 0u);
  EXPECT_EQ(winsim::callCount("ShellExecuteExA"), 0);
}

} // namespace
