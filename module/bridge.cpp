#include <windows.h>

#include "copy_data.hpp"
#include "functions.hpp"
#include "listener.hpp"
#include "lua_args.hpp"

namespace tovrel {
namespace {

// Process-wide, shared by every Lua state that loads the module.
Listener listener;
SubclassTable subclasses;
lua_State *savedState; // the handler thread of the state of the latest msgListen, or null
bool modulePinned;

// Registry key of a state's anchor: its handler thread and the finalizer that ends listening.
char anchorKey;

struct Message {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

std::uintptr_t windowKey(HWND hwnd) { return reinterpret_cast<std::uintptr_t>(hwnd); }

WNDPROC procedure(LONG_PTR value) { return reinterpret_cast<WNDPROC>(value); }

LONG_PTR procedureValue(WNDPROC proc) { return reinterpret_cast<LONG_PTR>(proc); }

void pushReceivedText(lua_State *L, LPARAM lParam) {
  const COPYDATASTRUCT *cds = reinterpret_cast<const COPYDATASTRUCT *>(lParam);
  if (cds == nullptr) {
    lua_pushnil(L); // a WM_COPYDATA that carries no structure
    return;
  }
  std::string_view text = receivedText({cds->lpData, static_cast<std::uint32_t>(cds->cbData)});
  pushBytes(L, text.empty() ? "" : text.data(), text.size());
}

// Runs protected: the lookup (metamethods of the globals included) and the handler's call.
int callHandler(lua_State *L) {
  const Message *m = static_cast<const Message *>(lua_touserdata(L, 1));
  if (!lua_checkstack(L, 6))
    return 0;
  lua_getfield(L, LUA_GLOBALSINDEX, listener.handlerName);
  if (lua_type(L, -1) != LUA_TFUNCTION)
    return 0;
  pushHandle(L, m->hwnd);
  pushInt32Of(L, m->msg);
  pushInt32Of(L, m->wParam);
  pushInt32Of(L, m->lParam);
  if (m->msg == WM_COPYDATA)
    pushReceivedText(L, m->lParam);
  else
    lua_pushnil(L);
  lua_call(L, 5, 0);
  return 0;
}

// Errors and results are dropped; the thread's stack is left as it was found.
void dispatch(lua_State *L, Message m) {
  int top = lua_gettop(L);
  lua_cpcall(L, callHandler, &m);
  lua_settop(L, top);
}

LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  const Subclass *s = findSubclass(subclasses, windowKey(hwnd));
  if (s == nullptr) // a window that got this procedure from elsewhere has no previous one
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  WNDPROC previous = procedure(static_cast<LONG_PTR>(s->previous));
  if (savedState != nullptr && isListed(listener, static_cast<std::int32_t>(msg)))
    dispatch(savedState, {hwnd, msg, wParam, lParam});
  LRESULT result = CallWindowProcA(previous, hwnd, msg, wParam, lParam);
  if (msg == WM_NCDESTROY) // the window's last message: its handle may name another one later
    removeSubclass(subclasses, windowKey(hwnd));
  return result;
}

// Gives each window whose procedure is still windowProc its previous one back; the others
// keep forwarding through windowProc, which no longer calls Lua.
void restoreWindows() {
  for (std::uint32_t i = subclasses.count; i-- > 0;) {
    Subclass s = subclasses.entries[i];
    HWND hwnd = reinterpret_cast<HWND>(s.window);
    if (static_cast<std::uintptr_t>(GetWindowLongPtrA(hwnd, GWLP_WNDPROC)) != s.installed)
      continue;
    SetWindowLongPtrA(hwnd, GWLP_WNDPROC, static_cast<LONG_PTR>(s.previous));
    removeSubclass(subclasses, s.window);
  }
}

// The finalizer of a state's anchor, run when the state closes: if it is the listening state,
// listening ends.
int endListening(lua_State *L) {
  lua_State **thread = static_cast<lua_State **>(lua_touserdata(L, 1));
  if (savedState == *thread) {
    savedState = nullptr;
    restoreWindows();
  }
  return 0;
}

// The thread that runs the handler for the state of L: made once per state and kept, with the
// finalizer, by one anchor in its registry (stored last, so a failed allocation leaves none).
// It is given the caller's globals at every call.
lua_State *handlerThread(lua_State *L) {
  lua_pushlightuserdata(L, &anchorKey);
  lua_rawget(L, LUA_REGISTRYINDEX);
  lua_State **anchor = static_cast<lua_State **>(lua_touserdata(L, -1));
  if (anchor == nullptr) {
    lua_pop(L, 1);
    anchor = static_cast<lua_State **>(lua_newuserdata(L, sizeof *anchor));
    lua_createtable(L, 1, 0);
    *anchor = lua_newthread(L);
    lua_rawseti(L, -2, 1);
    lua_setfenv(L, -2);
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, endListening);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    lua_pushlightuserdata(L, &anchorKey);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
  }
  lua_getfenv(L, -1);
  lua_rawgeti(L, -1, 1);
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  lua_setfenv(L, -2);
  lua_pop(L, 3);
  return *anchor;
}

// The module stays loaded for good once a window may call windowProc.
bool pinModule() {
  if (!modulePinned) {
    HMODULE self;
    modulePinned =
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                           reinterpret_cast<LPCSTR>(&windowProc), &self) != 0;
  }
  return modulePinned;
}

