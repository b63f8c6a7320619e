#include "winsim/process.h"
#include "winsim/control.h"
#include "winsim/process_control.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace winsim {
namespace {

enum class Kind { device, job, process, thread };

struct Object {
  Kind kind;
  Device device = Device::console;
  bool inheritable = false;
  std::u16string consoleText;
  std::string bytes;
};

// The room a caller gives an attribute list holds this.
struct AttributeList {
  std::uint32_t magic;
  const HANDLE *handles;
  SIZE_T size;
};
constexpr std::uint32_t listMagic = 0x4c495354;

struct ProcessState {
  std::map<HANDLE, Object> handles;
  std::uintptr_t nextHandle = 0x100;
  HANDLE std[3] = {};
  std::map<std::string, DWORD> failureErrors;
  DWORD childExitCode = 0;
  DWORD eventDuringWait = static_cast<DWORD>(-1);
  ProcessRecord process;
  JobRecord job;
  DWORD suspendCount = 0;
  std::vector<PHANDLER_ROUTINE> consoleHandlers;
  bool ignoreCtrlC = false;
  bool endedByEvent = false;
  std::vector<std::string> calls;
};

DWORD lastError;

void freshStdHandles();

// A process starts with three console handles.
ProcessState &state() {
  static ProcessState s;
  static bool started = false;
  if (!started) {
    started = true;
    freshStdHandles();
  }
  return s;
}

HANDLE open(Kind kind, Device device = Device::console, bool inheritable = false) {
  const HANDLE h = reinterpret_cast<HANDLE>(state().nextHandle);
  state().nextHandle += 4;
  state().handles[h] = Object{kind, device, inheritable, {}, {}};
  acquire(Resource::handles);
  return h;
}

Object *find(HANDLE h, Kind kind) {
  const auto found = state().handles.find(h);
  return found != state().handles.end() && found->second.kind == kind ? &found->second : nullptr;
}

Object *findAny(HANDLE h) {
  const auto found = state().handles.find(h);
  return found == state().handles.end() ? nullptr : &found->second;
}

void freshStdHandles() {
  for (HANDLE &h : state().std)
    h = open(Kind::device, Device::console);
}

// Counts and logs the call; when the test asked it to fail, sets its error and says so.
bool enterProcess(const char *call, DWORD defaultError = ERROR_ACCESS_DENIED) {
  state().calls.emplace_back(call);
  if (!enter(call))
    return false;
  const auto found = state().failureErrors.find(call);
  lastError = found == state().failureErrors.end() ? defaultError : found->second;
  return true;
}

// A failure of the call itself (not asked for by the test).
template <typename Result> Result failed(DWORD error, Result result) {
  lastError = error;
  return result;
}

int stdIndex(DWORD which) {
  switch (which) {
  case STD_INPUT_HANDLE:
    return 0;
  case STD_OUTPUT_HANDLE:
    return 1;
  case STD_ERROR_HANDLE:
    return 2;
  default:
    return -1;
  }
}

bool isChild(HANDLE h, HANDLE ProcessRecord::*member) {
  return state().process.created && state().process.*member == h && findAny(h) != nullptr;
}

void endChild(DWORD code) {
  ProcessRecord &p = state().process;
  if (p.ended)
    return;
  p.ended = true;
  p.exitCode = code;
}

// The console's handlers, last added first, until one handles the event; the flag that ignores
// Ctrl+C handles that one.
bool deliver(DWORD event) {
  if (event == CTRL_C_EVENT && state().ignoreCtrlC)
    return true;
  const std::vector<PHANDLER_ROUTINE> &handlers = state().consoleHandlers;
  for (auto it = handlers.rbegin(); it != handlers.rend(); ++it)
    if ((*it)(event))
      return true;
  return false;
}

struct Message {
  DWORD number;
  const char16_t *text;
};
// The system's texts, in the simulation's own words.
constexpr Message messages[] = {
    {ERROR_FILE_NOT_FOUND, u"The file was not found.\r\n"},
    {ERROR_PATH_NOT_FOUND, u"The path was not found.\r\n"},
    {ERROR_ACCESS_DENIED, u"Access is denied.\r\n"},
    {ERROR_INVALID_HANDLE, u"The handle is not valid.\r\n"},
    {ERROR_NOT_ENOUGH_MEMORY, u"There is not enough memory.\r\n"},
    {ERROR_INVALID_PARAMETER, u"A parameter is not valid.\r\n"},
    {ERROR_PROC_NOT_FOUND, u"The procedure was not found.\r\n"},
    {ERROR_BAD_PATHNAME, u"The path is not valid.\r\n"},
    {ERROR_BAD_EXE_FORMAT, u"%1 is not a program of this system.\r\n"},
    {ERROR_FILENAME_EXCED_RANGE, u"The name is too long.\r\n"},
};

void appendUtf8(std::string &out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

} // namespace

HANDLE openDevice(Device device) { return open(Kind::device, device); }

void setStdHandle(DWORD which, HANDLE handle) {
  const int i = stdIndex(which);
  if (i >= 0)
    state().std[i] = handle;
}

std::u16string consoleText(HANDLE device) {
  const Object *o = find(device, Kind::device);
  return o ? o->consoleText : std::u16string();
}

std::string fileBytes(HANDLE device) {
  const Object *o = find(device, Kind::device);
  return o ? o->bytes : std::string();
}

bool isOpen(HANDLE handle) { return findAny(handle) != nullptr; }

bool isInheritable(HANDLE handle) {
  const Object *o = findAny(handle);
  return o && o->inheritable;
}

void setFailureError(const char *call, DWORD error) { state().failureErrors[call] = error; }
void setChildExitCode(DWORD code) { state().childExitCode = code; }
void setEventDuringWait(DWORD event) { state().eventDuringWait = event; }
const ProcessRecord &lastProcess() { return state().process; }
const JobRecord &lastJob() { return state().job; }
const std::vector<PHANDLER_ROUTINE> &consoleHandlers() { return state().consoleHandlers; }
bool ignoresCtrlC() { return state().ignoreCtrlC; }
bool endedByConsoleEvent() { return state().endedByEvent; }
const std::vector<std::string> &processCalls() { return state().calls; }

void resetProcess() {
  for (std::size_t n = state().handles.size(); n > 0; --n)
    release(Resource::handles);
  state() = ProcessState{};
  lastError = 0;
  freshStdHandles();
}

} // namespace winsim

