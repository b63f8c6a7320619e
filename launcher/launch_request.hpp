// The launcher's pure half: the command-line tail and the launch request composed from the
// launcher's own path. Text is UTF-16 code units, as the platform's wide calls carry it; no
// platform header: it builds and runs on any system.
#pragma once
#include <cstddef>
#include <string_view>

namespace launcher {

// Each buffer of the composition holds at most this many code units, the terminating NUL
// included.
inline constexpr std::size_t bufferSize = 260;

// The request's fixed values, in the shell's terms: the "open" verb, the window shown normally
// (SW_SHOWNORMAL), and the process handle asked for and left alone (SEE_MASK_NOCLOSEPROCESS)
// with no other bit, so the shell's own error display stays on. The platform half checks the
// numbers against the platform's names.
inline constexpr char16_t openVerb[] = u"open";
inline constexpr int showNormal = 1;
inline constexpr unsigned long launchMask = 0x40;

struct launchRequest {
  bool valid; // false: a limit was passed or the path has no directory; launch nothing
  // The interpreter by its full path, <launcher dir>\data\bin\node.exe: the shell searches
  // nowhere for a fully qualified name, so no other program can stand in for it. The shell
  // starts no program whose path passes bufferSize, so this is a limit too.
  char16_t file[bufferSize];
  char16_t parameters[bufferSize];
  char16_t directory[bufferSize];
  const char16_t *verb;
  int show;
  unsigned long mask;
};

// Where the file-name part of a path begins, and where the extension of a file-name part
// begins (its terminating NUL when it has none).
struct PathRules {
  const char16_t *(*fileName)(const char16_t *path);
  const char16_t *(*extension)(const char16_t *name);
};

const char16_t *fileNameOf(const char16_t *path);
const char16_t *extensionOf(const char16_t *name);
inline constexpr PathRules plainRules{fileNameOf, extensionOf};

// The distribution's parts, as both launchers find them from the launcher directory: the
// folder behind it, and the interpreter relative to that folder.
inline constexpr char16_t dataFolder[] = u"\\data";
inline constexpr std::size_t dataFolderLength = sizeof dataFolder / sizeof *dataFolder - 1;
inline constexpr char16_t interpreterName[] = u"bin\\node.exe";
inline constexpr std::size_t interpreterNameLength =
    sizeof interpreterName / sizeof *interpreterName - 1;

// The parts of a module path that the stem rules find, both from the one position where the
// file-name part begins: the name, where its extension begins (the stem runs between), and
// the length of the launcher directory, which ends at the backslash right before the name.
struct LauncherName {
  const char16_t *name;
  const char16_t *extension;
  std::size_t folder;
};

// False, with split untouched, when the file-name part does not follow a backslash: the path
// has no directory.
bool splitModulePath(const char16_t *path, PathRules rules, LauncherName &split);

// The command line without the program's name and the white space behind it: the end of the
// same string.
const char16_t *commandTail(const char16_t *commandLine);

// The request that starts the interpreter on the script named after the launcher (as
// .\<stem>.js when the stem begins with "-"). The module path is given with its length, as the
// platform reported it.
launchRequest composeLaunch(std::u16string_view modulePath, const char16_t *tail,
                            PathRules rules = plainRules);

} // namespace launcher
