// The listener state: which message numbers reach the Lua handler, the handler's name, and the
// windows subclassed with the procedure each had before.
#pragma once
#include <cstddef>
#include <cstdint>

namespace tovrel {

constexpr std::size_t maxMsgIds = 32;
constexpr std::size_t maxHandlerName = 255;
constexpr std::size_t maxWindows = 16;

struct Listener {
  char handlerName[maxHandlerName + 1];
  std::int32_t msgIds[maxMsgIds];
  std::uint32_t msgIdCount;
  // Bit n is set when a listed number has n as its low six bits: most unlisted messages are
  // told apart without the scan.
  std::uint64_t msgIdMask;
};

// How many more message numbers the list takes.
std::size_t msgIdRoom(const Listener &l);
// Appends one number; false (and nothing changed) when the list is full.
bool addMsgId(Listener &l, std::int32_t msg);
// Whether msg is listed; the scan stops at the first equal entry.
bool isListed(const Listener &l, std::int32_t msg);
// Copies name up to its first zero byte; false (and the old name kept) when it is too long.
bool setHandlerName(Listener &l, const char *name);

// A subclassed window, the procedure that was in force before, and the value under which the
// platform reports the module's own procedure on it, all as pointer-sized values.
struct Subclass {
  std::uintptr_t window;
  std::uintptr_t previous;
  std::uintptr_t installed;
};

struct SubclassTable {
  Subclass entries[maxWindows];
  std::uint32_t count;
};

// The entry of window, or null.
const Subclass *findSubclass(const SubclassTable &t, std::uintptr_t window);
// Whether another window finds no room in the table.
bool isFull(const SubclassTable &t);
// Adds an entry for a window not in the table; false when the table is full.
bool addSubclass(SubclassTable &t, Subclass entry);
// Whether value is what the platform reports for the module's procedure on some window.
bool isInstalledValue(const SubclassTable &t, std::uintptr_t value);
// Drops the entry of window, if any; the order of the others may change.
void removeSubclass(SubclassTable &t, std::uintptr_t window);

} // namespace tovrel
