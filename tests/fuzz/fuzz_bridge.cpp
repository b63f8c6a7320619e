// The bridge as a host drives it, one input a sequence of operations on the simulated platform:
// windows made and destroyed on two threads, Lua states opened (with finalized objects that call
// the module while the state closes) and closed, msgListen with any table and name, send, raw
// and posted messages, handlers that raise, replace themselves, listen and send again from inside,
// procedures put back with setWindowLong or put in front of the module's, sends to broadcast
// handles, setfenv, collections, and allocation or platform failures at chosen points. A model
// of what the bridge promises predicts every outcome; after every step:
//   - each message reached its window's own procedure exactly once, on the window's thread, and
//     a send to a broadcast handle reached no window;
//   - send and every raw send gave back that procedure's result;
//   - the handler ran exactly for the listed messages of a listening window, once each, on the
//     thread and state that listen (at most that, where an allocation failed during the call);
//   - msgListen gave what the model says, and the module's message filter, subclass table and
//     active slot are the model's; every handler thread's stack is empty;
// and at the end, with every state closed and every window destroyed, nothing is left: no live
// window, no active slot, no taken entry of the module's tables.
//
// The module's sources are linked into this target, and the bridge's core is reset before each
// input (resetBridge), so that every input starts from a module as freshly loaded; it cannot be
// unloaded, so it counts as pinned.
#include "bridge.hpp"
#include "functions.hpp"

#include "fuzz_check.hpp"
#include "winsim/control.h"
#include "winsim/thread_control.h"
#include "winsim/window_control.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <lualib.h>
int luaopen_tovrel(lua_State *L);
}

namespace {

// A pointer-sized value as the 32-bit integer a Lua script sees.
constexpr std::int32_t narrow32(long long v) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

constexpr std::size_t maxWindowsMade = 24, maxAlive = 8, maxOpenStates = 3;
constexpr int maxDepth = 3, maxSteps = 200, maxNames = 3;
constexpr UINT messages[] = {WM_USER, WM_USER + 1, WM_USER + 2, WM_NULL};
constexpr std::int32_t foreignResult = 77;
const HWND broadcastHandles[] = {HWND_BROADCAST, reinterpret_cast<HWND>(LONG_PTR{-1})};

// ---- the input, and a trace of the steps on stderr when FUZZ_BRIDGE_TRACE is set
fuzz::Reader in{nullptr, 0};
const bool tracing = std::getenv("FUZZ_BRIDGE_TRACE") != nullptr;
#define TRACE(...) (tracing ? void(std::fprintf(stderr, __VA_ARGS__)) : void(0))
unsigned pick(unsigned n) { return n == 0 ? 0 : in.byte() % n; }

// ---- procedure values as the platform reports them
LONG_PTR ownValue, moduleValue, frontValue;

// ---- windows
struct Win {
  HWND h = nullptr;
  DWORD thread = 0;
  bool alive = false, foreign = false;
  LONG_PTR current = 0;        // the procedure in force
  bool entry = false;          // the module keeps an entry for it
  LONG_PTR entryPrev = 0;      // the entry's previous procedure
  LONG_PTR frontBelow = 0;     // what the front procedure calls (it keeps that when taken out)
  std::int32_t lastListen = 0; // the last non-zero result of msgListen for it
};
std::vector<Win> wins;
// Entries of the module's window table taken for handles that name no window, as gone windows
// leave them: they fill the table up to its capacity, and the module frees them when it needs
// the room.
std::vector<HWND> fakes;
std::size_t fakesHeld; // how many of them the table holds

Win *winOf(HWND h) {
  for (Win &w : wins)
    if (w.h == h)
      return &w;
  return nullptr;
}

LRESULT resultFor(HWND h, UINT msg, std::uint32_t serial) {
  auto v =
      static_cast<std::uint32_t>(reinterpret_cast<UINT_PTR>(h)) * 31u + msg * 7u + serial * 13u;
  return static_cast<LRESULT>(v & 0x3FFFFFFF) + 1;
}

// ---- what each delivery is expected to do
struct Expect {
  HWND h;
  UINT msg;
  std::uint32_t serial;
  bool destroy; // WM_DESTROY then WM_NCDESTROY, with no nested actions
  bool handler[2];
  int state; // the state whose handler runs
  DWORD thread;
  int seen[2] = {0, 0}, arrived[2] = {0, 0};
  long failuresBefore;
};
std::vector<Expect> pending;
long allocFailures; // allocation failures so far, all states

int slotOf(const Expect &e, UINT msg) { return e.destroy && msg == WM_NCDESTROY ? 1 : 0; }

std::uint32_t serialOf(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_COPYDATA)
    return static_cast<std::uint32_t>(wParam);
  const auto *cds = reinterpret_cast<const COPYDATASTRUCT *>(lParam);
  FUZZ_CHECK(cds != nullptr && cds->cbData >= 2);
  const char *text = static_cast<const char *>(cds->lpData);
  FUZZ_CHECK(text[0] == 's');
  return static_cast<std::uint32_t>(std::strtoul(text + 1, nullptr, 10));
}

LRESULT CALLBACK ownProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  FUZZ_CHECK(!pending.empty());
  Expect &e = pending.back();
  Win *w = winOf(h);
  FUZZ_CHECK(w != nullptr && GetCurrentThreadId() == w->thread);
  FUZZ_CHECK(e.h == h);
  if (e.destroy) {
    FUZZ_CHECK(msg == WM_DESTROY || msg == WM_NCDESTROY);
    ++e.arrived[slotOf(e, msg)];
    return 0;
  }
  FUZZ_CHECK(msg == e.msg && serialOf(msg, wParam, lParam) == e.serial);
  ++e.arrived[0];
  return resultFor(h, msg, e.serial);
}

