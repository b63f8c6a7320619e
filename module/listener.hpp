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
};

// How many more message numbers the list takes.
std::size_t msgIdRoom(const Listener &l);
// Appends one number; false (and nothing changed) when the list is full.
bool addMsgId(Listener &l, std::int32_t msg);
// Whether msg is listed; the scan stops at the first equal entry.
bool isListed(const Listener &l, std::int32_t msg);
// Copies name up to its first zero byte; false (and the old name kept) when it is too long.
bool setHandlerName(Listener &l, const char *name);

// A subclassed window and the procedure that was in force before, as pointer-sized values.
struct Subclass {
  std::uintptr_t window;
  std::uintptr_t previous;
};

struct SubclassTable {
  Subclass entries[maxWindows];
  std::uint32_t count;
};

// The entry of window, or null.
const Subclass *findSubclass(const SubclassTable &t, std::uintptr_t window);
// Adds an entry for a window not in the table; false when the table is full.
bool addSubclass(SubclassTable &t, std::uintptr_t window, std::uintptr_t previous);
// Drops the entry of window, if any; the order of the others may change.
void removeSubclass(SubclassTable &t, std::uintptr_t window);

} // namespace tovrel
