// lua-host SCRIPT [ARGS...]: runs a Lua test script with the global table `host`, which makes
// windows, dispatches and sends messages, and starts further hosts.
#include "host_platform.hpp"
#include "lua_int32.hpp"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr const char *windowClassName = "LuaHostWindow";

struct HostWindow {
  HWND handle;
  LRESULT result;
  lua_Integer copies; // WM_COPYDATA messages that reached the window's own procedure
};

std::vector<HostWindow> hostWindows;
bool quitRequested = false;
std::int32_t lingerMs = 0;
lua_State *hostState = nullptr;

HostWindow *findHostWindow(HWND window) {
  for (HostWindow &w : hostWindows)
    if (w.handle == window)
      return &w;
  return nullptr;
}

LRESULT CALLBACK hostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COPYDATA) {
    HostWindow *w = findHostWindow(window);
    if (!w)
      return 0;
    ++w->copies;
    return w->result;
  }
  // The platform may hand the handle to a later window.
  if (message == WM_NCDESTROY)
    if (HostWindow *w = findHostWindow(window))
      *w = {nullptr, 0, 0};
  return DefWindowProcA(window, message, wParam, lParam);
}

bool registerWindowClass() {
  static bool registered = false;
  if (registered)
    return true;
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = hostWindowProc;
  windowClass.hInstance = hostInstance();
  windowClass.lpszClassName = windowClassName;
  registered = RegisterClassA(&windowClass) != 0;
  return registered;
}