// A subclass of the host's own, put in front of whatever the window has.
LRESULT CALLBACK frontProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  Win *w = winOf(h);
  if (w == nullptr || w->frontBelow == 0)
    return DefWindowProcA(h, msg, wParam, lParam);
  return CallWindowProcA(reinterpret_cast<WNDPROC>(w->frontBelow), h, msg, wParam, lParam);
}

// ---- Lua states
struct Budget {
  long failAfter = -1; // allocations that still succeed before one fails; -1: none armed
  long inUse = 0;
};

void *budgetAlloc(void *ud, void *block, size_t oldSize, size_t size) {
  Budget *b = static_cast<Budget *>(ud);
  if (block == nullptr)
    oldSize = 0;
  if (size == 0) {
    b->inUse -= static_cast<long>(oldSize);
    std::free(block);
    return nullptr;
  }
  if (size > oldSize && b->failAfter >= 0 && b->failAfter-- == 0) {
    ++allocFailures;
    TRACE("  an allocation of %zu bytes fails\n", size);
    return nullptr; // shrinking never fails: Lua relies on it
  }
  void *p = std::realloc(block, size);
  if (p)
    b->inUse += static_cast<long>(size) - static_cast<long>(oldSize);
  return p;
}

enum Kind { absent, function, number };
enum Fn { fnSend, fnListen, fnSetWindowLong, fnCount };

struct Finalized {
  bool before; // made before the module was required
  HWND h;
  int ids, name;
};

struct State {
  int id = 0; // stable among the states of one input
  DWORD thread = 0;
  lua_State *L = nullptr, *H = nullptr; // its main thread and the module's handler thread
  Budget *budget = nullptr;
  int fnRef[fnCount] = {}, tableRef[2] = {}, handlerRef[2] = {};
  Kind kinds[2][maxNames] = {};
  int mainTable = 0;      // which table is the main thread's globals
  bool callerIsH = false; // the handler thread listened last (from inside a handler)
  int hTable = 0;         // the globals the handler thread had then
  bool finalized = false; // the module's finalizer has run
  std::vector<Finalized> objects;
};
std::vector<State *> states;
int nextStateId;

State *stateById(int id) {
  for (State *s : states)
    if (s->id == id)
      return s;
  return nullptr;
}

State *stateOfThread(lua_State *L) {
  for (State *s : states)
    if (L == s->L || L == s->H)
      return s;
  return nullptr;
}

// ---- the model of the module's process-wide state
std::vector<std::int32_t> listed;
int handlerName = -1; // -1: the empty name nothing defines
int activeState = -1;
DWORD activeThread = 0;

const char *nameText(int name) {
  static const std::string longest(255, 'h'), tooLong(256, 'h');
  switch (name) {
  case 0:
    return "h0";
  case 1:
    return "h1";
  case 2:
    return longest.c_str();
  default:
    return tooLong.c_str();
  }
}

bool isFunctionFor(const State &s) {
  if (handlerName < 0)
    return false;
  int t = s.callerIsH ? s.hTable : s.mainTable;
  Kind k = s.kinds[t][handlerName];
  if (t == 1 && k == absent) // the second table falls back on the first through __index
    k = s.kinds[0][handlerName];
  return k == function;
}

bool isListedModel(UINT msg) {
  for (std::int32_t id : listed)
    if (id == static_cast<std::int32_t>(msg))
      return true;
  return false;
}

// Whether a message sent to the window passes through the procedure of that value.
bool chainHas(const Win &w, LONG_PTR value) {
  LONG_PTR p = w.current;
  for (int i = 0; i < 3 && p != ownValue; ++i) {
    if (p == value)
      return true;
    if (p == moduleValue) {
      FUZZ_CHECK(w.entry); // windowProc in force without an entry would lose the message
      p = w.entryPrev;
    } else {
      FUZZ_CHECK(p == frontValue);
      p = w.frontBelow;
    }
  }
  return false;
}

bool reachesModule(const Win &w) { return chainHas(w, moduleValue); }

bool handlerExpected(const Win &w, UINT msg) {
  if (!w.alive || w.foreign || !reachesModule(w) || activeState < 0 || activeThread != w.thread ||
      !isListedModel(msg))
    return false;
  State *s = stateById(activeState);
  FUZZ_CHECK(s != nullptr);
  return isFunctionFor(*s);
}

void pushExpect(const Win *w, HWND h, UINT msg, std::uint32_t serial, bool destroy) {
  TRACE("  deliver %#lx msg %#x serial %u%s (current %#lx, entry %d, prev %#lx)\n",
        static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(h)), msg, serial,
        destroy ? " destroy" : "", w ? static_cast<unsigned long>(w->current) : 0ul,
        w ? w->entry : 0, w ? static_cast<unsigned long>(w->entryPrev) : 0ul);
  Expect e{};
  e.h = h;
  e.msg = msg;
  e.serial = serial;
  e.destroy = destroy;
  e.state = activeState;
  e.thread = activeThread;
  if (w) {
    e.handler[0] = handlerExpected(*w, destroy ? WM_DESTROY : msg);
    e.handler[1] = destroy && handlerExpected(*w, WM_NCDESTROY);
  }
  e.failuresBefore = allocFailures;
  pending.push_back(e);
}

// Checks the delivery on top and gives the result the window's procedure must have given.
LRESULT popExpect() {
  FUZZ_CHECK(!pending.empty());
  Expect e = pending.back();
  pending.pop_back();
  Win *w = winOf(e.h);
  bool arrives = w != nullptr && w->alive && !w->foreign;
  bool relaxed = allocFailures != e.failuresBefore;
  for (int i = 0; i < (e.destroy ? 2 : 1); ++i) {
    FUZZ_CHECK(e.arrived[i] == (arrives ? 1 : 0));
    if (relaxed)
      FUZZ_CHECK(e.seen[i] <= (e.handler[i] ? 1 : 0));
    else
      FUZZ_CHECK(e.seen[i] == (e.handler[i] ? 1 : 0));
  }
  if (w != nullptr && w->foreign)
    return w->alive ? foreignResult : 0;
  return arrives ? resultFor(e.h, e.msg, e.serial) : 0;
}

