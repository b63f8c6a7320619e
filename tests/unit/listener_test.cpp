// The listener state: the list of message numbers, the handler name and the subclass table.
#include "listener.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

using namespace tovrel;

TEST(Listener, ListsNumbersInOrderAndMatchesAsSigned32Bits) {
  Listener l{};
  EXPECT_FALSE(isListed(l, 0)) << "an empty list lists nothing, not even 0";
  for (std::int32_t id : {74, 74, 0, -1, INT32_MIN})
    ASSERT_TRUE(addMsgId(l, id));
  EXPECT_EQ(l.msgIdCount, 5u);
  EXPECT_EQ(l.msgIds[0], 74);
  EXPECT_EQ(l.msgIds[1], 74) << "a number already listed is stored again";
  for (std::int32_t id : {74, 0, -1, INT32_MIN})
    EXPECT_TRUE(isListed(l, id)) << id;
  // 138, 10 and 64 share their low six bits with listed numbers: the scan still decides.
  for (std::int32_t id : {73, 1, INT32_MAX, 138, 10, 64})
    EXPECT_FALSE(isListed(l, id)) << id;
}

TEST(Listener, TheListStopsAt32Numbers) {
  Listener l{};
  for (std::size_t i = 0; i < maxMsgIds; ++i) {
    EXPECT_EQ(msgIdRoom(l), maxMsgIds - i);
    ASSERT_TRUE(addMsgId(l, static_cast<std::int32_t>(i)));
  }
  EXPECT_EQ(msgIdRoom(l), 0u);
  EXPECT_FALSE(addMsgId(l, 99));
  EXPECT_EQ(l.msgIdCount, 32u);
  EXPECT_FALSE(isListed(l, 99));
  EXPECT_TRUE(isListed(l, 31)) << "the last entry is scanned";
}

