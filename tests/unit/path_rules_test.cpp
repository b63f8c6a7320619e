// The launcher's own path rules against the platform's PathFindFileNameA and PathFindExtensionA
// (under Wine on the win32 build): both find the same positions in the same module paths.
#include <windows.h>

#include <shlwapi.h>

#include "command_line.hpp"

#include <gtest/gtest.h>

namespace {

const char *platformFileName(const char *path) { return PathFindFileNameA(path); }
const char *platformExtension(const char *name) { return PathFindExtensionA(name); }

TEST(PathRules, AgreeWithThePlatformOnModulePaths) {
  const char *paths[] = {
      "C:\\Tools\\run.exe",   "C:\\Tools\\start.exe",   "C:\\Tools\\my.tool.exe",
      "C:\\Tools\\go",        "C:\\Tools\\my app.exe",  "C:\\run.exe",
      "C:\\v1.2\\run",        "C:\\v1.2\\run.exe",      "\\\\server\\share\\run.exe",
      "C:\\Tools\\.exe",      "C:\\Tools\\run.",        "C:\\Tools\\a..b.exe",
      "C:\\my dir\\run.exe",  "C:\\Tools\\caf\xe9.exe", "C:\\Tools\\\x80\xff.exe",
      "Z:\\tmp\\e2e\\L\\x.y", "C:\\a\\b\\c\\d.e.f.exe",
  };
  for (const char *path : paths) {
    const char *name = launcher::fileNameOf(path);
    EXPECT_EQ(name - path, PathFindFileNameA(path) - path) << path;
    EXPECT_EQ(launcher::extensionOf(name) - path, PathFindExtensionA(name) - path) << path;

    const launcher::pathRules platform{platformFileName, platformExtension};
    const launcher::launchRequest plain = launcher::composeLaunch(path, "a b");
    const launcher::launchRequest native = launcher::composeLaunch(path, "a b", platform);
    EXPECT_EQ(plain.valid, native.valid) << path;
    EXPECT_STREQ(plain.parameters, native.parameters) << path;
    EXPECT_STREQ(plain.directory, native.directory) << path;
  }
}

} // namespace
