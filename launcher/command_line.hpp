// The launcher's pure half: the command-line tail and the launch request composed from the
// launcher's own path. No platform header: it builds and runs on any system.
#pragma once
#include <cstddef>
#include <string_view>

namespace launcher {

// Both buffers of the composition hold at most this many bytes, the terminating NUL included.
inline constexpr std::size_t bufferSize = 260;

struct launchRequest {
  bool valid; // false: a limit was passed or the path has no directory; launch nothing
  const char *file;
  char parameters[bufferSize];
  char directory[bufferSize];
  const char *verb;
  int show;
  unsigned long mask;
};

// Where the file-name part of a path begins, and where the extension of a file-name part
// begins (its terminating NUL when it has none).
struct pathRules {
  const char *(*fileName)(const char *path);
  const char *(*extension)(const char *name);
};

const char *fileNameOf(const char *path);
const char *extensionOf(const char *name);
inline constexpr pathRules plainRules{fileNameOf, extensionOf};

// The command line without the program's name and the white space behind it: the end of the
// same string.
const char *commandTail(const char *commandLine);

// The request that starts the interpreter on the script named after the launcher. The module
// path is given with its length, as the platform reported it.
launchRequest composeLaunch(std::string_view modulePath, const char *tail,
                            pathRules rules = plainRules);

} // namespace launcher
