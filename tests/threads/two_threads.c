/* two_threads: a host with two threads, each with its own window and its own Lua state that
 * requires the module, both running Lua code while a second process floods both windows with
 * sent WM_COPYDATA and posted messages. Checks, under Wine:
 *   - msgListen refuses the other thread's window, both ways, and the flood then calls no Lua;
 *   - with both states listening on their own windows, only the latest one's thread calls Lua
 *     (its window's messages), the other thread's messages go straight on; then the other way;
 *   - every message reaches its window's own procedure, on the window's thread, exactly once,
 *     and every send gets that procedure's result; no handler ever runs on another thread.
 * Exits 0 when all holds. "two_threads flood A B N" is the flooding process. */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#define PING (WM_USER + 1)
#define RUN_CHUNK (WM_APP + 1) /* lParam: the chunk; the worker sets its event when done */
#define SET_BUSY (WM_APP + 2)  /* wParam: whether to keep running Lua between messages */
#define FINISH (WM_APP + 3)    /* destroy the window, close the state, end the thread */

static const int floodCount = 1500;

struct worker {
  const char *name;
  LRESULT answer; /* what the window's own procedure answers */
  HANDLE thread, done;
  DWORD id;
  HWND window;
  lua_State *L;
  volatile LONG received, elsewhere; /* the procedure's messages, and those on another thread */
  lua_Integer result, calls, wrong;
  int failed;
};

static struct worker workers[2] = {{.name = "A", .answer = 11}, {.name = "B", .answer = 22}};
static char folder[MAX_PATH];
static int failures;

static void check(int ok, const char *what) {
  if (!ok) {
    printf("FAIL %s\n", what);
    ++failures;
  }
}

static struct worker *workerOf(HWND window) {
  return workers[0].window == window ? &workers[0] : &workers[1];
}

static LRESULT CALLBACK ownProcedure(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COPYDATA || msg == PING) {
    struct worker *w = workerOf(window);
    InterlockedIncrement(&w->received);
    if (GetCurrentThreadId() != w->id)
      InterlockedIncrement(&w->elsewhere);
    return w->answer;
  }
  return DefWindowProcA(window, msg, wParam, lParam);
}

static int threadId(lua_State *L) {
  lua_pushnumber(L, (lua_Number)GetCurrentThreadId());
  return 1;
}

static lua_Integer globalInteger(lua_State *L, const char *name) {
  lua_Integer n;
  lua_getglobal(L, name);
  n = lua_tointeger(L, -1);
  lua_pop(L, 1);
  return n;
}

static int runChunk(struct worker *w, const char *chunk) {
  if (luaL_dostring(w->L, chunk) != 0) {
    printf("FAIL Lua on %s: %s\n", w->name, lua_tostring(w->L, -1));
    lua_pop(w->L, 1);
    return 0;
  }
  w->result = globalInteger(w->L, "result");
  w->calls = globalInteger(w->L, "calls");
  w->wrong = globalInteger(w->L, "wrong");
  return 1;
}

static int openState(struct worker *w) {
  char setup[2 * MAX_PATH + 512];
  w->L = luaL_newstate();
  if (!w->L)
    return 0;
  luaL_openlibs(w->L);
  lua_register(w->L, "threadId", threadId);
  snprintf(setup, sizeof setup,
           "package.cpath = [[%s?.dll]]\n"
           "tovrel = require 'tovrel'\n"
           "own, calls, wrong = %lu, 0, 0\n"
           "function onMessage(hwnd, msg, wParam, lParam, text)\n"
           "  calls = calls + 1\n"
           "  if threadId() ~= own then wrong = wrong + 1 end\n"
           "  last = string.rep(text or 'posted', 3)\n"
           "end\n"
           "function spin()\n"
           "  local t = {}\n"
           "  for i = 1, 200 do t[i] = tostring(i) .. own end\n"
           "  junk = table.concat(t)\n"
           "end\n",
           folder, (unsigned long)w->id);
  return runChunk(w, setup);
}