// ---- calls into the module, each protected: a memory error while its arguments are made
// aborts it before it is entered
struct Plan {
  Fn fn;
  HWND h;
  bool hwndAsText; // msgListen: a numeric string, refused
  int ids[40];
  int idCount;
  int name; // msgListen: 0..3 a string, 4 a number (refused)
  std::uint32_t serial;
  LONG_PTR value;
  bool entered;
  lua_Integer result;
};

void beforeCall(Plan &p, State &s, lua_State *L);

int runPlan(lua_State *L) {
  Plan &p = *static_cast<Plan *>(lua_touserdata(L, 1));
  State *s = stateOfThread(L);
  FUZZ_CHECK(s != nullptr);
  lua_rawgeti(L, LUA_REGISTRYINDEX, s->fnRef[p.fn]);
  int n = 0;
  auto handle = static_cast<lua_Integer>(reinterpret_cast<LONG_PTR>(p.h));
  if (p.hwndAsText)
    lua_pushfstring(L, "%d", static_cast<int>(handle));
  else
    lua_pushinteger(L, handle);
  ++n;
  if (p.fn == fnSend) {
    lua_pushfstring(L, "s%d", static_cast<int>(p.serial));
    ++n;
  } else if (p.fn == fnListen) {
    lua_createtable(L, p.idCount, 0);
    for (int i = 0; i < p.idCount; ++i) {
      if (p.ids[i] == 0)
        lua_pushboolean(L, 1); // converts to no number: lists 0
      else if (p.ids[i] == WM_USER + 2)
        lua_pushfstring(L, "%d", p.ids[i]); // a numeral string lists its number
      else
        lua_pushinteger(L, p.ids[i]);
      lua_rawseti(L, -2, i + 1);
    }
    if (p.name < 4)
      lua_pushstring(L, nameText(p.name));
    else
      lua_pushinteger(L, 7);
    n += 2;
  } else {
    lua_pushinteger(L, GWL_WNDPROC);
    lua_pushinteger(L, static_cast<lua_Integer>(narrow32(p.value)));
    n += 2;
  }
  p.entered = true;
  beforeCall(p, *s, L);
  lua_call(L, n, 1);
  p.result = lua_tointeger(L, -1);
  return 0;
}

// What msgListen is predicted to do; applied to the model as the call is entered.
struct Listen {
  bool fails;
  std::int32_t result;
} predicted;

// The model as it was before a call, for a call that turns out not to have happened as
// predicted: refused by a failing platform call, or never entered (the allocation of its call
// frame failed).
struct Snapshot {
  std::vector<Win> wins;
  std::vector<std::int32_t> listed;
  int handlerName, activeState;
  DWORD activeThread;
  std::size_t fakesHeld;
};
Snapshot before;

Snapshot snapshot() { return {wins, listed, handlerName, activeState, activeThread, fakesHeld}; }

void restore(const Snapshot &was) {
  wins = was.wins;
  listed = was.listed;
  handlerName = was.handlerName;
  activeState = was.activeState;
  activeThread = was.activeThread;
  fakesHeld = was.fakesHeld;
}

const tovrel::MessageFilter &filter = tovrel::bridge.core.filter;

bool listIsModel() {
  if (tovrel::listedCount(filter) != listed.size())
    return false;
  for (std::size_t i = 0; i < listed.size(); ++i)
    if (tovrel::listedAt(filter, i) != listed[i])
      return false;
  return true;
}

bool nameIsModel() {
  char name[tovrel::maxHandlerName + 1];
  std::uint32_t serial;
  FUZZ_CHECK(tovrel::copyHandlerName(filter, name, serial)); // no name is being set now
  return std::strcmp(name, handlerName < 0 ? "" : nameText(handlerName)) == 0;
}

// Whether the module's list, name and active slot are those of the model.
bool moduleIsModel() {
  if (!listIsModel() || !nameIsModel())
    return false;
  const auto *active = tovrel::bridge.core.activeSlot.load();
  if (activeState < 0)
    return active == nullptr;
  State *s = stateById(activeState);
  return s != nullptr && active != nullptr && active->state.load() == s->H &&
         active->owner.load() == activeThread;
}

// The thread whose globals the state's handler is found in, read from the module: after a call
// of msgListen that may or may not have been entered.
void readCaller(State &s, lua_State *L) {
  lua_State *caller = tovrel::listenerThreadOf(L);
  FUZZ_CHECK(caller == s.L || caller == s.H);
  s.callerIsH = caller == s.H;
  if (s.callerIsH) {
    lua_pushthread(caller);
    lua_xmove(caller, L, 1);
    lua_getfenv(L, -1);
    lua_rawgeti(L, LUA_REGISTRYINDEX, s.tableRef[1]);
    s.hTable = lua_rawequal(L, -1, -2) ? 1 : 0;
    lua_pop(L, 3);
  }
}

