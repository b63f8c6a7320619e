// The bridge's core shared by real threads (no simulated platform, whose threads take turns):
// two threads make their states listen, list numbers, one of them sets names, and both take and
// drop window entries, while two others ask of every message whether it runs a handler, find
// windows in the table and copy the name, as windowProc and the dispatch do. Built by the
// native-tsan preset under ThreadSanitizer, which reports any field that one thread writes while
// another reads it without an atomic; in every native build the same test checks what the
// readers see.
#include "bridge_core.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace tovrel;

using Core = BridgeCoreOf<const int *, long, std::uint32_t>;
using Slot = ListenerOf<std::uint32_t>;

constexpr std::uint32_t listenerThreads[] = {1, 2};
constexpr std::uint32_t dispatcherThreads[] = {3, 4};
constexpr int rounds = 4000;

// The numbers each listener lists, 16 each, and numbers never listed that share their low six
// bits (and so the mask's bit) with listed ones.
std::int32_t listedNumber(int listener, int i) { return 0x8000 + 64 * (2 * i + listener); }
std::int32_t unlistedNumber(int i) { return 0x8000 + 64 * i + 7; }

// Name k: one letter repeated, its length given by the letter, so that a torn copy shows.
std::string nameNo(int k) {
  char c = static_cast<char>('a' + k % 26);
  return std::string(8 + (c - 'a') % 8, c);
}
bool isWholeName(const char *name) {
  std::size_t n = std::strlen(name);
  if (n == 0)
    return true; // none set yet
  char c = name[0];
  if (c < 'a' || c > 'z' || n != std::size_t(8 + (c - 'a') % 8))
    return false;
  for (std::size_t i = 0; i < n; ++i)
    if (name[i] != c)
      return false;
  return true;
}

const int windowsAt[64] = {};
const int *windowOfListener(int listener, int i) { return &windowsAt[1 + 16 * listener + i]; }
const int *heldWindow = &windowsAt[40]; // in the table throughout

struct Shared {
  Core core{};
  int states[2] = {};
  std::atomic<bool> listenersDone{false};
  std::atomic<int> wrong{0};
  void expect(bool ok) {
    if (!ok)
      wrong.fetch_add(1);
  }
};

void listener(Shared &sh, int k) {
  Slot *slot = nullptr;
  for (int r = 0; r < rounds; ++r) {
    slot = activateSlot(sh.core, slot, &sh.states[k], listenerThreads[k], HandlerRefs{k, k, k});
    sh.expect(slot != nullptr);
    if (r < 16)
      sh.expect(addMsgId(sh.core.filter, listedNumber(k, r)));
    if (k == 0)
      sh.expect(setHandlerName(sh.core.filter, nameNo(r).c_str()));
    const int *w = windowOfListener(k, r % 16);
    if (auto *e = takeSubclass(sh.core.subclasses, w)) {
      e->previous = 100 + k; // written by the window's own thread only, as windowProc's entry
      dropSubclass(sh.core.subclasses, *e, w);
    }
  }
}

void dispatcher(Shared &sh, int k) {
  std::vector<std::int32_t> seen; // found listed once: found every time after
  char name[maxHandlerName + 1];
  do {
    for (int i = 0; i < 32; ++i) {
      std::int32_t n = listedNumber(i % 2, i / 2);
      bool listed = isListed(sh.core.filter, n);
      for (std::int32_t s : seen)
        if (s == n)
          sh.expect(listed);
      if (listed && seen.size() < 32)
        seen.push_back(n);
      sh.expect(!isListed(sh.core.filter, unlistedNumber(i)));
      // No dispatcher owns a slot: the answer is always to pass the message on.
      sh.expect(dispatchingSlot(sh.core, n, [&] { return dispatcherThreads[k]; }) == nullptr);
    }
    if (Slot *active = sh.core.activeSlot.load(std::memory_order_acquire)) {
      void *state = active->state.load(std::memory_order_relaxed);
      sh.expect(state == &sh.states[0] || state == &sh.states[1]);
    }
    std::uint32_t serial;
    if (copyHandlerName(sh.core.filter, name, serial))
      sh.expect(isWholeName(name));
    sh.expect(findSubclass(sh.core.subclasses, heldWindow) != nullptr);
    if (auto *e = findSubclass(sh.core.subclasses, windowOfListener(k, 3)))
      sh.expect(windowOf(*e) == windowOfListener(k, 3) || windowOf(*e) == nullptr);
  } while (!sh.listenersDone.load());
}

TEST(BridgeCoreThreads, ListenersPublishWhileDispatchersRead) {
  auto sh = std::make_unique<Shared>();
  auto *held = takeSubclass(sh->core.subclasses, heldWindow);
  ASSERT_NE(held, nullptr);
  std::vector<std::thread> readers;
  for (int k = 0; k < 2; ++k)
    readers.emplace_back(dispatcher, std::ref(*sh), k);
  std::vector<std::thread> writers;
  for (int k = 0; k < 2; ++k)
    writers.emplace_back(listener, std::ref(*sh), k);
  for (auto &t : writers)
    t.join();
  sh->listenersDone = true;
  for (auto &t : readers)
    t.join();
  EXPECT_EQ(sh->wrong.load(), 0) << "what a reader saw";

  // Afterwards: each of the 32 numbers listed once, nothing else; the last name whole; the
  // listeners' windows gone from the table, the held one there.
  EXPECT_EQ(listedCount(sh->core.filter), 32u);
  for (int k = 0; k < 2; ++k)
    for (int i = 0; i < 16; ++i)
      EXPECT_TRUE(isListed(sh->core.filter, listedNumber(k, i))) << k << " " << i;
  for (int i = 0; i < 32; ++i)
    EXPECT_FALSE(isListed(sh->core.filter, unlistedNumber(i)));
  char name[maxHandlerName + 1];
  std::uint32_t serial;
  ASSERT_TRUE(copyHandlerName(sh->core.filter, name, serial));
  EXPECT_EQ(std::string(name), nameNo(rounds - 1));
  EXPECT_EQ(sh->core.subclasses.taken.load(), 1u);
  EXPECT_EQ(findSubclass(sh->core.subclasses, heldWindow), held);
  Slot *active = sh->core.activeSlot.load();
  ASSERT_NE(active, nullptr);
  EXPECT_EQ(active->owner.load(), listenerThreads[active->state.load() == &sh->states[1]]);
}

} // namespace