using winsim::Kind;
using winsim::state;

DWORD WINAPI GetLastError(void) { return winsim::lastError; }
void WINAPI SetLastError(DWORD error) { winsim::lastError = error; }

HANDLE WINAPI GetStdHandle(DWORD which) {
  if (winsim::enterProcess("GetStdHandle", ERROR_INVALID_HANDLE))
    return INVALID_HANDLE_VALUE;
  const int i = winsim::stdIndex(which);
  if (i < 0)
    return winsim::failed(ERROR_INVALID_HANDLE, INVALID_HANDLE_VALUE);
  return state().std[i];
}

BOOL WINAPI SetHandleInformation(HANDLE handle, DWORD mask, DWORD flags) {
  if (winsim::enterProcess("SetHandleInformation", ERROR_INVALID_HANDLE))
    return FALSE;
  winsim::Object *o = winsim::findAny(handle);
  if (o == nullptr)
    return winsim::failed(ERROR_INVALID_HANDLE, FALSE);
  if (mask & HANDLE_FLAG_INHERIT)
    o->inheritable = (flags & HANDLE_FLAG_INHERIT) != 0;
  return TRUE;
}

BOOL WINAPI GetConsoleMode(HANDLE handle, LPDWORD mode) {
  if (winsim::enterProcess("GetConsoleMode", ERROR_INVALID_HANDLE))
    return FALSE;
  const winsim::Object *o = winsim::find(handle, Kind::device);
  if (o == nullptr || o->device != winsim::Device::console)
    return winsim::failed(ERROR_INVALID_HANDLE, FALSE);
  *mode = 0x7; // processed, line and echo input
  return TRUE;
}

BOOL WINAPI WriteConsoleW(HANDLE handle, const void *text, DWORD units, LPDWORD written, LPVOID) {
  if (winsim::enterProcess("WriteConsoleW"))
    return FALSE;
  winsim::Object *o = winsim::find(handle, Kind::device);
  if (o == nullptr || o->device != winsim::Device::console)
    return winsim::failed(ERROR_INVALID_HANDLE, FALSE);
  o->consoleText.append(static_cast<const char16_t *>(text), units);
  if (written)
    *written = units;
  return TRUE;
}

