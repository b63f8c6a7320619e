// Names the platform compares without regard to ASCII letter case (paths, window classes).
#pragma once
#include <string_view>

namespace winsim {

template <class C> bool sameNameOf(std::basic_string_view<C> a, std::basic_string_view<C> b) {
  auto lower = [](C c) { return c >= C('A') && c <= C('Z') ? C(c - C('A') + C('a')) : c; };
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i]))
      return false;
  return true;
}

inline bool sameName(std::string_view a, std::string_view b) { return sameNameOf(a, b); }
inline bool sameName(std::u16string_view a, std::u16string_view b) { return sameNameOf(a, b); }

} // namespace winsim
