// The console launcher's pure half: the command line that starts the interpreter by its full
// path on the script by its full path, and the one line that reports a failure. UTF-16 code
// units, as launch_request.hpp; no platform header.
#pragma once
#include <cstddef>
#include <string_view>

#include "launch_request.hpp"

namespace launcher {

// The most a process's command line holds, its NUL included.
inline constexpr std::size_t commandLineSize = 32767;
// Room for the interpreter's path as the message names it, also when it is over its limit.
inline constexpr std::size_t reportedPathSize = 2 * bufferSize;

enum class ConsoleOutcome {
  ready,
  noDirectory,   // the module path has no directory
  pathTooLong,   // the module path passes bufferSize (or the platform cut it)
  folderTooLong, // <dir>\data\bin\node.exe and its NUL pass bufferSize
  lineTooLong,   // the command line and its NUL pass commandLineSize
};

struct ConsoleLaunch {
  ConsoleOutcome outcome;
  // <dir>\data\bin\node.exe: the program to start, and the path a failure names. Empty when
  // the module path has no directory or is too long.
  char16_t interpreterPath[reportedPathSize];
  // Units of the command line, its NUL not counted; 0 unless ready.
  std::size_t lineLength;
};

// Composes into line (commandLineSize units) "<dir>\data\bin\node.exe" "<dir>\data\<stem>.js",
// then one blank and the tail when it is not empty. Nothing but a NUL at line[0] unless ready.
ConsoleLaunch composeConsoleLaunch(std::u16string_view modulePath, const char16_t *tail,
                                   char16_t *line, PathRules rules = plainRules);

// Room for a failure's line, its NUL included.
inline constexpr std::size_t reportSize = 1024;

// Composes into report (reportSize units) "<program>: cannot start <path>: <message> (error
// <number>)" and a line end, where message is the system's text with its own line end and
// trailing blanks dropped and its insert %1 filled in with the path; a program name that is empty
// leaves out its part. What does not fit is cut, the line end always kept. Its length, the NUL
// not counted.
std::size_t composeReport(char16_t *report, const char16_t *program, const char16_t *path,
                          const char16_t *message, unsigned long error);

} // namespace launcher
