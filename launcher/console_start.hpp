// The console launcher's platform half: the interpreter started as a child that shares the
// launcher's console and standard handles, held in a job that ends it with the launcher,
// waited for, and its exit code made the launcher's own.
#pragma once
#include <windows.h>

#include "console_line.hpp"

// The exit status of a launcher that started nothing: a part of the distribution missing, a
// child that could not be started, a limit passed. Neither 0 nor the 1 of a script's own error.
inline constexpr UINT notStarted = 127;

// Runs the script named after the launcher with the tail; the child's exit code, or
// notStarted after one line on standard error.
UINT runConsoleLauncher(const char16_t *tail);

// In place of the C run time's start-up: runConsoleLauncher with the tail of the wide command
// line, then the end of the process with its result as the exit status.
extern "C" [[noreturn]] void consoleStart();
