// Finalizers that call into the module while their Lua state closes. Lua runs them newest
// first: those of objects made after the module was required run while the state still
// listens; those of older objects (and a coroutine one of them resumes) run after the module's
// own finalizer ended listening, so their msgListen must refuse and their sends must reach the
// window's own procedure. After the close, no message may reach the closed state.
#include "module_harness.hpp"

#include <string>
#include <utility>
#include <vector>

namespace {

using harness::answerCopyData;
using harness::handleText;
using harness::LuaState;
using harness::makeWindow;
using harness::sendText;

// The code with each $W and $V replaced by the handle of w and v.
std::string withHandles(std::string code, HWND w, HWND v = nullptr) {
  for (auto [mark, window] : {std::pair{"$W", w}, std::pair{"$V", v}})
    for (std::size_t at; (at = code.find(mark)) != std::string::npos;)
      code.replace(at, 2, handleText(window));
  return code;
}

// What the script reports through note(what, number): kept outside the state that closes.
std::vector<std::pair<std::string, bool>> notes;
int note(lua_State *L) {
  notes.emplace_back(luaL_checkstring(L, 1), lua_tointeger(L, 2) != 0);
  return 0;
}

// finalized(label, hwnd): a userdata whose finalizer listens on hwnd and then sends to it,
// noting both results (the module is looked up only when it runs).
const char *finalizedObjects = R"(
  function finalized(label, hwnd)
    local p = newproxy(true)
    getmetatable(p).__gc = function()
      note(label .. " listens", tovrel.msgListen(hwnd, {74}, "onText"))
      note(label .. " sends", tovrel.send(hwnd, label))
    end
    return p
  end
  function onText(_, _, _, _, text) note("handler got " .. text, 1) end
)";

TEST(BridgeClose, FinalizersDuringTheCloseNeverMakeTheClosingStateListen) {
  HWND w = makeWindow("closeOne", answerCopyData<1>);
  HWND v = makeWindow("closeTwo", answerCopyData<2>);
  LONG_PTR procW = GetWindowLongPtrA(w, GWLP_WNDPROC);
  LONG_PTR procV = GetWindowLongPtrA(v, GWLP_WNDPROC);
  notes.clear();
  LuaState lua;
  lua_register(lua.L, "note", note);
  lua.run(finalizedObjects);
  // Made before the module: a coroutine that listens when resumed, its resumer, and one more
  // object; then the module, an object made after it, the listening, and one more object.
  lua.run(withHandles("package.cpath = '" MODULE_CPATH "'"
                      R"(
    co = coroutine.create(function()
      coroutine.yield()
      note("coroutine listens", tovrel.msgListen($W, {74}, "onText"))
    end)
    coroutine.resume(co)
    resumer = newproxy(true)
    getmetatable(resumer).__gc = function() coroutine.resume(co) end
    before = finalized("before", $W)
    tovrel = require "tovrel"
    after = finalized("after", $V)
    note("listens", tovrel.msgListen($W, {74}, "onText"))
    late = finalized("late", $W)
  )",
                      w, v));
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_TRUE(notes[0].second);
  notes.clear();

  lua.close();
  // The closed state must not be reached: this is where a kept pointer to it would be used.
  EXPECT_EQ(sendText(w, "after the close"), 1);
  EXPECT_EQ(sendText(v, "after the close"), 2);

  const std::vector<std::pair<std::string, bool>> expected = {
      {"late listens", true},    {"handler got late", true},  {"late sends", true},
      {"after listens", true},   {"handler got after", true}, {"after sends", true},
      {"before listens", false}, {"before sends", true},      {"coroutine listens", false},
  };
  EXPECT_EQ(notes, expected);
  EXPECT_EQ(GetWindowLongPtrA(w, GWLP_WNDPROC), procW) << "the window has its own procedure back";
  EXPECT_EQ(GetWindowLongPtrA(v, GWLP_WNDPROC), procV);
  DestroyWindow(w);
  DestroyWindow(v);
}

