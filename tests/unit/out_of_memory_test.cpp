// Out of memory at every allocation of every call: each of the seven functions, and a listening
// state whose allocations fail while it dispatches a 64 KiB text, with Lua's allocator failing
// the 1st, 2nd, ... allocation of the call in turn. Whatever fails, the call leaves no icon, GDI
// object, device context, heap block or window behind, a failed dispatch still hands the
// message on, and the state works afterwards.
#include "module_harness.hpp"

#include "winsim/control.h"
#include "winsim/gdi_control.h"
#include "winsim/system_control.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

namespace {

using winsim::Resource;

HWND makeWindow() {
  static bool registered = false;
  if (!registered)
    registered = harness::registerClass("outOfMemory", harness::answerCopyData<7>);
  return harness::createWindow("outOfMemory");
}

// A state that loaded the module, with w the window and a handler that notes the length of a
// text and the thread it runs on. Its allocator fails the one growing request chosen (Lua relies
// on shrinking never failing) and remembers its size.
struct Lua : harness::LuaState {
  explicit Lua(HWND w) {
    lua_pushinteger(L, static_cast<lua_Integer>(reinterpret_cast<LONG_PTR>(w)));
    lua_setglobal(L, "w");
    run(harness::requireModule + "received = 0; runner = false\n"
                                 "function onMessage(_, msg, _, _, text)\n"
                                 "  runner = coroutine.running()\n"
                                 "  if msg == 74 then received = #text end\n"
                                 "end");
  }
};

// What exists of the resources a call may take (and of windows, when asked), for the report.
std::string leftBehind(bool windows) {
  static const struct {
    Resource r;
    const char *name;
  } kinds[] = {{Resource::icons, "icons"},
               {Resource::gdiObjects, "GDI objects"},
               {Resource::deviceContexts, "device contexts"},
               {Resource::heapBlocks, "heap blocks"},
               {Resource::windows, "windows"}};
  std::string s;
  for (const auto &k : kinds)
    if (long n = winsim::live(k.r); n != 0 && (windows || k.r != Resource::windows))
      s += std::to_string(n) + " " + k.name + " ";
  return s;
}

std::string gdiTraceWithoutCom() {
  std::string t = winsim::gdiTrace();
  const std::string com = "CoInitialize ";
  return t.rfind(com, 0) == 0 ? t.substr(com.size()) : t;
}

struct Case {
  const char *name;
  const char *call;   // a chunk run in the calling state: the call of one module function
  const char *result; // holds of its result r when no allocation failed
  // Run first in a second state, which listens and whose allocations then fail instead of the
  // caller's; null for none.
  const char *listen = nullptr;
  // The platform calls of a call that got past the platform's first one, or null.
  const char *trace = nullptr;
  // The size of the string whose push must have failed once: the result's or the received text's.
  size_t pushed = 0;
};

const Case cases[] = {
    {"send", "return tovrel.send(w, 12345)", "r == 7"},
    {"msgListen", "return tovrel.msgListen(w, {}, 'onMessage')", "r ~= 0"},
    {"setWindowLong", "return tovrel.setWindowLong(w, -21, 0)", "r == 0"},
    {"setForegroundWindow", "return tovrel.setForegroundWindow(w)", "r == 1"},
    {"getIconForFileType", "return tovrel.getIconForFileType(7)",
     "#r == 1078 and r:sub(1, 2) == 'BM'", nullptr,
     "SHGetFileInfoA:0,0x111 GetDC CreateCompatibleDC ReleaseDC GetIconInfo "
     "CreateDIBSection:40,16,16,1,32,0,1024,0,0,0,0,0 GetObjectA:dib LocalAlloc:0x40,40 "
     "SelectObject:dib DrawIconEx:0,0,16,16,0,3 SelectObject:stock DeleteObject:dib DeleteDC "
     "LocalFree DeleteObject:color DeleteObject:mask DestroyIcon",
     1078},
    {"getLongPathName", "return tovrel.getLongPathName('C:\\\\LONGFO~1\\\\a.txt')",
     "r == 'C:\\\\Long folder\\\\a.txt'"},
    {"getSystemMetrics", "return tovrel.getSystemMetrics(0)", "r == 1024"},
    {"dispatch", "return tovrel.send(w, text)", "r == 7",
     "tovrel.msgListen(w, {74, 1025}, 'onMessage')", nullptr, 65536},
};

class OutOfMemory : public testing::TestWithParam<Case> {
protected:
  void SetUp() override {
    winsim::resetCalls();
    winsim::resetGdi();
    winsim::resetSystem();
    winsim::addFile("C:\\Long folder\\a.txt", "C:\\LONGFO~1\\a.txt");
    ASSERT_EQ(leftBehind(true), "");
  }
};

TEST_P(OutOfMemory, EachAllocationOfTheCallFailsInTurnAndNothingIsLeftBehind) {
  const Case &c = GetParam();
  int failures = 0;
  size_t largestFailed = 0;
  for (bool failed = true; failed;) {
    ASSERT_LT(failures, 1000);
    SCOPED_TRACE("allocation " + std::to_string(failures + 1) + " of the call fails");
    HWND w = makeWindow();
    ASSERT_NE(w, nullptr);
    {
      Lua caller(w);
      // Made by the caller alone: Lua strings are shared, so a listening state that held the
      // same text would make no new string of it.
      caller.run("text = string.rep('x', 65536)");
      std::optional<Lua> listener;
      harness::Memory *budget = &caller.memory;
      // The thread that runs the handler, and its height while no message is dispatched.
      lua_State *runner = nullptr;
      int idleHeight = 0;
      if (c.listen) {
        listener.emplace(w);
        listener->run(c.listen);
        SendMessageA(w, WM_USER + 1, 0, 0);
        ASSERT_TRUE(listener->holds("runner ~= false")) << "the handler ran";
        lua_getglobal(listener->L, "runner");
        runner = lua_isthread(listener->L, -1) ? lua_tothread(listener->L, -1) : listener->L;
        lua_pop(listener->L, 1);
        idleHeight = lua_gettop(runner);
        budget = &listener->memory;
      }
      ASSERT_EQ(luaL_loadstring(caller.L, c.call), 0);
      winsim::resetGdi();

      budget->restart(failures + 1);
      int status = lua_pcall(caller.L, 0, 1, 0);
      budget->stopFailing();
      failed = budget->failedSize != 0;
      EXPECT_EQ(leftBehind(false), "") << "left behind by the call";

      if (c.listen) {
        // The sender is served whatever became of the dispatch, the handler sees the whole text
        // or nothing, and the handler's thread is left as it was.
        ASSERT_EQ(status, 0) << lua_tostring(caller.L, -1);
        lua_setglobal(caller.L, "r");
        EXPECT_TRUE(caller.holds(c.result));
        EXPECT_TRUE(
            listener->holds(failed ? "received == 0 or received == 65536" : "received == 65536"));
        EXPECT_EQ(lua_gettop(runner), idleHeight);
        EXPECT_EQ(lua_gettop(listener->L), 0);
      } else if (failed) {
        // Lua's own memory error reaches the caller.
        ASSERT_NE(status, 0);
        EXPECT_STREQ(lua_tostring(caller.L, -1), "not enough memory");
        lua_pop(caller.L, 1);
        // Nothing reached the platform, or all it gave was released in order.
        std::string trace = gdiTraceWithoutCom();
        if (c.trace) {
          EXPECT_TRUE(trace.empty() || trace == c.trace) << trace;
        }
      } else {
        ASSERT_EQ(status, 0) << lua_tostring(caller.L, -1);
        lua_setglobal(caller.L, "r");
        EXPECT_TRUE(caller.holds(c.result));
      }
      if (failed) {
        ++failures;
        largestFailed = std::max(largestFailed, budget->failedSize);
      }

      // The states work on: the same call again, with memory to spare.
      if (listener)
        listener->run("received = 0");
      caller.run("r = (function() " + std::string(c.call) + " end)()");
      EXPECT_TRUE(caller.holds(c.result));
      if (listener) {
        EXPECT_TRUE(listener->holds("received == 65536"));
      }
    } // closing the states ends listening
    DestroyWindow(w);
    EXPECT_EQ(leftBehind(true), "");
  }
  EXPECT_GE(largestFailed, c.pushed) << "the string's push failed once";
  std::printf("%-20s %2d allocations, each failed in turn\n", c.name, failures);
}

INSTANTIATE_TEST_SUITE_P(EveryFunction, OutOfMemory, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case> &info) {
                           return std::string(info.param.name);
                         });

} // namespace
