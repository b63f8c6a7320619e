// The copy-data payload: a text's bytes and one zero byte, with no header of its own.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tovrel {

// The bytes a copy-data message carries and their count (the platform's lpData and cbData).
struct CopyPayload {
  const void *data;
  std::uint32_t size;
};

// What a text sends: its own bytes up to its first zero byte, and that zero byte.
CopyPayload composeCopyData(const char *text);

// The payload of a text of that many bytes before its first zero byte; no data (null, size 0)
// when the count with the zero byte does not fit the 32-bit size, as on 64-bit Windows a string
// of 4 GiB may not.
CopyPayload copyDataOf(const char *text, std::size_t length);

// The text a received payload carries: its bytes up to the first zero byte within size, or
// all of them when none is zero. No bytes (size 0 or no data) give the empty text.
std::string_view receivedText(CopyPayload payload);

// Whether a handle, by its 32-bit value, is one the platform sends to every top-level window of
// the desktop: HWND_BROADCAST (0xFFFF) and the all-ones handle (-1). A text meant for one window
// never goes to every program, nor waits on each of them.
constexpr bool isBroadcastHandle(std::int32_t handle) { return handle == 0xFFFF || handle == -1; }

} // namespace tovrel
