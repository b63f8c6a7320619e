#include "launch_request.hpp"
#include "text_buffer.hpp"

namespace launcher {
namespace {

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

bool splitModulePath(const char16_t *path, PathRules rules, LauncherName &split) {
  // The stem and the directory both come from this one position.
  const char16_t *name = rules.fileName(path);
  if (name == path || name[-1] != u'\\')
    return false;
  split.name = name;
  split.extension = rules.extension(name);
  split.folder = static_cast<std::size_t>(name - 1 - path);
  return true;
}

namespace {

bool compose(launchRequest &r, std::u16string_view modulePath, const char16_t *tail,
             PathRules rules) {
  // The first buffer: the module path, then the parameters in place of its file-name part.
  char16_t first[bufferSize];
  std::size_t length = 0;
  LauncherName split;
  if (!append(first, length, bufferSize, modulePath.data(), modulePath.size()) ||
      !splitModulePath(first, rules, split))
    return false;
  const char16_t *name = split.name, *extension = split.extension;
  const std::size_t folder = split.folder;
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
         append(r.directory, directoryLength, bufferSize, dataFolder, dataFolderLength) &&
         append(r.file, fileLength, bufferSize, r.directory, directoryLength) &&
         append(r.file, fileLength, bufferSize, u"\\", 1) &&
         append(r.file, fileLength, bufferSize, interpreterName, interpreterNameLength);
}

} // namespace

launchRequest composeLaunch(std::u16string_view modulePath, const char16_t *tail, PathRules rules) {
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
