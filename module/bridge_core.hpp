// The bridge's core: its process-wide state and the operations both of its sides share, with
// no Lua and no platform call in it. The window side (subclass.cpp) asks it whether a message
// runs the handler or goes straight on; the Lua side (bridge.cpp) makes a state listen through
// it and ends the listening. A template over the platform's types, as its tables are: the module
// fills in its own (bridge.hpp), the tests plain ones. Its rules: docs/module.md, "The bridge's
// rules".
#pragma once
#include "handler_slots.hpp"
#include "message_filter.hpp"
#include "subclass_table.hpp"

#include <atomic>
#include <cstdint>

namespace tovrel {

// Dispatches nested on one thread that still call the handler.
constexpr int maxNesting = 32;

// A listening state's slot; the core knows the state's handler thread only as a pointer.
template <class Thread> using ListenerOf = HandlerSlotOf<void *, Thread>;

template <class Window, class Procedure, class Thread> struct BridgeCoreOf {
  MessageFilter filter;
  SubclassTableOf<Window, Procedure> subclasses;
  HandlerSlotTableOf<void *, Thread> handlerSlots;
  // The slot of the state whose handler runs, or null. Windows of every thread read it, so it is
  // one atomic pointer: made active whole (release) and read whole (acquire), with the slot's
  // owner and references written before it.
  std::atomic<ListenerOf<Thread> *> activeSlot;
};

// Makes the slot of a state that listens from `thread` the active one (its slot taken first when
// it has none), reading `refs` at each dispatch; null, and nothing changed, when no slot is free.
template <class W, class P, class T>
ListenerOf<T> *activateSlot(BridgeCoreOf<W, P, T> &b, ListenerOf<T> *slot, void *state, T thread,
                            const HandlerRefs &refs) {
  if (slot == nullptr && (slot = takeHandlerSlot(b.handlerSlots, state)) == nullptr)
    return nullptr;
  slot->refs = refs;
  slot->nameSerial = handlerNameSerial(b.filter) - 1; // the name is made on the first dispatch
  slot->owner.store(thread, std::memory_order_relaxed);
  b.activeSlot.store(slot, std::memory_order_release);
  return slot;
}

// The slot whose handler a message of a window of the table runs, or null: the message goes
// straight on to the window's previous procedure. Lua runs only on the thread that owns the
// active slot, for a listed message; currentThread() is asked only then.
template <class W, class P, class T, class CurrentThread>
ListenerOf<T> *dispatchingSlot(const BridgeCoreOf<W, P, T> &b, std::int32_t msg,
                               CurrentThread currentThread) {
  ListenerOf<T> *active = b.activeSlot.load(std::memory_order_acquire);
  if (active != nullptr && isListed(b.filter, msg) &&
      active->owner.load(std::memory_order_relaxed) == currentThread())
    return active;
  return nullptr;
}

// The state of the slot listens no more, and its slot is free; true when it was the active one,
// whose windows the caller then gives back.
template <class W, class P, class T>
bool endListening(BridgeCoreOf<W, P, T> &b, ListenerOf<T> &slot) {
  ListenerOf<T> *expected = &slot;
  bool wasActive = b.activeSlot.compare_exchange_strong(expected, nullptr);
  freeHandlerSlot(slot);
  return wasActive;
}

// The nesting count of a thread: the dispatches nested there, plus this mark once one of them
// reached maxNesting; from then on no handler runs on the thread until the outermost dispatch
// has returned, so a handler that sends more than once per call cannot fan out below the bound.
constexpr std::uintptr_t nestingTripped = std::uintptr_t{1} << 8;
static_assert(nestingTripped > maxNesting, "a tripped count reads as one at the bound");

// The count a dispatch runs with, from the count before it; 0 when it does not run (at the
// bound, or tripped).
constexpr std::uintptr_t enterNesting(std::uintptr_t before) {
  if (before >= maxNesting)
    return 0;
  return before + 1 == maxNesting ? (before + 1) | nestingTripped : before + 1;
}

// The count once the dispatch that began at `before` has returned, `now` being the count then:
// a nested one keeps the mark that a deeper one set, the outermost clears it.
constexpr std::uintptr_t leaveNesting(std::uintptr_t before, std::uintptr_t now) {
  return before == 0 ? 0 : before | (now & nestingTripped);
}

// Everything as at load, for a test that starts afresh in the same process: an empty filter, no
// window in the table (nor the mark of a dropped one), no slot taken, none active.
template <class W, class P, class T> void resetBridge(BridgeCoreOf<W, P, T> &b) {
  resetMessageFilter(b.filter);
  for (auto &e : b.subclasses.entries) {
    e.window.store(W{});
    e.previous = e.installed = P{};
  }
  b.subclasses.taken.store(0);
  for (auto &s : b.handlerSlots.slots)
    freeHandlerSlot(s);
  b.activeSlot.store(nullptr);
}

} // namespace tovrel