BOOL WINAPI WriteFile(HANDLE handle, LPCVOID bytes, DWORD size, LPDWORD written, LPVOID) {
  if (winsim::enterProcess("WriteFile"))
    return FALSE;
  winsim::Object *o = winsim::find(handle, Kind::device);
  if (o == nullptr)
    return winsim::failed(ERROR_INVALID_HANDLE, FALSE);
  o->bytes.append(static_cast<const char *>(bytes), size);
  if (written)
    *written = size;
  return TRUE;
}

BOOL WINAPI SetConsoleCtrlHandler(PHANDLER_ROUTINE handler, BOOL add) {
  if (winsim::enterProcess("SetConsoleCtrlHandler", ERROR_INVALID_PARAMETER))
    return FALSE;
  std::vector<PHANDLER_ROUTINE> &handlers = state().consoleHandlers;
  if (handler == nullptr) {
    state().ignoreCtrlC = add != FALSE;
    return TRUE;
  }
  if (add) {
    handlers.push_back(handler);
    return TRUE;
  }
  for (auto it = handlers.rbegin(); it != handlers.rend(); ++it)
    if (*it == handler) {
      handlers.erase(std::next(it).base());
      return TRUE;
    }
  return winsim::failed(ERROR_INVALID_PARAMETER, FALSE);
}

DWORD WINAPI FormatMessageW(DWORD flags, LPCVOID, DWORD message, DWORD, LPWSTR buffer, DWORD size,
                            va_list *) {
  if (winsim::enterProcess("FormatMessageW", ERROR_NOT_ENOUGH_MEMORY))
    return 0;
  if (flags != (FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS) || buffer == nullptr)
    return winsim::failed(ERROR_INVALID_PARAMETER, DWORD{0});
  for (const winsim::Message &m : winsim::messages)
    if (m.number == message) {
      const std::u16string text = m.text;
      if (text.size() + 1 > size)
        return winsim::failed(ERROR_INSUFFICIENT_BUFFER, DWORD{0});
      text.copy(buffer, text.size());
      buffer[text.size()] = u'\0';
      return static_cast<DWORD>(text.size());
    }
  return winsim::failed(ERROR_MR_MID_NOT_FOUND, DWORD{0});
}

int WINAPI WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR text, int units, LPSTR bytes,
                               int size, LPCSTR defaultChar, BOOL *usedDefault) {
  if (winsim::enterProcess("WideCharToMultiByte", ERROR_NOT_ENOUGH_MEMORY))
    return 0;
  if (codePage != CP_UTF8 || flags != 0 || defaultChar || usedDefault || text == nullptr ||
      units < 0)
    return winsim::failed(ERROR_INVALID_PARAMETER, 0);
  std::string out;
  for (int i = 0; i < units; ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    else if (c >= 0xD800 && c < 0xE000)
      c = 0xFFFD;
    winsim::appendUtf8(out, c);
  }
  if (size == 0)
    return static_cast<int>(out.size());
  if (out.size() > static_cast<std::size_t>(size))
    return winsim::failed(ERROR_INSUFFICIENT_BUFFER, 0);
  out.copy(bytes, out.size());
  return static_cast<int>(out.size());
}

BOOL WINAPI InitializeProcThreadAttributeList(LPPROC_THREAD_ATTRIBUTE_LIST list, DWORD count,
                                              DWORD flags, SIZE_T *size) {
  if (winsim::enterProcess("InitializeProcThreadAttributeList", ERROR_NOT_ENOUGH_MEMORY))
    return FALSE;
  if (count != 1 || flags != 0 || size == nullptr)
    return winsim::failed(ERROR_INVALID_PARAMETER, FALSE);
  if (list == nullptr || *size < sizeof(winsim::AttributeList)) {
    *size = sizeof(winsim::AttributeList);
    return winsim::failed(ERROR_INSUFFICIENT_BUFFER, FALSE);
  }
  *reinterpret_cast<winsim::AttributeList *>(list) = {winsim::listMagic, nullptr, 0};
  winsim::acquire(winsim::Resource::attributeLists);
  return TRUE;
}

