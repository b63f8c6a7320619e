// bench_pure CASE SIZE CALLS: calls one pure function CALLS times on an input of SIZE, for
// callgrind with collection toggled on that function alone (scripts/bench runs it twice with
// different CALLS, so that one-time costs drop out of the difference).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bitmap_file.hpp"
#include "copy_data.hpp"
#include "launch_request.hpp"
#include "message_filter.hpp"

namespace {

const void *volatile sink;

std::string letters(std::size_t n) {
  std::string s(n, 'a');
  for (std::size_t i = 0; i < n; ++i)
    s[i] = static_cast<char>('a' + i % 26);
  return s;
}

// The launcher's text: the same letters as 16-bit code units.
std::u16string units(const std::string &text) { return {text.begin(), text.end()}; }

void *zeroed(std::size_t bytes) { return std::calloc(1, bytes); }

} // namespace

int main(int argc, char **argv) {
  if (argc != 4)
    return 2;
  const std::string which = argv[1];
  const std::size_t size = std::strtoul(argv[2], nullptr, 10);
  const int calls = std::atoi(argv[3]);

  if (which == "command_tail") { // by tail length: the tail itself is not read
    std::u16string line = units("\"C:\\Tools\\run.exe\" " + letters(size));
    for (int i = 0; i < calls; ++i)
      sink = launcher::commandTail(line.c_str());
  } else if (which == "command_tail_name") { // by the unquoted program name's length
    std::u16string line = units(letters(size) + " --tail");
    for (int i = 0; i < calls; ++i)
      sink = launcher::commandTail(line.c_str());
  } else if (which == "compose_launch") {
    std::u16string tail = units(letters(size));
    const char16_t path[] = u"C:\\Tools\\run.exe";
    for (int i = 0; i < calls; ++i) {
      launcher::launchRequest r = launcher::composeLaunch(path, tail.c_str());
      if (!r.valid)
        return 3; // a tail this long does not fit: the count would be of another path
      sink = r.parameters;
    }
  } else if (which == "compose_copy_data") {
    std::string text = letters(size);
    for (int i = 0; i < calls; ++i)
      sink = tovrel::composeCopyData(text.c_str()).data;
  } else if (which == "received_text") {
    std::string text = letters(size);
    tovrel::CopyPayload payload{text.c_str(), static_cast<std::uint32_t>(size + 1)};
    for (int i = 0; i < calls; ++i)
      sink = tovrel::receivedText(payload).data();
  } else if (which == "assemble_bmp") { // SIZE pixels, a square picture of 32 bits each
    std::size_t side = 1;
    while (side * side < size)
      ++side;
    std::uint8_t *info = tovrel::buildBitmapInfo(static_cast<std::int32_t>(side),
                                                 static_cast<std::int32_t>(side), 1, 32, zeroed);
    std::vector<std::uint8_t> pixels(side * side * 4, 0x5A);
    for (int i = 0; i < calls; ++i) {
      tovrel::BmpFile f = tovrel::assembleBmpFile(info, pixels.data(), pixels.size());
      sink = f.bytes;
      std::free(f.bytes);
    }
    std::free(info);
  } else if (which.rfind("is_listed_", 0) == 0) { // SIZE numbers listed, 0x8000 on (at most 32)
    tovrel::MessageFilter f{};
    for (std::size_t i = 0; i < size; ++i)
      tovrel::addMsgId(f, static_cast<std::int32_t>(0x8000 + i));
    // unlisted: low six bits that no listed number has; shared: unlisted, but its low six bits
    // are those of the first listed number; last: the last number listed.
    const std::int32_t msg = which == "is_listed_unlisted" ? 0x8000 + 63
                             : which == "is_listed_shared" ? 0x8000 + 64
                             : which == "is_listed_last"
                                 ? static_cast<std::int32_t>(0x8000 + size - 1)
                                 : -1;
    if (msg < 0 || size < 1 || size > 32 || tovrel::isListed(f, msg) != (which == "is_listed_last"))
      return 3; // not the case this name stands for
    for (int i = 0; i < calls; ++i)
      sink = tovrel::isListed(f, msg) ? &f : nullptr;
  } else {
    return 2;
  }
  return 0;
}
