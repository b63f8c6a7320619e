// The subclass table: each window's own previous procedure, up to the capacity, through churn.
#include "subclass_table.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using namespace tovrel;

// Windows and procedures as the pure table sees them: any types of pointer size.
using Table = SubclassTableOf<const int *, long>;
using Entry = SubclassOf<const int *, long>;
const int windowsAt[12 * maxWindows] = {};
const int *windowNo(std::size_t i) { return &windowsAt[i]; }

Entry *add(Table &t, const int *window, long previous) {
  Entry *e = takeSubclass(t, window);
  if (e)
    e->previous = previous;
  return e;
}

// A window's entry, dropped when the window is gone.
void drop(Table &t, const int *window) {
  Entry *e = findSubclass(t, window);
  ASSERT_NE(e, nullptr);
  dropSubclass(t, *e, window);
}

TEST(SubclassTable, KeepsEachWindowsOwnPreviousProcedureInPlace) {
  auto t = std::make_unique<Table>();
  EXPECT_EQ(findSubclass(*t, windowNo(1)), nullptr);
  auto *one = add(*t, windowNo(1), 100);
  auto *two = add(*t, windowNo(2), 200);
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(findSubclass(*t, windowNo(2)), two);
  EXPECT_EQ(findSubclass(*t, windowNo(2))->previous, 200);
  dropSubclass(*t, *one, windowNo(1));
  EXPECT_EQ(findSubclass(*t, windowNo(1)), nullptr);
  EXPECT_EQ(windowOf(*one), nullptr);
  EXPECT_EQ(findSubclass(*t, windowNo(2)), two) << "the other entry stays where it was";
  dropSubclass(*t, *two, windowNo(3)); // no longer that window's: nothing changes
  EXPECT_EQ(findSubclass(*t, windowNo(2)), two);
  EXPECT_EQ(t->taken.load(), 1u);
  EXPECT_EQ(takeSubclass(*t, nullptr), nullptr) << "no entry for no window";
}

// Windows listened on together, up to the capacity and one more: every one is found with its own
// procedure, the one past the capacity is refused and nothing else changes.
TEST(SubclassTable, HoldsItsCapacityAndRefusesOneMore) {
  for (std::size_t count : {1, 17, 1000, 1024, 1025}) {
    auto t = std::make_unique<Table>();
    std::size_t held = std::min(count, maxWindows);
    for (std::size_t w = 0; w < count; ++w)
      EXPECT_EQ(add(*t, windowNo(w), long(w) * 10) != nullptr, w < maxWindows) << count << " " << w;
    EXPECT_EQ(t->taken.load(), held);
    for (std::size_t w = 0; w < count; ++w) {
      Entry *e = findSubclass(*t, windowNo(w));
      ASSERT_EQ(e != nullptr, w < maxWindows) << count << " " << w;
      if (e) {
        EXPECT_EQ(e->previous, long(w) * 10);
      }
    }
    if (count > maxWindows) {
      drop(*t, windowNo(5));
      EXPECT_NE(add(*t, windowNo(maxWindows), 1), nullptr) << "room again";
      EXPECT_EQ(add(*t, windowNo(maxWindows + 1), 1), nullptr);
    }
  }
}

// Windows listened on and gone in sequence, ten times the capacity in all, beside a nearly full
// table: every one is accepted, as dropped entries are taken again, and the windows that stay are
// found all along.
TEST(SubclassTable, ChurnLosesNoEntryToDroppedOnes) {
  auto t = std::make_unique<Table>();
  for (std::size_t w = 0; w < maxWindows - 2; ++w)
    ASSERT_NE(add(*t, windowNo(w), 1), nullptr);
  for (std::size_t w = maxWindows; w < 11 * maxWindows; w += 2) {
    ASSERT_NE(add(*t, windowNo(w), 2), nullptr) << w;
    ASSERT_NE(add(*t, windowNo(w + 1), 3), nullptr) << w;
    EXPECT_EQ(add(*t, windowNo(w + 2), 4), nullptr) << "full";
    drop(*t, windowNo(w));
    drop(*t, windowNo(w + 1));
  }
  EXPECT_EQ(t->taken.load(), maxWindows - 2);
  for (std::size_t w = 0; w < maxWindows - 2; ++w)
    ASSERT_NE(findSubclass(*t, windowNo(w)), nullptr) << w;
  for (std::size_t w = maxWindows; w < 11 * maxWindows; ++w)
    ASSERT_EQ(findSubclass(*t, windowNo(w)), nullptr) << w;
}

} // namespace
