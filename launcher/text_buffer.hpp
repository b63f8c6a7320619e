// Fixed buffers of UTF-16 code units, as both launchers compose their values in them: appending
// only what fits with its NUL, and lengths counted no further than a bound.
#pragma once
#include <cstddef>

namespace launcher {

// Appends count units at buffer[length] when they fit with a NUL behind them in room units.
inline bool append(char16_t *buffer, std::size_t &length, std::size_t room, const char16_t *text,
                   std::size_t count) {
  if (length >= room || count >= room - length)
    return false;
  for (std::size_t i = 0; i < count; ++i)
    buffer[length + i] = text[i];
  length += count;
  buffer[length] = u'\0';
  return true;
}

// Length of text, counted no further than limit (a command line may be 32 KiB long).
inline std::size_t boundedLength(const char16_t *text, std::size_t limit) {
  std::size_t n = 0;
  while (n < limit && text[n] != u'\0')
    ++n;
  return n;
}

} // namespace launcher
