// The simulated windows and messages, and the control layer beneath every simulated call.
#include <windows.h>

#include "winsim/control.h"
#include "winsim/window_control.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

// Declared with C linkage to match the names GNU ld's --wrap option uses for malloc and free. The
// last test calls them directly.
extern "C" void *__wrap_malloc(std::size_t n);
extern "C" void __wrap_free(void *p);

namespace {

struct Received {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD thread;
};

// Shared by both recording procedures, since a window procedure has no argument for a test's own
// state. SetUp empties it before it creates the window, so a test that counts entries without
// clearing also relies on creation sending the procedure nothing.
std::vector<Received> received;

// Answers 100 + the message number, and records what it got.
LRESULT CALLBACK recordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  received.push_back({window, message, wParam, lParam, GetCurrentThreadId()});
  return 100 + message;
}

LRESULT CALLBACK closingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  received.push_back({window, message, wParam, lParam, GetCurrentThreadId()});
  return DefWindowProcA(window, message, wParam, lParam);
}

// A subclass that answers 7 for WM_USER and chains everything else to the procedure it replaced.
LONG_PTR chainedTo = 0;
LRESULT CALLBACK subclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_USER)
    return 7;
  // chainedTo has to be set before a message other than WM_USER arrives. The test stores it in
  // both widened forms of a 32-bit value, and the cast hands that value on as if it were a
  // procedure pointer.
  return CallWindowProcA(reinterpret_cast<WNDPROC>(chainedTo), window, message, wParam, lParam);
}

constexpr const char *recordingClass = "SimRecording";
constexpr const char *closingClass = "SimClosing";

// Gives each test one window of the recording class and a fresh call record. A test that makes
// further windows must destroy them itself, because TearDown expects the live count to be back at
// 0.
class SimWindow : public ::testing::Test {
protected:
  // Runs once for the whole suite because registering a class name a second time is refused. The
  // atom is checked in SetUp, where a failure stops the test before it creates a window.
  static void SetUpTestSuite() {
    WNDCLASSA c{};
    c.lpfnWndProc = recordingProc;
    c.lpszClassName = recordingClass;
    recordingAtom = RegisterClassA(&c);
    c.lpfnWndProc = closingProc;
    c.lpszClassName = closingClass;
    RegisterClassA(&c);
  }

  void SetUp() override {
    // Clears the call counts, so they start at zero for each test.
    winsim::resetCalls();
    received.clear();
    ASSERT_NE(recordingAtom, 0);
    window = make(recordingClass);
    ASSERT_NE(window, nullptr);
  }

  void TearDown() override {
    // Some tests destroy the window themselves, so it is destroyed here only if it still exists.
    if (IsWindow(window))
      DestroyWindow(window);
    MSG m;
    // Destroying a window drops its own queued messages, but one posted to no window would stay
    // and reach the next test.
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
      ;
    winsim::resetCalls();
    EXPECT_EQ(winsim::live(winsim::Resource::windows), 0) << "a window was left behind";
  }

