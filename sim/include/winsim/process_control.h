// Test controls of the console launcher's platform: the standard handles and what was written
// to them, the child's exit code and a console event while it runs, the error a failing call
// gives, and the record of the process created, its job and the handles still open. Not part
// of the platform interface. Every handle the area opens is counted as Resource::handles.
#pragma once
#include "winsim/process.h"

#include <string>
#include <vector>

namespace winsim {

enum class Device { console, file, pipe };

// An open handle of a device, as the process got it from its caller (counted like any other).
HANDLE openDevice(Device device);
// What GetStdHandle gives for STD_INPUT_HANDLE, STD_OUTPUT_HANDLE or STD_ERROR_HANDLE: any
// value, null and INVALID_HANDLE_VALUE included. By default a console's handle each, three
// distinct ones.
void setStdHandle(DWORD which, HANDLE handle);

// What was written to a device's handle: through WriteConsoleW and through WriteFile.
std::u16string consoleText(HANDLE device);
std::string fileBytes(HANDLE device);

bool isOpen(HANDLE handle);
bool isInheritable(HANDLE handle);

// The error that a call of this area made to fail by failCall gives (its own default otherwise:
// ERROR_ACCESS_DENIED, ERROR_NOT_ENOUGH_MEMORY for the allocating ones).
void setFailureError(const char *call, DWORD error);

// The code the child ends with once it has run. Default 0.
void setChildExitCode(DWORD code);
// A console event (CTRL_C_EVENT, ...) that arrives while the launcher waits for its child: the
// handlers run, last added first, until one says it handled it.
void setEventDuringWait(DWORD event);

// The last CreateProcessW call as it was asked and what became of its child.
struct ProcessRecord {
  bool created = false;
  std::u16string application, commandLine, directory;
  BOOL inheritHandles = FALSE;
  DWORD flags = 0;
  DWORD startupSize = 0, startupFlags = 0;
  HANDLE stdInput = nullptr, stdOutput = nullptr, stdError = nullptr;
  bool hasHandleList = false;
  std::vector<HANDLE> handleList;
  // The handles the child inherited.
  std::vector<HANDLE> inherited;
  // The child's state: resumed, in a job, ended (by itself, terminated or by its job), its
  // exit code.
  bool resumed = false, inJob = false, ended = false, terminated = false, endedByJob = false;
  DWORD exitCode = STILL_ACTIVE;
  HANDLE process = nullptr, thread = nullptr;
};
const ProcessRecord &lastProcess();

// The last job created: its limits, whether its handle is inheritable.
struct JobRecord {
  bool created = false;
  bool inheritable = false;
  DWORD limits = 0;
  HANDLE handle = nullptr;
};
const JobRecord &lastJob();

// The console's handlers in the order added, and whether the "ignore Ctrl+C" flag is set.
const std::vector<PHANDLER_ROUTINE> &consoleHandlers();
bool ignoresCtrlC();
// An event that no handler said it handled ends the process; the event delivered during the
// wait, and whether the launcher was ended by it.
bool endedByConsoleEvent();

// The calls of this area in the order they were made since the last reset.
const std::vector<std::string> &processCalls();

// Closes every handle, forgets every record and restores the defaults (three fresh console
// handles).
void resetProcess();

} // namespace winsim
