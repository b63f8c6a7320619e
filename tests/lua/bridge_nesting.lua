-- Handlers that make their own window's messages arrive again from inside: by posting and
-- pumping, and by sending. The module calls the handler for 32 dispatches nested on one thread
-- and no deeper one, so both recursions end by themselves, below Lua's own limit and the
-- platform's; every level returns, every send gets the window's own result, and afterwards a
-- message reaches the handler as before. Runs on lua-host, whose main thread has a 1 MiB stack
-- on Windows, under every runtime.
local t = require "testlib"
local m = require "tovrel"

local WM_USER = 0x400
local again = WM_USER + 5
local bound = 32

local w = host.window(41)
local levels, depth, results, positions

local function start()
  levels, depth, results, positions = 0, 0, {}, {}
end

function onPosted(hwnd)
  levels = levels + 1
  depth = depth + 1
  positions[depth] = host.stackpos()
  host.post(hwnd, again, 0, 0)
  host.pump(0)
  depth = depth - 1
end

function onSent(hwnd, _, _, _, text)
  levels = levels + 1
  depth = depth + 1
  positions[depth] = host.stackpos()
  local r = m.send(hwnd, text)
  results[#results + 1] = r
  depth = depth - 1
end

local plain = 0
function onPlain() plain = plain + 1 end

-- The C stack a nested dispatch takes: from the first level to the deepest, per level.
local function perLevel()
  return math.abs(positions[1] - positions[#positions]) / (#positions - 1)
end

local function afterwards()
  plain = 0
  t.truthy(m.msgListen(w, {WM_USER + 6}, "onPlain") ~= 0, "listened")
  t.eq(host.sendraw(w, WM_USER + 6, 0, 0), 0, "plain message")
  t.eq(plain, 1, "a plain message afterwards reaches the handler once")
end

t.group("recursion")

t.case("a handler that posts its message again and pumps ends after 32 levels", function()
  start()
  t.truthy(m.msgListen(w, {again}, "onPosted") ~= 0, "listened")
  t.eq(host.post(w, again, 0, 0), 1, "post")
  host.pump(0)
  t.eq(levels, bound, "levels that reached the handler")
  t.eq(depth, 0, "every level returned")
  print(string.format("C stack per nested dispatch, pumping: %d bytes", perLevel()))
  t.truthy(perLevel() * bound < 512 * 1024, "32 levels fit half of a 1 MiB stack")
  host.pump(0)
  t.eq(levels, bound, "no message was left posted")
  afterwards()
end)

t.case("a handler that sends to its own window ends after 32 levels", function()
  start()
  t.truthy(m.msgListen(w, {74}, "onSent") ~= 0, "listened")
  t.eq(m.send(w, "again"), 41, "the first send")
  t.eq(levels, bound, "levels that reached the handler")
  t.eq(depth, 0, "every level returned")
  t.eq(#results, bound, "sends made by the handler")
  for i, r in ipairs(results) do t.eq(r, 41, "send " .. i .. ": the window's own result") end
  print(string.format("C stack per nested dispatch, sending: %d bytes", perLevel()))
  t.truthy(perLevel() * bound < 512 * 1024, "32 levels fit half of a 1 MiB stack")
  afterwards()
end)

t.case("the bound holds again and again: the count comes back down each time", function()
  for round = 1, 3 do
    start()
    m.msgListen(w, {74}, "onSent")
    m.send(w, "again")
    t.eq(levels, bound, "round " .. round)
    start()
    m.msgListen(w, {}, "onPosted")
    host.post(w, again, 0, 0)
    host.pump(0)
    t.eq(levels, bound, "round " .. round .. " pumping")
  end
  afterwards()
end)

t.case("a handler that raises at every level: the count comes back down", function()
  start()
  onRaising = function(hwnd, _, _, _, text)
    levels = levels + 1
    local r = m.send(hwnd, text)
    results[#results + 1] = r
    error("raised at level " .. levels)
  end
  m.msgListen(w, {}, "onRaising")
  t.eq(m.send(w, "again"), 41, "the first send")
  t.eq(levels, bound, "levels that reached the handler")
  for i, r in ipairs(results) do t.eq(r, 41, "send " .. i) end
  afterwards()
end)

t.done()