  static HWND make(const char *className) {
    return CreateWindowExA(0, className, "test", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                           CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
  }

  static ATOM recordingAtom;
  HWND window = nullptr;
};

ATOM SimWindow::recordingAtom = 0;

// Each call, run once as asked to fail and once normally: true when it did its work.
struct FailCase {
  // The name given to failCall and callCount, so it must match the call that the function beside
  // it exercises.
  const char *call;
  bool (*succeeds)(HWND window);
};

bool registerFresh(HWND) {
  // The test runs this three times, and a name already registered would be refused. The counter
  // therefore gives SimFresh0, SimFresh1 and SimFresh2.
  static int n = 0;
  char name[32];
  std::snprintf(name, sizeof name, "SimFresh%d", n++);
  WNDCLASSA c{};
  c.lpfnWndProc = recordingProc;
  c.lpszClassName = name;
  return RegisterClassA(&c) != 0;
}

bool createAndDestroy(HWND) {
  HWND w =
      CreateWindowExA(0, recordingClass, "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  return w && DestroyWindow(w);
}

bool destroySecond(HWND) {
  HWND w = CreateWindowExA(0, closingClass, "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  // The first result is what gets reported. When that call was made to fail, the window still
  // exists, and a second call removes it so the live count stays right.
  bool destroyed = DestroyWindow(w) != 0;
  if (IsWindow(w))
    DestroyWindow(w);
  return destroyed;
}

bool closeByDefault(HWND) {
  HWND w = CreateWindowExA(0, closingClass, "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  DefWindowProcA(w, WM_CLOSE, 0, 0);
  // Success is judged by the window being gone, not by what the default procedure returns.
  bool closed = !IsWindow(w);
  if (!closed)
    DestroyWindow(w);
  return closed;
}

bool setLong(HWND w) {
  SetWindowLongA(w, GWL_USERDATA, 5);
  return SetWindowLongA(w, GWL_USERDATA, 6) == 5;
}
bool getLong(HWND w) { return GetWindowLongA(w, GWL_STYLE) == WS_OVERLAPPEDWINDOW; }
bool setLongPtr(HWND w) {
  SetWindowLongPtrA(w, GWLP_USERDATA, 5);
  return SetWindowLongPtrA(w, GWLP_USERDATA, 6) == 5;
}
bool getLongPtr(HWND w) { return GetWindowLongPtrA(w, GWLP_WNDPROC) != 0; }
bool callProc(HWND w) { return CallWindowProcA(recordingProc, w, WM_USER, 0, 0) == 100 + WM_USER; }
bool send(HWND w) { return SendMessageA(w, WM_USER, 0, 0) == 100 + WM_USER; }
bool post(HWND w) { return PostMessageA(w, WM_USER, 0, 0) != 0; }
bool peek(HWND w) {
  PostMessageA(w, WM_USER, 0, 0);
  MSG m;
  return PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE) && m.hwnd == w;
}
bool dispatch(HWND w) {
  MSG m{w, WM_USER, 0, 0, 0, {0, 0}};
  return DispatchMessageA(&m) == 100 + WM_USER;
}
bool isWindow(HWND w) { return IsWindow(w) != 0; }
bool windowThread(HWND w) { return GetWindowThreadProcessId(w, nullptr) == winsim::firstThread; }
bool foreground(HWND w) { return SetForegroundWindow(w) != 0; }

const FailCase failCases[] = {
    {"RegisterClassA", registerFresh},
    {"CreateWindowExA", createAndDestroy},
    {"DestroyWindow", destroySecond},
    {"DefWindowProcA", closeByDefault},
    {"IsWindow", isWindow},
    {"GetWindowThreadProcessId", windowThread},
    {"SetWindowLongA", setLong},
    {"GetWindowLongA", getLong},
    {"SetWindowLongPtrA", setLongPtr},
    {"GetWindowLongPtrA", getLongPtr},
    {"CallWindowProcA", callProc},
    {"SendMessageA", send},
    {"PostMessageA", post},
    {"PeekMessageA", peek},
    {"DispatchMessageA", dispatch},
    {"SetForegroundWindow", foreground},
};

// Runs each helper normally, with one failure requested, and normally again. The third run shows
// that a single request is used up by one call.
TEST_F(SimWindow, EveryCallFailsOnDemandAndOnlyThen) {
  for (const FailCase &c : failCases) {
    SCOPED_TRACE(c.call);
    EXPECT_TRUE(c.succeeds(window)) << "works normally";
    int before = winsim::callCount(c.call);
    winsim::failCall(c.call);
    EXPECT_FALSE(c.succeeds(window)) << "fails on demand";
    // A failed call counts too. The check is for more, not for exactly one more, because some
    // helpers make the call twice.
    EXPECT_GT(winsim::callCount(c.call), before) << "the call was counted";
    EXPECT_TRUE(c.succeeds(window)) << "works again";
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
      ;
  }
}

TEST_F(SimWindow, FailureCanWaitForSkippedCalls) {
  // Two failures after one skipped call: the first send works, the second and third return 0, and
  // the fourth works. The count of 4 includes the failed ones.
  winsim::failCall("SendMessageA", 2, 1);
  EXPECT_EQ(SendMessageA(window, WM_USER, 0, 0), 100 + WM_USER);
  EXPECT_EQ(SendMessageA(window, WM_USER, 0, 0), 0);
  EXPECT_EQ(SendMessageA(window, WM_USER, 0, 0), 0);
  EXPECT_EQ(SendMessageA(window, WM_USER, 0, 0), 100 + WM_USER);
  EXPECT_EQ(winsim::callCount("SendMessageA"), 4);
  winsim::resetCalls();
  EXPECT_EQ(winsim::callCount("SendMessageA"), 0);
}

TEST_F(SimWindow, LiveWindowsReturnToZeroWhenAllAreGone) {
  long base = winsim::live(winsim::Resource::windows);
  // The one window is the fixture's own.
  EXPECT_EQ(base, 1);
  HWND closing = make(closingClass);
  HWND plain = make(recordingClass);
  HWND foreign = winsim::addForeignWindow();
  EXPECT_EQ(winsim::live(winsim::Resource::windows), base + 3);
  // Closed through its default procedure, from the queue.
  PostMessageA(closing, WM_CLOSE, 0, 0);
  MSG m;
  // Posting only queues the WM_CLOSE. Dispatching takes it to closingProc, whose default handling
  // destroys the window.
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
    DispatchMessageA(&m);
  EXPECT_FALSE(IsWindow(closing));
  EXPECT_TRUE(DestroyWindow(plain));
  EXPECT_TRUE(DestroyWindow(foreign));
  EXPECT_TRUE(DestroyWindow(window));
  EXPECT_EQ(winsim::live(winsim::Resource::windows), 0);
  // A failed creation takes nothing.
  winsim::failCall("CreateWindowExA");
  // The requested failure is spent on this creation, so the next one fails because its class does
  // not exist.
  EXPECT_EQ(make(recordingClass), nullptr);
  EXPECT_EQ(make("NoSuchClass"), nullptr);
  EXPECT_EQ(winsim::live(winsim::Resource::windows), 0);
}

TEST_F(SimWindow, ClassesAreFoundByNameWithoutCase) {
  WNDCLASSA c{};
  c.lpfnWndProc = recordingProc;
  c.lpszClassName = "simrecording";
  EXPECT_EQ(RegisterClassA(&c), 0) << "a class of that name exists";
  // A new name, so that the refusal comes from the missing procedure and not from a duplicate
  // class.
  c.lpszClassName = "SimNoProcedure";
  c.lpfnWndProc = nullptr;
  EXPECT_EQ(RegisterClassA(&c), 0);
  EXPECT_EQ(RegisterClassA(nullptr), 0);
  HWND byName = make("SIMRECORDING");
  ASSERT_NE(byName, nullptr);
  EXPECT_EQ(SendMessageA(byName, WM_USER, 0, 0), 100 + WM_USER);
  DestroyWindow(byName);
}

TEST_F(SimWindow, HandlesAreSmallAndReusedOnlyOnRequest) {
  auto value = reinterpret_cast<UINT_PTR>(window);
  EXPECT_LT(value, 0x80000000u) << "survives the 32-bit narrowing";
  HWND gone = window;
  DestroyWindow(gone);
  HWND next = make(recordingClass);
  EXPECT_NE(next, gone);
  EXPECT_FALSE(IsWindow(gone));
  EXPECT_FALSE(IsWindow(nullptr));
  EXPECT_FALSE(winsim::reuseHandle(next)) << "names a window";
  EXPECT_FALSE(winsim::reuseHandle(nullptr));
  EXPECT_FALSE(winsim::reuseHandle(HWND_BROADCAST));
  ASSERT_TRUE(winsim::reuseHandle(gone));
  window = make(recordingClass);
  EXPECT_EQ(window, gone) << "the destroyed window's handle, handed out again";
  HWND after = make(recordingClass);
  EXPECT_NE(after, gone);
  EXPECT_NE(after, next) << "then new handles again";
  DestroyWindow(next);
  DestroyWindow(after);
}

TEST_F(SimWindow, DestroyingSendsItsLastMessagesAndDropsQueuedOnes) {
  HWND other = make(recordingClass);
  PostMessageA(window, WM_USER, 1, 0);
  PostMessageA(other, WM_USER, 2, 0);
  SetForegroundWindow(window);
  // Discards anything recorded so far, so the two entries checked below come from the destruction
  // alone.
  received.clear();
  ASSERT_TRUE(DestroyWindow(window));
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].message, UINT(WM_DESTROY));
  EXPECT_EQ(received[1].message, UINT(WM_NCDESTROY));
  EXPECT_FALSE(DestroyWindow(window)) << "already gone";
  EXPECT_EQ(winsim::foregroundWindow(), nullptr);
  // The message left is the one for the other window; the destroyed window's own was dropped.
  EXPECT_EQ(winsim::queuedMessages(), 1);
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.hwnd, other);
  EXPECT_EQ(SendMessageA(window, WM_USER, 0, 0), 0) << "no window";
  EXPECT_FALSE(PostMessageA(window, WM_USER, 0, 0));
  DestroyWindow(other);
}

