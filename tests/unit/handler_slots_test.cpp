// The handler slots: one per listening state, each taken once until it is freed.
#include "handler_slots.hpp"

#include <gtest/gtest.h>

namespace {

using namespace tovrel;

TEST(HandlerSlotTable, ASlotKeepsItsStateUntilFreed) {
  HandlerSlotTableOf<const int *, unsigned> t{};
  // One state more than there are slots, to overfill the table; only the addresses matter, as the
  // states are never read.
  const int states[maxHandlerSlots + 1] = {};
  HandlerSlotOf<const int *, unsigned> *first = takeHandlerSlot(t, &states[0]);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->owner.load(), 0u) << "no owner until the state listens";
  for (std::size_t i = 1; i < maxHandlerSlots; ++i)
    ASSERT_NE(takeHandlerSlot(t, &states[i]), nullptr) << i;
  EXPECT_EQ(takeHandlerSlot(t, &states[maxHandlerSlots]), nullptr) << "all taken";
  EXPECT_EQ(first->state.load(), &states[0]);
  // Set by hand, so that the check after freeing proves the owner is cleared too.
  first->owner = 7;
  freeHandlerSlot(*first);
  EXPECT_EQ(first->owner.load(), 0u);
  // With every other slot still taken, only the freed one can be handed out.
  EXPECT_EQ(takeHandlerSlot(t, &states[maxHandlerSlots]), first);
  EXPECT_EQ(first->state.load(), &states[maxHandlerSlots]);
}

} // namespace