// Appends the values of the table at index 2, or none when they would overfill the list.
void appendMsgIds(lua_State *L) {
  std::size_t n = 0;
  for (lua_pushnil(L); lua_next(L, 2); lua_pop(L, 1))
    ++n;
  if (n > msgIdRoom(listener))
    luaL_argerror(L, 2,
                  lua_pushfstring(L, "room for %d more message numbers, %d given",
                                  static_cast<int>(msgIdRoom(listener)), static_cast<int>(n)));
  for (lua_pushnil(L); lua_next(L, 2); lua_pop(L, 1))
    addMsgId(listener, toInt32(L, -1));
}

// Whether a procedure value stands for windowProc: its address, or what the platform reports
// for it on a window (a thunk may stand in for it).
bool isWindowProc(LONG_PTR value) {
  return value == procedureValue(windowProc) ||
         isInstalledValue(subclasses, static_cast<std::uintptr_t>(value));
}

// The window's procedure before windowProc, or null when it could not be subclassed.
WNDPROC subclass(HWND hwnd) {
  if (const Subclass *s = findSubclass(subclasses, windowKey(hwnd)))
    return procedure(static_cast<LONG_PTR>(s->previous));
  if (isFull(subclasses) || !pinModule())
    return nullptr;
  LONG_PTR previous = SetWindowLongPtrA(hwnd, GWLP_WNDPROC, procedureValue(windowProc));
  if (previous == 0 || isWindowProc(previous)) // none, or no procedure of the window's own
    return nullptr;
  addSubclass(subclasses, {windowKey(hwnd), static_cast<std::uintptr_t>(previous),
                           static_cast<std::uintptr_t>(GetWindowLongPtrA(hwnd, GWLP_WNDPROC))});
  return procedure(previous);
}

} // namespace

int send(lua_State *L) {
  HWND hwnd = toHandle<HWND>(L, 1);
  CopyPayload payload = composeCopyData(luaL_checkstring(L, 2));
  COPYDATASTRUCT cds{};
  cds.dwData = 0;
  cds.cbData = payload.size;
  cds.lpData = const_cast<void *>(payload.data);
  pushInt32Of(L, SendMessageA(hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)));
  return 1;
}

int msgListen(lua_State *L) {
  savedState = handlerThread(L);
  HWND hwnd = fromInt32<HWND>(checkStrictInt32(L, 1));
  luaL_checktype(L, 2, LUA_TTABLE);
  appendMsgIds(L);
  luaL_argcheck(L, setHandlerName(listener, checkStrictString(L, 3)), 3,
                "name longer than 255 bytes");
  pushHandle(L, subclass(hwnd));
  return 1;
}

} // namespace tovrel