// Windows and the thread itself share one queue, so messages come out in the order they were
// posted, whichever window they were for.
TEST_F(SimWindow, QueueKeepsOrder) {
  HWND other = make(recordingClass);
  PostMessageA(window, WM_USER + 1, 0, 0);
  PostMessageA(other, WM_USER + 2, 0, 0);
  PostMessageA(nullptr, WM_USER + 3, 0, 0); // a message of the thread
  PostMessageA(window, WM_USER + 4, 11, -11);
  MSG m;
  std::vector<MSG> order;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
    order.push_back(m);
  ASSERT_EQ(order.size(), 4u);
  const UINT numbers[] = {WM_USER + 1, WM_USER + 2, WM_USER + 3, WM_USER + 4};
  const HWND windows[] = {window, other, nullptr, window};
  for (std::size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(order[i].message, numbers[i]) << i;
    EXPECT_EQ(order[i].hwnd, windows[i]) << i;
  }
  EXPECT_EQ(order[3].wParam, WPARAM(11));
  EXPECT_EQ(order[3].lParam, LPARAM(-11));
  EXPECT_EQ(DispatchMessageA(&order[2]), 0) << "a thread message reaches no procedure";
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_FALSE(PeekMessageA(nullptr, nullptr, 0, 0, PM_REMOVE));
  DestroyWindow(other);
}