// Dispatches messages until `ms` have passed, or until host.quit() when `stoppable`. True when
// it ended because of host.quit().
bool dispatchFor(std::int32_t ms, bool stoppable) {
  using clock = std::chrono::steady_clock;
  auto deadline = clock::now() + std::chrono::milliseconds(ms > 0 ? ms : 0);
  for (;;) {
    MSG msg;
    while (!(stoppable && quitRequested) && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
      DispatchMessageA(&msg);
    if (stoppable && quitRequested) {
      quitRequested = false;
      return true;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now());
    if (left.count() <= 0 || !waitForMessages(static_cast<DWORD>(left.count())))
      return false;
  }
}

int makeWindow(lua_State *L) {
  LRESULT result = optPointerValue(L, 1);
  // A message-only window costs a tenth of a top-level one to make under Wine.
  bool messageOnly = lua_toboolean(L, 2) != 0;
  HWND window = nullptr;
  if (registerWindowClass() && messageOnly)
    window = CreateWindowExA(0, windowClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             hostInstance(), nullptr);
  else if (registerWindowClass())
    window = CreateWindowExA(0, windowClassName, "lua-host", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                             hostInstance(), nullptr);
  if (!window) {
    lua_pushnil(L);
    return 1;
  }
  if (HostWindow *free = findHostWindow(nullptr))
    *free = {window, result, 0};
  else
    hostWindows.push_back({window, result, 0});
  pushInt32(L, static_cast<std::int32_t>(reinterpret_cast<LONG_PTR>(window)));
  return 1;
}

// host.received(h): how many WM_COPYDATA messages reached the window's own procedure.
int received(lua_State *L) {
  HostWindow *w = findHostWindow(checkWindow(L, 1));
  lua_pushinteger(L, w ? w->copies : 0);
  return 1;
}

// host.stackpos(): where this C function's frame lies on the thread's C stack, in bytes.
int stackPosition(lua_State *L) {
  volatile char here = 0;
  lua_pushnumber(L, static_cast<lua_Number>(reinterpret_cast<std::uintptr_t>(&here)));
  return 1;
}

int pump(lua_State *L) {
  lua_pushboolean(L, dispatchFor(optInt32(L, 1, 0), true));
  return 1;
}

int quit(lua_State *) {
  quitRequested = true;
  return 0;
}

int exitHost(lua_State *L) {
  int status = optInt32(L, 1, 0);
  std::fflush(stdout);
  std::fflush(stderr);
  std::exit(status);
}

int post(lua_State *L) {
  BOOL posted = PostMessageA(checkWindow(L, 1), static_cast<UINT>(checkInt32(L, 2)),
                             toWParam(optPointerValue(L, 3)), toLParam(optPointerValue(L, 4)));
  pushInt32(L, posted);
  return 1;
}

int sendRaw(lua_State *L) {
  LRESULT result = SendMessageA(checkWindow(L, 1), static_cast<UINT>(checkInt32(L, 2)),
                                toWParam(optPointerValue(L, 3)), toLParam(optPointerValue(L, 4)));
  pushPointerValue(L, result);
  return 1;
}

int copyData(lua_State *L) {
  HWND window = checkWindow(L, 1);
  size_t length;
  const char *bytes = luaL_checklstring(L, 2, &length);
  std::int32_t count = optInt32(L, 3, static_cast<std::int32_t>(length));
  luaL_argcheck(L, count >= 0 && static_cast<size_t>(count) <= length, 3,
                "cbData must lie between 0 and the length of the bytes");
  COPYDATASTRUCT data{0, static_cast<DWORD>(count), const_cast<char *>(bytes)};
  LRESULT result = SendMessageA(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
  pushPointerValue(L, result);
  return 1;
}

// The host state's allocator: Lua's own, except that host.failalloc can make one allocation fail.
lua_Alloc luaAlloc;
std::size_t failFrom = 0; // the next allocation of this many bytes or more fails; 0: none
lua_Integer failedAllocations = 0;

void *hostAlloc(void *ud, void *block, std::size_t oldSize, std::size_t size) {
  if (failFrom != 0 && size > oldSize && size >= failFrom) {
    failFrom = 0;
    ++failedAllocations;
    return nullptr;
  }
  return luaAlloc(ud, block, oldSize, size);
}

// host.failalloc([bytes]): arms the failure (none without bytes); gives how many allocations
// failed since the previous call.
int failAlloc(lua_State *L) {
  failFrom = static_cast<std::size_t>(optInt32(L, 1, 0));
  lua_pushinteger(L, failedAllocations);
  failedAllocations = 0;
  return 1;
}

// host.top(thread): the height of the thread's stack.
int stackTop(lua_State *L) {
  luaL_checktype(L, 1, LUA_TTHREAD);
  lua_pushinteger(L, lua_gettop(lua_tothread(L, 1)));
  return 1;
}

int linger(lua_State *L) {
  lingerMs = checkInt32(L, 1);
  return 0;
}

// lua_tointeger as this runtime has it, to set beside the module's own rule.
int luaToInteger(lua_State *L) {
  lua_pushinteger(L, lua_tointeger(L, 1));
  return 1;
}

int shortPath(lua_State *L) {
  char buffer[MAX_PATH];
  DWORD length = GetShortPathNameA(luaL_checkstring(L, 1), buffer, sizeof buffer);
  if (length >= 1 && length < sizeof buffer)
    lua_pushstring(L, buffer);
  else
    lua_pushnil(L);
  return 1;
}

const luaL_Reg hostFunctions[] = {
    {"window", makeWindow},      {"pump", pump},           {"quit", quit},
    {"exit", exitHost},          {"post", post},           {"sendraw", sendRaw},
    {"copydata", copyData},      {"spawn", spawnHost},     {"wait", waitHost},
    {"linger", linger},          {"shortpath", shortPath}, {"tointeger", luaToInteger},
    {"failalloc", failAlloc},    {"top", stackTop},        {"received", received},
    {"stackpos", stackPosition}, {nullptr, nullptr},
};

void openHost(lua_State *L) {
  luaL_register(L, "host", hostFunctions);
  lua_pushstring(L, hostPlatform);
  lua_setfield(L, -2, "platform");
  openPlatform(L);
  lua_pop(L, 1);
}

// package.cpath starts with the host's own folder, so that require finds the module there.
void setModulePath(lua_State *L) {
  char folder[MAX_PATH];
  if (!hostFolder(folder, sizeof folder))
    return;
  lua_getglobal(L, "package");
  lua_getfield(L, -1, "cpath");
  lua_pushfstring(L, "%s%s;%s", folder, modulePattern, lua_tostring(L, -1));
  lua_setfield(L, -3, "cpath");
  lua_pop(L, 2);
}

// arg[0] is the script, arg[1..] its arguments, arg[-1] the host itself.
void setArguments(lua_State *L, int argc, char **argv) {
  lua_createtable(L, argc - 2, 2);
  for (int i = 0; i < argc; ++i) {
    lua_pushstring(L, argv[i]);
    lua_rawseti(L, -2, i - 1);
  }
  lua_setglobal(L, "arg");
}

int traceback(lua_State *L) {
  if (!lua_isstring(L, 1))
    lua_pushliteral(L, "(error object is not a string)");
  lua_getglobal(L, "debug");
  if (lua_istable(L, -1)) {
    lua_getfield(L, -1, "traceback");
    if (lua_isfunction(L, -1)) {
      lua_pushvalue(L, lua_isstring(L, 1) ? 1 : 2);
      lua_pushinteger(L, 2);
      lua_call(L, 2, 1);
    }
  }
  return 1;
}

// Runs the script with its arguments as `...`; false (the message on the stack) on error.
bool runScript(lua_State *L, const char *script, int argc, char **argv) {
  lua_pushcfunction(L, traceback);
  if (luaL_loadfile(L, script) != 0)
    return false;
  for (int i = 2; i < argc; ++i)
    lua_pushstring(L, argv[i]);
  return lua_pcall(L, argc - 2, 0, 1) == 0;
}

} // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fputs("usage: lua-host SCRIPT [ARGS...]\n", stderr);
    return 1;
  }
  lua_State *L = luaL_newstate();
  if (!L) {
    std::fputs("lua-host: cannot create a Lua state\n", stderr);
    return 1;
  }
  hostState = L;
  void *allocData;
  luaAlloc = lua_getallocf(L, &allocData);
  lua_setallocf(L, hostAlloc, allocData);
  luaL_openlibs(L);
  setModulePath(L);
  openHost(L);
  setArguments(L, argc, argv);
  if (!runScript(L, argv[1], argc, argv)) {
    std::fprintf(stderr, "lua-host: %s\n", lua_tostring(L, -1));
    std::fflush(stderr);
    lua_close(L);
    return 1;
  }
  lua_close(L);
  hostState = nullptr;
  if (lingerMs > 0)
    dispatchFor(lingerMs, false);
  std::fflush(stdout);
  return 0;
}
