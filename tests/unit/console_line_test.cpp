// The console launcher's pure half: the command line it starts the interpreter with, its limits,
// and the one line that reports a failure.
#include "console_line.hpp"
#include "utf16_to_utf8.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using launcher::commandLineSize;
using launcher::ConsoleOutcome;

struct Composed {
  launcher::ConsoleLaunch launch;
  std::u16string line;
};

Composed compose(const std::u16string &modulePath, const std::u16string &tail) {
  static std::vector<char16_t> line(commandLineSize + 1, u'#');
  line.assign(commandLineSize + 1, u'#');
  Composed c{launcher::composeConsoleLaunch(modulePath, tail.c_str(), line.data()), {}};
  c.line = line.data();
  EXPECT_EQ(line[commandLineSize], u'#') << "written past the buffer";
  return c;
}

TEST(ConsoleLaunch, StartsTheInterpreterOnTheScriptByTheirFullPaths) {
  struct Case {
    std::u16string modulePath, tail, line;
  } cases[] = {
      {u"C:\\Tools\\greet.exe", u"",
       u"\"C:\\Tools\\data\\bin\\node.exe\" \"C:\\Tools\\data\\greet.js\""},
      {u"C:\\Tools\\greet.exe", u"a  \"b c\"\t",
       u"\"C:\\Tools\\data\\bin\\node.exe\" \"C:\\Tools\\data\\greet.js\" a  \"b c\"\t"},
      // A stem that begins with "-" is part of a full path: never an option.
      {u"C:\\Tools\\-e.exe", u"1",
       u"\"C:\\Tools\\data\\bin\\node.exe\" \"C:\\Tools\\data\\-e.js\" 1"},
      {u"C:\\my tools\\my app.v2.exe", u"x",
       u"\"C:\\my tools\\data\\bin\\node.exe\" \"C:\\my tools\\data\\my app.v2.js\" x"},
      {u"C:\\\u041f\u0430\u043f\u043a\u0430\\\u8868 \U0001F600.exe", u"\xd800 \uff02",
       u"\"C:\\\u041f\u0430\u043f\u043a\u0430\\data\\bin\\node.exe\" "
       u"\"C:\\\u041f\u0430\u043f\u043a\u0430\\data\\\u8868 \U0001F600.js\" \xd800 \uff02"},
      {u"C:\\go", u"", u"\"C:\\data\\bin\\node.exe\" \"C:\\data\\go.js\""},
      {u"\\\\server\\share\\run.exe", u"",
       u"\"\\\\server\\share\\data\\bin\\node.exe\" \"\\\\server\\share\\data\\run.js\""},
  };
  for (const Case &c : cases) {
    const Composed got = compose(c.modulePath, c.tail);
    EXPECT_EQ(got.launch.outcome, ConsoleOutcome::ready) << utf8(c.modulePath);
    EXPECT_EQ(got.line, c.line) << utf8(c.modulePath);
    EXPECT_EQ(got.launch.lineLength, c.line.size()) << utf8(c.modulePath);
    const std::size_t folder = c.modulePath.rfind(u'\\');
    EXPECT_EQ(std::u16string(got.launch.interpreterPath),
              c.modulePath.substr(0, folder) + u"\\data\\bin\\node.exe")
        << utf8(c.modulePath);
  }
}

