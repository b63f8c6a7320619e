// The Lua-state side of the bridge: msgListen and send, the anchor that each state keeps, and
// the handler's dispatch on the state of the active slot.
#include "bridge.hpp"
#include "copy_data.hpp"
#include "functions.hpp"
#include "lua_args.hpp"

namespace tovrel {

BridgeState bridge;

namespace {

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
  lua_State *thread; // runs the handler
  HandlerSlot *slot; // the state's handler slot, taken when it first listens
  bool closed;       // the finalizer has run: the state closes
  int refs[refCount];
};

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
// the message and the handler slot (light userdata) and the globals as arguments. What
// allocates is done here: the name's string made again after msgListen changed it, and the text
// of a WM_COPYDATA.
int dispatchMessage(lua_State *L) {
  const Message *m = static_cast<const Message *>(lua_touserdata(L, 1));
  HandlerSlot *s = static_cast<HandlerSlot *>(lua_touserdata(L, 2));
  if (s->nameSerial != bridge.filter.nameSerial) {
    lua_pushstring(L, bridge.filter.handlerName);
    lua_rawseti(L, LUA_REGISTRYINDEX, s->refs[nameRef]);
    s->nameSerial = bridge.filter.nameSerial;
  }
  lua_rawgeti(L, LUA_REGISTRYINDEX, s->refs[nameRef]); /* message, slot, globals, name */
  lua_gettable(L, 3);                                  /* message, slot, globals, handler */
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
void dispatch(HandlerSlot &s, const Message &m) {
  lua_State *H = s.state.load(std::memory_order_relaxed);
  int top = lua_gettop(H);
  if (!lua_checkstack(H, 7))
    return;
  lua_rawgeti(H, LUA_REGISTRYINDEX, s.refs[callerRef]); /* caller */
  lua_getfenv(H, -1);                                   /* caller, globals */
  lua_replace(H, -2);                                   /* globals */
  if (!lua_rawequal(H, -1, LUA_GLOBALSINDEX)) {
    lua_pushvalue(H, -1);
    lua_replace(H, LUA_GLOBALSINDEX);
  }
  if (m.msg != WM_COPYDATA && s.nameSerial == bridge.filter.nameSerial) {
    lua_rawgeti(H, LUA_REGISTRYINDEX, s.refs[nameRef]); /* globals, name */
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
  lua_rawgeti(H, LUA_REGISTRYINDEX, s.refs[dispatchRef]); /* globals, dispatch */
  lua_pushlightuserdata(H, const_cast<Message *>(&m));    /* globals, dispatch, message */
  lua_pushlightuserdata(H, &s);                           /* ..., message, slot */
  lua_pushvalue(H, -4);                                   /* ..., message, slot, globals */
  lua_pcall(H, 3, 0, 0);
  lua_settop(H, top);
}

// The finalizer of a state's anchor, run when the state closes: the state listens no more, and
// never again (msgListen refuses from here on), and the module keeps no pointer to it.
int closeAnchor(lua_State *L) {
  Anchor *a = static_cast<Anchor *>(lua_touserdata(L, 1));
  a->closed = true;
  if (HandlerSlot *own = a->slot) {
    HandlerSlot *expected = own;
    if (bridge.activeSlot.compare_exchange_strong(expected, nullptr))
      restoreWindows();
    freeHandlerSlot(*own);
    a->slot = nullptr;
  }
  a->thread = nullptr;
  return 0;
}

// The anchor of the state of L, or null.
Anchor *anchorOf(lua_State *L) {
  lua_pushlightuserdata(L, &bridge.anchorKey);
  lua_rawget(L, LUA_REGISTRYINDEX); /* anchor */
  Anchor *a = static_cast<Anchor *>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  return a; // the registry keeps it
}

// A new anchor with its finalizer. [-0, +1, m]
Anchor *pushNewAnchor(lua_State *L, lua_State *thread, const int (&refs)[refCount]) {
  Anchor *a = static_cast<Anchor *>(lua_newuserdata(L, sizeof(Anchor))); /* anchor */
  *a = {thread, nullptr, false, {refs[0], refs[1], refs[2], refs[3]}};
  lua_createtable(L, 0, 1);          /* anchor, metatable */
  lua_pushcfunction(L, closeAnchor); /* anchor, metatable, finalizer */
  lua_setfield(L, -2, "__gc");       /* anchor, metatable */
  lua_setmetatable(L, -2);           /* anchor */
  return a;
}

// Stores the value on top of the stack under a reference of the state, and pops it; the
// reference exists already, so nothing is allocated. [-1, +0, -]
void setRef(lua_State *L, const Anchor *a, Ref r) { lua_rawseti(L, LUA_REGISTRYINDEX, a->refs[r]); }

// Makes the slot of the anchor's state, run by the calling thread, the active one; false
// (nothing changed) when no slot is free for it.
bool activateSlot(lua_State *L, Anchor *a) {
  if (a->slot == nullptr && (a->slot = takeHandlerSlot(bridge.handlerSlots, a->thread)) == nullptr)
    return false;
  lua_pushthread(L); // the thread of L is the one whose globals the handler is found in
  setRef(L, a, callerRef);
  for (int r = 0; r < refCount - 1; ++r)
    a->slot->refs[r] = a->refs[r];
  a->slot->nameSerial = bridge.filter.nameSerial - 1; // the name is made on the first dispatch
  a->slot->owner.store(GetCurrentThreadId(), std::memory_order_relaxed);
  bridge.activeSlot.store(a->slot, std::memory_order_release);
  return true;
}

// Appends the values of the table at index 2, or none when they would overfill the list.
void appendMsgIds(lua_State *L) {
  std::size_t n = 0;
  for (lua_pushnil(L); lua_next(L, 2); lua_pop(L, 1))
    ++n;
  if (n > msgIdRoom(bridge.filter))
    luaL_argerror(L, 2,
                  lua_pushfstring(L, "room for %d more message numbers, %d given",
                                  static_cast<int>(msgIdRoom(bridge.filter)), static_cast<int>(n)));
  for (lua_pushnil(L); lua_next(L, 2); lua_pop(L, 1))
    addMsgId(bridge.filter, toInt32(L, -1));
}

} // namespace

// The thread's nesting count holds the dispatches nested there, plus this mark once one of them
// reached maxNesting: from then on no handler runs on the thread until the outermost dispatch
// has returned, so a handler that sends more than once per call cannot fan out below the bound.
constexpr std::uintptr_t tripped = std::uintptr_t{1} << 8;
static_assert(tripped > maxNesting, "a tripped count reads as one at the bound");

// The dispatch never leaves by a long jump, so the count and the mark always come back down.
void dispatchNested(HandlerSlot &s, const Message &m) {
  DWORD index = bridge.nestingIndexPlusOne.load(std::memory_order_relaxed) - 1;
  auto depth = reinterpret_cast<std::uintptr_t>(TlsGetValue(index));
  if (depth >= maxNesting) // at the bound, or tripped
    return;
  std::uintptr_t inner = depth + 1;
  TlsSetValue(index, reinterpret_cast<LPVOID>(inner == maxNesting ? inner | tripped : inner));
  dispatch(s, m);
  if (depth != 0) // a nested one keeps the mark that a deeper one set
    depth |= reinterpret_cast<std::uintptr_t>(TlsGetValue(index)) & tripped;
  TlsSetValue(index, reinterpret_cast<LPVOID>(depth));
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
  lua_pushlightuserdata(L, &bridge.anchorKey); /* key */
  pushNewAnchor(L, thread, refs);              /* key, anchor */
  lua_rawset(L, LUA_REGISTRYINDEX);
}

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

int msgListen(lua_State *L) {
  Anchor *a = anchorOf(L);
  if (a == nullptr || a->closed) {
    pushInt32(L, 0); // a closing state (or one without the module's anchor) changes nothing
    return 1;
  }
  if (!activateSlot(L, a)) {
    pushInt32(L, 0);
    return 1;
  }
  HWND hwnd = fromInt32<HWND>(checkStrictInt32(L, 1));
  luaL_checktype(L, 2, LUA_TTABLE);
  appendMsgIds(L);
  luaL_argcheck(L, setHandlerName(bridge.filter, checkStrictString(L, 3)), 3,
                "name longer than 255 bytes");
  pushPointerValueOf(L, procedureValue(subclass(hwnd)));
  return 1;
}

} // namespace tovrel
