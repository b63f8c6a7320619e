// The message filter: the list of message numbers and the handler name.
#include "message_filter.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace tovrel;

TEST(MessageFilter, ListsNumbersInOrderAndMatchesAsSigned32Bits) {
  MessageFilter f{};
  EXPECT_FALSE(isListed(f, 0)) << "an empty list lists nothing, not even 0";
  for (std::int32_t id : {74, 74, 0, -1, INT32_MIN})
    ASSERT_TRUE(addMsgId(f, id));
  EXPECT_EQ(listedCount(f), 5u);
  EXPECT_EQ(listedAt(f, 0), 74);
  EXPECT_EQ(listedAt(f, 1), 74) << "a number already listed is stored again";
  for (std::int32_t id : {74, 0, -1, INT32_MIN})
    EXPECT_TRUE(isListed(f, id)) << id;
  // 138, 10 and 64 share their low six bits with listed numbers: the scan still decides.
  for (std::int32_t id : {73, 1, INT32_MAX, 138, 10, 64})
    EXPECT_FALSE(isListed(f, id)) << id;
}

TEST(MessageFilter, TheListStopsAt32Numbers) {
  MessageFilter f{};
  for (std::size_t i = 0; i < maxMsgIds; ++i) {
    EXPECT_EQ(msgIdRoom(f), maxMsgIds - i);
    ASSERT_TRUE(addMsgId(f, static_cast<std::int32_t>(i)));
  }
  EXPECT_EQ(msgIdRoom(f), 0u);
  EXPECT_FALSE(addMsgId(f, 99));
  EXPECT_EQ(listedCount(f), 32u);
  EXPECT_FALSE(isListed(f, 99));
  EXPECT_TRUE(isListed(f, 31)) << "the last entry is scanned";
}

TEST(MessageFilter, HandlerNamesUpTo255Bytes) {
  MessageFilter f{};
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
  std::uint32_t serial = handlerNameSerial(f);
  for (const Case &c : cases) {
    EXPECT_EQ(setHandlerName(f, c.name.c_str()), c.taken) << c.name.size();
    char name[maxHandlerName + 1];
    std::uint32_t now;
    ASSERT_TRUE(copyHandlerName(f, name, now));
    EXPECT_EQ(std::string(name), c.stored) << c.name.size();
    EXPECT_EQ(now != serial, c.taken) << "the serial moves with each name set, and only then";
    serial = now;
  }
}

// Numbers that share their low six bits, and so the mask's bit, and numbers far apart: each of
// 32 listed is found, and no other number is.
TEST(MessageFilter, FindsEachOf32NumbersAndNoOther) {
  for (std::uint32_t step : {1u, 64u, 128u, 4096u, 0x10000001u}) {
    auto number = [step](std::uint32_t i) { return std::int32_t(0x8000u + i * step); }; // wraps
    MessageFilter f{};
    for (std::uint32_t i = 0; i < 32; ++i)
      ASSERT_TRUE(addMsgId(f, number(i)));
    for (std::uint32_t i = 0; i < 32; ++i)
      EXPECT_TRUE(isListed(f, number(i))) << step << " " << i;
    for (std::uint32_t i = 32; i < 2000; ++i)
      EXPECT_FALSE(isListed(f, number(i))) << step << " " << i;
    EXPECT_FALSE(isListed(f, number(~0u))) << step;
  }
}

} // namespace
