// The launcher's plain path rules against those its platform half takes from the shell
// (PathFindFileNameW and PathFindExtensionW; under Wine on the win32 build): both find the same
// positions in the same module paths and compose the same requests.
#include "start.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PathRules, AgreeWithThePlatformOnModulePaths) {
  const std::u16string paths[] = {
      u"C:\\Tools\\run.exe",
      u"C:\\Tools\\start.exe",
      u"C:\\Tools\\my.tool.exe",
      u"C:\\Tools\\go",
      u"C:\\Tools\\my app.exe",
      u"C:\\run.exe",
      u"C:\\v1.2\\run",
      u"C:\\v1.2\\run.exe",
      u"\\\\server\\share\\run.exe",
      u"C:\\Tools\\.exe",
      u"C:\\Tools\\run.",
      u"C:\\Tools\\a..b.exe",
      u"C:\\my dir\\run.exe",
      u"C:\\Tools\\caf\u00e9.exe",
      u"C:\\Tools\\\u0080\u00ff.exe",
      u"Z:\\tmp\\e2e\\L\\x.y",
      u"C:\\a\\b\\c\\d.e.f.exe",
      // Code units of no single-byte code page, and the two that are a backslash in one.
      u"C:\\Apps\\\u041f\u0430\u043f\u043a\u0430\\run.exe",
      u"C:\\d\u00e9_\u0414_\u65e5_\ud55c\\\u8868.exe",
      u"C:\\Tools\\\u30bd\u30d5\u30c8.exe",
      u"C:\\\u00a5\\\u20a9.exe",
      u"C:\\a\uff3cb\\run\uff0eexe",
      u"C:\\\U0001F4C1\\\U0001F600.exe",
      u"C:\\\xdc00\\r\xd800.exe",
      u"C:\\" + std::u16string(120, u'\u65e5') + u"\\run.exe",
  };
  ASSERT_TRUE(loadShellCalls());
  const launcher::PathRules &platform = shellPathRules;
  for (std::size_t i = 0; i < std::size(paths); ++i) {
    const std::u16string &path = paths[i];
    const char16_t *p = path.c_str();
    const char16_t *name = launcher::fileNameOf(p);
    EXPECT_EQ(name - p, platform.fileName(p) - p) << "path " << i;
    EXPECT_EQ(launcher::extensionOf(name) - p, platform.extension(name) - p) << "path " << i;

    const launcher::launchRequest plain = launcher::composeLaunch(path, u"a b");
    const launcher::launchRequest native = launcher::composeLaunch(path, u"a b", platform);
    EXPECT_EQ(plain.valid, native.valid) << "path " << i;
    EXPECT_EQ(std::u16string(plain.parameters), std::u16string(native.parameters)) << "path " << i;
    EXPECT_EQ(std::u16string(plain.directory), std::u16string(native.directory)) << "path " << i;
  }
}

} // namespace
