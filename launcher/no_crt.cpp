// The two memory routines that the compiler may call for copies and zeroed records, in a
// program linked without the C run time.
#include <cstddef>

extern "C" void *memcpy(void *to, const void *from, std::size_t n) {
  auto *d = static_cast<unsigned char *>(to);
  const auto *s = static_cast<const unsigned char *>(from);
  while (n--)
    *d++ = *s++;
  return to;
}

extern "C" void *memset(void *to, int value, std::size_t n) {
  auto *d = static_cast<unsigned char *>(to);
  while (n--)
    *d++ = static_cast<unsigned char>(value);
  return to;
}
