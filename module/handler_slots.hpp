// The handler slots: one for each Lua state that listens, naming who runs its handler. Their
// rules: docs/module.md, "The bridge's rules".
#pragma once
#include "shared_tables.hpp"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace tovrel {

constexpr std::size_t maxHandlerSlots = 64;

// The registry references of a state that its dispatch reads, made when it requires the module.
struct HandlerRefs {
  int caller;   // the Lua thread that listened last: the handler is found in its globals
  int name;     // the handler's name as a Lua string
  int dispatch; // the protected way of the dispatch (a C function of the module)
};

// A state's handler thread and the platform thread that listened with it, and the registry
// references its dispatch reads. Taken for one state when it first listens and freed when it
// closes; the state stays the same while the slot is taken, so a reader that finds its own
// thread as the owner also finds a state of that thread. A free slot has no state.
template <class State, class Thread> struct HandlerSlotOf {
  std::atomic<State> state;
  std::atomic<Thread> owner;
  // The state's registry references, and the name serial its name reference holds; written and
  // read by the owner thread only (before the slot is made active, and by the dispatch).
  HandlerRefs refs;
  std::uint32_t nameSerial;
};

template <class State, class Thread> struct HandlerSlotTableOf {
  HandlerSlotOf<State, Thread> slots[maxHandlerSlots];
};

// Takes a free slot for state, still without an owner; null when none is free.
template <class S, class T>
HandlerSlotOf<S, T> *takeHandlerSlot(HandlerSlotTableOf<S, T> &t, Exactly<S> state) {
  for (HandlerSlotOf<S, T> &s : t.slots) {
    S none{};
    if (s.state.load(std::memory_order_relaxed) == none &&
        s.state.compare_exchange_strong(none, state))
      return &s;
  }
  return nullptr;
}

// Frees the slot: first no thread owns it, then it names no state.
template <class S, class T> void freeHandlerSlot(HandlerSlotOf<S, T> &s) {
  s.owner.store(T{}, std::memory_order_relaxed);
  s.state.store(S{}, std::memory_order_release);
}

} // namespace tovrel
