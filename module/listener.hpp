// The listener state: which message numbers reach the Lua handler, the handler's name, the
// windows subclassed with the procedure each had before, and who runs the handler.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace tovrel {

constexpr std::size_t maxMsgIds = 32;
constexpr std::size_t maxHandlerName = 255;
constexpr std::size_t maxWindows = 16;
constexpr std::size_t maxStates = 64;

struct Listener {
  char handlerName[maxHandlerName + 1];
  std::int32_t msgIds[maxMsgIds];
  std::uint32_t msgIdCount;
  // Bit n is set when a listed number has n as its low six bits: most unlisted messages are
  // told apart without the scan.
  std::uint64_t msgIdMask;
};

// How many more message numbers the list takes.
std::size_t msgIdRoom(const Listener &l);
// Appends one number; false (and nothing changed) when the list is full.
bool addMsgId(Listener &l, std::int32_t msg);
// Whether msg is listed; the scan stops at the first equal entry.
bool isListed(const Listener &l, std::int32_t msg);
// Copies name up to its first zero byte; false (and the old name kept) when it is too long.
bool setHandlerName(Listener &l, const char *name);

// A parameter of exactly type T, not deduced from the argument (which converts to it).
template <class T> struct ExactlyOf { using type = T; };
template <class T> using Exactly = typename ExactlyOf<T>::type;

// The tables below are shared by the threads of the process: an entry is taken with a
// compare-exchange, so that two threads never take the same one, and entries never move, so a
// lookup on one thread never meets an entry half-moved by another.

// A subclassed window, the procedure that was in force before, and the value under which the
// platform reports the module's own procedure on it. A free entry has no window. Only the
// window's own thread takes, fills and drops the entry of its window.
template <class Window, class Procedure> struct Subclass {
  std::atomic<Window> window;
  Procedure previous;
  Procedure installed;
};

template <class Window, class Procedure> struct SubclassTable {
  Subclass<Window, Procedure> entries[maxWindows];
};

// The entry of window, or null.
template <class W, class P>
Subclass<W, P> *findSubclass(SubclassTable<W, P> &t, Exactly<W> window) {
  for (Subclass<W, P> &e : t.entries)
    if (e.window.load(std::memory_order_relaxed) == window)
      return &e;
  return nullptr;
}

// Takes a free entry for a window (null, the table unchanged, when none is free); the caller
// fills it in.
template <class W, class P>
Subclass<W, P> *takeSubclass(SubclassTable<W, P> &t, Exactly<W> window) {
  for (Subclass<W, P> &e : t.entries) {
    W none{};
    if (e.window.load(std::memory_order_relaxed) == none &&
        e.window.compare_exchange_strong(none, window))
      return &e;
  }
  return nullptr;
}

// Frees the entry of window, if it still is that window's.
template <class W, class P> void dropSubclass(Subclass<W, P> &e, Exactly<W> window) {
  e.window.compare_exchange_strong(window, W{});
}

// Who runs the handler of the listening state: a state's handler thread and the platform thread
// that listened with it. Taken for one state when it first listens and given back when it
// closes; the state stays the same while the entry is taken, so a reader that finds its own
// thread as the owner also finds a state of that thread. A free entry has no state.
template <class State, class Thread> struct Listening {
  std::atomic<State> state;
  std::atomic<Thread> owner;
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