TEST(Listener, HandlerNamesUpTo255Bytes) {
  Listener l{};
  struct Case {
    std::string name;
    bool taken;
    std::string stored;
  } cases[] = {
      {"onMessage", true, "onMessage"},
      {"", true, ""},
      {std::string(255, 'n'), true, std::string(255, 'n')},
      {std::string(256, 'm'), false, std::string(255, 'n')},
      {std::string("ab\0cd", 5) + std::string(300, 'z'), true, "ab"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(setHandlerName(l, c.name.c_str()), c.taken) << c.name.size();
    EXPECT_EQ(std::string(l.handlerName), c.stored) << c.name.size();
  }
}

// Numbers that share their low six bits, and so the mask's bit, and numbers far apart: each of
// 32 listed is found, and no other number is.
TEST(Listener, FindsEachOf32NumbersAndNoOther) {
  for (std::uint32_t step : {1u, 64u, 128u, 4096u, 0x10000001u}) {
    auto number = [step](std::uint32_t i) { return std::int32_t(0x8000u + i * step); }; // wraps
    Listener l{};
    for (std::uint32_t i = 0; i < 32; ++i)
      ASSERT_TRUE(addMsgId(l, number(i)));
    for (std::uint32_t i = 0; i < 32; ++i)
      EXPECT_TRUE(isListed(l, number(i))) << step << " " << i;
    for (std::uint32_t i = 32; i < 2000; ++i)
      EXPECT_FALSE(isListed(l, number(i))) << step << " " << i;
    EXPECT_FALSE(isListed(l, number(~0u))) << step;
  }
}

// Windows and procedures as the pure table sees them: any types of pointer size.
using Table = SubclassTable<const int *, long>;
using Entry = Subclass<const int *, long>;
const int windowsAt[12 * maxWindows] = {};
const int *windowNo(std::size_t i) { return &windowsAt[i]; }

Entry *add(Table &t, const int *window, long previous) {
  Entry *e = takeSubclass(t, window);
  if (e)
    e->previous = previous;
  return e;
}

// A window's entry, dropped when the window is gone.
void drop(Table &t, const int *window) {
  Entry *e = findSubclass(t, window);
  ASSERT_NE(e, nullptr);
  dropSubclass(t, *e, window);
}

TEST(SubclassTable, KeepsEachWindowsOwnPreviousProcedureInPlace) {
  auto t = std::make_unique<Table>();
  EXPECT_EQ(findSubclass(*t, windowNo(1)), nullptr);
  auto *one = add(*t, windowNo(1), 100);
  auto *two = add(*t, windowNo(2), 200);
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(findSubclass(*t, windowNo(2)), two);
  EXPECT_EQ(findSubclass(*t, windowNo(2))->previous, 200);
  dropSubclass(*t, *one, windowNo(1));
  EXPECT_EQ(findSubclass(*t, windowNo(1)), nullptr);
  EXPECT_EQ(windowOf(*one), nullptr);
  EXPECT_EQ(findSubclass(*t, windowNo(2)), two) << "the other entry stays where it was";
  dropSubclass(*t, *two, windowNo(3)); // no longer that window's: nothing changes
  EXPECT_EQ(findSubclass(*t, windowNo(2)), two);
  EXPECT_EQ(t->taken.load(), 1u);
  EXPECT_EQ(takeSubclass(*t, nullptr), nullptr) << "no entry for no window";
}

// Windows listened on together, up to the capacity and one more: every one is found with its own
// procedure, the one past the capacity is refused and nothing else changes.
TEST(SubclassTable, HoldsItsCapacityAndRefusesOneMore) {
  for (std::size_t count : {1, 17, 1000, 1024, 1025}) {
    auto t = std::make_unique<Table>();
    std::size_t held = std::min(count, maxWindows);
    for (std::size_t w = 0; w < count; ++w)
      EXPECT_EQ(add(*t, windowNo(w), long(w) * 10) != nullptr, w < maxWindows) << count << " " << w;
    EXPECT_EQ(t->taken.load(), held);
    for (std::size_t w = 0; w < count; ++w) {
      Entry *e = findSubclass(*t, windowNo(w));
      ASSERT_EQ(e != nullptr, w < maxWindows) << count << " " << w;
      if (e) {
        EXPECT_EQ(e->previous, long(w) * 10);
      }
    }
    if (count > maxWindows) {
      drop(*t, windowNo(5));
      EXPECT_NE(add(*t, windowNo(maxWindows), 1), nullptr) << "room again";
      EXPECT_EQ(add(*t, windowNo(maxWindows + 1), 1), nullptr);
    }
  }
}

// Windows listened on and gone in sequence, ten times the capacity in all, beside a nearly full
// table: every one is accepted, as dropped entries are taken again, and the windows that stay are
// found all along.
TEST(SubclassTable, ChurnLosesNoSlotToDroppedEntries) {
  auto t = std::make_unique<Table>();
  for (std::size_t w = 0; w < maxWindows - 2; ++w)
    ASSERT_NE(add(*t, windowNo(w), 1), nullptr);
  for (std::size_t w = maxWindows; w < 11 * maxWindows; w += 2) {
    ASSERT_NE(add(*t, windowNo(w), 2), nullptr) << w;
    ASSERT_NE(add(*t, windowNo(w + 1), 3), nullptr) << w;
    EXPECT_EQ(add(*t, windowNo(w + 2), 4), nullptr) << "full";
    drop(*t, windowNo(w));
    drop(*t, windowNo(w + 1));
  }
  EXPECT_EQ(t->taken.load(), maxWindows - 2);
  for (std::size_t w = 0; w < maxWindows - 2; ++w)
    ASSERT_NE(findSubclass(*t, windowNo(w)), nullptr) << w;
  for (std::size_t w = maxWindows; w < 11 * maxWindows; ++w)
    ASSERT_EQ(findSubclass(*t, windowNo(w)), nullptr) << w;
}

TEST(ListeningTable, AnEntryKeepsItsStateUntilGivenBack) {
  ListeningTable<const int *, unsigned> t{};
  const int states[maxStates + 1] = {};
  Listening<const int *, unsigned> *first = takeListening(t, &states[0]);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->owner.load(), 0u) << "no owner until the state listens";
  for (std::size_t i = 1; i < maxStates; ++i)
    ASSERT_NE(takeListening(t, &states[i]), nullptr) << i;
  EXPECT_EQ(takeListening(t, &states[maxStates]), nullptr) << "all taken";
  EXPECT_EQ(first->state.load(), &states[0]);
  first->owner = 7;
  giveBackListening(*first);
  EXPECT_EQ(first->owner.load(), 0u);
  EXPECT_EQ(takeListening(t, &states[maxStates]), first);
  EXPECT_EQ(first->state.load(), &states[maxStates]);
}

} // namespace
