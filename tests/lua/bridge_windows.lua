-- The window table at its sizes: 1, 17, 1,000, 1,024 and 1,025 windows listened on at once, and
-- windows listened on and destroyed in sequence, ten times the table's capacity in all. Runs on
-- lua-host on both builds, in a process of its own: the table is shared by the whole process.
local t = require "testlib"
local m = require "tovrel"

local WM_CLOSE = 0x10
local capacity = 1024

local record, take = t.log()
onText = record
-- The list of numbers is the process's: listed once, it holds for every window.
local first = host.window(1, true)
assert(m.msgListen(first, {74}, "onText") ~= 0)
host.sendraw(first, WM_CLOSE, 0, 0)

-- Makes n windows, each answering its own number, and listens on each; the results.
local function listenOn(n, first)
  local windows, results = {}, {}
  for i = 1, n do
    windows[i] = host.window(first + i, true)
    results[i] = m.msgListen(windows[i], {}, "onText")
  end
  return windows, results
end

local function closeAll(windows)
  for _, w in ipairs(windows) do host.sendraw(w, WM_CLOSE, 0, 0) end
end

t.group("windows listened on at once")

for _, n in ipairs({1, 17, 1000, 1024, 1025}) do
  t.case(n .. " windows", function()
    local windows, results = listenOn(n, 10000)
    for i, w in ipairs(windows) do
      local listened = i <= capacity
      t.eq(results[i] ~= 0, listened, "window " .. i .. " listened")
      t.eq(m.send(w, "text " .. i), 10000 + i, "window " .. i .. ": the window's own result")
      t.eq(host.received(w), 1, "window " .. i .. ": its own procedure")
      local calls = take()
      t.eq(#calls, listened and 1 or 0, "window " .. i .. ": handler calls")
      if listened then
        t.eq(calls[1].hwnd, w, "window " .. i .. ": the handler's window")
        t.eq(calls[1].text, "text " .. i, "window " .. i .. ": the handler's text")
      end
    end
    closeAll(windows)
    t.eq(#take(), 0, "no handler call while the windows close")
  end)
end

t.group("windows listened on and destroyed in sequence")

-- The table is the module's own, the same under every runtime: under Wine, where a window
-- takes 2 ms to make, this case runs under PUC Lua only.
local churn = "ten times the capacity beside 1,000 windows that stay: each one accepted"
if jit and host.platform == "win32" then
  t.skip(churn, "the same table as under PUC Lua; 11,000 windows take 25 s under Wine")
else t.case(churn, function()
  local kept, results = listenOn(1000, 20000)
  for i = 1, #kept do t.truthy(results[i] ~= 0, "kept window " .. i) end
  local refused = 0
  for i = 1, 10 * capacity do
    local w = host.window(7, true)
    if m.msgListen(w, {}, "onText") == 0 then refused = refused + 1 end
    if i % 97 == 0 then -- now and then a text, which reaches both procedures once
      t.eq(m.send(w, "churn"), 7, "send " .. i)
      t.eq(#take(), 1, "handler calls " .. i)
    end
    host.sendraw(w, WM_CLOSE, 0, 0)
  end
  t.eq(refused, 0, "windows refused")
  for i, w in ipairs(kept) do
    t.eq(m.send(w, "kept"), 20000 + i, "kept window " .. i)
  end
  t.eq(#take(), #kept, "handler calls of the kept windows")
  -- The table still takes windows up to its capacity, and no more.
  local more, moreResults = listenOn(capacity - #kept + 1, 30000)
  for i = 1, #more do
    t.eq(moreResults[i] ~= 0, i <= capacity - #kept, "window " .. i .. " beside the kept ones")
  end
  closeAll(more)
  closeAll(kept)
end) end

t.done()