void applyListen(const Plan &p, State &s, lua_State *L) {
  predicted = {false, 0};
  if (s.finalized)
    return; // a closing state changes nothing
  bool fromHandler = L != s.L;
  if (fromHandler) {
    if (!s.callerIsH)
      s.hTable = s.mainTable;
  }
  s.callerIsH = fromHandler;
  activeState = s.id;
  activeThread = GetCurrentThreadId();
  if (p.hwndAsText || static_cast<std::size_t>(p.idCount) > tovrel::maxMsgIds - listed.size()) {
    predicted.fails = true;
    return;
  }
  for (int i = 0; i < p.idCount; ++i)
    listed.push_back(p.ids[i]);
  if (p.name >= 3) {
    predicted.fails = true;
    return;
  }
  handlerName = p.name;
  Win *w = winOf(p.h);
  if (w == nullptr || !w->alive || w->foreign || w->thread != GetCurrentThreadId())
    return;
  if (w->entry) {
    if (w->current == moduleValue) {
      predicted.result = narrow32(w->entryPrev);
    } else if (w->current == w->entryPrev) {
      w->current = moduleValue; // the previous procedure was put back: subclassed again
      predicted.result = narrow32(w->entryPrev);
    }
    return;
  }
  auto taken = [] {
    std::size_t n = fakesHeld;
    for (const Win &x : wins)
      n += x.entry;
    return n;
  };
  if (taken() >= tovrel::maxWindows) {
    for (Win &x : wins)
      if (!x.alive)
        x.entry = false; // the module frees the entries of windows that are gone
    fakesHeld = 0;
  }
  if (taken() >= tovrel::maxWindows)
    return;
  w->entry = true;
  w->entryPrev = w->current;
  w->current = moduleValue;
  predicted.result = narrow32(w->entryPrev);
}

void beforeCall(Plan &p, State &s, lua_State *L) {
  before = snapshot();
  Win *w = winOf(p.h);
  if (p.fn == fnSend) {
    pushExpect(w, p.h, WM_COPYDATA, p.serial, false);
  } else if (p.fn == fnListen) {
    applyListen(p, s, L);
  } else if (w != nullptr && w->alive && !w->foreign) {
    predicted.result = narrow32(w->current);
    // The module's own put-back of the previous procedure, on the window's thread, takes the
    // window's entry along with its procedure.
    if (w->entry && w->current == moduleValue && narrow32(p.value) == narrow32(w->entryPrev) &&
        w->thread == GetCurrentThreadId())
      w->entry = false;
    w->current = p.value;
  } else {
    predicted.result = 0;
  }
}

std::uint32_t nextSerial = 1;
const char *platformCalls[] = {"SetWindowLongPtrA", "GetWindowThreadProcessId"};
int armedPlatform = -1; // a platform call to fail (call * 4 + calls skipped) in the next call

// Arms the platform failure, if any, for what the module does next; the code armed, or -1.
int armPlatform() {
  int armed = armedPlatform;
  armedPlatform = -1;
  winsim::resetCalls();
  if (armed >= 0)
    winsim::failCall(platformCalls[armed / 4], 1, armed % 4);
  return armed;
}

// Whether the armed failure was reached (the skipped calls count too); disarms it.
bool platformFailed(int armed) {
  bool reached = armed >= 0 && winsim::callCount(platformCalls[armed / 4]) > armed % 4;
  winsim::resetCalls();
  return reached;
}

// Calls the module on L (a state's main thread, or its handler thread inside a handler) and
// checks the outcome against the model. A platform failure is armed only for the calls that
// make platform calls of their own (msgListen, setWindowLong).
void call(lua_State *L, Plan &p) {
  TRACE("  call %d window %#lx ids %d name %d value %ld\n", p.fn,
        static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(p.h)), p.idCount, p.name,
        static_cast<long>(p.value));
  p.entered = false;
  int armed = p.fn == fnSend ? -1 : armPlatform();
  if (p.fn == fnSend)
    armedPlatform = -1;
  long failuresBefore = allocFailures;
  int sends = winsim::callCount("SendMessageA");
  int top = lua_gettop(L);
  int status = lua_cpcall(L, runPlan, &p);
  lua_settop(L, top);
  bool failed = armed >= 0 && platformFailed(armed);
  if (!p.entered)
    return;
  if (status == LUA_ERRMEM && p.fn != fnListen) {
    // Neither send nor setWindowLong allocates: the failure came before it was entered (its
    // call frame), so nothing may have happened.
    FUZZ_CHECK(allocFailures != failuresBefore);
    if (p.fn == fnSend) {
      FUZZ_CHECK(winsim::callCount("SendMessageA") == sends);
      FUZZ_CHECK(pending.back().arrived[0] == 0 && pending.back().seen[0] == 0);
      pending.pop_back();
    } else {
      restore(before);
    }
    return;
  }
  if (p.fn == fnSend) {
    LRESULT want = popExpect();
    FUZZ_CHECK(status == 0);
    FUZZ_CHECK(p.result == narrow32(want));
    return;
  }
  if (p.fn == fnListen) {
    State *s = stateOfThread(L);
    if (status == LUA_ERRMEM) {
      // msgListen allocates only for an error's message: without one predicted, the failure
      // came before it was entered; with one, it was entered or not, as the module shows.
      FUZZ_CHECK(allocFailures != failuresBefore);
      if (!moduleIsModel() || !predicted.fails) {
        restore(before);
        FUZZ_CHECK(moduleIsModel());
      }
      readCaller(*s, L);
      return;
    }
    if (predicted.fails)
      FUZZ_CHECK(status == LUA_ERRRUN);
    else
      FUZZ_CHECK(status == 0);
    Win *w = winOf(p.h);
    if (status == 0 && failed && predicted.result != 0) {
      // The platform refused: msgListen gives 0 and leaves the window as it was. Entries of
      // windows that are gone may have been freed on the way.
      FUZZ_CHECK(p.result == 0);
      wins = before.wins;
      for (Win &x : wins)
        if (!x.alive)
          x.entry = tovrel::findSubclass(tovrel::bridge.core.subclasses, x.h) != nullptr;
      fakesHeld = 0;
      for (HWND f : fakes)
        fakesHeld += tovrel::findSubclass(tovrel::bridge.core.subclasses, f) != nullptr;
      return;
    }
    if (status == 0)
      FUZZ_CHECK(p.result == predicted.result);
    if (status == 0 && p.result != 0 && w != nullptr)
      w->lastListen = static_cast<std::int32_t>(p.result);
    return;
  }
  FUZZ_CHECK(status == 0);
  if (!failed) { // setWindowLong on a refusing platform gives 0 and changes nothing
    FUZZ_CHECK(p.result == predicted.result);
  } else if (Win *w = winOf(p.h); w && w->alive && !w->foreign) {
    // Refused, the procedure stayed; a refused thread check after it kept the entry.
    w->current = GetWindowLongPtrA(w->h, GWLP_WNDPROC);
    w->entry = before.wins[static_cast<std::size_t>(w - wins.data())].entry;
  }
}