BOOL WINAPI UpdateProcThreadAttribute(LPPROC_THREAD_ATTRIBUTE_LIST list, DWORD flags,
                                      DWORD_PTR attribute, PVOID value, SIZE_T size, PVOID previous,
                                      SIZE_T *returnSize) {
  if (winsim::enterProcess("UpdateProcThreadAttribute", ERROR_INVALID_PARAMETER))
    return FALSE;
  auto *l = reinterpret_cast<winsim::AttributeList *>(list);
  if (l == nullptr || l->magic != winsim::listMagic || flags != 0 ||
      attribute != PROC_THREAD_ATTRIBUTE_HANDLE_LIST || value == nullptr || size == 0 ||
      size % sizeof(HANDLE) != 0 || previous || returnSize)
    return winsim::failed(ERROR_INVALID_PARAMETER, FALSE);
  l->handles = static_cast<const HANDLE *>(value);
  l->size = size;
  return TRUE;
}

void WINAPI DeleteProcThreadAttributeList(LPPROC_THREAD_ATTRIBUTE_LIST list) {
  winsim::enterProcess("DeleteProcThreadAttributeList");
  auto *l = reinterpret_cast<winsim::AttributeList *>(list);
  if (l == nullptr || l->magic != winsim::listMagic) {
    std::fprintf(stderr, "winsim: DeleteProcThreadAttributeList of a list not initialised\n");
    std::abort();
  }
  l->magic = 0;
  winsim::release(winsim::Resource::attributeLists);
}

HANDLE WINAPI CreateJobObjectW(LPSECURITY_ATTRIBUTES attributes, LPCWSTR name) {
  if (winsim::enterProcess("CreateJobObjectW", ERROR_NOT_ENOUGH_MEMORY))
    return nullptr;
  if (name != nullptr)
    return winsim::failed(ERROR_INVALID_PARAMETER, HANDLE{nullptr});
  const bool inheritable = attributes && attributes->bInheritHandle;
  const HANDLE job = winsim::open(Kind::job, winsim::Device::console, inheritable);
  state().job = winsim::JobRecord{true, inheritable, 0, job};
  return job;
}

BOOL WINAPI SetInformationJobObject(HANDLE job, JOBOBJECTINFOCLASS kind, LPVOID information,
                                    DWORD size) {
  if (winsim::enterProcess("SetInformationJobObject"))
    return FALSE;
  if (winsim::find(job, Kind::job) == nullptr || job != state().job.handle)
    return winsim::failed(ERROR_INVALID_HANDLE, FALSE);
  if (kind != JobObjectExtendedLimitInformation || information == nullptr ||
      size != sizeof(JOBOBJECT_EXTENDED_LIMIT_INFORMATION))
    return winsim::failed(ERROR_INVALID_PARAMETER, FALSE);
  state().job.limits = static_cast<JOBOBJECT_EXTENDED_LIMIT_INFORMATION *>(information)
                           ->BasicLimitInformation.LimitFlags;
  return TRUE;
}

BOOL WINAPI AssignProcessToJobObject(HANDLE job, HANDLE process) {
  if (winsim::enterProcess("AssignProcessToJobObject"))
    return FALSE;
  if (winsim::find(job, Kind::job) == nullptr || job != state().job.handle ||
      !winsim::isChild(process, &winsim::ProcessRecord::process))
    return winsim::failed(ERROR_INVALID_HANDLE, FALSE);
  state().process.inJob = true;
  return TRUE;
}

