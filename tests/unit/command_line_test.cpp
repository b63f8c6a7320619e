// The launcher's pure half: the command-line tail, the composed request and its two limits.
#include "command_line.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using launcher::bufferSize;
using launcher::commandTail;
using launcher::composeLaunch;

// An unquoted name ends at the first byte from 0x01 to 0x20, a quoted one at its closing quote,
// and the white space behind either is skipped. So "run.exe"abc gives abc, an unclosed quote
// leaves an empty tail, and a quote in the middle of an unquoted name does not shield its space:
// run.exe"x y" z gives y" z. Bytes such as 0x80, 0xa0 and 0xff belong to the name, although a
// signed char holds them as negative numbers, below a space.
TEST(CommandTail, SkipsTheProgramNameAndTheWhiteSpaceBehindIt) {
  struct Case {
    const char *line;
    const char *tail;
  } cases[] = {
      {"run.exe", ""},
      {"\"C:\\Tools\\run.exe\"", ""},
      {"run.exe   ", ""},
      {"\"C:\\Tools\\run.exe\" \t ", ""},
      {"", ""},
      {"run.exe  --verbose \"my file.txt\"", "--verbose \"my file.txt\""},
      {"\"run.exe\"abc", "abc"},
      {"\"run.exe\"abc  def ", "abc  def "},
      {"\"C:\\my tools\\run.exe\" a", "a"},
      {"\"run.exe a b", ""},
      {"\"", ""},
      {"\"\"x", "x"},
      {"run.exe\tx", "x"},
      {"run.exe\r\n\x01\x1f x", "x"},
      {"r\x80\xff.exe y", "y"},
      {"run\xa0.exe y", "y"},
      {"run.exe\"x y\" z", "y\" z"},
      {"run.exe x \"y\t", "x \"y\t"},
  };
  for (const Case &c : cases) {
    const char *tail = commandTail(c.line);
    EXPECT_STREQ(tail, c.tail) << c.line;
    // The tail is the end of the same string, not a copy.
    EXPECT_EQ(tail, c.line + std::char_traits<char>::length(c.line) -
                        std::char_traits<char>::length(c.tail))
        << c.line;
  }
}

TEST(ComposeLaunch, FillsTheFixedFieldsOfTheRequest) {
  // The program file is relative even for an absolute module path; the folder goes into the
  // directory field.
  const launcher::launchRequest r = composeLaunch("C:\\Tools\\run.exe", "");
  EXPECT_TRUE(r.valid);
  EXPECT_STREQ(r.file, "bin\\node.exe");
  EXPECT_STREQ(r.verb, "open");
  EXPECT_EQ(r.show, 1);
  EXPECT_EQ(r.mask, 0x40u);
}

// The stem runs to the last dot of the file name only: my.tool.exe gives my.tool.js, while the dot
// in C:\v1.2\run belongs to the folder and cuts nothing. The tail follows one space, byte for
// byte, and an empty tail adds no space. Quotes go around the script name alone; a folder with a
// space stays unquoted in the directory.
TEST(ComposeLaunch, NamesTheScriptAfterTheStemAndHandsOnTheTail) {
  struct Case {
    const char *modulePath;
    const char *tail;
    const char *parameters;
    const char *directory;
  } cases[] = {
      {"C:\\Tools\\run.exe", "", "run.js", "C:\\Tools\\data"},
      {"C:\\Tools\\run.exe", "--verbose \"my file.txt\"", "run.js --verbose \"my file.txt\"",
       "C:\\Tools\\data"},
      {"C:\\Tools\\run.exe", "a  b\t\"c ", "run.js a  b\t\"c ", "C:\\Tools\\data"},
      {"C:\\Tools\\start.exe", "x", "start.js x", "C:\\Tools\\data"},
      {"C:\\Tools\\my.tool.exe", "", "my.tool.js", "C:\\Tools\\data"},
      {"C:\\Tools\\go", "", "go.js", "C:\\Tools\\data"},
      {"C:\\run.exe", "", "run.js", "C:\\data"},
      {"C:\\v1.2\\run", "", "run.js", "C:\\v1.2\\data"},
      {"\\\\server\\share\\run.exe", "", "run.js", "\\\\server\\share\\data"},
      {"C:\\Tools\\caf\xe9 \x80.exe", "\xff", "\"caf\xe9 \x80.js\" \xff", "C:\\Tools\\data"},
      // A stem with white space is quoted, so the interpreter sees one script name.
      {"C:\\Tools\\my app.exe", "", "\"my app.js\"", "C:\\Tools\\data"},
      {"C:\\Tools\\my app.exe", "x y", "\"my app.js\" x y", "C:\\Tools\\data"},
      {"C:\\Tools\\tab\there.exe", "", "\"tab\there.js\"", "C:\\Tools\\data"},
      {"C:\\my dir\\run.exe", "", "run.js", "C:\\my dir\\data"},
      {"C:\\Tools\\.exe", "", ".js", "C:\\Tools\\data"},
  };
  for (const Case &c : cases) {
    const launcher::launchRequest r = composeLaunch(c.modulePath, c.tail);
    EXPECT_TRUE(r.valid) << c.modulePath;
    EXPECT_STREQ(r.parameters, c.parameters) << c.modulePath;
    EXPECT_STREQ(r.directory, c.directory) << c.modulePath;
  }
}