// The broadcast handles, at both widths of the handle's value: every window gets the message,
// the result is 1.
TEST_F(SimWindow, BroadcastHandlesSendToEveryWindow) {
  HWND other = make(recordingClass);
  HWND foreign = winsim::addForeignWindow(5);
  const HWND broadcasts[] = {HWND_BROADCAST, reinterpret_cast<HWND>(LONG_PTR{-1}),
                             reinterpret_cast<HWND>(UINT_PTR{0xFFFFFFFFu})};
  for (HWND to : broadcasts) {
    received.clear();
    EXPECT_EQ(SendMessageA(to, WM_USER, 9, 0), 1);
    ASSERT_EQ(received.size(), 2u) << "the foreign window's procedure records nothing";
    EXPECT_EQ(received[0].window, window);
    EXPECT_EQ(received[1].window, other);
    EXPECT_EQ(received[1].wParam, WPARAM(9));
  }
  DestroyWindow(other);
  DestroyWindow(foreign);
}

TEST_F(SimWindow, SendingCallsTheProcedureAtOnce) {
  // The answer comes back from the call itself and the message is already recorded, with no queue
  // or dispatch involved.
  EXPECT_EQ(SendMessageA(window, WM_COPYDATA, 3, -3), 100 + WM_COPYDATA);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].window, window);
  EXPECT_EQ(received[0].wParam, WPARAM(3));
  EXPECT_EQ(received[0].lParam, LPARAM(-3));
  EXPECT_EQ(SendMessageA(nullptr, WM_USER, 0, 0), 0);
}

