// Linked into every test program on the simulated platform: a case fails when a failure it armed
// with winsim::failCall was not made, since it then tested nothing.
#include "winsim/control.h"

#include <gtest/gtest.h>

namespace {

struct ArmedFailuresMade : testing::EmptyTestEventListener {
  // Runs before the result is printed, so the case shows as failed.
  void OnTestEnd(const testing::TestInfo &) override {
    for (const std::string &call : winsim::unmadeFailures())
      ADD_FAILURE() << "a failure of " << call << " was armed and never made";
    winsim::forgetUnmadeFailures();
  }
};

const bool installed = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new ArmedFailuresMade);
  return true;
}();

} // namespace
