// The Lua-state side of the bridge: msgListen and send, the anchor that each state keeps, and
// the handler's dispatch on the state of the active slot.
#include "bridge.hpp"
#include "copy_data.hpp"
#include "functions.hpp"
#include "lua_args.hpp"

namespace tovrel {

BridgeState bridge;

namespace {

// What the module keeps for a state, in the userdata of its anchor.
struct Anchor {
  lua_State *thread; // runs the handler
  HandlerSlot *slot; // the state's handler slot, taken when it first listens
  bool closed;       // the finalizer has run: the state closes
  HandlerRefs refs;  // what the dispatch reads (dispatchMessage is its protected way)
  int keptRef;       // the handler thread, kept alive
};

lua_State *handlerThread(const HandlerSlot &s) {
  return static_cast<lua_State *>(s.state.load(std::memory_order_relaxed));
}

// The text of a received WM_COPYDATA, or nil when it carries no structure. [-0, +1, m]
void pushReceivedText(lua_State *L, LPARAM lParam) {
  const COPYDATASTRUCT *cds = reinterpret_cast<const COPYDATASTRUCT *>(lParam);
  if (cds == nullptr) {
    lua_pushnil(L);
    return;
  }
  std::string_view text = receivedText({cds->lpData, static_cast<std::uint32_t>(cds->cbData)});
  pushBytes(L, text.empty() ? "" : text.data(), text.size());
}

// The handler looked up with metamethods and called, protected, on the handler thread, with
// the message and the handler slot (light userdata) and the globals as arguments. What
// allocates is done here: the name's string made again after msgListen changed it, and the text
// of a WM_COPYDATA. [-0, +0, e]
int dispatchMessage(lua_State *L) {
  const Message *m = static_cast<const Message *>(lua_touserdata(L, 1));
  HandlerSlot *s = static_cast<HandlerSlot *>(lua_touserdata(L, 2));
  if (s->nameSerial != handlerNameSerial(bridge.core.filter)) {
    char name[maxHandlerName + 1];
    std::uint32_t serial;
    if (copyHandlerName(bridge.core.filter, name, serial)) { // else the name made before serves
      lua_pushstring(L, name);
      lua_rawseti(L, LUA_REGISTRYINDEX, s->refs.name);
      s->nameSerial = serial;
    }
  }
  lua_rawgeti(L, LUA_REGISTRYINDEX, s->refs.name); /* message, slot, globals, name */
  lua_gettable(L, 3);                              /* message, slot, globals, handler */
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
// made the handler thread's, so what the handler loads sees them. [-0, +0, -] on the handler
// thread
void dispatch(HandlerSlot &s, const Message &m) {
  lua_State *H = handlerThread(s);
  int top = lua_gettop(H);
  if (!lua_checkstack(H, 7))
    return;
  lua_rawgeti(H, LUA_REGISTRYINDEX, s.refs.caller); /* caller */
  lua_getfenv(H, -1);                               /* caller, globals */
  lua_replace(H, -2);                               /* globals */
  if (!lua_rawequal(H, -1, LUA_GLOBALSINDEX)) {
    lua_pushvalue(H, -1);
    lua_replace(H, LUA_GLOBALSINDEX);
  }
  if (m.msg != WM_COPYDATA && s.nameSerial == handlerNameSerial(bridge.core.filter)) {
    lua_rawgeti(H, LUA_REGISTRYINDEX, s.refs.name); /* globals, name */
    lua_rawget(H, -2);                              /* globals, value */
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
  lua_rawgeti(H, LUA_REGISTRYINDEX, s.refs.dispatch);  /* globals, dispatch */
  lua_pushlightuserdata(H, const_cast<Message *>(&m)); /* globals, dispatch, message */
  lua_pushlightuserdata(H, &s);                        /* ..., message, slot */
  lua_pushvalue(H, -4);                                /* ..., message, slot, globals */
  lua_pcall(H, 3, 0, 0);
  lua_settop(H, top);
}

// The finalizer of a state's anchor, run when the state closes: the state listens no more, and
// never again (msgListen refuses from here on), and the module keeps no pointer to it.
// [-0, +0, -]
int closeAnchor(lua_State *L) {
  Anchor *a = static_cast<Anchor *>(lua_touserdata(L, 1));
  a->closed = true;
  if (HandlerSlot *own = a->slot) {
    if (endListening(bridge.core, *own))
      restoreWindows();
    a->slot = nullptr;
  }
  a->thread = nullptr;
  return 0;
}

// The anchor of the state of L, or null. [-0, +0, -]
Anchor *anchorOf(lua_State *L) {
  lua_pushlightuserdata(L, &bridge.anchorKey); /* key */
  lua_rawget(L, LUA_REGISTRYINDEX);            /* anchor */
  Anchor *a = static_cast<Anchor *>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  return a; // the registry keeps it
}

// A new anchor with its finalizer. [-0, +1, m]
Anchor *pushNewAnchor(lua_State *L, lua_State *thread, const HandlerRefs &refs, int keptRef) {
  Anchor *a = static_cast<Anchor *>(lua_newuserdata(L, sizeof(Anchor))); /* anchor */
  *a = {thread, nullptr, false, refs, keptRef};
  lua_createtable(L, 0, 1);          /* anchor, metatable */
  lua_pushcfunction(L, closeAnchor); /* anchor, metatable, finalizer */
  lua_setfield(L, -2, "__gc");       /* anchor, metatable */
  lua_setmetatable(L, -2);           /* anchor */
  return a;
}

// Makes the anchor's state, run by the calling thread, the one that listens, with L's thread as
// the one whose globals the handler is found in; false (nothing changed) when no slot is free
// for it. The caller's reference exists already, so nothing is allocated. [-0, +0, -]
bool listen(lua_State *L, Anchor *a) {
  HandlerSlot *slot = a->slot;
  if (slot == nullptr && (slot = takeHandlerSlot(bridge.core.handlerSlots, a->thread)) == nullptr)
    return false;
  lua_pushthread(L); /* caller */
  lua_rawseti(L, LUA_REGISTRYINDEX, a->refs.caller);
  a->slot = activateSlot(bridge.core, slot, a->thread, GetCurrentThreadId(), a->refs);
  return true;
}

// Appends the values of the table at index 2, or none when they would overfill the list.
// [-0, +0, v]
void appendMsgIds(lua_State *L) {
  std::size_t n = 0;
  for (lua_pushnil(L); lua_next(L, 2); lua_pop(L, 1))
    ++n;
  if (n > msgIdRoom(bridge.core.filter))
    luaL_argerror(L, 2,
                  lua_pushfstring(L, "room for %d more message numbers, %d given",
                                  static_cast<int>(msgIdRoom(bridge.core.filter)),
                                  static_cast<int>(n)));
  for (lua_pushnil(L); lua_next(L, 2); lua_pop(L, 1))
    addMsgId(bridge.core.filter, toInt32(L, -1));
}

} // namespace

void runHandler(HandlerSlot &s, const Message &m) { dispatch(s, m); }

// [-0, +0, -]
lua_State *handlerThreadOf(lua_State *L) {
  Anchor *a = anchorOf(L);
  return a ? a->thread : nullptr;
}

// [-0, +0, -]
lua_State *listenerThreadOf(lua_State *L) {
  Anchor *a = anchorOf(L);
  if (a == nullptr)
    return nullptr;
  lua_rawgeti(L, LUA_REGISTRYINDEX, a->refs.caller); /* caller */
  lua_State *caller = lua_tothread(L, -1);
  lua_pop(L, 1);
  return caller; // the registry keeps it
}

bool keepLoaded() {
  if (!bridge.modulePinned.load()) {
    HMODULE self;
    bridge.modulePinned =
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                           reinterpret_cast<LPCSTR>(&windowProc), &self) != 0;
  }
  if (!bridge.modulePinned.load())
    return false;
  if (bridge.nestingIndexPlusOne.load() != 0)
    return true;
  DWORD index = TlsAlloc();
  if (index == TLS_OUT_OF_INDEXES)
    return false;
  DWORD none = 0;
  if (!bridge.nestingIndexPlusOne.compare_exchange_strong(none, index + 1))
    TlsFree(index); // another thread's index was first
  return true;
}

// [-0, +0, m]
void makeAnchor(lua_State *L) {
  if (anchorOf(L) != nullptr)
    return;
  HandlerRefs refs;
  lua_pushthread(L); /* caller */
  refs.caller = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_pushliteral(L, ""); /* name */
  refs.name = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_pushcfunction(L, dispatchMessage); /* dispatch */
  refs.dispatch = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_State *thread = lua_newthread(L); /* handler thread */
  int keptRef = luaL_ref(L, LUA_REGISTRYINDEX);
  // Stored last: a failed allocation leaves no anchor, and the next require makes it again.
  lua_pushlightuserdata(L, &bridge.anchorKey); /* key */
  pushNewAnchor(L, thread, refs, keptRef);     /* key, anchor */
  lua_rawset(L, LUA_REGISTRYINDEX);
}

// [-0, +1, v]
int send(lua_State *L) {
  std::int32_t handle = toInt32(L, 1);
  CopyPayload payload = composeCopyData(luaL_checkstring(L, 2));
  luaL_argcheck(L, payload.data != nullptr, 2, "text too long for one copy-data message");
  if (isBroadcastHandle(handle)) { // names no one window: sent nowhere, as to no window
    pushPointerValueOf(L, LRESULT{0});
    return 1;
  }
  HWND hwnd = fromInt32<HWND>(handle);
  COPYDATASTRUCT cds{};
  cds.dwData = 0;
  cds.cbData = payload.size;
  cds.lpData = const_cast<void *>(payload.data);
  pushPointerValueOf(L, SendMessageA(hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)));
  return 1;
}

// [-0, +1, v]
int msgListen(lua_State *L) {
  Anchor *a = anchorOf(L);
  if (a == nullptr || a->closed) {
    pushInt32(L, 0); // a closing state (or one without the module's anchor) changes nothing
    return 1;
  }
  if (!listen(L, a)) {
    pushInt32(L, 0);
    return 1;
  }
  HWND hwnd = fromInt32<HWND>(checkStrictInt32(L, 1));
  luaL_checktype(L, 2, LUA_TTABLE);
  appendMsgIds(L);
  luaL_argcheck(L, setHandlerName(bridge.core.filter, checkStrictString(L, 3)), 3,
                "name longer than 255 bytes");
  pushPointerValueOf(L, procedureValue(subclass(hwnd)));
  return 1;
}

} // namespace tovrel