// The window's data by index: every index a window has keeps a value of its own; an index it
// lacks fails without touching anything.
TEST_F(SimWindow, WindowDataByIndex) {
  const int indexes[] = {GWL_USERDATA, GWL_ID, GWL_STYLE, GWL_EXSTYLE, GWL_HINSTANCE};
  for (int index : indexes) {
    SCOPED_TRACE(index);
    LONG old = GetWindowLongA(window, index);
    // A write returns the value it replaced. Writing -2 next checks that a negative value is read
    // back unchanged.
    EXPECT_EQ(SetWindowLongA(window, index, -2), old);
    EXPECT_EQ(GetWindowLongA(window, index), -2) << "top bit set survives";
    EXPECT_EQ(SetWindowLongA(window, index, 0x12345), -2);
  }
  for (int index : indexes)
    EXPECT_EQ(GetWindowLongA(window, index), 0x12345) << index;
  // Indexes from 0 up address extra window bytes, and the class was registered with none. The two
  // negative ones name no field.
  for (int index : {0, 4, -1, -100}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(SetWindowLongA(window, index, 9), 0);
    EXPECT_EQ(GetWindowLongA(window, index), 0);
  }
  for (int index : indexes)
    EXPECT_EQ(GetWindowLongA(window, index), 0x12345) << "untouched by failed writes: " << index;
  EXPECT_EQ(SetWindowLongA(nullptr, GWL_USERDATA, 1), 0);
  EXPECT_EQ(SetWindowLongA(reinterpret_cast<HWND>(0x7777), GWL_USERDATA, 1), 0);
  // The 32-bit and pointer-sized calls work on the same user data, so this write returns the
  // 0x12345 stored earlier. The new value needs 33 bits, and its low 32 bits are the 1 read below.
  EXPECT_EQ(SetWindowLongPtrA(window, GWLP_USERDATA, LONG_PTR(0x100000001)), 0x12345);
  EXPECT_EQ(GetWindowLongPtrA(window, GWLP_USERDATA), LONG_PTR(0x100000001));
  EXPECT_EQ(GetWindowLongA(window, GWL_USERDATA), 1) << "32-bit read of a wider value";
}

// A procedure value is meaningful in 32 bits: narrowed and widened again, it still names the
// procedure, as the module keeps it.
TEST_F(SimWindow, ProcedureValuesSurviveNarrowingAndChain) {
  // The value read back stands for the procedure and need not be its address. The test uses it as
  // a 32-bit number from here on.
  LONG_PTR original = GetWindowLongPtrA(window, GWLP_WNDPROC);
  ASSERT_NE(static_cast<LONG>(original), 0);
  LONG_PTR previous =
      SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(subclassProc));
  EXPECT_EQ(previous, original);
  LONG_PTR installed = GetWindowLongPtrA(window, GWLP_WNDPROC);
  EXPECT_NE(installed, original);
  EXPECT_EQ(SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(subclassProc)),
            installed)
      << "the same procedure keeps its value";
  auto narrowed = static_cast<LONG>(previous);
  // Sign extension and zero extension. They differ only when the top bit is set: 0xFFFF0000 widens
  // to 0xFFFFFFFFFFFF0000 or to 0x00000000FFFF0000, and either form must still lead to the
  // procedure.
  const LONG_PTR widened[] = {narrowed, static_cast<LONG_PTR>(static_cast<DWORD>(narrowed))};
  for (LONG_PTR value : widened) {
    SCOPED_TRACE(value);
    chainedTo = value;
    received.clear();
    EXPECT_EQ(SendMessageA(window, WM_USER, 0, 0), 7) << "the subclass answers";
    EXPECT_EQ(SendMessageA(window, WM_COPYDATA, 0, 0), 100 + WM_COPYDATA) << "chained";
    // One entry, because the subclass answered WM_USER itself and passed only WM_COPYDATA on.
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].message, UINT(WM_COPYDATA));
  }
  // The 32-bit call carries the same values and puts the original back.
  EXPECT_EQ(SetWindowLongA(window, GWL_WNDPROC, narrowed), static_cast<LONG>(installed));
  EXPECT_EQ(GetWindowLongPtrA(window, GWLP_WNDPROC), original);
  EXPECT_EQ(SendMessageA(window, WM_USER, 0, 0), 100 + WM_USER);
  // A value that names no procedure: the window receives nothing.
  EXPECT_EQ(SetWindowLongA(window, GWL_WNDPROC, 0x1234), narrowed);
  received.clear();
  EXPECT_EQ(SendMessageA(window, WM_USER, 0, 0), 0);
  EXPECT_EQ(CallWindowProcA(nullptr, window, WM_USER, 0, 0), 0);
  EXPECT_TRUE(received.empty());
  // Puts the recording procedure back, so the window has a working one again when TearDown
  // destroys it.
  SetWindowLongA(window, GWL_WNDPROC, narrowed);
}