// ---- operations, at the top or from inside a handler
Win *pickWindow() {
  return wins.empty() ? nullptr : &wins[pick(static_cast<unsigned>(wins.size()))];
}

void readListenPlan(Plan &p, HWND h) {
  p = {};
  p.fn = fnListen;
  p.h = h;
  unsigned form = in.byte();
  p.hwndAsText = (form & 0x10) != 0;
  if ((form & 7) == 7) {
    p.idCount = 33; // more than the list ever takes
  } else {
    p.idCount = static_cast<int>(pick(4));
  }
  static const int choices[] = {WM_COPYDATA, WM_USER,    WM_USER + 1, WM_USER + 2,
                                0,           WM_DESTROY, WM_NCDESTROY};
  for (int i = 0; i < p.idCount; ++i)
    p.ids[i] = choices[pick(7)];
  static const int names[] = {0, 0, 0, 1, 1, 2, 3, 4}; // mostly names the states define
  p.name = names[pick(8)];
}

void opListen(lua_State *L) {
  Win *w = pickWindow();
  Plan p;
  readListenPlan(p, w ? w->h : nullptr);
  call(L, p);
}

void opSend(lua_State *L) {
  Win *w = pickWindow();
  if (!w)
    return;
  Plan p{};
  p.fn = fnSend;
  p.h = w->h;
  p.serial = nextSerial++;
  // Every other send meant for a window that is gone goes to a broadcast handle instead, which
  // must reach no window either.
  if (!w->alive && p.serial % 2 == 1)
    p.h = broadcastHandles[(p.serial / 2) % 2];
  call(L, p);
}

void opPutBack(lua_State *L) {
  Win *w = pickWindow();
  if (!w || w->lastListen == 0 || !w->alive)
    return;
  Plan p{};
  p.fn = fnSetWindowLong;
  p.h = w->h;
  p.value = w->lastListen;
  call(L, p);
}

void opRaw(bool post) {
  Win *w = pickWindow();
  if (!w)
    return;
  UINT msg = messages[pick(4)];
  std::uint32_t serial = nextSerial++;
  if (post) {
    BOOL posted = PostMessageA(w->h, msg, serial, 0);
    FUZZ_CHECK((posted != 0) == w->alive);
    return;
  }
  pushExpect(w, w->h, msg, serial, false);
  LRESULT got = SendMessageA(w->h, msg, serial, 0);
  FUZZ_CHECK(got == popExpect());
}

struct Assignment {
  State *s;
  int table, name, variant;
  Kind kind;
};

// Sets a handler name in one of the state's two globals tables (protected: it may allocate).
int assign(lua_State *L) {
  const Assignment &a = *static_cast<const Assignment *>(lua_touserdata(L, 1));
  lua_rawgeti(L, LUA_REGISTRYINDEX, a.s->tableRef[a.table]);
  lua_pushstring(L, nameText(a.name));
  if (a.kind == function)
    lua_rawgeti(L, LUA_REGISTRYINDEX, a.s->handlerRef[a.variant]);
  else if (a.kind == number)
    lua_pushinteger(L, 42);
  else
    lua_pushnil(L);
  lua_rawset(L, -3);
  return 0;
}

// What the table holds under the name now.
int readKind(lua_State *L) {
  Assignment &a = *static_cast<Assignment *>(lua_touserdata(L, 1));
  lua_rawgeti(L, LUA_REGISTRYINDEX, a.s->tableRef[a.table]);
  lua_pushstring(L, nameText(a.name));
  lua_rawget(L, -2);
  a.kind = lua_isfunction(L, -1) ? function : lua_isnil(L, -1) ? absent : number;
  return 0;
}

void opSetHandler(State &s, lua_State *L) {
  Assignment a{&s, static_cast<int>(pick(2)), static_cast<int>(pick(maxNames)),
               static_cast<int>(pick(2)), static_cast<Kind>(pick(3))};
  if (lua_cpcall(L, assign, &a) != 0)
    FUZZ_CHECK(lua_cpcall(L, readKind, &a) == 0); // the one failing allocation is spent
  s.kinds[a.table][a.name] = a.kind;
}

