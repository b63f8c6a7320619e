/*
 * Nothing is copied either way: payloads and views point into the caller's memory and last only as
 * long as it does.
 */
#include "copy_data.hpp"

#include <cstring>

namespace tovrel {

CopyPayload composeCopyData(const char *text) { return copyDataOf(text, std::strlen(text)); }

CopyPayload copyDataOf(const char *text, std::size_t length) {
  // UINT32_MAX itself is refused, since adding the zero byte would wrap the size to 0.
  if (length >= UINT32_MAX)
    return {nullptr, 0};
  return {text, static_cast<std::uint32_t>(length + 1)};
}

std::string_view receivedText(CopyPayload payload) {
  if (payload.data == nullptr || payload.size == 0)
    return {};
  const char *bytes = static_cast<const char *>(payload.data);
  const void *zero = std::memchr(bytes, 0, payload.size);
  return {bytes,
          zero ? static_cast<std::size_t>(static_cast<const char *>(zero) - bytes) : payload.size};
}

} // namespace tovrel
