#include <windows.h>

#include "copy_data.hpp"
#include "functions.hpp"
#include "listener.hpp"
#include "lua_args.hpp"

namespace tovrel {
namespace {

using Listening = tovrel::Listening<lua_State *, DWORD>;

// Process-wide, shared by every Lua state that loads the module.
Listener listener;
SubclassTable<HWND, WNDPROC> subclasses;
ListeningTable<lua_State *, DWORD> listenings;
// The entry of the listening state, or null. Windows of every thread read it, so it is one
// atomic pointer: published whole (release) and read whole (acquire), with the entry's owner
// written before it.
std::atomic<Listening *> listening;
bool modulePinned;

// Registry keys of a state's anchor (its finalizer ends listening) and of its dispatch function.
char anchorKey;
char dispatchKey;

// What the module keeps for a state, in the userdata of its anchor.
struct Anchor {
  lua_State *thread;    // runs the handler; kept by the dispatch function
  Listening *listening; // the state's entry, taken when it first listens
  bool closed;          // the finalizer has run: the state closes
};

struct Message {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

LONG_PTR procedureValue(WNDPROC proc) { return reinterpret_cast<LONG_PTR>(proc); }

// The procedure in force on a window, as the platform reports it.
WNDPROC windowProcedure(HWND hwnd) {
  return reinterpret_cast<WNDPROC>(GetWindowLongPtrA(hwnd, GWLP_WNDPROC));
}

// Whether the window belongs to the calling thread (not to another thread or process).
bool isCallersWindow(HWND hwnd) {
  return GetWindowThreadProcessId(hwnd, nullptr) == GetCurrentThreadId();
}

void pushReceivedText(lua_State *L, LPARAM lParam) {
  const COPYDATASTRUCT *cds = reinterpret_cast<const COPYDATASTRUCT *>(lParam);
  if (cds == nullptr) {
    lua_pushnil(L); // a WM_COPYDATA that carries no structure
    return;
  }
  std::string_view text = receivedText({cds->lpData, static_cast<std::uint32_t>(cds->cbData)});
  pushBytes(L, text.empty() ? "" : text.data(), text.size());
}

// The dispatch function: made once per state, run protected on its handler thread with the
// message as a light userdata. Upvalue 1 is the thread that listened last: its globals become
// the handler thread's, and the handler is looked up there (metamethods included), then called.
// Upvalue 2 keeps the handler thread.
int dispatchMessage(lua_State *L) {
  const Message *m = static_cast<const Message *>(lua_touserdata(L, 1));
  lua_pushthread(L);                   /* message, handler thread */
  lua_getfenv(L, lua_upvalueindex(1)); /* message, handler thread, globals of the listener */
  lua_setfenv(L, -2);                  /* message, handler thread */
  lua_getfield(L, LUA_GLOBALSINDEX, listener.handlerName); /* message, thread, handler */
  if (lua_type(L, -1) != LUA_TFUNCTION)
    return 0;
  pushHandle(L, m->hwnd);
  pushInt32Of(L, m->msg);
  pushPointerValueOf(L, m->wParam);
  pushPointerValueOf(L, m->lParam);
  if (m->msg == WM_COPYDATA)
    pushReceivedText(L, m->lParam);
  else
    lua_pushnil(L);
  lua_call(L, 5, 0);
  return 0;
}

// Runs the dispatch function on the handler thread; errors are dropped and the thread's stack is
// left as it was found. Nothing is allocated unless the handler or the text needs it.
void dispatch(lua_State *H, const Message &m) {
  int top = lua_gettop(H);
  if (lua_checkstack(H, 2)) {
    lua_pushlightuserdata(H, &dispatchKey);
    lua_rawget(H, LUA_REGISTRYINDEX);                    /* dispatch */
    lua_pushlightuserdata(H, const_cast<Message *>(&m)); /* dispatch, message */
    lua_pcall(H, 1, 0, 0);
  }
  lua_settop(H, top);
}

LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Subclass<HWND, WNDPROC> *s = findSubclass(subclasses, hwnd);
  if (s == nullptr) // a window that got this procedure from elsewhere has no previous one
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  WNDPROC previous = s->previous;
  // Lua runs only on the thread that owns the listening state; elsewhere the message goes on.
  const Listening *l = listening.load(std::memory_order_acquire);
  if (l != nullptr && isListed(listener, static_cast<std::int32_t>(msg)) &&
      l->owner.load(std::memory_order_relaxed) == GetCurrentThreadId())
    dispatch(l->state.load(std::memory_order_relaxed), {hwnd, msg, wParam, lParam});
  LRESULT result = CallWindowProcA(previous, hwnd, msg, wParam, lParam);
  if (msg == WM_NCDESTROY) // the window's last message: its handle may name another one later
    dropSubclass(*s, hwnd);
  return result;
}

// Gives each window of this thread whose procedure is still windowProc its previous one back;
// the others keep forwarding through windowProc, which calls Lua no more for this state.
void restoreWindows() {
  for (Subclass<HWND, WNDPROC> &s : subclasses.entries) {
    HWND hwnd = s.window.load(std::memory_order_relaxed);
    if (hwnd == nullptr || !isCallersWindow(hwnd) || windowProcedure(hwnd) != s.installed)
      continue;
    // Refused, the window keeps windowProc and its entry, and forwards as before.
    if (SetWindowLongPtrA(hwnd, GWLP_WNDPROC, procedureValue(s.previous)) != 0)
      dropSubclass(s, hwnd);
  }
}

// The finalizer of a state's anchor, run when the state closes: the state listens no more, and
// never again (msgListen refuses from here on), and the module keeps no pointer to it.
int endListening(lua_State *L) {
  Anchor *a = static_cast<Anchor *>(lua_touserdata(L, 1));
  a->closed = true;
  if (Listening *own = a->listening) {
    Listening *expected = own;
    if (listening.compare_exchange_strong(expected, nullptr))
      restoreWindows();
    giveBackListening(*own);
    a->listening = nullptr;
  }
  a->thread = nullptr;
  return 0;
}

// The anchor of the state of L, or null.
Anchor *anchorOf(lua_State *L) {
  lua_pushlightuserdata(L, &anchorKey);
  lua_rawget(L, LUA_REGISTRYINDEX); /* anchor */
  Anchor *a = static_cast<Anchor *>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  return a; // the registry keeps it
}

// The dispatch function of the state: a C closure whose upvalues are the thread that listened
// (at first the one that required the module) and the handler thread, which it gives back.
// [-0, +1, m]
lua_State *pushNewDispatch(lua_State *L) {
  lua_pushthread(L);                       /* caller */
  lua_State *thread = lua_newthread(L);    /* caller, handler thread */
  lua_pushcclosure(L, dispatchMessage, 2); /* dispatch */
  return thread;
}

// A new anchor with its finalizer. [-0, +1, m]
Anchor *pushNewAnchor(lua_State *L, lua_State *thread) {
  Anchor *a = static_cast<Anchor *>(lua_newuserdata(L, sizeof(Anchor))); /* anchor */
  *a = {thread, nullptr, false};
  lua_createtable(L, 0, 1);           /* anchor, metatable */
  lua_pushcfunction(L, endListening); /* anchor, metatable, finalizer */
  lua_setfield(L, -2, "__gc");        /* anchor, metatable */
  lua_setmetatable(L, -2);            /* anchor */
  return a;
}

// Makes the thread of L the one whose globals the handler is found in. [-0, +0, -]
void adoptCaller(lua_State *L) {
  lua_pushlightuserdata(L, &dispatchKey);
  lua_rawget(L, LUA_REGISTRYINDEX); /* dispatch */
  lua_pushthread(L);                /* dispatch, caller */
  lua_setupvalue(L, -2, 1);         /* dispatch */
  lua_pop(L, 1);
}

// Makes the state of the anchor, run by the calling thread, the listening one; false (nothing
// changed) when no entry is free for it.
bool switchState(lua_State *L, Anchor *a) {
  if (a->listening == nullptr && (a->listening = takeListening(listenings, a->thread)) == nullptr)
    return false;
  adoptCaller(L);
  a->listening->owner.store(GetCurrentThreadId(), std::memory_order_relaxed);
  listening.store(a->listening, std::memory_order_release);
  return true;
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

// Puts windowProc in force on the window and fills the entry; false when the window has no
// procedure of its own to chain to (none, or windowProc already, perhaps under another value).
bool install(HWND hwnd, Subclass<HWND, WNDPROC> &s) {
  WNDPROC previous =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrA(hwnd, GWLP_WNDPROC, procedureValue(windowProc)));
  WNDPROC installed = windowProcedure(hwnd);
  if (previous == nullptr || previous == windowProc || previous == installed)
    return false;
  s.previous = previous;
  s.installed = installed;
  return true;
}

// Frees the entries of windows that are gone without windowProc seeing their last message (their
// own procedure had been put back).
void dropGoneWindows() {
  for (Subclass<HWND, WNDPROC> &s : subclasses.entries)
    if (HWND hwnd = s.window.load(std::memory_order_relaxed); hwnd != nullptr && !IsWindow(hwnd))
      dropSubclass(s, hwnd);
}

// The window's procedure before windowProc, or null when it could not be subclassed: a window
// of another thread or process, or none; no room; or another procedure in front of windowProc,
// which may still call it, so that subclassing again could close a loop.
WNDPROC subclass(HWND hwnd) {
  if (!isCallersWindow(hwnd) || !pinModule())
    return nullptr;
  if (Subclass<HWND, WNDPROC> *s = findSubclass(subclasses, hwnd)) {
    WNDPROC current = windowProcedure(hwnd);
    if (current == s->installed)
      return s->previous;
    // Its previous procedure was put back: windowProc goes in front of it again.
    return current == s->previous && install(hwnd, *s) ? s->previous : nullptr;
  }
  Subclass<HWND, WNDPROC> *s = takeSubclass(subclasses, hwnd);
  if (s == nullptr) {
    dropGoneWindows();
    s = takeSubclass(subclasses, hwnd);
  }
  if (s == nullptr)
    return nullptr;
  if (!install(hwnd, *s)) {
    dropSubclass(*s, hwnd);
    return nullptr;
  }
  return s->previous;
}

} // namespace

void makeAnchor(lua_State *L) {
  if (anchorOf(L) != nullptr)
    return;
  lua_pushlightuserdata(L, &dispatchKey); /* key */
  lua_State *thread = pushNewDispatch(L); /* key, dispatch */
  lua_rawset(L, LUA_REGISTRYINDEX);
  // Stored last: a failed allocation leaves no anchor, and the next require makes both again.
  lua_pushlightuserdata(L, &anchorKey); /* key */
  pushNewAnchor(L, thread);             /* key, anchor */
  lua_rawset(L, LUA_REGISTRYINDEX);
}

int send(lua_State *L) {
  HWND hwnd = toHandle<HWND>(L, 1);
  CopyPayload payload = composeCopyData(luaL_checkstring(L, 2));
  luaL_argcheck(L, payload.data != nullptr, 2, "text too long for one copy-data message");
  COPYDATASTRUCT cds{};
  cds.dwData = 0;
  cds.cbData = payload.size;
  cds.lpData = const_cast<void *>(payload.data);
  pushPointerValueOf(L, SendMessageA(hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)));
  return 1;
}

int msgListen(lua_State *L) {
  Anchor *a = anchorOf(L);
  if (a == nullptr || a->closed || !switchState(L, a)) {
    pushInt32(L, 0); // a closing state (or one without the module's anchor) changes nothing
    return 1;
  }
  HWND hwnd = fromInt32<HWND>(checkStrictInt32(L, 1));
  luaL_checktype(L, 2, LUA_TTABLE);
  appendMsgIds(L);
  luaL_argcheck(L, setHandlerName(listener, checkStrictString(L, 3)), 3,
                "name longer than 255 bytes");
  pushPointerValueOf(L, procedureValue(subclass(hwnd)));
  return 1;
}

} // namespace tovrel