// A state that never listened before its close: an old object's finalizer cannot start.
TEST(BridgeClose, AStateThatNeverListenedCannotStartWhileItCloses) {
  HWND w = makeWindow("closeThree", answerCopyData<1>);
  LONG_PTR procW = GetWindowLongPtrA(w, GWLP_WNDPROC);
  notes.clear();
  LuaState lua;
  lua_register(lua.L, "note", note);
  lua.run(finalizedObjects);
  lua.run(withHandles("package.cpath = '" MODULE_CPATH "'"
                      R"(
    before = finalized("before", $W)
    tovrel = require "tovrel"
  )",
                      w));
  lua.close();
  EXPECT_EQ(sendText(w, "after the close"), 1);
  const std::vector<std::pair<std::string, bool>> expected = {
      {"before listens", false},
      {"before sends", true},
  };
  EXPECT_EQ(notes, expected);
  EXPECT_EQ(GetWindowLongPtrA(w, GWLP_WNDPROC), procW);
  DestroyWindow(w);
}

// One finalizer per case, each case a process of its own (the module is pinned once per
// process): made before or after require, in a state that never listened, whose msgListen was
// refused, or that listens, calling send, msgListen or getSystemMetrics while the state closes.
// Lua frees the module's library before the older objects' finalizers run.
struct FinalizerCase {
  std::string name;
  const char *life; // what the state does between require and the close
  const char *call; // what the finalizer calls, its result noted as zero or not
  bool before;      // the object is older than the module
  bool nonZero;     // what the call must give
};

std::vector<FinalizerCase> finalizerCases() {
  const std::pair<const char *, const char *> lives[] = {
      {"NeverListened", ""},
      {"Refused", "assert(tovrel.msgListen(0, {74}, 'onText') == 0)"},
      {"Listened", "assert(tovrel.msgListen($W, {74}, 'onText') ~= 0)"},
  };
  const struct {
    const char *name, *call;
    bool before, nonZero;
  } calls[] = {
      {"SendBefore", "tovrel.send($W, 'x')", true, true},
      {"SendAfter", "tovrel.send($W, 'x')", false, true},
      // The older object finds the state closing: refused; the newer one finds it as it was.
      {"ListenBefore", "tovrel.msgListen($W, {74}, 'onText')", true, false},
      {"ListenAfter", "tovrel.msgListen($W, {74}, 'onText')", false, true},
      {"UtilityBefore", "tovrel.getSystemMetrics(0) == metric and 1 or 0", true, true},
      {"UtilityAfter", "tovrel.getSystemMetrics(0) == metric and 1 or 0", false, true},
  };
  std::vector<FinalizerCase> all;
  for (const auto &[lifeName, life] : lives)
    for (const auto &c : calls)
      all.push_back({std::string(lifeName) + "_" + c.name, life, c.call, c.before, c.nonZero});
  return all;
}

class BridgeFinalizer : public testing::TestWithParam<FinalizerCase> {};

TEST_P(BridgeFinalizer, CallsTheModuleWhileTheStateCloses) {
  const FinalizerCase &c = GetParam();
  HWND w = makeWindow("closeCase", answerCopyData<1>);
  LONG_PTR procW = GetWindowLongPtrA(w, GWLP_WNDPROC);
  notes.clear();
  LuaState lua;
  lua_register(lua.L, "note", note);
  std::string object = std::string("local p = newproxy(true)\n"
                                   "getmetatable(p).__gc = function() note('call', ") +
                       c.call + ") end\nkept[#kept + 1] = p\n";
  lua.run(withHandles(std::string("package.cpath = '" MODULE_CPATH "'; kept = {}\n"
                                  "function onText() end\n") +
                          (c.before ? object : "") +
                          "tovrel = require 'tovrel'; metric = tovrel.getSystemMetrics(0)\n" +
                          c.life + "\n" + (c.before ? "" : object),
                      w));
  lua.close();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].second, c.nonZero);
  EXPECT_EQ(GetWindowLongPtrA(w, GWLP_WNDPROC), procW) << "the window has its own procedure back";
  EXPECT_EQ(sendText(w, "after the close"), 1);
  DestroyWindow(w);
}

INSTANTIATE_TEST_SUITE_P(Each, BridgeFinalizer, testing::ValuesIn(finalizerCases()),
                         [](const auto &info) { return info.param.name; });

} // namespace