TEST(ConsoleLaunch, KeepsToItsLimits) {
  // "C:\" and fill: a launcher directory of n units.
  const auto folder = [](std::size_t n, char16_t fill = u'd') {
    return u"C:\\" + std::u16string(n - 3, fill);
  };
  const char16_t cjk = u'\u65e5';
  // The fixed part of a line for C:\T\r.exe: "C:\T\data\bin\node.exe" "C:\T\data\r.js" and
  // the blank before the tail.
  const std::size_t fixed = 24 + 1 + 16 + 1;
  struct Case {
    const char *what;
    std::u16string modulePath, tail;
    ConsoleOutcome outcome;
  } cases[] = {
      {"folder of 241", folder(241) + u"\\r.exe", u"", ConsoleOutcome::ready},
      {"folder of 242", folder(242) + u"\\r.exe", u"", ConsoleOutcome::folderTooLong},
      {"CJK folder of 241", folder(241, cjk) + u"\\r.exe", u"", ConsoleOutcome::ready},
      {"CJK folder of 242", folder(242, cjk) + u"\\r.exe", u"", ConsoleOutcome::folderTooLong},
      {"module path of 259", folder(241) + u"\\" + std::u16string(13, u's') + u".exe", u"",
       ConsoleOutcome::ready},
      {"module path of 260", folder(241) + u"\\" + std::u16string(14, u's') + u".exe", u"",
       ConsoleOutcome::pathTooLong},
      {"no directory", u"run.exe", u"", ConsoleOutcome::noDirectory},
      {"line of 32,766 and its NUL", u"C:\\T\\r.exe",
       std::u16string(commandLineSize - 1 - fixed, cjk), ConsoleOutcome::ready},
      {"line of 32,767 and its NUL", u"C:\\T\\r.exe", std::u16string(commandLineSize - fixed, u't'),
       ConsoleOutcome::lineTooLong},
      {"tail of 40,000", u"C:\\T\\r.exe", std::u16string(40000, u't'), ConsoleOutcome::lineTooLong},
  };
  for (const Case &c : cases) {
    const Composed got = compose(c.modulePath, c.tail);
    EXPECT_EQ(got.launch.outcome, c.outcome) << c.what;
    if (c.outcome == ConsoleOutcome::ready) {
      EXPECT_EQ(got.launch.lineLength, got.line.size()) << c.what;
      EXPECT_LE(got.line.size() + 1, commandLineSize) << c.what;
      EXPECT_EQ(got.line.substr(got.line.size() - c.tail.size()), c.tail) << c.what;
      continue;
    }
    // Nothing to start, never a cut line; the path a failure names is there when it can be.
    EXPECT_EQ(got.line, u"") << c.what;
    EXPECT_EQ(got.launch.lineLength, 0u) << c.what;
    const std::u16string named = got.launch.interpreterPath;
    if (c.outcome == ConsoleOutcome::folderTooLong || c.outcome == ConsoleOutcome::lineTooLong)
      EXPECT_EQ(named, c.modulePath.substr(0, c.modulePath.rfind(u'\\')) + u"\\data\\bin\\node.exe")
          << c.what;
    else
      EXPECT_EQ(named, u"") << c.what;
  }
}

TEST(ConsoleLaunch, TakesTheStemFromTheRulesItIsGiven) {
  // The same rules as run.exe's: one position gives the stem and the directory.
  const launcher::PathRules early{[](const char16_t *path) { return path + 3; },
                                  launcher::extensionOf};
  std::vector<char16_t> line(commandLineSize);
  const launcher::ConsoleLaunch c =
      launcher::composeConsoleLaunch(u"C:\\a\\b.exe", u"", line.data(), early);
  EXPECT_EQ(c.outcome, ConsoleOutcome::ready);
  EXPECT_EQ(std::u16string(line.data()), u"\"C:\\data\\bin\\node.exe\" \"C:\\data\\a\\b.js\"");
}

TEST(ConsoleReport, NamesThePathAndTheSystemsMessageOnOneLine) {
  struct Case {
    std::u16string program, path, message;
    unsigned long error;
    std::u16string line;
  } cases[] = {
      {u"greet.exe", u"C:\\T\\data\\bin\\node.exe",
       u"The system cannot find the file specified.\r\n", 2,
       u"greet.exe: cannot start C:\\T\\data\\bin\\node.exe: The system cannot find the file "
       u"specified. (error 2)\r\n"},
      // The insert %1 is the file; %10 and %2 are other inserts.
      {u"a.exe", u"C:\\n.exe", u"%1 is not a valid Win32 application. %10 %2\r\n", 193,
       u"a.exe: cannot start C:\\n.exe: C:\\n.exe is not a valid Win32 application. %10 %2 "
       u"(error 193)\r\n"},
      {u"", u"bin\\node.exe", u"Access denied.  \t\n", 5,
       u"cannot start bin\\node.exe: Access denied. (error 5)\r\n"},
      {u"\u8868.exe", u"C:\\\u041f\\data\\bin\\node.exe", u"", 4294967295ul,
       u"\u8868.exe: cannot start C:\\\u041f\\data\\bin\\node.exe:  (error 4294967295)\r\n"},
      {u"x.exe", u"C:\\n.exe", u"%1", 0, u"x.exe: cannot start C:\\n.exe: C:\\n.exe (error 0)\r\n"},
  };
  for (const Case &c : cases) {
    char16_t report[launcher::reportSize];
    const std::size_t n = launcher::composeReport(report, c.program.c_str(), c.path.c_str(),
                                                  c.message.c_str(), c.error);
    EXPECT_EQ(std::u16string(report, n), c.line) << utf8(c.line);
    EXPECT_EQ(report[n], u'\0');
  }
  // A message too long for the line is cut where the buffer ends, never the line end.
  char16_t report[launcher::reportSize];
  const std::u16string huge(3000, u'm');
  const std::size_t n = launcher::composeReport(report, u"a.exe", u"C:\\n.exe", huge.c_str(), 2);
  const std::u16string head = u"a.exe: cannot start C:\\n.exe: ";
  EXPECT_EQ(n, launcher::reportSize - 1);
  EXPECT_EQ(std::u16string(report, n), head + std::u16string(n - 2 - head.size(), u'm') + u"\r\n");
}

} // namespace
