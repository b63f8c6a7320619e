#include <windows.h>

#include "copy_data.hpp"
#include "functions.hpp"
#include "listener.hpp"
#include "lua_args.hpp"

namespace tovrel {
namespace {

using Listening = tovrel::Listening<lua_State *, DWORD>;
using Entry = Subclass<HWND, WNDPROC>;

// Process-wide, shared by every Lua state that loads the module.
Listener listener;
SubclassTable<HWND, WNDPROC> subclasses;
ListeningTable<lua_State *, DWORD> listenings;
// The entry of the listening state, or null. Windows of every thread read it, so it is one
// atomic pointer: published whole (release) and read whole (acquire), with the entry's owner
// and references written before it.
std::atomic<Listening *> listening;
std::atomic<bool> modulePinned;
// The thread-local slot that counts the dispatches nested on each thread (its C stack is shared
// by every state the thread runs).
std::atomic<DWORD> nestingSlot{TLS_OUT_OF_INDEXES};

// Registry key of a state's anchor (its finalizer ends listening).
char anchorKey;

// The registry references of a state, made when it requires the module.
enum Ref {
  callerRef,   // the Lua thread that listened last: the handler is found in its globals
  nameRef,     // the handler's name as a Lua string
  dispatchRef, // dispatchMessage, the protected way of the dispatch
  keptRef,     // the handler thread, kept alive
  refCount
};

// What the module keeps for a state, in the userdata of its anchor.
struct Anchor {
  lua_State *thread;    // runs the handler
  Listening *listening; // the state's entry, taken when it first listens
  bool closed;          // the finalizer has run: the state closes
  int refs[refCount];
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

// The handler looked up with metamethods and called, protected, on the handler thread, with
// the message and the listening entry (light userdata) and the globals as arguments. What
// allocates is done here: the name's string made again after msgListen changed it, and the text
// of a WM_COPYDATA.
int dispatchMessage(lua_State *L) {
  const Message *m = static_cast<const Message *>(lua_touserdata(L, 1));
  Listening *l = static_cast<Listening *>(lua_touserdata(L, 2));
  if (l->nameSerial != listener.nameSerial) {
    lua_pushstring(L, listener.handlerName);
    lua_rawseti(L, LUA_REGISTRYINDEX, l->refs[nameRef]);
    l->nameSerial = listener.nameSerial;
  }
  lua_rawgeti(L, LUA_REGISTRYINDEX, l->refs[nameRef]); /* message, entry, globals, name */
  lua_gettable(L, 3);                                  /* message, entry, globals, handler */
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

// Runs the handler on the state's handler thread; errors are dropped and the thread's stack is
// left as it was found. Nothing here raises or allocates: a raw lookup that finds a function
// calls it at once under lua_pcall; anything else (a metamethod, no function, a text to push)
// goes through dispatchMessage, protected too. The globals of the thread that listened are
// made the handler thread's, so what the handler loads sees them.
void dispatch(Listening &l, const Message &m) {
  lua_State *H = l.state.load(std::memory_order_relaxed);
  int top = lua_gettop(H);
  if (!lua_checkstack(H, 7))
    return;
  lua_rawgeti(H, LUA_REGISTRYINDEX, l.refs[callerRef]); /* caller */
  lua_getfenv(H, -1);                                   /* caller, globals */
  lua_replace(H, -2);                                   /* globals */
  if (!lua_rawequal(H, -1, LUA_GLOBALSINDEX)) {
    lua_pushvalue(H, -1);
    lua_replace(H, LUA_GLOBALSINDEX);
  }
  if (m.msg != WM_COPYDATA && l.nameSerial == listener.nameSerial) {
    lua_rawgeti(H, LUA_REGISTRYINDEX, l.refs[nameRef]); /* globals, name */
    lua_rawget(H, -2);                                  /* globals, value */
    if (lua_type(H, -1) == LUA_TFUNCTION) {
      pushHandle(H, m.hwnd);
      pushInt32Of(H, m.msg);
      pushPointerValueOf(H, m.wParam);
      pushPointerValueOf(H, m.lParam);
      lua_pushnil(H);
      lua_pcall(H, 5, 0, 0);
      lua_settop(H, top);
      return;
    }
    lua_pop(H, 1);
  }
  lua_rawgeti(H, LUA_REGISTRYINDEX, l.refs[dispatchRef]); /* globals, dispatch */
  lua_pushlightuserdata(H, const_cast<Message *>(&m));    /* globals, dispatch, message */
  lua_pushlightuserdata(H, &l);                           /* ..., message, entry */
  lua_pushvalue(H, -4);                                   /* ..., message, entry, globals */
  lua_pcall(H, 3, 0, 0);
  lua_settop(H, top);
}

// A dispatch counted among those nested on this thread: past maxNesting the handler is not
// called, and the message goes on as an unlisted one does. The dispatch never leaves by a long
// jump, so the count always comes back down.
void dispatchNested(Listening &l, const Message &m) {
  DWORD slot = nestingSlot.load(std::memory_order_relaxed);
  auto depth = reinterpret_cast<std::uintptr_t>(TlsGetValue(slot));
  if (depth >= maxNesting)
    return;
  TlsSetValue(slot, reinterpret_cast<LPVOID>(depth + 1));
  dispatch(l, m);
  TlsSetValue(slot, reinterpret_cast<LPVOID>(depth));
}

LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Entry *s = findSubclass(subclasses, hwnd);
  if (s == nullptr) // a window that got this procedure from elsewhere has no previous one
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  WNDPROC previous = s->previous;
  // Lua runs only on the thread that owns the listening state; elsewhere the message goes on.
  Listening *l = listening.load(std::memory_order_acquire);
  if (l != nullptr && isListed(listener, static_cast<std::int32_t>(msg)) &&
      l->owner.load(std::memory_order_relaxed) == GetCurrentThreadId())
    dispatchNested(*l, {hwnd, msg, wParam, lParam});
  LRESULT result = CallWindowProcA(previous, hwnd, msg, wParam, lParam);
  if (msg == WM_NCDESTROY) // the window's last message: its handle may name another one later
    dropSubclass(subclasses, *s, hwnd);
  return result;
}

// Gives each window of this thread whose procedure is still windowProc its previous one back;
// the others keep forwarding through windowProc, which calls Lua no more for this state.
void restoreWindows() {
  for (Entry &s : subclasses.entries) {
    HWND hwnd = windowOf(s);
    if (hwnd == nullptr || !isCallersWindow(hwnd) || windowProcedure(hwnd) != s.installed)
      continue;
    // Refused, the window keeps windowProc and its entry, and forwards as before.
    if (SetWindowLongPtrA(hwnd, GWLP_WNDPROC, procedureValue(s.previous)) != 0)
      dropSubclass(subclasses, s, hwnd);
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

// A new anchor with its finalizer. [-0, +1, m]
Anchor *pushNewAnchor(lua_State *L, lua_State *thread, const int (&refs)[refCount]) {
  Anchor *a = static_cast<Anchor *>(lua_newuserdata(L, sizeof(Anchor))); /* anchor */
  *a = {thread, nullptr, false, {refs[0], refs[1], refs[2], refs[3]}};
  lua_createtable(L, 0, 1);           /* anchor, metatable */
  lua_pushcfunction(L, endListening); /* anchor, metatable, finalizer */
  lua_setfield(L, -2, "__gc");        /* anchor, metatable */
  lua_setmetatable(L, -2);            /* anchor */
  return a;
}

// Stores the value on top of the stack under a reference of the state, and pops it; the
// reference exists already, so nothing is allocated. [-1, +0, -]
void setRef(lua_State *L, const Anchor *a, Ref r) { lua_rawseti(L, LUA_REGISTRYINDEX, a->refs[r]); }

// Makes the state of the anchor, run by the calling thread, the listening one; false (nothing
// changed) when no entry is free for it.
bool switchState(lua_State *L, Anchor *a) {
  if (a->listening == nullptr && (a->listening = takeListening(listenings, a->thread)) == nullptr)
    return false;
  lua_pushthread(L); // the thread of L is the one whose globals the handler is found in
  setRef(L, a, callerRef);
  for (int r = 0; r < refCount - 1; ++r)
    a->listening->refs[r] = a->refs[r];
  a->listening->nameSerial = listener.nameSerial - 1; // the name is made on the first dispatch
  a->listening->owner.store(GetCurrentThreadId(), std::memory_order_relaxed);
  listening.store(a->listening, std::memory_order_release);
  return true;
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
bool install(HWND hwnd, Entry &s) {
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
  for (Entry &s : subclasses.entries)
    if (HWND hwnd = windowOf(s); hwnd != nullptr && !IsWindow(hwnd))
      dropSubclass(subclasses, s, hwnd);
}

// The window's procedure before windowProc, or null when it could not be subclassed: a window
// of another thread or process, or none; no room; or another procedure in front of windowProc,
// which may still call it, so that subclassing again could close a loop.
WNDPROC subclass(HWND hwnd) {
  if (!isCallersWindow(hwnd))
    return nullptr;
  if (Entry *s = findSubclass(subclasses, hwnd)) {
    WNDPROC current = windowProcedure(hwnd);
    if (current == s->installed)
      return s->previous;
    // Its previous procedure was put back: windowProc goes in front of it again.
    return current == s->previous && install(hwnd, *s) ? s->previous : nullptr;
  }
  Entry *s = takeSubclass(subclasses, hwnd);
  if (s == nullptr) {
    dropGoneWindows();
    s = takeSubclass(subclasses, hwnd);
  }
  if (s == nullptr)
    return nullptr;
  if (!install(hwnd, *s)) {
    dropSubclass(subclasses, *s, hwnd);
    return nullptr;
  }
  return s->previous;
}

} // namespace

bool keepLoaded() {
  if (!modulePinned.load()) {
    HMODULE self;
    modulePinned =
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                           reinterpret_cast<LPCSTR>(&windowProc), &self) != 0;
  }
  if (!modulePinned.load())
    return false;
  if (nestingSlot.load() != TLS_OUT_OF_INDEXES)
    return true;
  DWORD slot = TlsAlloc();
  if (slot == TLS_OUT_OF_INDEXES)
    return false;
  DWORD none = TLS_OUT_OF_INDEXES;
  if (!nestingSlot.compare_exchange_strong(none, slot))
    TlsFree(slot); // another thread's slot was first
  return true;
}

void makeAnchor(lua_State *L) {
  if (anchorOf(L) != nullptr)
    return;
  int refs[refCount];
  lua_pushthread(L); /* caller */
  refs[callerRef] = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_pushliteral(L, ""); /* name */
  refs[nameRef] = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_pushcfunction(L, dispatchMessage); /* dispatch */
  refs[dispatchRef] = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_State *thread = lua_newthread(L); /* handler thread */
  refs[keptRef] = luaL_ref(L, LUA_REGISTRYINDEX);
  // Stored last: a failed allocation leaves no anchor, and the next require makes it again.
  lua_pushlightuserdata(L, &anchorKey); /* key */
  pushNewAnchor(L, thread, refs);       /* key, anchor */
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
  if (a == nullptr || a->closed) {
    pushInt32(L, 0); // a closing state (or one without the module's anchor) changes nothing
    return 1;
  }
  if (!switchState(L, a)) {
    pushInt32(L, 0);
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
