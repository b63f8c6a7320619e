// The launcher's pure half on UTF-16 code units: the command-line tail, the composed request
// and its limits.
#include "launch_request.hpp"
#include "utf16_to_utf8.hpp" // failure messages in UTF-8: GoogleTest prints UTF-16 as escapes

#include <gtest/gtest.h>

#include <string>

namespace {

using launcher::bufferSize;
using launcher::commandTail;
using launcher::composeLaunch;

TEST(CommandTail, SkipsTheProgramNameAndTheWhiteSpaceBehindIt) {
  struct Case {
    std::u16string line;
    std::u16string tail;
  } cases[] = {
      {u"run.exe", u""},
      {u"\"C:\\Tools\\run.exe\"", u""},
      {u"run.exe   ", u""},
      {u"\"C:\\Tools\\run.exe\" \t ", u""},
      {u"", u""},
      {u"run.exe  --verbose \"my file.txt\"", u"--verbose \"my file.txt\""},
      {u"\"run.exe\"abc", u"abc"},
      {u"\"run.exe\"abc  def ", u"abc  def "},
      {u"\"C:\\my tools\\run.exe\" a", u"a"},
      {u"\"run.exe a b", u""},
      {u"\"", u""},
      {u"\"\"x", u"x"},
      {u"run.exe\tx", u"x"},
      {u"run.exe\r\n\x01\x1f x", u"x"},
      {u"run.exe\"x y\" z", u"y\" z"},
      {u"run.exe x \"y\t", u"x \"y\t"},
      // Every code unit above 0x20 belongs to an unquoted name: Latin-1, CJK, the fullwidth
      // quote, the ideographic space, both halves of a pair and lone surrogates.
      {u"r\u00e9\u00ff.exe y", u"y"},
      {u"\u8868.exe \u00a5", u"\u00a5"},
      {u"run\u00a0\u3000.exe y", u"y"},
      {u"a\uff02b\uff02 c", u"c"},
      {u"\U0001F600.exe \U0001F600", u"\U0001F600"},
      {u"\xd800\xdfff\xdc00\xffff.exe z", u"z"},
      // Only U+0022 quotes the name; its fullwidth form is text.
      {u"\uff02C:\\my tools\\run.exe\uff02 a", u"tools\\run.exe\uff02 a"},
      {u"\"C:\\\u041f\u0430\u043f\u043a\u0430\\\u8868.exe\"\uff02x\uff02", u"\uff02x\uff02"},
      // Behind the name, only code units 0x01 to 0x20 are white space.
      {u"run.exe \u3000x", u"\u3000x"},
      {u"run.exe \x85\xa0x", u"\x85\xa0x"},
      {u"run.exe \xd800", u"\xd800"},
  };
  for (const Case &c : cases) {
    const char16_t *tail = commandTail(c.line.c_str());
    EXPECT_EQ(std::u16string(tail), c.tail) << utf8(c.line);
    // The tail is the end of the same string, not a copy.
    EXPECT_EQ(tail, c.line.c_str() + c.line.size() - c.tail.size()) << utf8(c.line);
  }
}

TEST(ComposeLaunch, FillsTheFixedFieldsOfTheRequest) {
  const launcher::launchRequest r = composeLaunch(u"C:\\Tools\\run.exe", u"");
  EXPECT_TRUE(r.valid);
  // The interpreter by its full path: the shell has nowhere else to look.
  EXPECT_EQ(std::u16string(r.file), u"C:\\Tools\\data\\bin\\node.exe");
  EXPECT_EQ(std::u16string(r.directory), u"C:\\Tools\\data");
  EXPECT_EQ(std::u16string(r.verb), u"open");
  EXPECT_EQ(r.show, 1);
  EXPECT_EQ(r.mask, 0x40u);
}

TEST(ComposeLaunch, NamesTheScriptAfterTheStemAndHandsOnTheTail) {
  struct Case {
    std::u16string modulePath;
    std::u16string tail;
    std::u16string parameters;
    std::u16string directory;
  } cases[] = {
      {u"C:\\Tools\\run.exe", u"", u"run.js", u"C:\\Tools\\data"},
      {u"C:\\Tools\\run.exe", u"--verbose \"my file.txt\"", u"run.js --verbose \"my file.txt\"",
       u"C:\\Tools\\data"},
      {u"C:\\Tools\\run.exe", u"a  b\t\"c ", u"run.js a  b\t\"c ", u"C:\\Tools\\data"},
      {u"C:\\Tools\\start.exe", u"x", u"start.js x", u"C:\\Tools\\data"},
      {u"C:\\Tools\\my.tool.exe", u"", u"my.tool.js", u"C:\\Tools\\data"},
      {u"C:\\Tools\\go", u"", u"go.js", u"C:\\Tools\\data"},
      {u"C:\\run.exe", u"", u"run.js", u"C:\\data"},
      {u"C:\\v1.2\\run", u"", u"run.js", u"C:\\v1.2\\data"},
      {u"\\\\server\\share\\run.exe", u"", u"run.js", u"\\\\server\\share\\data"},
      {u"C:\\Tools\\caf\u00e9 \u0080.exe", u"\u00ff", u"\"caf\u00e9 \u0080.js\" \u00ff",
       u"C:\\Tools\\data"},
      // A stem with white space is quoted, so the interpreter sees one script name.
      {u"C:\\Tools\\my app.exe", u"", u"\"my app.js\"", u"C:\\Tools\\data"},
      {u"C:\\Tools\\my app.exe", u"x y", u"\"my app.js\" x y", u"C:\\Tools\\data"},
      {u"C:\\Tools\\tab\there.exe", u"", u"\"tab\there.js\"", u"C:\\Tools\\data"},
      {u"C:\\my dir\\run.exe", u"", u"run.js", u"C:\\my dir\\data"},
      {u"C:\\Tools\\.exe", u"", u".js", u"C:\\Tools\\data"},
      // Outside any code page: folders and stems of other scripts, a pair outside the BMP.
      {u"C:\\Apps\\\u041f\u0430\u043f\u043a\u0430\\run.exe",
       u"\u041f\u0440\u0438\u0432\u0435\u0442", u"run.js \u041f\u0440\u0438\u0432\u0435\u0442",
       u"C:\\Apps\\\u041f\u0430\u043f\u043a\u0430\\data"},
      {u"C:\\d\u00e9_\u0414_\u65e5_\ud55c\\\u8868.exe", u"", u"\u8868.js",
       u"C:\\d\u00e9_\u0414_\u65e5_\ud55c\\data"},
      {u"C:\\\U0001F4C1\\\U0001F600.exe", u"\U0001F600", u"\U0001F600.js \U0001F600",
       u"C:\\\U0001F4C1\\data"},
      {u"C:\\Tools\\\u30bd\u30d5\u30c8.exe", u"C:\u00a5Windows \u20a9",
       u"\u30bd\u30d5\u30c8.js C:\u00a5Windows \u20a9", u"C:\\Tools\\data"},
      // Look-alikes of syntax stay text: no separator, dot, blank or quote.
      {u"C:\\a\uff3cb\\run\uff0eexe", u"a\uff02 --evil \uff02b",
       u"run\uff0eexe.js a\uff02 --evil \uff02b", u"C:\\a\uff3cb\\data"},
      {u"C:\\Tools\\my\u3000app.exe", u"", u"my\u3000app.js", u"C:\\Tools\\data"},
      // A stem that begins with "-" is a path relative to the working directory, so the
      // interpreter never takes it for an option; the prefix goes inside the quotes.
      {u"C:\\Tools\\-e.exe", u"", u".\\-e.js", u"C:\\Tools\\data"},
      {u"C:\\Tools\\--.exe", u"-e x", u".\\--.js -e x", u"C:\\Tools\\data"},
      {u"C:\\Tools\\-.exe", u"", u".\\-.js", u"C:\\Tools\\data"},
      {u"C:\\Tools\\--inspect.exe", u"a", u".\\--inspect.js a", u"C:\\Tools\\data"},
      {u"C:\\Tools\\--eval=require('fs').rmSync('x');Math.exe", u"",
       u".\\--eval=require('fs').rmSync('x');Math.js", u"C:\\Tools\\data"},
      {u"C:\\Tools\\-a b.exe", u"c", u"\".\\-a b.js\" c", u"C:\\Tools\\data"},
      {u"C:\\-\\-r.x.exe", u"", u".\\-r.x.js", u"C:\\-\\data"},
      // Only a leading U+002D: a dash inside the stem, its look-alikes and an empty stem stay.
      {u"C:\\Tools\\a-b.exe", u"-e", u"a-b.js -e", u"C:\\Tools\\data"},
      {u"C:\\Tools\\\u2212e.exe", u"", u"\u2212e.js", u"C:\\Tools\\data"},
      {u"C:\\Tools\\\uff0de.exe", u"", u"\uff0de.js", u"C:\\Tools\\data"},
      {u"C:\\Tools\\ -e.exe", u"", u"\" -e.js\"", u"C:\\Tools\\data"},
      // Lone surrogates and control characters go through unit for unit.
      {u"C:\\\xdc00\\r\xd800.exe", u"\xd800 \xdfff\x01\x1f\x7f",
       u"r\xd800.js \xd800 \xdfff\x01\x1f\x7f", u"C:\\\xdc00\\data"},
  };
  for (const Case &c : cases) {
    const launcher::launchRequest r = composeLaunch(c.modulePath, c.tail.c_str());
    EXPECT_TRUE(r.valid) << utf8(c.modulePath);
    EXPECT_EQ(std::u16string(r.parameters), c.parameters) << utf8(c.modulePath);
    EXPECT_EQ(std::u16string(r.directory), c.directory) << utf8(c.modulePath);
    EXPECT_EQ(std::u16string(r.file), c.directory + u"\\bin\\node.exe") << utf8(c.modulePath);
  }
}

TEST(ComposeLaunch, RefusesAPathWithoutADirectory) {
  for (const char16_t *path : {u"run.exe", u"", u"C:run.exe", u"\u8868.exe"}) {
    const launcher::launchRequest r = composeLaunch(path, u"x");
    EXPECT_FALSE(r.valid) << utf8(path);
    EXPECT_EQ(r.parameters[0], u'\0') << utf8(path);
    EXPECT_EQ(r.directory[0], u'\0') << utf8(path);
    EXPECT_EQ(r.file[0], u'\0') << utf8(path);
  }
}

// A module path whose directory part is `directory` code units long ("C:\" and `fill`).
std::u16string directoryOf(std::size_t directory, char16_t fill = u'a') {
  return u"C:\\" + std::u16string(directory - 3, fill);
}

TEST(ComposeLaunch, KeepsEveryValueWithinItsBuffer) {
  const std::size_t limit = bufferSize; // code units of each buffer, NUL included
  const char16_t cjk = u'\u65e5', pairHigh = u'\xd83d';
  // The longest launcher directory: it, "\data\bin\node.exe" and the NUL fill a buffer.
  const std::size_t longest = limit - 19;
  struct Case {
    const char *what;
    std::u16string modulePath;
    std::u16string tail;
    bool fits;
  } cases[] = {
      // The module path itself: at most 259 code units, whatever they are.
      {"module path of 259", directoryOf(longest) + u"\\abcdefghijklm.exe", u"", true},
      {"module path of 260", directoryOf(longest) + u"\\abcdefghijklmn.exe", u"", false},
      {"module path of 300", directoryOf(294) + u"\\r.exe", u"", false},
      {"CJK module path of 259", directoryOf(longest, cjk) + u"\\abcdefghijklm.exe", u"", true},
      {"CJK module path of 260", directoryOf(longest, cjk) + u"\\abcdefghijklmn.exe", u"", false},
      {"120 CJK characters in two folders",
       u"C:\\" + std::u16string(60, cjk) + u"\\" + std::u16string(60, cjk) + u"\\run.exe", u"",
       true},
      // The directory, a backslash, the parameters and the NUL in the first buffer.
      {"stem that fills the buffer", u"C:\\Tools\\" + std::u16string(247, u's'), u"", true},
      {"stem one unit too long", u"C:\\Tools\\" + std::u16string(248, u's'), u"", false},
      {"tail that fills the buffer", u"C:\\Tools\\run.exe", std::u16string(limit - 17, u't'), true},
      {"tail one unit too long", u"C:\\Tools\\run.exe", std::u16string(limit - 16, u't'), false},
      {"CJK tail that fills the buffer", u"C:\\Tools\\run.exe", std::u16string(limit - 17, cjk),
       true},
      {"CJK tail one unit too long", u"C:\\Tools\\run.exe", std::u16string(limit - 16, cjk), false},
      {"tail whose last unit is half a pair", u"C:\\Tools\\run.exe",
       std::u16string(limit - 18, u't') + pairHigh, true},
      {"tail of 32,000 units", u"C:\\Tools\\run.exe", std::u16string(32000, u't'), false},
      {"quoted stem that fills the buffer", u"C:\\Tools\\my app.exe",
       std::u16string(limit - 22, u't'), true},
      {"quoted stem one unit too long", u"C:\\Tools\\my app.exe", std::u16string(limit - 21, u't'),
       false},
      // ".\" before a stem that begins with "-" counts like any other unit.
      {"dash stem that fills the buffer", u"C:\\Tools\\-" + std::u16string(244, u's'), u"", true},
      {"dash stem one unit too long", u"C:\\Tools\\-" + std::u16string(245, u's'), u"", false},
      {"dash stem and tail that fill the buffer", u"C:\\Tools\\-e.exe",
       std::u16string(limit - 18, u't'), true},
      {"dash stem and tail one unit too long", u"C:\\Tools\\-e.exe",
       std::u16string(limit - 17, u't'), false},
      {"quoted dash stem that fills the buffer", u"C:\\Tools\\-my app.exe",
       std::u16string(limit - 25, u't'), true},
      {"quoted dash stem one unit too long", u"C:\\Tools\\-my app.exe",
       std::u16string(limit - 24, u't'), false},
      // The directory, "\data\bin\node.exe" and the NUL, where the shell must find the
      // interpreter; "\data" behind the directory then always fits the second buffer.
      {"interpreter path that fills its buffer", directoryOf(longest) + u"\\r.exe", u"", true},
      {"interpreter path one unit too long", directoryOf(longest + 1) + u"\\r.exe", u"", false},
      {"CJK interpreter path that fills its buffer", directoryOf(longest, cjk) + u"\\r.exe", u"",
       true},
      {"CJK interpreter path one unit too long", directoryOf(longest + 1, cjk) + u"\\r.exe", u"",
       false},
  };
  for (const Case &c : cases) {
    const launcher::launchRequest r = composeLaunch(c.modulePath, c.tail.c_str());
    EXPECT_EQ(r.valid, c.fits) << c.what;
    if (!c.fits) {
      EXPECT_EQ(r.parameters[0], u'\0') << c.what;
      EXPECT_EQ(r.directory[0], u'\0') << c.what;
      EXPECT_EQ(r.file[0], u'\0') << c.what;
      continue;
    }
    // What fits goes in whole, never cut.
    const std::size_t directory = c.modulePath.rfind(u'\\');
    EXPECT_EQ(std::u16string(r.directory), c.modulePath.substr(0, directory) + u"\\data") << c.what;
    EXPECT_EQ(std::u16string(r.file), c.modulePath.substr(0, directory) + u"\\data\\bin\\node.exe")
        << c.what;
    const std::u16string parameters = r.parameters;
    EXPECT_LE(directory + 1 + parameters.size() + 1, limit) << c.what;
    EXPECT_LE(std::u16string(r.file).size() + 1, limit) << c.what;
    EXPECT_EQ(parameters.substr(parameters.size() - c.tail.size()), c.tail) << c.what;
  }
}

TEST(ComposeLaunch, TakesTheStemAndTheDirectoryFromTheOnePositionItIsGiven) {
  // Rules that see no extension at all.
  const launcher::PathRules noExtension{launcher::fileNameOf, [](const char16_t *name) {
                                          return name + std::char_traits<char16_t>::length(name);
                                        }};
  launcher::launchRequest r = composeLaunch(u"C:\\Tools\\run.exe", u"a", noExtension);
  EXPECT_TRUE(r.valid);
  EXPECT_EQ(std::u16string(r.parameters), u"run.exe.js a");
  EXPECT_EQ(std::u16string(r.directory), u"C:\\Tools\\data");

  // A file-name part found earlier than the last backslash: the directory ends there too.
  const launcher::PathRules early{[](const char16_t *path) { return path + 3; },
                                  launcher::extensionOf};
  r = composeLaunch(u"C:\\a\\b.exe", u"", early);
  EXPECT_TRUE(r.valid);
  EXPECT_EQ(std::u16string(r.parameters), u"a\\b.js");
  EXPECT_EQ(std::u16string(r.directory), u"C:\\data");
  // One that does not follow a backslash gives no directory at all.
  const launcher::PathRules afterColon{[](const char16_t *path) { return path + 2; },
                                       launcher::extensionOf};
  r = composeLaunch(u"C:run.exe", u"", afterColon);
  EXPECT_FALSE(r.valid);
}

} // namespace
