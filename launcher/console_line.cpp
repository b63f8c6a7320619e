#include "console_line.hpp"
#include "text_buffer.hpp"

namespace launcher {
namespace {

bool appendText(char16_t *buffer, std::size_t &length, std::size_t room, const char16_t *text) {
  return append(buffer, length, room, text, boundedLength(text, room));
}

bool composeLine(ConsoleLaunch &c, std::u16string_view modulePath, const char16_t *tail,
                 char16_t *line, PathRules rules) {
  char16_t path[bufferSize];
  std::size_t length = 0;
  LauncherName split;
  if (!append(path, length, bufferSize, modulePath.data(), modulePath.size())) {
    c.outcome = ConsoleOutcome::pathTooLong;
    return false;
  }
  if (!splitModulePath(path, rules, split)) {
    c.outcome = ConsoleOutcome::noDirectory;
    return false;
  }
  // The interpreter's path is composed whole, over its limit too, for the message.
  std::size_t interpreter = 0;
  append(c.interpreterPath, interpreter, reportedPathSize, path, split.folder);
  append(c.interpreterPath, interpreter, reportedPathSize, dataFolder, dataFolderLength);
  append(c.interpreterPath, interpreter, reportedPathSize, u"\\", 1);
  append(c.interpreterPath, interpreter, reportedPathSize, interpreterName, interpreterNameLength);
  if (interpreter + 1 > bufferSize) {
    c.outcome = ConsoleOutcome::folderTooLong;
    return false;
  }
  // Both paths quoted, so blanks in the folder or the stem never split them; a path of the
  // platform holds no quote. The script by its full path is never taken for an option.
  const std::size_t stem = static_cast<std::size_t>(split.extension - split.name);
  const std::size_t tailLength = boundedLength(tail, commandLineSize);
  std::size_t used = 0;
  c.outcome = ConsoleOutcome::lineTooLong;
  if (!append(line, used, commandLineSize, u"\"", 1) ||
      !append(line, used, commandLineSize, c.interpreterPath, interpreter) ||
      !append(line, used, commandLineSize, u"\" \"", 3) ||
      !append(line, used, commandLineSize, path, split.folder) ||
      !append(line, used, commandLineSize, dataFolder, dataFolderLength) ||
      !append(line, used, commandLineSize, u"\\", 1) ||
      !append(line, used, commandLineSize, split.name, stem) ||
      !append(line, used, commandLineSize, u".js\"", 4) ||
      (tailLength != 0 && (!append(line, used, commandLineSize, u" ", 1) ||
                           !append(line, used, commandLineSize, tail, tailLength))))
    return false;
  c.outcome = ConsoleOutcome::ready;
  c.lineLength = used;
  return true;
}

// The system's text, its insert %1 (the file it speaks of) filled in with the path; any other
// insert stays as it is.
bool appendMessage(char16_t *report, std::size_t &length, std::size_t room, const char16_t *message,
                   std::size_t count, const char16_t *path) {
  for (std::size_t i = 0; i < count; ++i) {
    const bool insert = message[i] == u'%' && i + 1 < count && message[i + 1] == u'1' &&
                        (i + 2 == count || message[i + 2] < u'0' || message[i + 2] > u'9');
    if (insert ? !appendText(report, length, room, path)
               : !append(report, length, room, message + i, 1))
      return false;
    i += insert ? 1 : 0;
  }
  return true;
}

} // namespace

ConsoleLaunch composeConsoleLaunch(std::u16string_view modulePath, const char16_t *tail,
                                   char16_t *line, PathRules rules) {
  ConsoleLaunch c{};
  line[0] = u'\0';
  if (!composeLine(c, modulePath, tail, line, rules))
    line[0] = u'\0';
  return c;
}

std::size_t composeReport(char16_t *report, const char16_t *program, const char16_t *path,
                          const char16_t *message, unsigned long error) {
  // The text before the line end, which keeps its two units in any case.
  const std::size_t room = reportSize - 2;
  std::size_t length = 0;
  report[0] = u'\0';
  std::size_t kept = boundedLength(message, room);
  while (kept != 0 && (message[kept - 1] == u'\r' || message[kept - 1] == u'\n' ||
                       message[kept - 1] == u' ' || message[kept - 1] == u'\t'))
    --kept;
  char16_t digits[12];
  std::size_t count = 0;
  do {
    digits[sizeof digits / sizeof *digits - 1 - count++] = static_cast<char16_t>(u'0' + error % 10);
    error /= 10;
  } while (error != 0);
  if (*program != u'\0')
    (void)(appendText(report, length, room, program) && append(report, length, room, u": ", 2));
  (void)(appendText(report, length, room, u"cannot start ") &&
         appendText(report, length, room, path) && append(report, length, room, u": ", 2) &&
         appendMessage(report, length, room, message, kept, path) &&
         append(report, length, room, u" (error ", 8) &&
         append(report, length, room, digits + sizeof digits / sizeof *digits - count, count) &&
         append(report, length, room, u")", 1));
  append(report, length, reportSize, u"\r\n", 2);
  return length;
}

} // namespace launcher
