-- msgListen and windowProc in one process: which messages reach the handler, with what, and
-- what the sender gets back. Runs on lua-host on both builds. The list of message numbers is
-- shared by every call in the process and holds 32 numbers in all, so each case lists few.
local t = require "testlib"
local m = require "tovrel"

local WM_NULL, WM_COPYDATA, WM_USER = 0, 74, 0x400
local sim = host.platform == "sim" and host.sim

local record, take = t.log()
onMessage = record

local function checkCall(c, hwnd, msg, wParam, lParam, text)
  t.eq(c.n, 5, "handler arguments")
  t.eq(c[1], hwnd, "window")
  t.eq(c[2], msg, "message")
  if wParam then t.eq(c[3], wParam, "wParam") end
  if lParam then t.eq(c[4], lParam, "lParam") end
  t.eq(type(c[4]), "number", "lParam type")
  t.eq(c[5], text, "text")
end

t.group("subclassing")

local w = host.window(5)
t.case("an empty table subclasses; listening again does not subclass again", function()
  local p = m.msgListen(w, {}, "onMessage")
  t.truthy(p ~= 0, "previous procedure")
  t.eq(host.sendraw(w, WM_USER + 9, 1, 2), 0, "unlisted message")
  t.eq(#take(), 0, "handler calls")
  t.eq(m.msgListen(w, {WM_COPYDATA, WM_COPYDATA}, "onMessage"), p, "same previous procedure")
  if sim then t.eq(sim.calls("SetWindowLongPtrA"), 1, "SetWindowLongPtrA calls") end
  t.eq(m.send(w, "hi"), 5, "send")
  local calls = take()
  t.eq(#calls, 1, "calls for 74 listed twice")
  checkCall(calls[1], w, WM_COPYDATA, 0, nil, "hi")
end)

t.case("values that convert to no number list 0, so WM_NULL reaches the handler", function()
  m.msgListen(w, {true}, "onMessage")
  t.eq(host.sendraw(w, WM_NULL, 3, 4), 0, "WM_NULL")
  local calls = take()
  t.eq(#calls, 1, "calls")
  checkCall(calls[1], w, WM_NULL, 3, 4, nil)
end)

t.case("a numeral string lists its number; keys play no part", function()
  m.msgListen(w, {"1025", key = WM_USER + 2, [WM_USER + 7] = " 0x403 "}, "onMessage")
  for _, msg in ipairs({WM_USER + 1, WM_USER + 2, WM_USER + 3}) do
    host.sendraw(w, msg, 0, 0)
    t.eq(#take(), 1, "calls for " .. msg)
  end
  host.sendraw(w, WM_USER + 7, 0, 0)
  t.eq(#take(), 0, "the key is not listed")
end)

t.group("handler arguments")

t.case("a listed message other than WM_COPYDATA gives nil as fifth argument", function()
  host.sendraw(w, WM_USER + 1, 11, 22)
  checkCall(take()[1], w, WM_USER + 1, 11, 22, nil)
end)

t.case("wParam and lParam with the top bit set arrive negative", function()
  -- The top bit of 32: negative in the 32-bit module, positive in the 64-bit one.
  host.sendraw(w, WM_USER + 1, 0x80000000, 0xFFFFFFFF)
  checkCall(take()[1], w, WM_USER + 1, t.asPointer(0x80000000), t.asPointer(0xFFFFFFFF), nil)
  host.sendraw(w, WM_USER + 1, -1, -2 ^ 31)
  checkCall(take()[1], w, WM_USER + 1, -1, -2 ^ 31, nil)
  host.sendraw(w, WM_USER + 1, 0x7FFFFFFF, -2)
  checkCall(take()[1], w, WM_USER + 1, 0x7FFFFFFF, -2, nil)
end)

t.group("the handler global")

t.case("is looked up at each listed message: replaced, nil, not a function", function()
  local seen = {}
  onMessage = function(_, _, _, _, text) seen[#seen + 1] = "a:" .. text end
  m.send(w, "1")
  onMessage = function(_, _, _, _, text) seen[#seen + 1] = "b:" .. text end
  m.send(w, "2")
  onMessage = nil
  t.eq(m.send(w, "3"), 5, "send with no handler")
  onMessage = 42
  t.eq(m.send(w, "4"), 5, "send with a number as handler")
  onMessage = record
  t.eq(table.concat(seen, " "), "a:1 b:2", "calls")
  take()
end)

t.case("the sender gets the previous procedure's result, whatever the handler does", function()
  local handlers = {
    function() return 99, "x" end,
    function() error("boom") end,
    function() error({}) end,
    function() return end,
  }
  for i, h in ipairs(handlers) do
    onMessage = h
    t.eq(m.send(w, "x"), 5, "handler " .. i)
  end
  onMessage = record
end)

t.case("an unlisted message never looks the handler up", function()
  local lookups = 0
  setmetatable(_G, {__index = function(_, k)
    if k == "counted" then
      lookups = lookups + 1
      return record
    end
  end})
  m.msgListen(w, {}, "counted")
  host.sendraw(w, WM_USER + 9, 0, 0)
  t.eq(lookups, 0, "lookups for an unlisted message")
  t.eq(#take(), 0, "calls for an unlisted message")
  host.sendraw(w, WM_USER + 1, 0, 0)
  t.eq(lookups, 1, "lookups for a listed message")
  t.eq(#take(), 1, "calls through the metamethod")
  setmetatable(_G, nil)
end)

t.case("an error raised by a metamethod of the globals is dropped", function()
  setmetatable(_G, {__index = function(_, k) error("no global " .. k) end})
  m.msgListen(w, {}, "missing")
  local ok, r = pcall(m.send, w, "x")
  setmetatable(_G, nil)
  t.eq(ok, true, "send raised")
  t.eq(r, 5, "send")
  m.msgListen(w, {}, "onMessage")
end)

t.group("arguments")

t.case("msgListen refuses a numeric-string handle that send accepts", function()
  t.raises(function() m.msgListen(tostring(w), {}, "onMessage") end,
    "bad argument #1 to 'msgListen' (number expected, got string)")
  t.eq(m.send(tostring(w), "by string"), 5, "send")
  t.eq(m.send(w + 2 ^ 32, "wide"), 5, "send to a handle beyond 32 bits")
  local calls = take()
  t.eq(#calls, 2, "calls")
  t.eq(calls[1][5], "by string", "text")
  t.eq(calls[2][1], w, "window")
end)

t.case("a number as name fails after the table's values were appended", function()
  local other = host.window(7)
  t.raises(function() m.msgListen(other, {WM_USER + 4}, 7) end,
    "bad argument #3 to 'msgListen' (string expected, got number)")
  t.eq(m.send(other, "x"), 7, "the failed call did not subclass")
  t.eq(#take(), 0, "calls")
  host.sendraw(w, WM_USER + 4, 0, 0)
  t.eq(#take(), 1, "the appended number reaches the handler")
end)

t.group("results")

t.case("send gives the receiver's result as a signed number of the module's width", function()
  for _, v in ipairs({0, -1, 0x7FFFFFFF, 0x80000000, -2 ^ 31}) do
    local r = host.window(v)
    t.truthy(m.msgListen(r, {}, "onMessage") ~= 0, "subclassed")
    t.eq(m.send(r, "x"), t.asPointer(v), "result " .. v)
  end
  take()
  t.eq(m.send(0, "x"), 0, "no window")
end)

t.case("send to a broadcast handle sends nothing and gives 0, as to no window", function()
  local r = host.window(12) -- top-level: a broadcast would reach it
  t.truthy(m.msgListen(r, {}, "onMessage") ~= 0, "subclassed")
  local received = host.received(r)
  -- HWND_BROADCAST and the all-ones handle, also as the integer rule reads larger numbers.
  for _, h in ipairs({0xFFFF, -1, 0xFFFFFFFF, 2 ^ 32 + 0xFFFF, -2 ^ 32 - 1}) do
    t.eq(m.send(h, "for everyone"), 0, "send to " .. h)
  end
  t.eq(#take(), 0, "handler calls")
  t.eq(host.received(r), received, "copy-data messages at the window's own procedure")
  t.eq(m.send(0xFFFE, "x"), 0, "a handle next to it names no window either")
  t.eq(m.send(r, "still"), 12, "the window itself")
  t.eq(#take(), 1, "handler calls")
end)

t.case("each window ends in its own previous procedure", function()
  local a, b = host.window(21), host.window(22)
  m.msgListen(a, {}, "onMessage")
  m.msgListen(b, {}, "onMessage")
  t.eq(m.send(a, "x"), 21, "first window")
  t.eq(m.send(b, "x"), 22, "second window")
  t.eq(#take(), 2, "calls")
end)

if sim then
  t.case("a failed subclass leaves no entry; another process's window is refused", function()
    local f = host.window(8)
    sim.fail("SetWindowLongPtrA")
    t.eq(m.msgListen(f, {}, "onMessage"), 0, "failed subclass")
    t.eq(m.send(f, "x"), 8, "send")
    t.eq(#take(), 0, "calls")
    t.truthy(m.msgListen(f, {}, "onMessage") ~= 0, "the next call subclasses")
    m.send(f, "x")
    t.eq(#take(), 1, "calls")
    local foreign = sim.foreignwindow(9)
    t.eq(m.msgListen(foreign, {}, "onMessage"), 0, "foreign window")
    t.eq(m.send(foreign, "x"), 9, "send to the foreign window")
    t.eq(#take(), 0, "calls")
    sim.reset()
  end)

  t.case("a listed WM_COPYDATA takes no heap block of the module", function()
    local blocks = sim.live("heapBlocks")
    sim.reset()
    m.send(w, string.rep("y", 4096))
    t.eq(sim.calls("malloc"), 0, "malloc calls")
    t.eq(sim.live("heapBlocks"), blocks, "live heap blocks")
    t.eq(take()[1][5], string.rep("y", 4096), "text")
  end)
end

t.group("listening again")

local GWL_WNDPROC, WM_CLOSE = -4, 0x10

t.case("after a script put the previous procedure back, msgListen subclasses again", function()
  local x = host.window(31)
  local p = m.msgListen(x, {}, "onMessage")
  t.truthy(p ~= 0, "subclassed")
  t.truthy(m.setWindowLong(x, GWL_WNDPROC, p) ~= 0, "the previous procedure put back")
  t.eq(m.send(x, "passes by"), 31, "send")
  t.eq(#take(), 0, "the module is out of the chain")
  t.eq(m.msgListen(x, {}, "onMessage"), p, "listening again")
  t.eq(m.send(x, "listened"), 31, "send")
  local calls = take()
  t.eq(#calls, 1, "calls")
  t.eq(calls[1][5], "listened", "text")
end)

t.case("windows gone with their own procedure back leave no entry behind", function()
  for i = 1, 20 do
    local x = host.window(40)
    local p = m.msgListen(x, {}, "onMessage")
    t.truthy(p ~= 0, "window " .. i .. " subclassed")
    m.setWindowLong(x, GWL_WNDPROC, p)
    host.sendraw(x, WM_CLOSE, 0, 0) -- destroyed by the default procedure, past windowProc
  end
  take()
end)

t.group("the globals the handler is found in")

t.case("those of the thread that listened, as they are at each message", function()
  local G = _G
  local env = setmetatable({marker = "env"}, {__index = G})
  env.onEnv = function(...)
    record(...)
    env.loaded = loadstring("return marker")() -- C functions of the handler see them too
  end
  m.msgListen(w, {}, "onEnv")
  t.eq(m.send(w, "before"), 5, "send")
  t.eq(#take(), 0, "no onEnv among the globals yet")
  setfenv(0, env)
  t.eq(m.send(w, "inside"), 5, "send")
  setfenv(0, G)
  local calls = take()
  t.eq(#calls, 1, "calls after setfenv")
  t.eq(calls[1][5], "inside", "text")
  t.eq(env.loaded, "env", "what a chunk loaded by the handler sees")
  t.eq(m.send(w, "after"), 5, "send")
  t.eq(#take(), 0, "the globals are back")
  m.msgListen(w, {}, "onMessage")
end)

t.done()
