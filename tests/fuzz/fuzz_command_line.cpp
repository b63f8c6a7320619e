// The launcher's pure half: any command line gives a tail that is its own end by the quoting
// rule, and any module path with that tail gives a request that fits its buffers and names the
// script, its arguments and its directory by the launcher's rules, or no request exactly when a
// limit is passed or the path has no backslash.
// Input: the module path, one zero byte, then the command line (both of any bytes and length).
#include "command_line.hpp"
#include "fuzz_check.hpp"

#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr std::size_t buffer = 260; // each of the two buffers, the NUL included

bool blank(unsigned char c) { return c >= 0x01 && c <= 0x20; }

// Where the tail begins: behind the program name (quoted to the next quote, or unquoted up to
// the first byte of 0x20 or below) and the white space behind it.
std::size_t tailOffset(std::string_view line) {
  std::size_t name;
  if (!line.empty() && line[0] == '"') {
    const std::size_t close = line.find('"', 1);
    name = close == std::string_view::npos ? line.size() : close + 1;
  } else {
    name = 0;
    while (name < line.size() && static_cast<unsigned char>(line[name]) > 0x20)
      ++name;
  }
  while (name < line.size() && blank(static_cast<unsigned char>(line[name])))
    ++name;
  return name;
}

void checkTail(const char *line, const char *tail) {
  const std::string_view whole(line);
  // The end of the same string, not a copy.
  FUZZ_CHECK(tail >= line && tail <= line + whole.size());
  const std::size_t offset = static_cast<std::size_t>(tail - line);
  FUZZ_CHECK(offset == tailOffset(whole));
  FUZZ_CHECK(std::string_view(tail) == whole.substr(offset));
  FUZZ_CHECK(!blank(static_cast<unsigned char>(*tail)));
}

void checkRequest(std::string_view modulePath, const char *tail) {
  const launcher::launchRequest r = launcher::composeLaunch(modulePath, tail);
  FUZZ_CHECK(std::strcmp(r.file, "bin\\node.exe") == 0);
  FUZZ_CHECK(std::strcmp(r.verb, "open") == 0);
  FUZZ_CHECK(r.show == 1 && r.mask == 0x40);
  // Whatever the outcome, both fields end within their buffers.
  FUZZ_CHECK(std::memchr(r.parameters, 0, sizeof r.parameters) != nullptr);
  FUZZ_CHECK(std::memchr(r.directory, 0, sizeof r.directory) != nullptr);
  FUZZ_CHECK(sizeof r.parameters == buffer && sizeof r.directory == buffer);

  // The request by the rules: directory up to the last backslash, the stem up to the last dot
  // of the name behind it, quoted when it holds a blank or a tab.
  const std::size_t backslash = modulePath.rfind('\\');
  const std::string_view tailText(tail);
  std::string parameters, directory;
  bool fits = false;
  if (backslash != std::string_view::npos) {
    const std::string_view name = modulePath.substr(backslash + 1);
    const std::string_view stem = name.substr(0, name.rfind('.'));
    const bool quoted = stem.find_first_of(" \t") != std::string_view::npos;
    const std::string script = std::string(stem) + ".js";
    parameters = quoted ? "\"" + script + "\"" : script;
    if (!tailText.empty())
      parameters += " " + std::string(tailText);
    directory = std::string(modulePath.substr(0, backslash)) + "\\data";
    // The module path, then the directory, a backslash and the parameters, in the first
    // buffer; the directory and "\data" in the second; each with its NUL.
    fits = modulePath.size() + 1 <= buffer && backslash + 1 + parameters.size() + 1 <= buffer &&
           directory.size() + 1 <= buffer;
  }
  FUZZ_CHECK(r.valid == fits);
  if (!r.valid)
    return;
  FUZZ_CHECK(parameters == r.parameters);
  FUZZ_CHECK(directory == r.directory);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const auto *bytes = reinterpret_cast<const char *>(data);
  const auto *zero = static_cast<const char *>(std::memchr(bytes, 0, size));
  const std::string_view modulePath(bytes, zero ? static_cast<std::size_t>(zero - bytes) : size);
  // The command line as the platform hands it: a NUL-terminated string of its own.
  const std::string line = zero ? std::string(zero + 1, bytes + size) : std::string();
  const char *tail = launcher::commandTail(line.c_str());
  checkTail(line.c_str(), tail);
  checkRequest(modulePath, tail);
  return 0;
}
