// The listener state: the list of message numbers, the handler name and the subclass table.
#include "listener.hpp"

#include <gtest/gtest.h>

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

// Windows and procedures as the pure table sees them: any types of pointer size.
using Table = SubclassTable<const int *, long>;
const int windowsAt[maxWindows + 1] = {};
const int *windowNo(std::size_t i) { return &windowsAt[i]; }

Subclass<const int *, long> *add(Table &t, const int *window, long previous) {
  Subclass<const int *, long> *e = takeSubclass(t, window);
  if (e)
    e->previous = previous;
  return e;
}

TEST(SubclassTable, KeepsEachWindowsOwnPreviousProcedureInPlace) {
  Table t{};
  EXPECT_EQ(findSubclass(t, windowNo(1)), nullptr);
  auto *one = add(t, windowNo(1), 100);
  auto *two = add(t, windowNo(2), 200);
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(findSubclass(t, windowNo(2)), two);
  EXPECT_EQ(findSubclass(t, windowNo(2))->previous, 200);
  dropSubclass(*one, windowNo(1));
  EXPECT_EQ(findSubclass(t, windowNo(1)), nullptr);
  EXPECT_EQ(findSubclass(t, windowNo(2)), two) << "the other entry stays where it was";
  dropSubclass(*two, windowNo(3)); // no longer that window's: nothing changes
  EXPECT_EQ(findSubclass(t, windowNo(2)), two);
  EXPECT_EQ(add(t, windowNo(3), 300), one) << "a freed entry is used again";
}

TEST(SubclassTable, RefusesWindowsBeyondItsSize) {
  Table t{};
  for (std::size_t w = 1; w <= maxWindows; ++w)
    ASSERT_NE(add(t, windowNo(w), long(w) * 10), nullptr);
  EXPECT_EQ(add(t, windowNo(0), 1), nullptr);
  EXPECT_EQ(findSubclass(t, windowNo(0)), nullptr);
  EXPECT_EQ(findSubclass(t, windowNo(maxWindows))->previous, long(maxWindows) * 10);
  dropSubclass(*findSubclass(t, windowNo(5)), windowNo(5));
  EXPECT_NE(add(t, windowNo(0), 1), nullptr) << "a freed slot is used again";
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
