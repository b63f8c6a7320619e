// The copy-data payload as send composes it and as the receiving window decodes it.
#include "copy_data.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using tovrel::composeCopyData;
using tovrel::CopyPayload;
using tovrel::receivedText;

TEST(ComposeCopyData, SendsTheTextUpToItsFirstZeroAndOneZeroByte) {
  struct Case {
    std::string text;
    std::uint32_t size;
  } cases[] = {
      {std::string(""), 1},        {std::string("ab"), 3},           {std::string("ab\0cd", 5), 3},
      {std::string("\0ab", 3), 1}, {std::string(65536, 'x'), 65537},
  };
  for (const Case &c : cases) {
    CopyPayload p = composeCopyData(c.text.c_str());
    EXPECT_EQ(p.data, c.text.c_str()) << "the sender makes no copy";
    EXPECT_EQ(p.size, c.size) << c.text.size();
    EXPECT_EQ(static_cast<const char *>(p.data)[p.size - 1], '\0');
  }
}

// cbData is 32 bits on 64-bit Windows too: a text of 2^32 - 1 bytes or more has no payload.
TEST(ComposeCopyData, ATextBeyondThe32BitSizeHasNoPayload) {
  const char *text = "x";
  EXPECT_EQ(tovrel::copyDataOf(text, 0xFFFFFFFEu).size, 0xFFFFFFFFu);
  EXPECT_EQ(tovrel::copyDataOf(text, 0xFFFFFFFEu).data, text);
  for (std::uint64_t length : {std::uint64_t{0xFFFFFFFFu}, std::uint64_t{1} << 32}) {
    if (static_cast<std::size_t>(length) != length)
      continue; // no such string in a 32-bit process
    CopyPayload p = tovrel::copyDataOf(text, static_cast<std::size_t>(length));
    EXPECT_EQ(p.data, nullptr) << length;
    EXPECT_EQ(p.size, 0u) << length;
  }
}

TEST(ReceivedText, EndsAtTheFirstZeroWithinTheBytesReceived) {
  struct Case {
    std::string bytes;
    std::uint32_t size;
    std::string want;
  } cases[] = {
      {std::string("hello\0", 6), 6, "hello"},
      {std::string("\0", 1), 1, ""},
      {std::string("abc"), 0, ""},
      {std::string("abcdef"), 4, "abcd"},
      {std::string("ab\0cd\0", 6), 6, "ab"},
      {std::string("\0abc", 4), 4, ""},
      {std::string("abc\0"), 3, "abc"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(receivedText({c.bytes.data(), c.size}), c.want) << c.bytes << "/" << c.size;
}

TEST(ReceivedText, NeverReadsPastTheCount) {
  // No zero within the count: the text is the whole count, however the bytes continue.
  const char bytes[4] = {'a', 'b', 'c', 'd'};
  EXPECT_EQ(receivedText({bytes, 4}), "abcd");
  EXPECT_EQ(receivedText({nullptr, 10}), "") << "a count without data";
}

TEST(CopyData, EveryByteValueButZeroRoundTrips) {
  std::string all;
  for (int b = 1; b < 256; ++b)
    all += static_cast<char>(b);
  EXPECT_EQ(receivedText(composeCopyData(all.c_str())), all);
}

} // namespace
