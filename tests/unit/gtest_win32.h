// Forced into GoogleTest on the win32 build: the win32 thread model of mingw has no
// std::mutex, so GoogleTest's Notification (used only by its own thread helper, which these
// suites never start) is supplied here without one.
#pragma once
#include <atomic>

namespace testing::internal {
class Notification {
public:
  void Notify() { notified_.store(true); }
  void WaitForNotification() {
    while (!notified_.load()) {
    }
  }

private:
  std::atomic<bool> notified_{false};
};
} // namespace testing::internal
