-- Handlers that make their own window's messages arrive again from inside: by posting and
-- pumping, and by sending, once or several times per call. The module calls the handler for 32
-- dispatches nested on one thread; the dispatch that reaches that depth trips a mark, and from
-- then on no handler runs on the thread until the outermost dispatch has returned. So every
-- recursion ends by itself, below Lua's own limit and the platform's, after at most 32 calls of
-- a handler that fans out; every level returns, every send gets the window's own result, and
-- afterwards a message reaches the handler as before. Two copies of the module on one window
-- each keep a count and a mark of their own. Runs on lua-host, whose main thread has a 1 MiB
-- stack on Windows, under every runtime. Argument 1: this suite's build folder (a Linux path),
-- where the second copy of the module is written.
local t = require "testlib"
local m = require "tovrel"
local folder = assert(..., "the suite's build folder is argument 1")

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

t.group("fan-out")

-- Past this many calls a handler sends no more, so that a recursion the module failed to end
-- fails its case instead of running for hours.
local cap = 100000

-- A handler that sends `fan` times from every level below `levels` (nil: from every level).
local fan, below, calls
function onTree(hwnd, _, _, _, text)
  calls = calls + 1
  depth = depth + 1
  if (not below or depth < below) and calls < cap then
    for _ = 1, fan do
      local r = m.send(hwnd, text) -- before the index: the nested sends append too
      results[#results + 1] = r
    end
  end
  depth = depth - 1
end

-- Ordinary nesting below the bound reaches the handler at every level; a recursion that reaches
-- the bound, or runs away, with any fan-out, ends after 32 calls.
local trees = {
  {fan = 1, levels = 31, calls = 31},
  {fan = 2, levels = 5, calls = 31},
  {fan = 3, levels = 4, calls = 40},
  {fan = 1, levels = 32, calls = 32},
  {fan = 2, levels = 32, calls = 32},
  {fan = 2, calls = 32},
  {fan = 3, calls = 32},
}
for _, c in ipairs(trees) do
  local name = string.format("%d send%s per call, %s", c.fan, c.fan == 1 and "" or "s",
    c.levels and (c.levels .. " levels") or "without end")
  t.case(name .. ": " .. c.calls .. " handler calls", function()
    start()
    fan, below, calls = c.fan, c.levels, 0
    t.truthy(m.msgListen(w, {74}, "onTree") ~= 0, "listened")
    local began = os.clock()
    t.eq(m.send(w, "tree"), 41, "the first send")
    local took = os.clock() - began
    t.eq(calls, c.calls, "handler calls")
    t.eq(depth, 0, "every level returned")
    for i, r in ipairs(results) do t.eq(r, 41, "send " .. i .. ": the window's own result") end
    print(string.format("%s: %d handler calls, %d sends, %.3f s", name, calls, #results, took))
    afterwards()
  end)
end

t.case("a recursion that reached the bound, raising at every level: the next one does too", function()
  for round = 1, 2 do
    start()
    local made = 0
    onRaisingTree = function(hwnd, _, _, _, text)
      made = made + 1
      if made < cap then
        m.send(hwnd, text)
        m.send(hwnd, text)
      end
      error("raised after two sends")
    end
    m.msgListen(w, {74}, "onRaisingTree")
    t.eq(m.send(w, "again"), 41, "round " .. round .. ": the first send")
    t.eq(made, bound, "round " .. round .. ": handler calls")
  end
  afterwards()
end)

t.group("two copies of the module on one window")

-- The library file copied into the suite's folder and opened as a library of its own: a second
-- copy with its own state, nesting count and mark, as a host that loads the module under two
-- names has.
local function secondCopy()
  local path, bytes
  for template in package.cpath:gmatch("[^;]+") do
    path = template:gsub("%?", "tovrel")
    local f = io.open(path, "rb")
    if f then
      bytes = f:read("*a")
      f:close()
      break
    end
  end
  assert(bytes, "the module's library on package.cpath")
  local dir = host.platform == "win32" and "Z:" .. folder:gsub("/", "\\") .. "\\" or folder .. "/"
  local copy = dir .. "tovrel_copy" .. path:match("%.%w+$")
  local f = assert(io.open(copy, "wb"))
  f:write(bytes)
  f:close()
  local open = assert(package.loadlib(copy, "luaopen_tovrel"))
  local loaded, global = package.loaded.tovrel, tovrel
  package.loaded.tovrel, tovrel = nil, nil
  open()
  local second = package.loaded.tovrel
  package.loaded.tovrel, tovrel = loaded, global
  assert(type(second) == "table" and second ~= m, "a module table of its own")
  return second
end

t.case("each calling its handler at every level, one send per call: the recursion ends", function()
  local second = secondCopy()
  local both = host.window(43)
  local counts = {first = 0, second = 0}
  local sent = {}
  local function handler(copy, name)
    return function(hwnd, _, _, _, text)
      counts[name] = counts[name] + 1
      if counts.first + counts.second < cap then
        local r = copy.send(hwnd, text)
        sent[#sent + 1] = r
      end
    end
  end
  onFirst, onSecond = handler(m, "first"), handler(second, "second")
  t.truthy(m.msgListen(both, {74}, "onFirst") ~= 0, "the first copy listens")
  t.truthy(second.msgListen(both, {74}, "onSecond") ~= 0, "the second copy, in front of it")
  local began = os.clock()
  t.eq(m.send(both, "both"), 43, "the first send")
  local took = os.clock() - began
  local total = counts.first + counts.second
  print(string.format("two copies: %d handler calls (%d in front, %d behind), %.3f s", total,
    counts.second, counts.first, took))
  -- 32 (33 f + 2) calls for f sends per call: each copy calls its handler 32 times per
  -- outermost dispatch of its own, and each call of the other copy's handler outside one starts
  -- a new one: the copy in front 32 (f + 1) times, the one behind 32 (32 f + 1) times.
  t.eq(counts.second, 64, "calls of the copy in front")
  t.eq(counts.first, 1056, "calls of the copy behind")
  t.eq(#sent, total, "sends")
  for i, r in ipairs(sent) do t.eq(r, 43, "send " .. i .. ": the window's own result") end
  onFirst, onSecond = nil, nil
  t.eq(m.send(both, "quiet"), 43, "no handler: the window's own result")
  afterwards()
end)

t.done()