// A handler: the C closure itself or a Lua function that calls it; upvalue 1 is the state's id.
int note(lua_State *L) {
  State *s = stateById(static_cast<int>(lua_tointeger(L, lua_upvalueindex(1))));
  FUZZ_CHECK(s != nullptr && !pending.empty());
  Expect &e = pending.back();
  FUZZ_CHECK(s->id == e.state && GetCurrentThreadId() == e.thread);
  FUZZ_CHECK(L == s->H); // on the state's handler thread
  auto hwnd = reinterpret_cast<HWND>(static_cast<LONG_PTR>(lua_tointeger(L, 1)));
  auto msg = static_cast<UINT>(lua_tointeger(L, 2));
  FUZZ_CHECK(hwnd == e.h);
  int slot = slotOf(e, msg);
  if (e.destroy) {
    FUZZ_CHECK(msg == (slot ? WM_NCDESTROY : WM_DESTROY));
  } else {
    FUZZ_CHECK(msg == e.msg);
    if (msg == WM_COPYDATA)
      FUZZ_CHECK(lua_isstring(L, 5) &&
                 std::strtoul(lua_tostring(L, 5) + 1, nullptr, 10) == e.serial);
    else
      FUZZ_CHECK(lua_isnil(L, 5) && static_cast<std::uint32_t>(lua_tointeger(L, 3)) == e.serial);
  }
  FUZZ_CHECK(e.handler[slot]);
  ++e.seen[slot];
  static int depth = 0;
  unsigned actions = in.byte();
  TRACE("  handler of state %d, depth %d, actions %u%s\n", s->id, depth, actions & 3,
        actions & 4 ? ", raises" : "");
  bool raise = (actions & 4) != 0;
  if (!e.destroy && depth < maxDepth) {
    ++depth;
    for (unsigned i = 0; i < (actions & 3); ++i) {
      switch (pick(6)) {
      case 0:
        opListen(L);
        break;
      case 1:
        opSend(L);
        break;
      case 2:
        opRaw(false);
        break;
      case 3:
        opRaw(true);
        break;
      case 4:
        opPutBack(L);
        break;
      default:
        opSetHandler(*s, L); // the handler replaces itself, or takes itself away
        break;
      }
    }
    --depth;
  }
  if (raise)
    return luaL_error(L, "a handler that raises");
  return 0;
}

// ---- opening and closing states
void modelFinalizer(State &s);

int finalize(lua_State *L) {
  State *s = stateOfThread(L);
  FUZZ_CHECK(s != nullptr);
  const Finalized f = s->objects[static_cast<std::size_t>(lua_tointeger(L, lua_upvalueindex(1)))];
  if (f.before && !s->finalized)
    modelFinalizer(*s); // older than the module's anchor: its finalizer has run
  Plan p{};
  p.fn = fnListen;
  p.h = f.h;
  p.idCount = 1;
  p.ids[0] = f.ids;
  p.name = f.name;
  call(L, p);
  Plan q{};
  q.fn = fnSend;
  q.h = f.h;
  q.serial = nextSerial++;
  call(L, q);
  return 0;
}

void addFinalized(State &s, bool before) {
  Win *w = pickWindow();
  s.objects.push_back(
      {before, w ? w->h : nullptr, static_cast<int>(WM_USER + pick(2)), static_cast<int>(pick(2))});
  lua_newuserdata(s.L, 1);
  lua_createtable(s.L, 0, 1);
  lua_pushinteger(s.L, static_cast<lua_Integer>(s.objects.size() - 1));
  lua_pushcclosure(s.L, finalize, 1);
  lua_setfield(s.L, -2, "__gc");
  lua_setmetatable(s.L, -2);
  luaL_ref(s.L, LUA_REGISTRYINDEX); // kept until the state closes
}

int makeState(lua_State *L) {
  State &s = *static_cast<State *>(lua_touserdata(L, 1));
  s.mainTable = 0;
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  s.tableRef[0] = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_createtable(L, 0, 4);
  lua_createtable(L, 0, 1);
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  lua_setfield(L, -2, "__index");
  lua_setmetatable(L, -2);
  s.tableRef[1] = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_pushinteger(L, s.id);
  lua_pushcclosure(L, note, 1);
  lua_pushvalue(L, -1);
  s.handlerRef[0] = luaL_ref(L, LUA_REGISTRYINDEX);
  luaL_loadstring(L, "local note = ...; return function(...) return note(...) end");
  lua_insert(L, -2);
  lua_call(L, 1, 1);
  s.handlerRef[1] = luaL_ref(L, LUA_REGISTRYINDEX);
  // To begin with, h0 is the C handler among the first globals, h1 the Lua one among the second.
  for (int t = 0; t < 2; ++t) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, s.tableRef[t]);
    lua_rawgeti(L, LUA_REGISTRYINDEX, s.handlerRef[t]);
    lua_setfield(L, -2, nameText(t));
    lua_pop(L, 1);
    s.kinds[t][t] = function;
  }
  return 0;
}

int requireModule(lua_State *L) {
  State &s = *static_cast<State *>(lua_touserdata(L, 1));
  lua_getglobal(L, "package");
  lua_getfield(L, -1, "preload");
  lua_pushcfunction(L, luaopen_tovrel);
  lua_setfield(L, -2, "tovrel");
  lua_getglobal(L, "require");
  lua_pushliteral(L, "tovrel");
  lua_call(L, 1, 1);
  const char *names[fnCount] = {"send", "msgListen", "setWindowLong"};
  for (int i = 0; i < fnCount; ++i) {
    lua_getfield(L, -1, names[i]);
    s.fnRef[i] = luaL_ref(L, LUA_REGISTRYINDEX);
  }
  s.H = tovrel::handlerThreadOf(L);
  return 0;
}

void opOpen() {
  if (states.size() >= maxOpenStates)
    return;
  auto *s = new State;
  s->id = nextStateId++;
  s->thread = pick(2) ? winsim::secondThread : winsim::firstThread;
  s->budget = new Budget;
  DWORD caller = winsim::switchThread(s->thread);
  s->L = lua_newstate(budgetAlloc, s->budget);
  FUZZ_CHECK(s->L != nullptr);
  luaL_openlibs(s->L);
  FUZZ_CHECK(lua_cpcall(s->L, makeState, s) == 0);
  for (unsigned i = pick(3); i > 0; --i)
    addFinalized(*s, true);
  FUZZ_CHECK(lua_cpcall(s->L, requireModule, s) == 0);
  for (unsigned i = pick(3); i > 0; --i)
    addFinalized(*s, false);
  winsim::switchThread(caller);
  states.push_back(s);
}