// A drive letter is no directory: C:run.exe has no backslash and is refused like a bare name. The
// tail "x" must not show up in the parameters of a refused request.
TEST(ComposeLaunch, RefusesAPathWithoutADirectory) {
  for (const char *path : {"run.exe", "", "C:run.exe"}) {
    const launcher::launchRequest r = composeLaunch(path, "x");
    EXPECT_FALSE(r.valid) << path;
    EXPECT_STREQ(r.parameters, "") << path;
    EXPECT_STREQ(r.directory, "") << path;
  }
}

// A module path whose directory part is `directory` characters long ("C:\aaa...").
std::string directoryOf(std::size_t directory) { return "C:\\" + std::string(directory - 3, 'a'); }

TEST(ComposeLaunch, KeepsEveryValueWithinTheTwoBuffers) {
  // The cases put this at 260, since directoryOf(limit - 7) is 253 characters and "\r.exe" adds 6
  // to make 259. Each refused case next to a fitting one is a single byte longer.
  const std::size_t limit = bufferSize; // bytes of each buffer, NUL included
  struct Case {
    const char *what;
    std::string modulePath;
    std::string tail;
    // The limits are probed apart. With "\go", a directory of 254 needs 254 + 1 + 5 + 1 = 261
    // bytes in the first buffer but only 260 in the second. With "\.", whose script is just .js, a
    // directory of 255 needs 260 in the first and 261 in the second.
    bool fits;
  } cases[] = {
      // The module path itself: at most 259 characters.
      {"module path of 259", directoryOf(limit - 7) + "\\r.exe", "", true},
      {"module path of 260", directoryOf(limit - 6) + "\\r.exe", "", false},
      {"module path of 300", directoryOf(294) + "\\r.exe", "", false},
      // The directory, a backslash, the parameters and the NUL in the first buffer.
      {"stem longer than the name", directoryOf(limit - 7) + "\\go", "", true},
      {"stem one byte too long", directoryOf(limit - 6) + "\\go", "", false},
      {"tail that fills the buffer", "C:\\Tools\\run.exe", std::string(limit - 17, 't'), true},
      {"tail one byte too long", "C:\\Tools\\run.exe", std::string(limit - 16, 't'), false},
      {"tail of 32 KiB", "C:\\Tools\\run.exe", std::string(32767, 't'), false},
      {"quoted stem that fills the buffer", "C:\\Tools\\my app.exe", std::string(limit - 22, 't'),
       true},
      {"quoted stem one byte too long", "C:\\Tools\\my app.exe", std::string(limit - 21, 't'),
       false},
      // The directory, "\data" and the NUL in the second buffer.
      {"directory that fills the second buffer", directoryOf(limit - 6) + "\\.", "", true},
      {"directory one byte too long", directoryOf(limit - 5) + "\\.", "", false},
  };
  for (const Case &c : cases) {
    const launcher::launchRequest r = composeLaunch(c.modulePath, c.tail.c_str());
    EXPECT_EQ(r.valid, c.fits) << c.what;
    // A refused request has empty strings, so the checks of whole values below cannot apply to it.
    if (!c.fits) {
      EXPECT_STREQ(r.parameters, "") << c.what;
      EXPECT_STREQ(r.directory, "") << c.what;
      continue;
    }
    // What fits goes in whole, never cut.
    const std::size_t directory = c.modulePath.rfind('\\');
    EXPECT_EQ(std::string(r.directory), c.modulePath.substr(0, directory) + "\\data") << c.what;
    // Both values count against one buffer: for C:\Tools\run.exe and a tail of 243, 8 + 1 + 250 +
    // 1 = 260.
    EXPECT_LE(directory + 1 + std::char_traits<char>::length(r.parameters) + 1, limit) << c.what;
    const std::string parameters = r.parameters;
    // Comparing from the end leaves out the script name, quoted or not.
    EXPECT_EQ(parameters.substr(parameters.size() - c.tail.size()), c.tail) << c.what;
  }
}

TEST(ComposeLaunch, TakesThePositionsFromTheRulesItIsGiven) {
  // The platform half passes its own rules; here, rules that see no extension at all.
  const launcher::pathRules noExtension{launcher::fileNameOf, [](const char *name) {
                                          return name + std::char_traits<char>::length(name);
                                        }};
  const launcher::launchRequest r = composeLaunch("C:\\Tools\\run.exe", "a", noExtension);
  EXPECT_TRUE(r.valid);
  EXPECT_STREQ(r.parameters, "run.exe.js a");
  EXPECT_STREQ(r.directory, "C:\\Tools\\data");
}

} // namespace