static DWORD WINAPI workerMain(LPVOID arg) {
  struct worker *w = (struct worker *)arg;
  int busy = 0;
  MSG msg;
  w->id = GetCurrentThreadId();
  w->window = CreateWindowExA(0, "twoThreads", w->name, WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, NULL,
                              NULL, GetModuleHandleA(NULL), NULL);
  w->failed = w->window == NULL || !openState(w);
  PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE); /* the thread's queue exists from here on */
  SetEvent(w->done);
  for (;;) {
    BOOL got;
    if (busy) {
      runChunk(w, "spin()");
      got = PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE);
      if (!got)
        continue;
    } else if (GetMessageA(&msg, NULL, 0, 0) <= 0) {
      break;
    }
    if (msg.hwnd != NULL) {
      DispatchMessageA(&msg);
    } else if (msg.message == RUN_CHUNK) {
      w->failed |= !runChunk(w, (const char *)msg.lParam);
      SetEvent(w->done);
    } else if (msg.message == SET_BUSY) {
      busy = (int)msg.wParam;
      SetEvent(w->done);
    } else if (msg.message == FINISH) {
      DestroyWindow(w->window);
      lua_close(w->L);
      break;
    }
  }
  return 0;
}

/* Has the worker do one thing and waits for it. */
static void command(struct worker *w, UINT what, WPARAM wParam, LPARAM lParam) {
  if (!PostThreadMessageA(w->id, what, wParam, lParam) ||
      WaitForSingleObject(w->done, 20000) != WAIT_OBJECT_0) {
    printf("FAIL worker %s does not answer\n", w->name);
    exit(1);
  }
}

static lua_Integer listenOn(struct worker *w, HWND window) {
  char chunk[200];
  snprintf(chunk, sizeof chunk, "result = tovrel.msgListen(%ld, {74, %d}, 'onMessage')",
           (long)(LONG_PTR)window, PING);
  command(w, RUN_CHUNK, 0, (LPARAM)chunk);
  return w->result;
}

/* Both threads run Lua while another process floods both windows; then the posted messages
 * are left to arrive. */
static void flood(const char *self) {
  char line[MAX_PATH + 100];
  STARTUPINFOA si;
  PROCESS_INFORMATION pi;
  DWORD status = 1;
  LONG expected[2];
  int i;
  for (i = 0; i < 2; ++i) {
    expected[i] = workers[i].received + 2 * floodCount;
    command(&workers[i], SET_BUSY, 1, 0);
  }
  snprintf(line, sizeof line, "\"%s\" flood %ld %ld %d", self, (long)(LONG_PTR)workers[0].window,
           (long)(LONG_PTR)workers[1].window, floodCount);
  memset(&si, 0, sizeof si);
  si.cb = sizeof si;
  if (!CreateProcessA(NULL, line, NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi)) {
    printf("FAIL cannot start the flood (%lu)\n", GetLastError());
    exit(1);
  }
  WaitForSingleObject(pi.hProcess, 60000);
  GetExitCodeProcess(pi.hProcess, &status);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  check(status == 0, "every send got its window's own result");
  for (i = 0; i < 20000 && (workers[0].received < expected[0] || workers[1].received < expected[1]);
       i += 10)
    Sleep(10);
  for (i = 0; i < 2; ++i) {
    command(&workers[i], SET_BUSY, 0, 0);
    command(&workers[i], RUN_CHUNK, 0, (LPARAM) "result = 0");
    check(workers[i].received == expected[i], "each message reached its window's procedure once");
  }
}