void modelFinalizer(State &s) {
  s.finalized = true;
  if (activeState != s.id)
    return;
  activeState = -1;
  activeThread = 0;
  for (Win &w : wins)
    if (w.alive && w.entry && w.thread == GetCurrentThreadId() && w.current == moduleValue) {
      w.current = w.entryPrev;
      w.entry = false;
    }
}

void closeState(State *s) {
  DWORD caller = winsim::switchThread(s->thread);
  // A platform failure for the module's finalizer, unless finalizers of newer objects (which
  // call the module themselves) run before it.
  bool newer = false;
  for (const Finalized &f : s->objects)
    newer = newer || !f.before;
  if (newer)
    armedPlatform = -1;
  int armed = armPlatform();
  lua_close(s->L);
  if (!s->finalized)
    modelFinalizer(*s);
  if (armed >= 0) {
    // Where a platform call failed while the windows were given back, a window keeps the
    // module's procedure, and its entry, and forwards through it.
    winsim::resetCalls();
    for (Win &w : wins)
      if (w.alive && !w.foreign) {
        LONG_PTR now = GetWindowLongPtrA(w.h, GWLP_WNDPROC);
        if (now != w.current) {
          FUZZ_CHECK(now == moduleValue);
          w.current = now;
          w.entry = true;
        }
      }
  }
  winsim::switchThread(caller);
  FUZZ_CHECK(s->budget->inUse == 0);
  states.erase(std::remove(states.begin(), states.end(), s), states.end());
  delete s->budget;
  delete s;
}

// ---- windows
void opCreate() {
  if (wins.size() >= maxWindowsMade)
    return;
  std::size_t alive = 0;
  for (const Win &w : wins)
    alive += w.alive;
  if (alive >= maxAlive)
    return;
  Win w;
  w.thread = pick(2) ? winsim::secondThread : winsim::firstThread;
  DWORD caller = winsim::switchThread(w.thread);
  w.h = CreateWindowExA(0, "fuzzBridge", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  winsim::switchThread(caller);
  FUZZ_CHECK(w.h != nullptr);
  w.alive = true;
  w.current = ownValue;
  wins.push_back(w);
}

void opForeign() {
  for (const Win &w : wins)
    if (w.foreign)
      return;
  Win w;
  w.h = winsim::addForeignWindow(foreignResult);
  w.thread = winsim::foreignThread;
  w.alive = w.foreign = true;
  w.current = GetWindowLongPtrA(w.h, GWLP_WNDPROC);
  wins.push_back(w);
}

void destroy(Win &w) {
  DWORD caller = winsim::switchThread(w.thread);
  if (w.foreign) {
    DestroyWindow(w.h);
    w.alive = false;
  } else {
    pushExpect(&w, w.h, 0, 0, true);
    bool moduleSeesLast = reachesModule(w);
    FUZZ_CHECK(DestroyWindow(w.h));
    popExpect();
    w.alive = false;
    if (moduleSeesLast)
      w.entry = false;
  }
  winsim::switchThread(caller);
}

void opFront() {
  Win *w = pickWindow();
  if (!w || !w->alive || w->foreign)
    return;
  DWORD caller = winsim::switchThread(w->thread);
  if (w->current == frontValue) {
    SetWindowLongPtrA(w->h, GWLP_WNDPROC, w->frontBelow); // it takes itself out again
    w->current = w->frontBelow;
  } else if (!chainHas(*w, frontValue)) {
    w->frontBelow = SetWindowLongPtrA(w->h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(frontProc));
    FUZZ_CHECK(w->frontBelow == w->current);
    w->current = frontValue;
  }
  winsim::switchThread(caller);
}

// Fills the window table up to its capacity, or one or two entries short of it, with entries of
// handles that name no window.
void opFill() {
  std::size_t target = tovrel::maxWindows - pick(3);
  while (tovrel::bridge.core.subclasses.taken.load() < target) {
    auto h = reinterpret_cast<HWND>(static_cast<UINT_PTR>(0x7F000000 + fakes.size()));
    auto *e = tovrel::takeSubclass(tovrel::bridge.core.subclasses, h);
    FUZZ_CHECK(e != nullptr);
    e->previous = e->installed = nullptr;
    fakes.push_back(h);
    ++fakesHeld;
  }
  TRACE("  the window table holds %u entries\n",
        static_cast<unsigned>(tovrel::bridge.core.subclasses.taken.load()));
}

void opPump() {
  DWORD caller = winsim::switchThread(pick(2) ? winsim::secondThread : winsim::firstThread);
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    Win *w = winOf(m.hwnd);
    FUZZ_CHECK(w != nullptr && w->alive && w->thread == GetCurrentThreadId());
    pushExpect(w, m.hwnd, m.message, static_cast<std::uint32_t>(m.wParam), false);
    DispatchMessageA(&m);
    popExpect();
  }
  winsim::switchThread(caller);
}

