// The listener state: which message numbers reach the Lua handler, the handler's name, the
// windows subclassed with the procedure each had before, and who runs the handler.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace tovrel {

constexpr std::size_t maxMsgIds = 32;
constexpr std::size_t maxHandlerName = 255;
constexpr std::size_t maxWindows = 1024;
constexpr std::size_t maxStates = 64;
// Dispatches nested on one thread that still call the handler; a deeper one does not.
constexpr int maxNesting = 32;

// Slots of the set of listed numbers, a power of two.
constexpr std::size_t msgSlots = 4 * maxMsgIds;

struct Listener {
  char handlerName[maxHandlerName + 1];
  std::uint32_t nameSerial; // counts the names set, so that a copy of the name can tell it is stale
  std::int32_t msgIds[maxMsgIds];
  std::uint32_t msgIdCount;
  // Bit n is set when a listed number has n as its low six bits: most unlisted messages are
  // told apart by it alone.
  std::uint64_t msgIdMask;
  // The listed numbers once each, by open addressing on a hash of the number: a listed number
  // is found after the same probes wherever it stands in the list.
  std::int32_t msgSet[msgSlots];
  bool msgSetUsed[msgSlots];
};

// How many more message numbers the list takes.
std::size_t msgIdRoom(const Listener &l);
// Appends one number; false (and nothing changed) when the list is full.
bool addMsgId(Listener &l, std::int32_t msg);
// Whether msg is listed.
bool isListed(const Listener &l, std::int32_t msg);
// Copies name up to its first zero byte; false (and the old name kept) when it is too long.
bool setHandlerName(Listener &l, const char *name);

// A parameter of exactly type T, not deduced from the argument (which converts to it).
template <class T> struct ExactlyOf { using type = T; };
template <class T> using Exactly = typename ExactlyOf<T>::type;

// The tables below are shared by the threads of the process: an entry is taken with a
// compare-exchange, so that two threads never take the same one, and entries never move and are
// never freed, so a lookup on one thread never meets an entry half-moved by another.

// A subclassed window, the procedure that was in force before, and the value under which the
// platform reports the module's own procedure on it. A free entry has no window, or the mark of
// a dropped one. Only the window's own thread takes, fills and drops the entry of its window.
template <class Window, class Procedure> struct Subclass {
  std::atomic<Window> window;
  Procedure previous;
  Procedure installed;
};

// Open addressing on the window's handle, probing linearly. An entry once taken never becomes
// empty again, only dropped: a lookup walks from the handle's home slot to the window or to the
// first empty slot, so every window stays reachable whatever other threads take and drop, and
// a window is taken at the first free slot from its home, dropped or empty, so dropped entries
// are used again and a lookup's walk depends on the windows listened on, not on how many were.
constexpr std::size_t windowSlots = 2 * maxWindows; // a power of two

template <class Window, class Procedure> struct SubclassTable {
  Subclass<Window, Procedure> entries[windowSlots];
  std::atomic<std::uint32_t> taken; // entries that hold a window, at most maxWindows
};

// The mark of a dropped entry: a value no window has.
template <class W> W droppedWindow() { return reinterpret_cast<W>(~std::uintptr_t{0}); }

template <class W> std::size_t homeSlot(W window) {
  auto v = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window));
  return (v * 0x9E3779B9u) >> 21; // the top 11 bits: 2048 slots
}
static_assert(windowSlots == 2048, "homeSlot takes 11 bits");

// The entry of window, or null.
template <class W, class P>
Subclass<W, P> *findSubclass(SubclassTable<W, P> &t, Exactly<W> window) {
  std::size_t i = homeSlot(window);
  for (std::size_t n = 0; n < windowSlots; ++n, i = (i + 1) & (windowSlots - 1)) {
    W w = t.entries[i].window.load(std::memory_order_relaxed);
    if (w == window)
      return &t.entries[i];
    if (w == W{})
      return nullptr;
  }
  return nullptr;
}

// Takes a free entry for a window that has none (null, the table unchanged, when maxWindows are
// taken); the caller fills it in.
template <class W, class P>
Subclass<W, P> *takeSubclass(SubclassTable<W, P> &t, Exactly<W> window) {
  if (window == W{} || window == droppedWindow<W>())
    return nullptr;
  std::uint32_t n = t.taken.load(std::memory_order_relaxed);
  do
    if (n >= maxWindows)
      return nullptr;
  while (!t.taken.compare_exchange_weak(n, n + 1));
  std::size_t i = homeSlot(window);
  for (std::size_t k = 0; k < windowSlots; ++k, i = (i + 1) & (windowSlots - 1)) {
    for (W free : {W{}, droppedWindow<W>()})
      if (t.entries[i].window.load(std::memory_order_relaxed) == free &&
          t.entries[i].window.compare_exchange_strong(free, window))
        return &t.entries[i];
  }
  t.taken.fetch_sub(1); // not reached: fewer windows than slots
  return nullptr;
}

// Drops the entry of window, if it still is that window's.
template <class W, class P>
void dropSubclass(SubclassTable<W, P> &t, Subclass<W, P> &e, Exactly<W> window) {
  if (e.window.compare_exchange_strong(window, droppedWindow<W>()))
    t.taken.fetch_sub(1);
}

// The window of an entry, or null for a free one.
template <class W, class P> W windowOf(const Subclass<W, P> &e) {
  W w = e.window.load(std::memory_order_relaxed);
  return w == droppedWindow<W>() ? W{} : w;
}

// Who runs the handler of the listening state: a state's handler thread and the platform thread
// that listened with it, and the registry references its dispatch reads. Taken for one state
// when it first listens and given back when it closes; the state stays the same while the entry
// is taken, so a reader that finds its own thread as the owner also finds a state of that
// thread. A free entry has no state.
template <class State, class Thread> struct Listening {
  std::atomic<State> state;
  std::atomic<Thread> owner;
  // The state's registry references, and the name serial its name reference holds; written and
  // read by the owner thread only (before the entry is published, and by the dispatch).
  int refs[3];
  std::uint32_t nameSerial;
};

template <class State, class Thread> struct ListeningTable {
  Listening<State, Thread> entries[maxStates];
};

// Takes a free entry for state, still without an owner; null when none is free.
template <class S, class T>
Listening<S, T> *takeListening(ListeningTable<S, T> &t, Exactly<S> state) {
  for (Listening<S, T> &e : t.entries) {
    S none{};
    if (e.state.load(std::memory_order_relaxed) == none &&
        e.state.compare_exchange_strong(none, state))
      return &e;
  }
  return nullptr;
}

// Gives the entry back: first no thread owns it, then it names no state.
template <class S, class T> void giveBackListening(Listening<S, T> &e) {
  e.owner.store(T{}, std::memory_order_relaxed);
  e.state.store(S{}, std::memory_order_release);
}

} // namespace tovrel
