// A window's handle handed out again: a window is listened on, its own procedure is put back and
// it is destroyed past the module (which keeps its entry unless it put the procedure back
// itself); a new window gets the same handle and another subclass goes on it before the module
// listens on it. Natively only: the simulated platform hands out a handle again on request
// (Wine does so only after 65,534 windows made and destroyed).
#include "module_harness.hpp"
#include "winsim/window_control.h"

#include <string>

namespace {

using harness::answerCopyData;
using harness::handleText;
using harness::sendText;

// Another subclass of the new window, in front of its own procedure.
LONG_PTR belowFront;
int frontCalls;
LRESULT CALLBACK front(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COPYDATA)
    ++frontCalls;
  return CallWindowProcA(reinterpret_cast<WNDPROC>(belowFront), window, msg, wParam, lParam);
}

enum class PutBack { byTheModule, byThePlatform };

struct ReuseCase {
  const char *name;
  PutBack putBack;
  bool reused;  // the new window gets the destroyed one's handle
  bool listens; // msgListen subclasses the new window
};

// Put back by the module's own setWindowLong, the entry goes with the procedure; put back by any
// other caller, the entry stays, and on the same handle under another subclass the module cannot
// tell a gone window from one that subclass covers, so it refuses.
const ReuseCase reuseCases[] = {
    {"PutBackByTheModuleOnTheSameHandle", PutBack::byTheModule, true, true},
    {"PutBackByThePlatformOnTheSameHandle", PutBack::byThePlatform, true, false},
    {"PutBackByTheModuleOnAFreshHandle", PutBack::byTheModule, false, true},
    {"PutBackByThePlatformOnAFreshHandle", PutBack::byThePlatform, false, true},
};

class BridgeHandleReuse : public testing::TestWithParam<ReuseCase> {};

TEST_P(BridgeHandleReuse, ListensOnTheNewWindowUnlessItCannotTell) {
  const ReuseCase &c = GetParam();
  ASSERT_TRUE(harness::registerClass("reuseOwn", answerCopyData<61>));
  harness::LuaState lua;
  lua.run(harness::requireModule + "calls = 0\nfunction onText() calls = calls + 1 end");
  HWND gone = harness::createWindow("reuseOwn");
  lua.run("previous = tovrel.msgListen(" + handleText(gone) + ", {74}, 'onText')");
  ASSERT_TRUE(lua.holds("previous ~= 0"));
  if (c.putBack == PutBack::byTheModule) {
    ASSERT_TRUE(lua.holds("tovrel.setWindowLong(" + handleText(gone) + ", -4, previous) ~= 0"));
  } else {
    auto previous = static_cast<LONG_PTR>(lua.number("previous"));
    ASSERT_NE(SetWindowLongPtrA(gone, GWLP_WNDPROC, previous), 0);
  }
  ASSERT_EQ(sendText(gone, "past the module"), 61);
  ASSERT_TRUE(lua.holds("calls == 0"));
  ASSERT_TRUE(DestroyWindow(gone));

  if (c.reused) {
    ASSERT_TRUE(winsim::reuseHandle(gone));
  }
  HWND window = harness::createWindow("reuseOwn");
  ASSERT_EQ(window == gone, c.reused);
  belowFront = SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(front));
  ASSERT_NE(belowFront, 0);
  LONG_PTR frontValue = GetWindowLongPtrA(window, GWLP_WNDPROC);
  lua_Number result = lua.number("tovrel.msgListen(" + handleText(window) + ", {}, 'onText')");
  EXPECT_EQ(result, c.listens ? static_cast<lua_Number>(frontValue) : 0)
      << "the subclass in front is the procedure the module chains to";
  frontCalls = 0;
  EXPECT_EQ(sendText(window, "to the new window"), 61);
  EXPECT_EQ(lua.number("calls"), c.listens ? 1 : 0);
  EXPECT_EQ(frontCalls, 1) << "the other subclass keeps its place in the chain";
  EXPECT_TRUE(DestroyWindow(window));
}

INSTANTIATE_TEST_SUITE_P(Each, BridgeHandleReuse, testing::ValuesIn(reuseCases),
                         [](const testing::TestParamInfo<ReuseCase> &i) { return i.param.name; });

} // namespace
