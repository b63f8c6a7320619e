// Replays kept fuzz inputs through a target, for the ordinary test run: each argument is a
// file or a folder of files, each file is one input. No input at all is a failure.
#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);
// Present when a sanitizer is linked in: run before it ends the process on a report.
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

namespace {

namespace fs = std::filesystem;

std::string current; // the input being replayed, named when the run dies on it

void nameCurrentInput() {
  const char prefix[] = "replay: failing input: ";
  [[maybe_unused]] auto a = write(2, prefix, sizeof prefix - 1);
  [[maybe_unused]] auto b = write(2, current.data(), current.size());
  [[maybe_unused]] auto c = write(2, "\n", 1);
}

void onAbort(int) {
  nameCurrentInput();
  std::signal(SIGABRT, SIG_DFL);
  std::raise(SIGABRT);
}

std::vector<fs::path> inputsOf(const fs::path &argument) {
  std::vector<fs::path> files;
  if (fs::is_directory(argument)) {
    for (const auto &entry : fs::directory_iterator(argument))
      if (entry.is_regular_file())
        files.push_back(entry.path());
    std::sort(files.begin(), files.end());
  } else if (fs::is_regular_file(argument)) {
    files.push_back(argument);
  }
  return files;
}

// The input in a heap block of exactly its size, so that a read past its end is caught.
void replay(const fs::path &file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  auto block = std::make_unique<std::uint8_t[]>(bytes.size());
  if (!bytes.empty())
    std::memcpy(block.get(), bytes.data(), bytes.size());
  current = file.string();
  LLVMFuzzerTestOneInput(block.get(), bytes.size());
}

} // namespace

int main(int argc, char **argv) {
  std::signal(SIGABRT, onAbort);
  if (__sanitizer_set_death_callback)
    __sanitizer_set_death_callback(nameCurrentInput);
  std::size_t count = 0;
  for (int i = 1; i < argc; ++i)
    for (const fs::path &file : inputsOf(argv[i])) {
      replay(file);
      ++count;
    }
  std::printf("replayed %zu inputs\n", count);
  return count > 0 ? 0 : 1;
}
