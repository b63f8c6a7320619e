// lua-host on Windows: further hosts are processes of the same program.
#include "host_platform.hpp"
#include "lua_int32.hpp"

#include <cstring>
#include <vector>

const char *const hostPlatform = "win32";
const char *const modulePattern = "?.dll";

namespace {

struct Child {
  DWORD id;
  HANDLE process;
};

std::vector<Child> children;

// One argument as the C run time's command-line parser reads it back.
void addQuoted(luaL_Buffer *b, const char *s) {
  if (*s && !std::strpbrk(s, " \t\n\v\"")) {
    luaL_addstring(b, s);
    return;
  }
  luaL_addchar(b, '"');
  for (;;) {
    size_t backslashes = 0;
    while (*s == '\\') {
      ++s;
      ++backslashes;
    }
    if (!*s) {
      for (size_t i = 0; i < 2 * backslashes; ++i)
        luaL_addchar(b, '\\');
      break;
    }
    size_t count = *s == '"' ? 2 * backslashes + 1 : backslashes;
    for (size_t i = 0; i < count; ++i)
      luaL_addchar(b, '\\');
    luaL_addchar(b, *s++);
  }
  luaL_addchar(b, '"');
}

} // namespace

bool hostFolder(char *buffer, DWORD size) {
  DWORD length = GetModuleFileNameA(nullptr, buffer, size);
  if (length == 0 || length >= size)
    return false;
  while (length > 0 && buffer[length - 1] != '\\' && buffer[length - 1] != '/')
    --length;
  buffer[length] = '\0';
  return length > 0;
}

HINSTANCE hostInstance() { return GetModuleHandleA(nullptr); }

bool waitForMessages(DWORD ms) {
  MsgWaitForMultipleObjects(0, nullptr, FALSE, ms, QS_ALLINPUT);
  return true;
}

int spawnHost(lua_State *L) {
  int top = lua_gettop(L);
  luaL_checkstring(L, 1);
  char program[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, program, sizeof program);
  if (length == 0 || length >= sizeof program)
    return luaL_error(L, "cannot find the host's own program");
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  addQuoted(&b, program);
  for (int i = 1; i <= top; ++i) {
    luaL_addchar(&b, ' ');
    addQuoted(&b, luaL_checkstring(L, i));
  }
  luaL_pushresult(&b);
  // CreateProcessA may write to the command line: hand it a copy of its own.
  std::vector<char> commandLine(lua_tostring(L, -1), lua_tostring(L, -1) + lua_objlen(L, -1) + 1);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION info{};
  if (!CreateProcessA(program, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &info)) {
    lua_pushnil(L);
    return 1;
  }
  CloseHandle(info.hThread);
  children.push_back({info.dwProcessId, info.hProcess});
  pushInt32(L, static_cast<std::int32_t>(info.dwProcessId));
  return 1;
}

// Messages that other threads send to this thread's windows are handled while it waits, so a
// child can send to its parent's windows; posted messages stay queued for host.pump.
int waitHost(lua_State *L) {
  DWORD id = static_cast<DWORD>(checkInt32(L, 1));
  std::int32_t ms = optInt32(L, 2, 0);
  auto child = children.begin();
  while (child != children.end() && child->id != id)
    ++child;
  if (child == children.end())
    return luaL_argerror(L, 1, "no process started by this host");
  DWORD start = GetTickCount();
  DWORD limit = ms > 0 ? static_cast<DWORD>(ms) : 0;
  for (;;) {
    DWORD spent = GetTickCount() - start;
    DWORD left = spent < limit ? limit - spent : 0;
    DWORD woke = MsgWaitForMultipleObjects(1, &child->process, FALSE, left, QS_SENDMESSAGE);
    if (woke == WAIT_OBJECT_0)
      break;
    if (woke == WAIT_OBJECT_0 + 1) {
      MSG msg;
      PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
      continue;
    }
    if (woke == WAIT_TIMEOUT) {
      lua_pushnil(L);
      return 1;
    }
    return luaL_error(L, "waiting for process %d failed", static_cast<int>(id));
  }
  DWORD status = 0;
  GetExitCodeProcess(child->process, &status);
  CloseHandle(child->process);
  children.erase(child);
  pushInt32(L, static_cast<std::int32_t>(status));
  return 1;
}

void openPlatform(lua_State *) {}