TEST_F(SimWindow, ForeignWindowRefusesAnotherProcedure) {
  // The argument is the answer this window gives to messages, so a -9 after the refused writes
  // shows that its procedure was not replaced.
  HWND foreign = winsim::addForeignWindow(-9);
  EXPECT_TRUE(IsWindow(foreign));
  EXPECT_EQ(SendMessageA(foreign, WM_COPYDATA, 0, 0), -9);
  LONG_PTR procedure = GetWindowLongPtrA(foreign, GWLP_WNDPROC);
  EXPECT_NE(procedure, 0);
  EXPECT_EQ(SetWindowLongPtrA(foreign, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(subclassProc)), 0);
  EXPECT_EQ(SetWindowLongA(foreign, GWL_WNDPROC, 0x1234), 0);
  EXPECT_EQ(GetWindowLongPtrA(foreign, GWLP_WNDPROC), procedure);
  EXPECT_EQ(SendMessageA(foreign, WM_COPYDATA, 0, 0), -9);
  // Here 0 is the previous value, not a failure; the read that follows finds the 3. The refusal
  // concerns the procedure alone.
  EXPECT_EQ(SetWindowLongA(foreign, GWL_USERDATA, 3), 0);
  EXPECT_EQ(GetWindowLongA(foreign, GWL_USERDATA), 3);
  DestroyWindow(foreign);
}

// A window belongs to the thread that made it: its procedure runs there whoever sends, posts or
// destroys, and only that thread's queue holds its posted messages.
TEST_F(SimWindow, WindowsBelongToTheThreadThatMadeThem) {
  EXPECT_EQ(GetCurrentThreadId(), winsim::firstThread);
  DWORD process = 0;
  EXPECT_EQ(GetWindowThreadProcessId(window, &process), winsim::firstThread);
  EXPECT_EQ(process, winsim::ownProcess);
  EXPECT_EQ(winsim::switchThread(winsim::secondThread), winsim::firstThread);
  HWND second = make(recordingClass);
  EXPECT_EQ(GetWindowThreadProcessId(second, nullptr), winsim::secondThread);

  // Sent from the second thread, the first thread's window runs on the first.
  EXPECT_EQ(SendMessageA(window, WM_USER, 1, 0), 100 + WM_USER);
  EXPECT_EQ(GetCurrentThreadId(), winsim::secondThread) << "the sender's thread is back";
  PostMessageA(window, WM_USER, 2, 0);
  PostMessageA(second, WM_USER, 3, 0);
  PostMessageA(nullptr, WM_USER, 4, 0); // the second thread's own
  MSG m;
  std::vector<WPARAM> seen;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
    seen.push_back(m.wParam);
  EXPECT_EQ(seen, (std::vector<WPARAM>{3, 4})) << "only the second thread's queue";
  winsim::switchThread(winsim::firstThread);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.wParam, WPARAM(2));
  DestroyWindow(second); // from the first thread: its last messages run on the second
  ASSERT_EQ(received.size(), 3u);
  EXPECT_EQ(received[0].thread, winsim::firstThread);
  EXPECT_EQ(received[1].message, UINT(WM_DESTROY));
  EXPECT_EQ(received[1].thread, winsim::secondThread);
  EXPECT_EQ(received[2].thread, winsim::secondThread);
  EXPECT_EQ(GetCurrentThreadId(), winsim::firstThread);

  HWND foreign = winsim::addForeignWindow();
  EXPECT_EQ(GetWindowThreadProcessId(foreign, &process), winsim::foreignThread);
  EXPECT_EQ(process, winsim::foreignProcess);
  DestroyWindow(foreign);
  EXPECT_EQ(GetWindowThreadProcessId(foreign, &process), 0u) << "no window";
  EXPECT_EQ(process, 0u);
}