static int floodMain(int argc, char **argv) {
  HWND windows[2];
  LRESULT answers[2] = {11, 22};
  int n, i, k, wrong = 0;
  char text[64];
  if (argc < 5)
    return 2;
  windows[0] = (HWND)(LONG_PTR)strtol(argv[2], NULL, 10);
  windows[1] = (HWND)(LONG_PTR)strtol(argv[3], NULL, 10);
  n = atoi(argv[4]);
  for (i = 0; i < n; ++i)
    for (k = 0; k < 2; ++k) {
      COPYDATASTRUCT cds;
      int length = snprintf(text, sizeof text, "flood %d to %d", i, k);
      cds.dwData = 0;
      cds.cbData = (DWORD)length + 1;
      cds.lpData = text;
      if (SendMessageA(windows[k], WM_COPYDATA, 0, (LPARAM)&cds) != answers[k])
        ++wrong;
      if (!PostMessageA(windows[k], PING, (WPARAM)i, 0))
        ++wrong;
    }
  return wrong == 0 ? 0 : 1;
}

int main(int argc, char **argv) {
  WNDCLASSA c;
  char self[MAX_PATH];
  DWORD n = GetModuleFileNameA(NULL, self, sizeof self);
  int i;
  if (argc > 1 && strcmp(argv[1], "flood") == 0)
    return floodMain(argc, argv);
  if (n == 0 || n >= sizeof self)
    return 2;
  memcpy(folder, self, n + 1);
  while (n > 0 && folder[n - 1] != '\\')
    --n;
  folder[n] = '\0';
  memset(&c, 0, sizeof c);
  c.lpfnWndProc = ownProcedure;
  c.hInstance = GetModuleHandleA(NULL);
  c.lpszClassName = "twoThreads";
  if (!RegisterClassA(&c))
    return 2;
  for (i = 0; i < 2; ++i) {
    workers[i].done = CreateEventA(NULL, FALSE, FALSE, NULL);
    workers[i].thread = CreateThread(NULL, 0, workerMain, &workers[i], 0, NULL);
    if (WaitForSingleObject(workers[i].done, 20000) != WAIT_OBJECT_0 || workers[i].failed) {
      printf("FAIL worker %s did not start\n", workers[i].name);
      return 1;
    }
  }
  struct worker *a = &workers[0], *b = &workers[1];
  LONG_PTR procA = GetWindowLongPtrA(a->window, GWLP_WNDPROC);
  LONG_PTR procB = GetWindowLongPtrA(b->window, GWLP_WNDPROC);

  /* Each state asks for the other thread's window: refused, and nothing is subclassed. */
  check(listenOn(b, a->window) == 0, "B's state is refused A's window");
  check(listenOn(a, b->window) == 0, "A's state is refused B's window");
  check(GetWindowLongPtrA(a->window, GWLP_WNDPROC) == procA &&
            GetWindowLongPtrA(b->window, GWLP_WNDPROC) == procB,
        "neither window was subclassed");
  flood(self);
  check(a->calls == 0 && b->calls == 0, "no handler ran for windows nobody listens on");

  /* Both listen on their own windows, B last: only B's window reaches Lua, on B's thread. */
  check(listenOn(a, a->window) != 0, "A listens on its own window");
  check(listenOn(b, b->window) != 0, "B listens on its own window");
  flood(self);
  check(a->calls == 0, "A's messages went on without Lua while B's state listens");
  check(b->calls == 2 * floodCount, "B's handler ran for each of its window's messages");

  /* And the other way round. */
  check(listenOn(a, a->window) != 0, "A listens again");
  flood(self);
  check(a->calls == 2 * floodCount, "A's handler ran for each of its window's messages");
  check(b->calls == 2 * floodCount, "B's messages went on without Lua while A's state listens");

  for (i = 0; i < 2; ++i) {
    check(workers[i].wrong == 0, "no handler ran on another thread");
    check(workers[i].elsewhere == 0, "every window procedure ran on its own thread");
    PostThreadMessageA(workers[i].id, FINISH, 0, 0);
    WaitForSingleObject(workers[i].thread, 20000);
  }
  printf("%s: %ld + %ld messages, handler calls A %ld, B %ld\n", failures ? "FAILED" : "ok",
         (long)a->received, (long)b->received, (long)a->calls, (long)b->calls);
  return failures ? 1 : 0;
}
