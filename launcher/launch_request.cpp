#include "launch_request.hpp"

namespace launcher {
namespace {

constexpr char16_t interpreter[] = u"\\bin\\node.exe"; // behind the directory

// Appends count units at buffer[length] when they fit with a NUL behind them in room units.
bool append(char16_t *buffer, std::size_t &length, std::size_t room, const char16_t *text,
            std::size_t count) {
  if (count >= room - length)
    return false;
  for (std::size_t i = 0; i < count; ++i)
    buffer[length + i] = text[i];
  length += count;
  buffer[length] = u'\0';
  return true;
}

// Length of text, counted no further than limit (a command line may be 32 KiB long).
std::size_t boundedLength(const char16_t *text, std::size_t limit) {
  std::size_t n = 0;
  while (n < limit && text[n] != u'\0')
    ++n;
  return n;
}

bool holdsBlank(const char16_t *begin, const char16_t *end) {
  for (; begin != end; ++begin)
    if (*begin == u' ' || *begin == u'\t')
      return true;
  return false;
}

} // namespace

const char16_t *fileNameOf(const char16_t *path) {
  const char16_t *name = path;
  for (const char16_t *p = path; *p != u'\0'; ++p)
    if (*p == u'\\')
      name = p + 1;
  return name;
}

const char16_t *extensionOf(const char16_t *name) {
  const char16_t *dot = nullptr;
  const char16_t *p = name;
  for (; *p != u'\0'; ++p)
    if (*p == u'.')
      dot = p;
  return dot ? dot : p;
}

const char16_t *commandTail(const char16_t *commandLine) {
  const char16_t *p = commandLine;
  if (*p == u'"') {
    ++p;
    while (*p != u'\0' && *p != u'"')
      ++p;
    if (*p == u'"')
      ++p;
  } else {
    while (*p > 0x20)
      ++p;
  }
  while (*p >= 0x01 && *p <= 0x20)
    ++p;
  return p;
}

namespace {

bool compose(launchRequest &r, std::u16string_view modulePath, const char16_t *tail,
             pathRules rules) {
  // The first buffer: the module path, then the parameters in place of its file-name part.
  char16_t first[bufferSize];
  std::size_t length = 0;
  if (!append(first, length, bufferSize, modulePath.data(), modulePath.size()))
    return false;
  // The stem and the directory both come from this one position.
  const char16_t *name = rules.fileName(first);
  if (name == first || name[-1] != u'\\')
    return false;
  const std::size_t folder = static_cast<std::size_t>(name - 1 - first);

  const char16_t *extension = rules.extension(name);
  const bool quoted = holdsBlank(name, extension);
  // The interpreter takes a first word that begins with "-" as an option of its own, never as
  // the script: such a stem goes in as a path relative to the working directory.
  const bool optionLike = name != extension && *name == u'-';
  // The parameters may use what the directory part leaves of the first buffer.
  const std::size_t room = bufferSize - (folder + 1);
  const std::size_t tailLength = boundedLength(tail, room);
  std::size_t used = 0;
  if ((quoted && !append(r.parameters, used, room, u"\"", 1)) ||
      (optionLike && !append(r.parameters, used, room, u".\\", 2)) ||
      !append(r.parameters, used, room, name, static_cast<std::size_t>(extension - name)) ||
      !append(r.parameters, used, room, u".js", 3) ||
      (quoted && !append(r.parameters, used, room, u"\"", 1)) ||
      (tailLength != 0 && (!append(r.parameters, used, room, u" ", 1) ||
                           !append(r.parameters, used, room, tail, tailLength))))
    return false;

  // The second buffer: the launcher directory, then \data; the third: the interpreter's full
  // path, that directory and bin\node.exe.
  std::size_t directoryLength = 0, fileLength = 0;
  return append(r.directory, directoryLength, bufferSize, first, folder) &&
         append(r.directory, directoryLength, bufferSize, u"\\data", 5) &&
         append(r.file, fileLength, bufferSize, r.directory, directoryLength) &&
         append(r.file, fileLength, bufferSize, interpreter,
                sizeof interpreter / sizeof *interpreter - 1);
}

} // namespace

launchRequest composeLaunch(std::u16string_view modulePath, const char16_t *tail, pathRules rules) {
  launchRequest r{};
  r.verb = openVerb;
  r.show = showNormal;
  r.mask = launchMask;
  r.valid = compose(r, modulePath, tail, rules);
  if (!r.valid) // never a part of a request
    r.file[0] = r.parameters[0] = r.directory[0] = u'\0';
  return r;
}

} // namespace launcher
