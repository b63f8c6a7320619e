// The subclass table: the windows subclassed, each with the procedure in force before. Its rules
// (open addressing on the handle, entries dropped and taken again, the capacity):
// docs/module.md, "The bridge's rules".
#pragma once
#include "shared_tables.hpp"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace tovrel {

constexpr std::size_t maxWindows = 1024;

// A subclassed window, the procedure that was in force before, and the value under which the
// platform reports the module's own procedure on it. A free entry has no window, or the mark of
// a dropped one. Only the window's own thread takes, fills and drops the entry of its window.
template <class Window, class Procedure> struct SubclassOf {
  std::atomic<Window> window;
  Procedure previous;
  Procedure installed;
};

// Open addressing on the window's handle, probing linearly; an entry once taken is only ever
// dropped, never empty again, so a lookup's walk to the first empty entry passes every window.
constexpr std::size_t subclassTableSize = 2 * maxWindows; // a power of two

template <class Window, class Procedure> struct SubclassTableOf {
  SubclassOf<Window, Procedure> entries[subclassTableSize];
  std::atomic<std::uint32_t> taken; // entries that hold a window, at most maxWindows
};

// The mark of a dropped entry: a value no window has.
template <class W> W droppedWindow() { return reinterpret_cast<W>(~std::uintptr_t{0}); }

template <class W> std::size_t homeIndex(W window) {
  auto v = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window));
  return (v * 0x9E3779B9u) >> 21; // the top 11 bits: 2048 entries
}
static_assert(subclassTableSize == 2048, "homeIndex takes 11 bits");

// The entry of window, or null.
template <class W, class P>
SubclassOf<W, P> *findSubclass(SubclassTableOf<W, P> &t, Exactly<W> window) {
  std::size_t i = homeIndex(window);
  for (std::size_t n = 0; n < subclassTableSize; ++n, i = (i + 1) & (subclassTableSize - 1)) {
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
SubclassOf<W, P> *takeSubclass(SubclassTableOf<W, P> &t, Exactly<W> window) {
  if (window == W{} || window == droppedWindow<W>())
    return nullptr;
  std::uint32_t n = t.taken.load(std::memory_order_relaxed);
  do
    if (n >= maxWindows)
      return nullptr;
  while (!t.taken.compare_exchange_weak(n, n + 1));
  std::size_t i = homeIndex(window);
  for (std::size_t k = 0; k < subclassTableSize; ++k, i = (i + 1) & (subclassTableSize - 1)) {
    for (W free : {W{}, droppedWindow<W>()})
      if (t.entries[i].window.load(std::memory_order_relaxed) == free &&
          t.entries[i].window.compare_exchange_strong(free, window))
        return &t.entries[i];
  }
  t.taken.fetch_sub(1); // not reached: fewer windows than entries
  return nullptr;
}

// Drops the entry of window, if it still is that window's.
template <class W, class P>
void dropSubclass(SubclassTableOf<W, P> &t, SubclassOf<W, P> &e, Exactly<W> window) {
  if (e.window.compare_exchange_strong(window, droppedWindow<W>()))
    t.taken.fetch_sub(1);
}

// The window of an entry, or null for a free one.
template <class W, class P> W windowOf(const SubclassOf<W, P> &e) {
  W w = e.window.load(std::memory_order_relaxed);
  return w == droppedWindow<W>() ? W{} : w;
}

} // namespace tovrel
