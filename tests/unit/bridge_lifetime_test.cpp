// The module's windows across the life of the Lua states that listen: each window ends in its
// own previous procedure, closing the listening state gives the windows their procedures back,
// and a window that still calls the module after its state closed (another procedure sits on
// top) finds it loaded. The module is loaded by Lua's own loader, as a host loads it.
#include "module_harness.hpp"

#include <memory>
#include <string>
#include <vector>

namespace {

using harness::answerCopyData;
using harness::handleText;
using harness::makeWindow;
using harness::sendText;

// A procedure put on top of the module's, forwarding to it.
LONG_PTR belowOuter;
int outerCalls;
LRESULT CALLBACK outer(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  ++outerCalls;
  return CallWindowProcA(reinterpret_cast<WNDPROC>(belowOuter), window, msg, wParam, lParam);
}

// A state that loaded the module, with a handler that counts its texts and keeps them. Its
// allocator fails every request from the chosen one on, shrinking ones too.
struct Lua : harness::LuaState {
  Lua() {
    memory.everyRequest = memory.onward = true;
    run(harness::requireModule +
        "calls = 0; texts = ''\n"
        "function onText(_, _, _, _, text) calls = calls + 1; texts = texts .. text end");
  }
};

TEST(BridgeLifetime, AWindowThatStillCallsTheModuleAfterItsStateClosedIsServed) {
  HWND w = makeWindow("lifetimeOuter", answerCopyData<1>);
  Lua lua;
  EXPECT_NE(lua.number("tovrel.msgListen(" + handleText(w) + ", {74}, 'onText')"), 0);
  belowOuter = SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(outer));
  ASSERT_NE(belowOuter, 0);
  EXPECT_EQ(sendText(w, "before"), 1);
  EXPECT_EQ(lua.number("calls"), 1);
  // Closing the state unloads the library as far as Lua is concerned; the module's procedure
  // is not in force, so it stays in the chain and must still be there to forward.
  lua.close();
  EXPECT_EQ(sendText(w, "after"), 1);
  EXPECT_EQ(outerCalls, 2);
  DestroyWindow(w);
}

// With another procedure in front of the module's, a second subclass could close a loop (that
// procedure calls the module's): listening again gives 0, and the chain keeps working.
TEST(BridgeLifetime, ListeningAgainBehindAnotherProcedureGivesZeroAndKeepsTheChain) {
  HWND w = makeWindow("lifetimeFront", answerCopyData<1>);
  Lua lua;
  std::string listen = "tovrel.msgListen(" + handleText(w) + ", {74}, 'onText')";
  lua_Number previous = lua.number(listen);
  ASSERT_NE(previous, 0);
  belowOuter = SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(outer));
  outerCalls = 0;
  EXPECT_EQ(lua.number(listen), 0);
  EXPECT_EQ(sendText(w, "through"), 1);
  EXPECT_EQ(outerCalls, 1);
  EXPECT_EQ(lua.text("texts"), "through") << "still listening behind it";
  SetWindowLongPtrA(w, GWLP_WNDPROC, belowOuter); // it takes itself out again
  EXPECT_EQ(lua.number(listen), previous);
  EXPECT_EQ(sendText(w, "again"), 1);
  EXPECT_EQ(lua.text("texts"), "throughagain");
  DestroyWindow(w);
}

TEST(BridgeLifetime, EachWindowEndsInItsOwnPreviousProcedure) {
  HWND a = makeWindow("lifetimeOne", answerCopyData<1>);
  HWND b = makeWindow("lifetimeTwo", answerCopyData<2>);
  LONG_PTR procA = GetWindowLongPtrA(a, GWLP_WNDPROC);
  LONG_PTR procB = GetWindowLongPtrA(b, GWLP_WNDPROC);
  Lua lua;
  EXPECT_NE(lua.number("tovrel.msgListen(" + handleText(a) + ", {74}, 'onText')"), 0);
  EXPECT_NE(lua.number("tovrel.msgListen(" + handleText(b) + ", {}, 'onText')"), 0);
  EXPECT_EQ(sendText(a, "a"), 1);
  EXPECT_EQ(sendText(b, "b"), 2);
  EXPECT_EQ(sendText(a, "a"), 1) << "the second subclass left the first window's chain alone";
  EXPECT_EQ(lua.text("texts"), "aba");
  EXPECT_NE(GetWindowLongPtrA(a, GWLP_WNDPROC), procA);

  // The listening state closes: both windows get their own procedures back.
  lua.close();
  EXPECT_EQ(GetWindowLongPtrA(a, GWLP_WNDPROC), procA);
  EXPECT_EQ(GetWindowLongPtrA(b, GWLP_WNDPROC), procB);
  EXPECT_EQ(sendText(a, "a"), 1);
  EXPECT_EQ(sendText(b, "b"), 2);
  DestroyWindow(a);
  DestroyWindow(b);
}

