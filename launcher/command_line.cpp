#include "command_line.hpp"

namespace launcher {
namespace {

constexpr char interpreter[] = "bin\\node.exe";
constexpr char verbOpen[] = "open";
constexpr int showNormal = 1;                  // SW_SHOWNORMAL
constexpr unsigned long noCloseProcess = 0x40; // SEE_MASK_NOCLOSEPROCESS

// Appends count bytes at buffer[length] when they fit with a NUL behind them in room bytes.
bool append(char *buffer, std::size_t &length, std::size_t room, const char *text,
            std::size_t count) {
  if (count >= room - length)
    return false;
  for (std::size_t i = 0; i < count; ++i)
    buffer[length + i] = text[i];
  length += count;
  buffer[length] = '\0';
  return true;
}

// Length of text, counted no further than limit (a command line may be 32 KiB long).
std::size_t boundedLength(const char *text, std::size_t limit) {
  std::size_t n = 0;
  while (n < limit && text[n] != '\0')
    ++n;
  return n;
}

bool holdsBlank(const char *begin, const char *end) {
  for (; begin != end; ++begin)
    if (*begin == ' ' || *begin == '\t')
      return true;
  return false;
}

} // namespace

const char *fileNameOf(const char *path) {
  const char *name = path;
  for (const char *p = path; *p != '\0'; ++p)
    if (*p == '\\')
      name = p + 1;
  return name;
}

const char *extensionOf(const char *name) {
  const char *dot = nullptr;
  const char *p = name;
  for (; *p != '\0'; ++p)
    if (*p == '.')
      dot = p;
  return dot ? dot : p;
}

const char *commandTail(const char *commandLine) {
  const auto *p = reinterpret_cast<const unsigned char *>(commandLine);
  if (*p == '"') {
    ++p;
    while (*p != '\0' && *p != '"')
      ++p;
    if (*p == '"')
      ++p;
  } else {
    while (*p > 0x20)
      ++p;
  }
  while (*p >= 0x01 && *p <= 0x20)
    ++p;
  return commandLine + (p - reinterpret_cast<const unsigned char *>(commandLine));
}

namespace {

bool compose(launchRequest &r, std::string_view modulePath, const char *tail, pathRules rules) {
  // The first buffer: the module path, then the parameters in place of its file-name part.
  char first[bufferSize];
  std::size_t length = 0;
  if (!append(first, length, bufferSize, modulePath.data(), modulePath.size()))
    return false;
  const char *behindLastBackslash = fileNameOf(first);
  if (behindLastBackslash == first)
    return false;

  const char *name = rules.fileName(first);
  const char *extension = rules.extension(name);
  const bool quoted = holdsBlank(name, extension);
  // The parameters may use what the directory part leaves of the first buffer.
  const std::size_t room = bufferSize - static_cast<std::size_t>(name - first);
  const std::size_t tailLength = boundedLength(tail, room);
  std::size_t used = 0;
  if ((quoted && !append(r.parameters, used, room, "\"", 1)) ||
      !append(r.parameters, used, room, name, static_cast<std::size_t>(extension - name)) ||
      !append(r.parameters, used, room, ".js", 3) ||
      (quoted && !append(r.parameters, used, room, "\"", 1)) ||
      (tailLength != 0 && (!append(r.parameters, used, room, " ", 1) ||
                           !append(r.parameters, used, room, tail, tailLength))))
    return false;

  // The second buffer: the launcher directory, then \data.
  std::size_t folderLength = 0;
  return append(r.directory, folderLength, bufferSize, first,
                static_cast<std::size_t>(behindLastBackslash - 1 - first)) &&
         append(r.directory, folderLength, bufferSize, "\\data", 5);
}

} // namespace

launchRequest composeLaunch(std::string_view modulePath, const char *tail, pathRules rules) {
  launchRequest r{};
  r.file = interpreter;
  r.verb = verbOpen;
  r.show = showNormal;
  r.mask = noCloseProcess;
  r.valid = compose(r, modulePath, tail, rules);
  if (!r.valid) // never a part of a request
    r.parameters[0] = r.directory[0] = '\0';
  return r;
}

} // namespace launcher
