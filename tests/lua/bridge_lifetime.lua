-- The Lua state behind the listener: coroutines that end or wait, a handler that fails on every
-- message, handlers that send again, and a host that closes its state while its window still
-- receives messages. Runs on lua-host on both builds.
local t = require "testlib"
local m = require "tovrel"

local WM_COPYDATA, WM_USER, WM_CLOSE = 74, 0x400, 0x10

local texts = {}
function onText(_, _, _, _, text) texts[#texts + 1] = text end

local w = host.window(41)

t.group("coroutines")

-- The coroutine lives only inside this function, so that a collection can free it.
local function listenInCoroutine()
  local co = coroutine.create(function()
    t.truthy(m.msgListen(w, {WM_COPYDATA}, "onText") ~= 0, "subclassed")
  end)
  t.truthy(coroutine.resume(co), "resume")
  local probe = setmetatable({co}, {__mode = "v"})
  return coroutine.status(co), probe
end

-- The thread that listened last is kept (its globals hold the handler) until another listens.
t.case("msgListen from a coroutine that then ends", function()
  local status, probe = listenInCoroutine()
  t.eq(status, "dead", "status")
  collectgarbage("collect")
  t.truthy(probe[1], "the coroutine is kept while it is the one that listened")
  t.eq(m.send(w, "after the end"), 41, "send")
  t.eq(texts[#texts], "after the end", "handler")
  m.msgListen(w, {}, "onText")
  collectgarbage("collect")
  collectgarbage("collect")
  t.eq(probe[1], nil, "collected once another thread listened")
end)

t.case("msgListen from a coroutine that waits: the handler runs elsewhere", function()
  local co
  local ranOn
  co = coroutine.create(function()
    m.msgListen(w, {}, "onWaiting")
    coroutine.yield()
  end)
  onWaiting = function(_, _, _, _, text)
    ranOn = coroutine.running()
    texts[#texts + 1] = text
  end
  coroutine.resume(co)
  t.eq(coroutine.status(co), "suspended", "status")
  t.eq(m.send(w, "while it waits"), 41, "send")
  t.eq(texts[#texts], "while it waits", "handler")
  t.truthy(ranOn ~= co, "not on the waiting coroutine")
  t.eq(coroutine.status(co), "suspended", "status afterwards")
  t.truthy(coroutine.resume(co), "resume to its end")
end)

t.case("the handler is found among the globals of the thread that listened", function()
  local env = setmetatable({}, {__index = _G})
  env.onOwn = function(_, _, _, _, text) texts[#texts + 1] = "own " .. text end
  local co = coroutine.create(function()
    setfenv(0, env)
    m.msgListen(w, {}, "onOwn")
  end)
  coroutine.resume(co)
  t.eq(onOwn, nil, "not a global of the main thread")
  m.send(w, "globals")
  t.eq(texts[#texts], "own globals", "handler")
  m.msgListen(w, {}, "onText")
  m.send(w, "back")
  t.eq(texts[#texts], "back", "the main thread's handler again")
end)

t.group("the dispatch stack")

-- 100,000 messages to each state of the handler global: each send gets the window's result,
-- the handler runs as often as it is a function, and memory stays flat.
local calls = 0
local handlerStates = {
  {"a handler that raises", function()
    calls = calls + 1
    error("fails every time")
  end, 100000},
  {"a handler global that is no function", "not a function", 0},
}
for _, h in ipairs(handlerStates) do
  t.case("100,000 messages with " .. h[1] .. ": all answered, memory flat", function()
    onHandler = h[2]
    m.msgListen(w, {}, "onHandler")
    for _ = 1, 1000 do m.send(w, "warm up") end
    collectgarbage("collect")
    local before = collectgarbage("count")
    calls = 0
    local results = 0
    for _ = 1, 100000 do
      if m.send(w, "x") == 41 then results = results + 1 end
    end
    collectgarbage("collect")
    local grown = collectgarbage("count") - before
    t.eq(calls, h[3], "handler calls")
    t.eq(results, 100000, "sends with the window's result")
    t.truthy(grown < 64, string.format("memory grew by %.1f KiB", grown))
  end)
end

t.case("after them, a handler is called again", function()
  m.msgListen(w, {}, "onText")
  m.send(w, "still called")
  t.eq(texts[#texts], "still called", "handler afterwards")
end)

t.case("a handler that sends to its own window without end is stopped after 32 levels", function()
  local depth, deepest = 0, 0
  onAgain = function(hwnd, _, _, _, text)
    depth = depth + 1
    if depth > deepest then deepest = depth end
    m.send(hwnd, text)
    depth = depth - 1
  end
  m.msgListen(w, {}, "onAgain")
  t.eq(m.send(w, "again"), 41, "send")
  t.eq(depth, 0, "every level returned")
  t.eq(deepest, 32, "nesting depth")
  m.msgListen(w, {}, "onText")
  m.send(w, "afterwards")
  t.eq(texts[#texts], "afterwards", "handler afterwards")
end)

-- Last: the host closes this state and goes on dispatching the messages posted here, listed and
-- not, then destroys the window; nothing may reach the closed state.
t.group("closing the state")
t.case("messages posted for after the close", function()
  local seen
  onLast = function(_, msg) seen = msg end
  m.msgListen(w, {WM_USER + 50}, "onLast")
  host.sendraw(w, WM_USER + 50, 0, 0)
  t.eq(seen, WM_USER + 50, "the listed message reaches the handler")
  for i = 1, 10 do t.eq(host.post(w, WM_USER + 50, i, 0), 1, "post") end
  t.eq(host.post(w, WM_CLOSE, 0, 0), 1, "post")
end)

if t.failed > 0 then t.done() end
print(string.format("%d passed, %d failed (then the state closes)", t.passed, t.failed))
host.linger(300)
