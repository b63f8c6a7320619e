// The copy-data payload: any bytes with any count decode to a prefix with no zero inside that
// stops only at the first zero or the end; any text composes to its bytes and one zero byte.
#include "copy_data.hpp"
#include "fuzz_check.hpp"

#include <cstring>
#include <string>

namespace {

// Length of the text a receiver sees: every byte up to the first zero within the count.
std::size_t textLength(const std::uint8_t *bytes, std::size_t count) {
  std::size_t n = 0;
  while (n < count && bytes[n] != 0)
    ++n;
  return n;
}

void checkReceived(const std::uint8_t *bytes, std::size_t count) {
  const std::string_view text = tovrel::receivedText({bytes, static_cast<std::uint32_t>(count)});
  FUZZ_CHECK(text.size() <= count);
  if (text.empty()) {
    FUZZ_CHECK(count == 0 || bytes[0] == 0);
    return;
  }
  FUZZ_CHECK(text.data() == reinterpret_cast<const char *>(bytes));
  FUZZ_CHECK(std::memchr(text.data(), 0, text.size()) == nullptr);
  // Maximal: it ends at the count or at a zero byte.
  FUZZ_CHECK(text.size() == count || bytes[text.size()] == 0);
  FUZZ_CHECK(text.size() == textLength(bytes, count));
  FUZZ_CHECK(std::memcmp(text.data(), bytes, text.size()) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  // Received: the input is the payload and its size is cbData; also with cbData 0.
  checkReceived(data, size);
  FUZZ_CHECK(tovrel::receivedText({data, 0}).empty());
  FUZZ_CHECK(tovrel::receivedText({nullptr, static_cast<std::uint32_t>(size)}).empty());

  // Sent: the input as a text, which ends at its first zero byte.
  const std::string text(reinterpret_cast<const char *>(data), size);
  const std::size_t length = textLength(data, size);
  const tovrel::CopyPayload sent = tovrel::composeCopyData(text.c_str());
  FUZZ_CHECK(sent.data == text.c_str()); // the sender makes no copy
  FUZZ_CHECK(sent.size == length + 1);
  FUZZ_CHECK(static_cast<const char *>(sent.data)[length] == '\0');

  // What one side sends, the other receives unchanged.
  const std::string_view received = tovrel::receivedText(sent);
  FUZZ_CHECK(received.size() == length);
  FUZZ_CHECK(length == 0 || std::memcmp(received.data(), data, length) == 0);
  return 0;
}
