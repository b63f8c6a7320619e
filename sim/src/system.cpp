/*
 * Answers file-name and screen-metric queries from two tables. addFile pairs a long path with its
 * short form, and either form finds the entry, whichever of the two name calls is used. Metrics
 * start from fixed defaults that setMetric overrides. resetSystem empties the file table but
 * restores the metric defaults.
 */
#include "winsim/system.h"
#include "names.hpp"
#include "winsim/control.h"
#include "winsim/system_control.h"

#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace winsim {
namespace {

struct File {
  std::string longPath;
  std::string shortPath;
};

std::vector<File> &files() {
  static std::vector<File> table;
  return table;
}

constexpr struct {
  int index;
  int value;
} defaultMetrics[] = {
    {SM_CXSCREEN, 1024}, {SM_CYSCREEN, 768}, {SM_CXICON, 32},   {SM_CYICON, 32},
    {SM_CXSMICON, 16},   {SM_CYSMICON, 16},  {SM_CMONITORS, 1},
};

std::map<int, int> defaultTable() {
  std::map<int, int> m;
  for (const auto &d : defaultMetrics)
    m[d.index] = d.value;
  return m;
}

std::map<int, int> &metrics() {
  static std::map<int, int> table = defaultTable();
  return table;
}

// Letter case is ignored and the first matching entry wins. The pointer leads into the vector, so
// it must not be kept across addFile or resetSystem.
const File *findFile(LPCSTR path) {
  if (!path)
    return nullptr;
  for (const File &f : files())
    if (sameName(path, f.longPath) || sameName(path, f.shortPath))
      return &f;
  return nullptr;
}

// A buffer that is too small keeps a truncated prefix, so a caller that reads it anyway shows.
DWORD giveName(const std::string &name, LPSTR buffer, DWORD size) {
  // The two results differ in counting the terminator: for an 8-character name, a size of 9 copies
  // it all and returns 8, while a size of 8 copies 7 characters and returns 9, the size needed.
  if (name.size() < size) {
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return static_cast<DWORD>(name.size());
  }
  if (buffer && size > 0) {
    std::memcpy(buffer, name.data(), size - 1);
    buffer[size - 1] = '\0';
  }
  return static_cast<DWORD>(name.size() + 1);
}

} // namespace

void addFile(const char *longPath, const char *shortPath) {
  files().push_back({longPath, shortPath ? shortPath : longPath});
}

void setMetric(int index, int value) { metrics()[index] = value; }

void resetSystem() {
  files().clear();
  metrics() = defaultTable();
}

} // namespace winsim

DWORD WINAPI GetLongPathNameA(LPCSTR path, LPSTR buffer, DWORD size) {
  if (winsim::enter("GetLongPathNameA"))
    return 0;
  const winsim::File *f = winsim::findFile(path);
  return f ? winsim::giveName(f->longPath, buffer, size) : 0;
}

DWORD WINAPI GetShortPathNameA(LPCSTR path, LPSTR buffer, DWORD size) {
  if (winsim::enter("GetShortPathNameA"))
    return 0;
  const winsim::File *f = winsim::findFile(path);
  return f ? winsim::giveName(f->shortPath, buffer, size) : 0;
}

int WINAPI GetSystemMetrics(int index) {
  if (winsim::enter("GetSystemMetrics"))
    return 0;
  auto it = winsim::metrics().find(index);
  // An unknown index gives 0, the same as a failed call.
  return it == winsim::metrics().end() ? 0 : it->second;
}
