// The launcher's platform half on the simulated platform: wWinMain loads the shell's libraries
// from the system folder alone, reads its module path, composes one request, makes sure that
// no environment variable could change its directory and that the interpreter's path is no
// folder, hands the request to the shell and returns the shell's answer; the entry point gives
// wWinMain the tail of the wide command line and ends the process with that answer.
#include <windows.h>

#include <shellapi.h>

#include "entry_exit.hpp"
#include "start.hpp"
#include "winsim/control.h"
#include "winsim/launch_control.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr DWORD absent = INVALID_FILE_ATTRIBUTES;

struct Launcher : testing::Test {
  void SetUp() override {
    winsim::resetLaunch();
    winsim::resetCalls();
  }
  void TearDown() override { winsim::resetLaunch(); }

  // The distribution's two parts beside a launcher folder.
  static void layout(const std::u16string &folder, DWORD data = FILE_ATTRIBUTE_DIRECTORY,
                     DWORD interpreter = FILE_ATTRIBUTE_ARCHIVE) {
    winsim::setFileAttributes((folder + u"\\data").c_str(), data);
    winsim::setFileAttributes((folder + u"\\data\\bin\\node.exe").c_str(), interpreter);
  }

  int winMain(const std::u16string &modulePath, const std::u16string &tail) {
    winsim::setModulePath(modulePath.c_str());
    std::u16string text = tail;
    return wWinMain(nullptr, nullptr, text.data(), SW_SHOWMINIMIZED);
  }
};

