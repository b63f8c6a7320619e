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

TEST(SubclassTable, KeepsEachWindowsOwnPreviousProcedure) {
  SubclassTable t{};
  EXPECT_EQ(findSubclass(t, 1), nullptr);
  ASSERT_TRUE(addSubclass(t, {1, 100, 7}));
  ASSERT_TRUE(addSubclass(t, {2, 200, 7}));
  ASSERT_TRUE(addSubclass(t, {3, 300, 8}));
  EXPECT_FALSE(addSubclass(t, {2, 999, 7})) << "a window has one entry";
  ASSERT_NE(findSubclass(t, 2), nullptr);
  EXPECT_EQ(findSubclass(t, 2)->previous, 200u);
  EXPECT_TRUE(isInstalledValue(t, 8));
  EXPECT_FALSE(isInstalledValue(t, 200));
  removeSubclass(t, 1);
  EXPECT_EQ(findSubclass(t, 1), nullptr);
  EXPECT_EQ(findSubclass(t, 2)->previous, 200u);
  EXPECT_EQ(findSubclass(t, 3)->previous, 300u);
  removeSubclass(t, 42); // not in the table: nothing changes
  EXPECT_EQ(t.count, 2u);
}

TEST(SubclassTable, RefusesWindowsBeyondItsSize) {
  SubclassTable t{};
  for (std::uintptr_t w = 1; w <= maxWindows; ++w)
    ASSERT_TRUE(addSubclass(t, {w, w * 10, 1}));
  EXPECT_TRUE(isFull(t));
  EXPECT_FALSE(addSubclass(t, {999, 1, 1}));
  EXPECT_EQ(findSubclass(t, 999), nullptr);
  EXPECT_EQ(findSubclass(t, maxWindows)->previous, maxWindows * 10);
  removeSubclass(t, 5);
  EXPECT_FALSE(isFull(t));
  EXPECT_TRUE(addSubclass(t, {999, 1, 1})) << "a freed slot is used again";
}

} // namespace