TEST(BridgeLifetime, OnlyTheListeningStateEndsListeningWhenItCloses) {
  HWND c = makeWindow("lifetimeThree", answerCopyData<1>);
  LONG_PTR procC = GetWindowLongPtrA(c, GWLP_WNDPROC);
  Lua first, second;
  first.number("tovrel.msgListen(" + handleText(c) + ", {74}, 'onText')");
  second.number("tovrel.msgListen(" + handleText(c) + ", {}, 'onText')");
  // The latest call's state runs the handler; closing the other one changes nothing.
  first.close();
  EXPECT_EQ(sendText(c, "kept"), 1);
  EXPECT_EQ(second.text("texts"), "kept");
  EXPECT_NE(GetWindowLongPtrA(c, GWLP_WNDPROC), procC);
  second.close();
  EXPECT_EQ(GetWindowLongPtrA(c, GWLP_WNDPROC), procC);
  EXPECT_EQ(sendText(c, "gone"), 1);

  // A new state listens on the window again from scratch.
  Lua third;
  EXPECT_NE(third.number("tovrel.msgListen(" + handleText(c) + ", {}, 'onText')"), 0);
  EXPECT_EQ(sendText(c, "again"), 1);
  EXPECT_EQ(third.text("texts"), "again");
  DestroyWindow(c);
}

// The module keeps one entry per state that listens: 64 states listen at once, the 65th is
// refused and changes nothing, and a state that closes makes room.
TEST(BridgeLifetime, SixtyFourStatesListenAtOnceAndTheNextIsRefused) {
  HWND w = makeWindow("lifetimeMany", answerCopyData<1>);
  std::vector<std::unique_ptr<Lua>> states;
  for (int i = 0; i < 64; ++i) { // only the first lists a number: the list holds 32 in all
    std::string ids = i == 0 ? "{" + std::to_string(WM_USER + 60) + "}" : "{}";
    states.push_back(std::make_unique<Lua>());
    ASSERT_NE(
        states.back()->number("tovrel.msgListen(" + handleText(w) + ", " + ids + ", 'onText')"), 0)
        << "state " << i + 1;
  }
  Lua refused;
  refused.run("function onRefused() calls = calls + 1 end");
  EXPECT_EQ(refused.number("tovrel.msgListen(" + handleText(w) + ", {" +
                           std::to_string(WM_USER + 61) + "}, 'onRefused')"),
            0);
  // Nothing changed: the 64th state still listens, under its name, to the numbers listed.
  EXPECT_EQ(SendMessageA(w, WM_USER + 61, 0, 0), 0);
  EXPECT_EQ(SendMessageA(w, WM_USER + 60, 0, 0), 0);
  EXPECT_EQ(states.back()->number("calls"), 1);
  EXPECT_EQ(refused.number("calls"), 0);
  states.front()->close();
  EXPECT_NE(refused.number("tovrel.msgListen(" + handleText(w) + ", {}, 'onRefused')"), 0);
  EXPECT_EQ(SendMessageA(w, WM_USER + 61, 0, 0), 0);
  EXPECT_EQ(refused.number("calls"), 0) << "the refused call appended nothing";
  EXPECT_EQ(SendMessageA(w, WM_USER + 60, 0, 0), 0);
  EXPECT_EQ(refused.number("calls"), 1);
  states.clear();
  refused.close();
  DestroyWindow(w);
}

TEST(BridgeLifetime, MsgListenOutOfMemoryAtAnyStepLeavesNoBrokenListener) {
  HWND d = makeWindow("lifetimeFour", answerCopyData<1>);
  LONG_PTR procD = GetWindowLongPtrA(d, GWLP_WNDPROC);
  std::string call = "return tovrel.msgListen(" + handleText(d) + ", {74}, 'onText')";
  int failures = 0;
  for (long allowed = 0;; ++allowed) {
    ASSERT_LT(allowed, 1000);
    Lua lua;
    ASSERT_EQ(luaL_loadstring(lua.L, call.c_str()), 0);
    lua.memory.restart(allowed + 1);
    int status = lua_pcall(lua.L, 0, 1, 0);
    lua.memory.stopFailing();
    if (status == 0)
      break;
    ++failures;
    EXPECT_EQ(status, LUA_ERRMEM) << allowed;
    // The same state listens again, then closes: listening ends as after any other call.
    EXPECT_NE(lua.number(call.substr(7)), 0) << allowed;
    EXPECT_EQ(sendText(d, "listened"), 1);
    EXPECT_EQ(lua.text("texts"), "listened") << allowed;
    lua.close();
    EXPECT_EQ(GetWindowLongPtrA(d, GWLP_WNDPROC), procD) << allowed;
    EXPECT_EQ(sendText(d, "closed"), 1) << allowed;
  }
  EXPECT_GT(failures, 0);
  DestroyWindow(d);
}

} // namespace