// ---- invariants after every step
void checkModel() {
  FUZZ_CHECK(pending.empty());
  FUZZ_CHECK(tovrel::listedCount(filter) == listed.size());
  for (std::size_t i = 0; i < listed.size(); ++i)
    FUZZ_CHECK(tovrel::listedAt(filter, i) == listed[i]);
  FUZZ_CHECK(nameIsModel());
  const auto *active = tovrel::bridge.core.activeSlot.load();
  if (activeState < 0) {
    FUZZ_CHECK(active == nullptr);
  } else {
    State *s = stateById(activeState);
    FUZZ_CHECK(s != nullptr && active != nullptr);
    FUZZ_CHECK(active->state.load() == tovrel::handlerThreadOf(s->L));
    FUZZ_CHECK(active->owner.load() == activeThread);
  }
  for (State *s : states) {
    FUZZ_CHECK(tovrel::handlerThreadOf(s->L) == s->H);
    FUZZ_CHECK(lua_gettop(s->H) == 0); // every dispatch left the handler thread's stack empty
  }
  std::size_t entries = fakesHeld;
  for (const Win &w : wins)
    entries += w.entry;
  FUZZ_CHECK(tovrel::bridge.core.subclasses.taken.load() == entries);
  for (const Win &w : wins) {
    if (!w.alive || w.foreign)
      continue;
    FUZZ_CHECK(GetWindowLongPtrA(w.h, GWLP_WNDPROC) == w.current);
    auto *e = tovrel::findSubclass(tovrel::bridge.core.subclasses, w.h);
    FUZZ_CHECK((e != nullptr) == w.entry);
    if (e)
      FUZZ_CHECK(reinterpret_cast<LONG_PTR>(e->previous) == w.entryPrev);
  }
}

int collect(lua_State *L) {
  lua_gc(L, LUA_GCCOLLECT, 0);
  return 0;
}

void step(unsigned op) {
  TRACE("step %u (pending %zu, depth 0)\n", op, pending.size());
  State *s = states.empty() ? nullptr : states[pick(static_cast<unsigned>(states.size()))];
  auto onState = [s](void (*f)(lua_State *)) {
    if (!s)
      return;
    DWORD caller = winsim::switchThread(s->thread);
    f(s->L);
    winsim::switchThread(caller);
  };
  switch (op) {
  case 0:
    opCreate();
    break;
  case 1:
    if (Win *w = pickWindow(); w && w->alive)
      destroy(*w);
    break;
  case 2:
    opOpen();
    break;
  case 3:
    if (s)
      closeState(s);
    break;
  case 4:
    onState(opListen);
    break;
  case 5:
    onState(opSend);
    break;
  case 6:
  case 7: {
    DWORD caller = winsim::switchThread(pick(2) ? winsim::secondThread : winsim::firstThread);
    opRaw(op == 7);
    winsim::switchThread(caller);
    break;
  }
  case 8:
    opPump();
    break;
  case 9:
    onState(opPutBack);
    break;
  case 10:
    opFront();
    break;
  case 11:
    if (s) {
      DWORD caller = winsim::switchThread(s->thread);
      opSetHandler(*s, s->L);
      winsim::switchThread(caller);
    }
    break;
  case 12:
    if (s) {
      int t = static_cast<int>(pick(2));
      lua_rawgeti(s->L, LUA_REGISTRYINDEX, s->tableRef[t]);
      lua_replace(s->L, LUA_GLOBALSINDEX); // setfenv(0, t) on the state's main thread
      s->mainTable = t;
    }
    break;
  case 13:
    if (s)
      lua_cpcall(s->L, collect, nullptr); // a collection may allocate (smaller string table)
    break;
  case 14:
    if (s)
      s->budget->failAfter = in.byte();
    break;
  case 15:
    armedPlatform = static_cast<int>(pick(8));
    break;
  case 17:
    opFill();
    break;
  default:
    opForeign();
    break;
  }
}

void setUpOnce() {
  static bool done = false;
  if (done)
    return;
  done = true;
  WNDCLASSA c{};
  c.lpfnWndProc = ownProc;
  c.lpszClassName = "fuzzBridge";
  FUZZ_CHECK(RegisterClassA(&c) != 0);
  WNDCLASSA probe{};
  probe.lpfnWndProc = DefWindowProcA;
  probe.lpszClassName = "fuzzBridgeProbe";
  FUZZ_CHECK(RegisterClassA(&probe) != 0);
  HWND h =
      CreateWindowExA(0, "fuzzBridgeProbe", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ownProc));
  ownValue = GetWindowLongPtrA(h, GWLP_WNDPROC);
  SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(tovrel::windowProc));
  moduleValue = GetWindowLongPtrA(h, GWLP_WNDPROC);
  SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(frontProc));
  frontValue = GetWindowLongPtrA(h, GWLP_WNDPROC);
  SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DefWindowProcA));
  DestroyWindow(h);
}

// Every input starts from a module as freshly loaded and an empty platform.
void reset() {
  tovrel::resetBridge(tovrel::bridge.core);
  fakes.clear();
  fakesHeld = 0;
  tovrel::bridge.modulePinned = true;
  winsim::resetCalls();
  winsim::switchThread(winsim::firstThread);
  wins.clear();
  pending.clear();
  listed.clear();
  handlerName = -1;
  activeState = -1;
  activeThread = 0;
  nextStateId = 0;
  nextSerial = 1;
  armedPlatform = -1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  setUpOnce();
  reset();
  in = {data, size};
  for (int i = 0; i < maxSteps && in.size > 0; ++i) {
    step(in.byte() % 18);
    checkModel();
  }
  // The end: every state closed and every window destroyed leave nothing behind.
  while (!states.empty())
    closeState(states.back());
  for (Win &w : wins)
    if (w.alive)
      destroy(w);
  checkModel();
  FUZZ_CHECK(winsim::live(winsim::Resource::windows) == 0);
  FUZZ_CHECK(tovrel::bridge.core.activeSlot.load() == nullptr);
  for (const auto &s : tovrel::bridge.core.handlerSlots.slots)
    FUZZ_CHECK(s.state.load() == nullptr && s.owner.load() == 0);
  for (const auto &e : tovrel::bridge.core.subclasses.entries)
    if (HWND h = tovrel::windowOf(e))
      FUZZ_CHECK(!IsWindow(h)); // only windows gone past the module, freed when room is needed
  return 0;
}
