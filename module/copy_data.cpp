#include "copy_data.hpp"

#include <cstring>

namespace tovrel {

CopyPayload composeCopyData(const char *text) {
  return {text, static_cast<std::uint32_t>(std::strlen(text) + 1)};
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
