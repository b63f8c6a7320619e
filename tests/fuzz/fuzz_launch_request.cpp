// The launcher's pure half: any command line gives a tail that is its own end by the quoting
// rule, and any module path with that tail gives a request that fits its buffers and names the
// script, its arguments, its directory and its interpreter by the launcher's rules, or no
// request exactly when a limit is passed or the path has no backslash.
// Input: UTF-16 code units, little-endian (an odd last byte is ignored): the module path, one
// zero unit, then the command line (both of any units and length).
#include "fuzz_check.hpp"
#include "launch_request.hpp"

#include <string>
#include <string_view>

namespace {

constexpr std::size_t buffer = 260; // each of the buffers, the NUL included

bool blank(char16_t c) { return c >= 0x01 && c <= 0x20; }

// Where the tail begins: behind the program name (quoted to the next quote, or unquoted up to
// the first unit of 0x20 or below) and the white space behind it.
std::size_t tailOffset(std::u16string_view line) {
  std::size_t name;
  if (!line.empty() && line[0] == u'"') {
    const std::size_t close = line.find(u'"', 1);
    name = close == std::u16string_view::npos ? line.size() : close + 1;
  } else {
    name = 0;
    while (name < line.size() && line[name] > 0x20)
      ++name;
  }
  while (name < line.size() && blank(line[name]))
    ++name;
  return name;
}

void checkTail(const char16_t *line, const char16_t *tail) {
  const std::u16string_view whole(line);
  // The end of the same string, not a copy.
  FUZZ_CHECK(tail >= line && tail <= line + whole.size());
  const std::size_t offset = static_cast<std::size_t>(tail - line);
  FUZZ_CHECK(offset == tailOffset(whole));
  FUZZ_CHECK(std::u16string_view(tail) == whole.substr(offset));
  FUZZ_CHECK(!blank(*tail));
}

// The field ends within its buffer; the text before its NUL.
template <std::size_t size> std::u16string_view field(const char16_t (&units)[size]) {
  const std::u16string_view all(units, size);
  const std::size_t end = all.find(u'\0');
  FUZZ_CHECK(end != std::u16string_view::npos);
  return all.substr(0, end);
}

void checkRequest(std::u16string_view modulePath, const char16_t *tail) {
  const launcher::launchRequest r = launcher::composeLaunch(modulePath, tail);
  FUZZ_CHECK(std::u16string_view(r.verb) == u"open");
  FUZZ_CHECK(r.show == 1 && r.mask == 0x40);
  // Whatever the outcome, every field ends within its buffer.
  const std::u16string_view parametersField = field(r.parameters);
  const std::u16string_view directoryField = field(r.directory);
  const std::u16string_view interpreterField = field(r.file);
  FUZZ_CHECK(sizeof r.parameters / 2 == buffer && sizeof r.directory / 2 == buffer &&
             sizeof r.file / 2 == buffer);

  // The request by the rules: directory up to the last backslash, the stem up to the last dot
  // of the name behind it, quoted when it holds a blank or a tab.
  const std::size_t backslash = modulePath.rfind(u'\\');
  const std::u16string_view tailText(tail);
  std::u16string parameters, directory, interpreter;
  bool fits = false;
  if (backslash != std::u16string_view::npos) {
    const std::u16string_view name = modulePath.substr(backslash + 1);
    const std::u16string_view stem = name.substr(0, name.rfind(u'.'));
    const bool quoted = stem.find_first_of(u" \t") != std::u16string_view::npos;
    // A stem that begins with "-" goes in as a relative path, never as an option.
    const std::u16string script =
        (stem.substr(0, 1) == u"-" ? u".\\" : u"") + std::u16string(stem) + u".js";
    parameters = quoted ? u"\"" + script + u"\"" : script;
    if (!tailText.empty())
      parameters += u" " + std::u16string(tailText);
    directory = std::u16string(modulePath.substr(0, backslash)) + u"\\data";
    interpreter = directory + u"\\bin\\node.exe";
    // The module path, then the directory, a backslash and the parameters, in the first
    // buffer; the directory and "\data" in the second; the interpreter's full path, the file, in
    // the third; each with its NUL.
    fits = modulePath.size() + 1 <= buffer && backslash + 1 + parameters.size() + 1 <= buffer &&
           directory.size() + 1 <= buffer && interpreter.size() + 1 <= buffer;
  }
  FUZZ_CHECK(r.valid == fits);
  if (!r.valid) {
    FUZZ_CHECK(parametersField.empty() && directoryField.empty() && interpreterField.empty());
    return;
  }
  FUZZ_CHECK(parameters == parametersField);
  FUZZ_CHECK(directory == directoryField);
  FUZZ_CHECK(interpreter == interpreterField);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  fuzz::Reader in{data, size & ~std::size_t{1}};
  std::u16string units;
  while (in.size != 0)
    units += static_cast<char16_t>(in.u16());
  const std::size_t zero = units.find(u'\0');
  const std::u16string_view modulePath(units.data(),
                                       zero == std::u16string::npos ? units.size() : zero);
  // The command line as the platform hands it: a NUL-terminated string of its own.
  const std::u16string line = zero == std::u16string::npos ? u"" : units.substr(zero + 1);
  const char16_t *tail = launcher::commandTail(line.c_str());
  checkTail(line.c_str(), tail);
  checkRequest(modulePath, tail);
  return 0;
}