BOOL WINAPI CreateProcessW(LPCWSTR application, LPWSTR commandLine, LPSECURITY_ATTRIBUTES,
                           LPSECURITY_ATTRIBUTES, BOOL inheritHandles, DWORD flags, LPVOID,
                           LPCWSTR directory, LPSTARTUPINFOW startup,
                           LPPROCESS_INFORMATION information) {
  winsim::ProcessRecord &p = state().process;
  p = winsim::ProcessRecord{};
  if (winsim::enterProcess("CreateProcessW", ERROR_FILE_NOT_FOUND))
    return FALSE;
  if (startup == nullptr || information == nullptr)
    return winsim::failed(ERROR_INVALID_PARAMETER, FALSE);
  p.application = application ? application : u"";
  p.directory = directory ? directory : u"";
  if (commandLine) {
    p.commandLine = commandLine;
    // The platform writes into the command line while it parses it: a constant one faults.
    volatile char16_t *first = commandLine;
    *first = *first;
  }
  p.inheritHandles = inheritHandles;
  p.flags = flags;
  p.startupSize = startup->cb;
  p.startupFlags = startup->dwFlags;
  p.stdInput = startup->hStdInput;
  p.stdOutput = startup->hStdOutput;
  p.stdError = startup->hStdError;
  const bool extended = (flags & EXTENDED_STARTUPINFO_PRESENT) != 0;
  if (startup->cb != (extended ? sizeof(STARTUPINFOEXW) : sizeof(STARTUPINFOW)))
    return winsim::failed(ERROR_INVALID_PARAMETER, FALSE);
  if (extended) {
    const auto *list = reinterpret_cast<const winsim::AttributeList *>(
        reinterpret_cast<LPSTARTUPINFOEXW>(startup)->lpAttributeList);
    if (list == nullptr || list->magic != winsim::listMagic)
      return winsim::failed(ERROR_INVALID_PARAMETER, FALSE);
    if (list->handles) {
      p.hasHandleList = true;
      p.handleList.assign(list->handles, list->handles + list->size / sizeof(HANDLE));
      for (HANDLE h : p.handleList)
        if (!winsim::isInheritable(h))
          return winsim::failed(ERROR_INVALID_PARAMETER, FALSE);
    }
  }
  // What the child inherits: the list, or with none every inheritable handle.
  if (inheritHandles && p.hasHandleList)
    p.inherited = p.handleList;
  else if (inheritHandles)
    for (const auto &[h, o] : state().handles)
      if (o.inheritable)
        p.inherited.push_back(h);
  p.created = true;
  p.process = winsim::open(Kind::process);
  p.thread = winsim::open(Kind::thread);
  state().suspendCount = (flags & CREATE_SUSPENDED) ? 1 : 0;
  p.resumed = state().suspendCount == 0;
  *information = PROCESS_INFORMATION{p.process, p.thread, 0x500, 0x504};
  return TRUE;
}

DWORD WINAPI ResumeThread(HANDLE thread) {
  if (winsim::enterProcess("ResumeThread"))
    return static_cast<DWORD>(-1);
  if (!winsim::isChild(thread, &winsim::ProcessRecord::thread))
    return winsim::failed(ERROR_INVALID_HANDLE, static_cast<DWORD>(-1));
  const DWORD before = state().suspendCount;
  if (before > 0 && --state().suspendCount == 0)
    state().process.resumed = true;
  return before;
}

BOOL WINAPI TerminateProcess(HANDLE process, UINT exitCode) {
  if (winsim::enterProcess("TerminateProcess"))
    return FALSE;
  if (!winsim::isChild(process, &winsim::ProcessRecord::process))
    return winsim::failed(ERROR_INVALID_HANDLE, FALSE);
  if (!state().process.ended)
    state().process.terminated = true;
  winsim::endChild(exitCode);
  return TRUE;
}

DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD) {
  if (winsim::enterProcess("WaitForSingleObject", ERROR_INVALID_HANDLE))
    return WAIT_FAILED;
  if (!winsim::isChild(handle, &winsim::ProcessRecord::process))
    return winsim::failed(ERROR_INVALID_HANDLE, WAIT_FAILED);
  winsim::ProcessRecord &p = state().process;
  if (!p.resumed && !p.ended) {
    std::fprintf(stderr, "winsim: waiting for a process that was never resumed\n");
    std::abort();
  }
  if (state().eventDuringWait != static_cast<DWORD>(-1) && !p.ended)
    state().endedByEvent = !winsim::deliver(state().eventDuringWait);
  winsim::endChild(state().childExitCode);
  return WAIT_OBJECT_0;
}

BOOL WINAPI GetExitCodeProcess(HANDLE process, LPDWORD exitCode) {
  if (winsim::enterProcess("GetExitCodeProcess"))
    return FALSE;
  if (!winsim::isChild(process, &winsim::ProcessRecord::process))
    return winsim::failed(ERROR_INVALID_HANDLE, FALSE);
  *exitCode = state().process.ended ? state().process.exitCode : STILL_ACTIVE;
  return TRUE;
}

BOOL WINAPI CloseHandle(HANDLE handle) {
  if (winsim::enterProcess("CloseHandle", ERROR_INVALID_HANDLE))
    return FALSE;
  const auto found = state().handles.find(handle);
  if (found == state().handles.end())
    return winsim::failed(ERROR_INVALID_HANDLE, FALSE);
  const bool job = found->second.kind == Kind::job;
  state().handles.erase(found);
  winsim::release(winsim::Resource::handles);
  winsim::ProcessRecord &p = state().process;
  if (job && (state().job.limits & JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE) && p.inJob && !p.ended) {
    p.endedByJob = true;
    winsim::endChild(0);
  }
  return TRUE;
}