TEST_F(SimWindow, ForegroundOnlyForAnExistingWindow) {
  EXPECT_FALSE(SetForegroundWindow(nullptr));
  EXPECT_FALSE(SetForegroundWindow(reinterpret_cast<HWND>(0x7777)));
  EXPECT_EQ(winsim::foregroundWindow(), nullptr);
  EXPECT_TRUE(SetForegroundWindow(window));
  EXPECT_EQ(winsim::foregroundWindow(), window);
  winsim::failCall("SetForegroundWindow");
  HWND other = make(recordingClass);
  // The window exists, so this refusal comes from the requested failure, and the foreground window
  // must stay as it was.
  EXPECT_FALSE(SetForegroundWindow(other));
  EXPECT_EQ(winsim::foregroundWindow(), window);
  DestroyWindow(other);
}

// The heap wrap that the module's link puts around malloc and free.
TEST(SimControl, HeapBlocksCountAndMallocFailsOnDemand) {
  // Counts are compared with this starting value, so blocks already held do not matter.
  long base = winsim::live(winsim::Resource::heapBlocks);
  void *a = __wrap_malloc(16);
  void *b = __wrap_malloc(1);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(winsim::live(winsim::Resource::heapBlocks), base + 2);
  winsim::failCall("malloc");
  EXPECT_EQ(__wrap_malloc(16), nullptr);
  EXPECT_EQ(winsim::live(winsim::Resource::heapBlocks), base + 2) << "a failed block counts not";
  __wrap_free(a);
  // Freeing null must not lower the count, or the final comparison with base would come out one
  // short.
  __wrap_free(nullptr);
  __wrap_free(b);
  EXPECT_EQ(winsim::live(winsim::Resource::heapBlocks), base);
  // This test has no fixture to reset the call record, so it does that itself.
  winsim::resetCalls();
}

// A name that no simulated call has is refused, whether armed or counted: the process ends
// with a message rather than arming nothing.
TEST(SimControl, ANameTheLayerDoesNotImplementIsRefused) {
  EXPECT_DEATH(winsim::failCall("SetWindowLongPtrX"), "no call named \"SetWindowLongPtrX\"");
  EXPECT_DEATH(winsim::failCall(""), "no call named \"\"");
  EXPECT_DEATH(winsim::callCount("sendMessageA"), "no call named \"sendMessageA\"");
  winsim::failCall("SendMessageA");
  EXPECT_EQ(SendMessageA(nullptr, WM_USER, 0, 0), 0);
  EXPECT_EQ(winsim::callCount("SendMessageA"), 1);
  winsim::resetCalls();
}

// A failure armed and not made is listed, also after a reset, until it is forgotten; a case that
// leaves one fails (armed_failures.cpp): shown by running this very case in a process of its own
// that arms a failure of IsWindow and never calls it.
TEST(SimControl, ACaseWhoseArmedFailureIsNeverMadeFails) {
  if (std::getenv("SIM_ARM_AND_LEAVE")) {
    winsim::failCall("IsWindow");
    return;
  }
  using Calls = std::vector<std::string>;
  winsim::failCall("IsWindow", 1, 1);
  EXPECT_EQ(winsim::unmadeFailures(), Calls{"IsWindow"});
  EXPECT_FALSE(IsWindow(nullptr)) << "the skipped call";
  EXPECT_EQ(winsim::unmadeFailures(), Calls{"IsWindow"});
  winsim::resetCalls();
  EXPECT_EQ(winsim::unmadeFailures(), Calls{"IsWindow"}) << "a reset forgets no unmade failure";
  winsim::forgetUnmadeFailures();
  winsim::failCall("IsWindow");
  IsWindow(nullptr);
  EXPECT_EQ(winsim::unmadeFailures(), Calls{}) << "made";

  char self[4096];
  ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(length, 0);
  self[length] = '\0';
  std::string command = std::string("SIM_ARM_AND_LEAVE=1 '") + self +
                        "' --gtest_filter=SimControl.ACaseWhoseArmedFailureIsNeverMadeFails 2>&1";
  FILE *child = popen(command.c_str(), "r");
  ASSERT_NE(child, nullptr);
  std::string output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, child))
    output += buffer;
  int status = pclose(child);
  EXPECT_NE(status, 0) << output;
  EXPECT_NE(output.find("a failure of IsWindow was armed and never made"), std::string::npos)
      << output;
  EXPECT_NE(output.find("[  FAILED  ] SimControl.ACaseWhoseArmedFailureIsNeverMadeFails"),
            std::string::npos)
      << output;
}

} // namespace