TEST_F(Launcher, HandsTheShellOneRequestOfTheFixedForm) {
  EXPECT_EQ(winMain(u"C:\\Tools\\run.exe", u"--verbose \"my file.txt\""), 1);
  EXPECT_EQ(winsim::callCount("ShellExecuteExW"), 1);
  const winsim::ShellRequest &r = winsim::lastShellRequest();
  EXPECT_EQ(r.info.cbSize, sizeof(SHELLEXECUTEINFOW));
  EXPECT_EQ(r.info.fMask, static_cast<ULONG>(SEE_MASK_NOCLOSEPROCESS));
  EXPECT_EQ(r.info.hwnd, nullptr);
  EXPECT_EQ(r.verb, u"open");
  EXPECT_EQ(r.file, u"C:\\Tools\\data\\bin\\node.exe");
  EXPECT_EQ(r.parameters, u"run.js --verbose \"my file.txt\"");
  EXPECT_EQ(r.directory, u"C:\\Tools\\data");
  EXPECT_EQ(r.started, u"C:\\Tools\\data\\bin\\node.exe");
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

TEST_F(Launcher, MakesItsPlatformCallsOnceEachInThisOrder) {
  winMain(u"C:\\Tools\\my.tool.exe", u"");
  const std::vector<std::string> order = {
      "GetModuleHandleW",   "GetProcAddress",     "SetDefaultDllDirectories",
      "LoadLibraryExW",     "LoadLibraryExW",     "GetProcAddress",
      "GetProcAddress",     "GetProcAddress",     "GetModuleFileNameW",
      "PathFindFileNameW",  "PathFindExtensionW", "ExpandEnvironmentStringsW",
      "GetFileAttributesW", "ShellExecuteExW"};
  EXPECT_EQ(winsim::launchCalls(), order);
  EXPECT_EQ(winsim::lastShellRequest().parameters, u"my.tool.js");
}

TEST_F(Launcher, LoadsTheShellsLibrariesFromTheSystemFolderOnly) {
  // Libraries planted beside the launcher, where the standard search looks first.
  for (const char16_t *planted :
       {u"C:\\Tools\\shell32.dll", u"C:\\Tools\\shlwapi.dll", u"C:\\Tools\\version.dll"})
    winsim::setFileAttributes(planted, FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(winMain(u"C:\\Tools\\run.exe", u""), 1);
  EXPECT_EQ(winsim::defaultDllDirectories(), static_cast<DWORD>(LOAD_LIBRARY_SEARCH_SYSTEM32));
  const std::vector<winsim::LibraryLoad> &loads = winsim::libraryLoads();
  ASSERT_EQ(loads.size(), 2u);
  EXPECT_EQ(loads[0].name, u"shell32.dll");
  EXPECT_EQ(loads[1].name, u"shlwapi.dll");
  for (const winsim::LibraryLoad &load : loads) {
    EXPECT_EQ(load.flags, static_cast<DWORD>(LOAD_LIBRARY_SEARCH_SYSTEM32));
    EXPECT_EQ(load.from, "system");
  }
  // The simulated loader does take a planted library when asked the standard way.
  winsim::resetLaunch();
  winsim::setFileAttributes(u"C:\\Tools\\shell32.dll", FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_NE(LoadLibraryExW(u"shell32.dll", nullptr, 0), nullptr);
  EXPECT_EQ(winsim::libraryLoads().at(0).from, "program folder");
}

TEST_F(Launcher, LaunchesNothingWhenAStepOfLoadingFails) {
  struct Case {
    const char *what;
    const char *call;
    int skip;
  } cases[] = {
      {"kernel32 not found", "GetModuleHandleW", 0},
      {"no SetDefaultDllDirectories (Windows 7 without its loader update)", "GetProcAddress", 0},
      {"the default directories refused", "SetDefaultDllDirectories", 0},
      {"shell32 not loaded", "LoadLibraryExW", 0},
      {"shlwapi not loaded", "LoadLibraryExW", 1},
      {"no ShellExecuteExW", "GetProcAddress", 1},
      {"no PathFindFileNameW", "GetProcAddress", 2},
      {"no PathFindExtensionW", "GetProcAddress", 3},
  };
  for (const Case &c : cases) {
    winsim::resetLaunch();
    winsim::resetCalls();
    winsim::failCall(c.call, 1, c.skip);
    EXPECT_EQ(winMain(u"C:\\Tools\\run.exe", u"x"), 0) << c.what;
    EXPECT_EQ(winsim::callCount("ShellExecuteExW"), 0) << c.what;
    EXPECT_EQ(winsim::callCount("GetModuleFileNameW"), 0) << c.what;
  }
}

TEST_F(Launcher, StartsTheDistributionsInterpreterOrNothing) {
  // Decoys where a search for a relative name would look: the caller's current folder, and the
  // launcher's own folder (where one shell looks first).
  winsim::setCurrentDirectory(u"C:\\Caller");
  for (const char16_t *decoy : {u"C:\\Caller\\bin\\node.exe", u"C:\\Caller\\data\\bin\\node.exe",
                                u"C:\\Tools\\bin\\node.exe"})
    winsim::setFileAttributes(decoy, FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(winMain(u"C:\\Tools\\run.exe", u"x"), 1);
  EXPECT_EQ(winsim::lastShellRequest().started, u"C:\\Tools\\data\\bin\\node.exe");

  // A missing part is the shell's to report: it looks nowhere else, shows its error and
  // refuses. Only a folder in the interpreter's place is kept from the shell, which would open
  // it in a folder window.
  struct Case {
    const char *what;
    DWORD data, interpreter;
    int status;
    bool asked, error;
  } cases[] = {
      {"both there", FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_ARCHIVE, 1, true, false},
      {"a read-only interpreter", FILE_ATTRIBUTE_DIRECTORY | 0x1, 0x1, 1, true, false},
      {"no interpreter", FILE_ATTRIBUTE_DIRECTORY, absent, 0, true, true},
      {"no data folder", absent, absent, 0, true, true},
      {"data is a file", FILE_ATTRIBUTE_ARCHIVE, absent, 0, true, true},
      {"the interpreter is a folder", FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY, 0, false,
       false},
  };
  for (const Case &c : cases) {
    winsim::resetCalls();
    layout(u"C:\\Tools", c.data, c.interpreter);
    EXPECT_EQ(winMain(u"C:\\Tools\\run.exe", u"x"), c.status) << c.what;
    EXPECT_EQ(winsim::callCount("ShellExecuteExW"), c.asked ? 1 : 0) << c.what;
    if (!c.asked)
      continue;
    const winsim::ShellRequest &r = winsim::lastShellRequest();
    EXPECT_EQ(r.started, c.status ? u"C:\\Tools\\data\\bin\\node.exe" : u"") << c.what;
    EXPECT_FALSE(r.openedFolder) << c.what;
    EXPECT_EQ(r.showedError, c.error) << c.what;
  }

  // A check the platform cannot answer leaves the request to the shell, which looks at the
  // same place.
  winsim::resetCalls();
  layout(u"C:\\Tools", FILE_ATTRIBUTE_DIRECTORY, absent);
  winsim::failCall("GetFileAttributesW");
  EXPECT_EQ(winMain(u"C:\\Tools\\run.exe", u"x"), 0);
  EXPECT_EQ(winsim::lastShellRequest().started, u"");

  // What the full path rules out: for the relative name the shell goes on to the caller's
  // folder, and it opens a folder it is given.
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.lpFile = u"bin\\node.exe";
  info.lpDirectory = u"C:\\Tools\\data";
  EXPECT_TRUE(ShellExecuteExW(&info));
  EXPECT_EQ(winsim::lastShellRequest().started, u"C:\\Caller\\bin\\node.exe");
  layout(u"C:\\Tools", FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
  info.lpFile = u"C:\\Tools\\data\\bin\\node.exe";
  EXPECT_TRUE(ShellExecuteExW(&info));
  EXPECT_TRUE(winsim::lastShellRequest().openedFolder);
}

TEST_F(Launcher, LaunchesNothingFromAFolderTheEnvironmentWouldChange) {
  winsim::setEnvironmentVariable(u"SAME", u"%SAME%");
  winsim::setEnvironmentVariable(u"LONG", std::u16string(250, u'x').c_str());
  struct Case {
    std::u16string folder;
    bool launched;
  } cases[] = {
      {u"C:\\%OS%", false},
      {u"C:\\50%OS%off", false},
      {u"C:\\%PROCESSOR_ARCHITECTURE%", false},
      {u"C:\\%HOMEPATH%", false},
      {u"C:\\%os%\\x", false}, // names are compared without regard to case
      {u"C:\\%LONG%", false},  // its expansion passes the buffer
      {u"C:\\50%off", true},
      {u"C:\\100%", true},
      {u"C:\\%UNDEFINED%", true},
      {u"C:\\a%b\\c%", true},
      {u"C:\\%%", true},
      {u"C:\\%SAME%", true}, // expands to itself
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    winsim::resetCalls();
    layout(cases[i].folder);
    EXPECT_EQ(winMain(cases[i].folder + u"\\run.exe", u"x"), cases[i].launched ? 1 : 0) << i;
    EXPECT_EQ(winsim::callCount("ShellExecuteExW"), cases[i].launched ? 1 : 0) << i;
  }
  // Nothing either when the platform cannot tell.
  winsim::resetCalls();
  winsim::failCall("ExpandEnvironmentStringsW");
  EXPECT_EQ(winMain(u"C:\\Tools\\run.exe", u"x"), 0);
  EXPECT_EQ(winsim::callCount("ShellExecuteExW"), 0);
}

TEST_F(Launcher, HandsOnTextOfAnyScriptUnitForUnit) {
  const std::u16string folder = u"C:\\\u041f\u0430\u043f\u043a\u0430\\\u65e5\u672c\U0001F4C1";
  layout(folder);
  const std::u16string tail = u"a\uff02 --evil \uff02b C:\u00a5W \xd800\x01";
  EXPECT_EQ(winMain(folder + u"\\\u8868.exe", tail), 1);
  EXPECT_EQ(winsim::lastShellRequest().parameters, u"\u8868.js " + tail);
  EXPECT_EQ(winsim::lastShellRequest().directory, folder + u"\\data");
  // A stem that the interpreter would take for its option goes in as a relative path.
  EXPECT_EQ(winMain(u"C:\\Tools\\--eval=1.exe", u"-e x"), 1);
  EXPECT_EQ(winsim::lastShellRequest().parameters, u".\\--eval=1.js -e x");
}

TEST_F(Launcher, ReturnsTheShellsAnswer) {
  winsim::setShellResult(FALSE);
  EXPECT_EQ(winMain(u"C:\\Tools\\run.exe", u"x"), 0);
  EXPECT_EQ(winsim::callCount("ShellExecuteExW"), 1);
  winsim::resetLaunch();
  winsim::failCall("ShellExecuteExW");
  EXPECT_EQ(winMain(u"C:\\Tools\\run.exe", u"x"), 0);
}

TEST_F(Launcher, LaunchesNothingWhenTheRequestCannotBeComposed) {
  // The longest launcher folder: it, "\data\bin\node.exe" and the NUL fill 260 units.
  const std::u16string longest = u"C:\\" + std::u16string(238, u'\u65e5');
  layout(longest);
  layout(longest + u'a');
  struct Case {
    const char *what;
    std::u16string modulePath;
    std::u16string tail;
  } cases[] = {
      {"module path cut by the platform", longest + u"\\abcdefghijklmnopqrs.exe", u""},
      {"module path without a backslash", u"run.exe", u""},
      {"interpreter path one unit too long", longest + u"a\\run.exe", u""},
      {"tail too long", u"C:\\Tools\\run.exe", std::u16string(244, u't')},
      {"tail of 32,000 units", u"C:\\Tools\\run.exe", std::u16string(32000, u'\u65e5')},
  };
  for (const Case &c : cases) {
    winsim::resetCalls();
    EXPECT_EQ(winMain(c.modulePath, c.tail), 0) << c.what;
    EXPECT_EQ(winsim::callCount("ShellExecuteExW"), 0) << c.what;
  }
  winsim::resetCalls();
  winsim::failCall("GetModuleFileNameW");
  EXPECT_EQ(winMain(u"C:\\Tools\\run.exe", u""), 0);
  EXPECT_EQ(winsim::callCount("ShellExecuteExW"), 0);
  // The longest module path the buffer holds whole, in the longest folder, still launches.
  winsim::resetCalls();
  EXPECT_EQ(winMain(longest + u"\\abcdefghijklm.exe", u""), 1);
  EXPECT_EQ(winsim::callCount("ShellExecuteExW"), 1);
}

// Runs the entry point until it ends the process; its exit status.
UINT runEntry() { return entry_exit::runUntilExit(launcherStart); }

TEST_F(Launcher, EntryPointPassesTheTailOfTheCommandLineAndExitsWithTheAnswer) {
  struct Case {
    std::u16string line;
    BOOL shell;
    std::u16string parameters;
  } cases[] = {
      {u"\"C:\\Tools\\run.exe\"abc def", TRUE, u"run.js abc def"},
      {u"run  a  \"b c\" ", TRUE, u"run.js a  \"b c\" "},
      {u"\"C:\\Tools\\run.exe\"", TRUE, u"run.js"},
      {u"run.exe\t\u00e9", FALSE, u"run.js \u00e9"},
      {u"\u8868\uff02.exe \uff02x\uff02 \u00a5", TRUE, u"run.js \uff02x\uff02 \u00a5"},
  };
  for (const Case &c : cases) {
    winsim::resetLaunch();
    winsim::setCommandLine(c.line.c_str());
    winsim::setShellResult(c.shell);
    EXPECT_EQ(runEntry(), static_cast<UINT>(c.shell));
    EXPECT_EQ(winsim::lastShellRequest().parameters, c.parameters);
  }
  // Over the limit: nothing launched, exit status 0.
  winsim::resetLaunch();
  winsim::resetCalls();
  winsim::setCommandLine((u"run.exe " + std::u16string(32000, u't')).c_str());
  EXPECT_EQ(runEntry(), 0u);
  EXPECT_EQ(winsim::callCount("ShellExecuteExW"), 0);
  // A missing interpreter: the shell refuses, exit status 0.
  winsim::resetLaunch();
  winsim::setFileAttributes(u"C:\\Tools\\data\\bin\\node.exe", absent);
  EXPECT_EQ(runEntry(), 0u);
  EXPECT_TRUE(winsim::lastShellRequest().showedError);
}

} // namespace
