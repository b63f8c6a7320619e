-- Texts between two lua-host processes on Windows: one listens, a second one started from it
-- sends. The same script plays the second host when its first argument names a part.
local t = require "testlib"
local m = require "tovrel"

local WM_COPYDATA = 74

local function texts()
  local bytes = {}
  for b = 1, 255 do bytes[b] = string.char(b) end
  return {
    {"", ""},
    {"ab\0cd", "ab"},
    {42, "42"},
    {string.rep("0123456789abcdef", 4096), string.rep("0123456789abcdef", 4096)},
    {table.concat(bytes), table.concat(bytes)},
    {"last", "last"},
  }
end

local part = arg[1]
if part == "send" then
  -- Sends every text to the window arg[2]; the exit status names the first wrong result.
  local target, want = tonumber(arg[2]), tonumber(arg[3])
  for i, c in ipairs(texts()) do
    if m.send(target, c[1]) ~= want then host.exit(100 + i) end
  end
  host.exit(0)
elseif part == "window" then
  -- Tells the first host its window, then serves it until a text "bye" arrives.
  local own = host.window(77)
  function onText(_, _, _, _, text) if text == "bye" then host.quit() end end
  m.msgListen(own, {WM_COPYDATA}, "onText")
  m.send(tonumber(arg[2]), tostring(own))
  host.exit(host.pump(20000) and 0 or 1)
elseif part == "linger" then
  -- Listens, tells the first host its window, and closes its Lua state while messages go on.
  local own = host.window(77)
  function onText() end
  m.msgListen(own, {WM_COPYDATA}, "onText")
  m.send(tonumber(arg[2]), tostring(own))
  host.linger(tonumber(arg[3]))
  return
end

local script = arg[0]

t.only("win32", "texts between processes", "the simulated platform runs one process only")

local received = {}
function onReceived(_, msg, wParam, _, text)
  received[#received + 1] = {msg = msg, wParam = wParam, text = text}
end
local w = host.window(-2147483647)
t.truthy(m.msgListen(w, {WM_COPYDATA}, "onReceived") ~= 0, "subclassed")

-- Waits for the second host to end, handling what it sends meanwhile.
local function finish(pid)
  return host.wait(pid, 30000)
end

-- Waits until the second host has sent its window's handle.
local function handleFrom(pid)
  for _ = 1, 300 do
    if #received > 0 then break end
    if host.wait(pid, 100) ~= nil then return nil end
  end
  local r = table.remove(received, 1)
  return r and tonumber(r.text)
end

t.group("between processes")

t.case("every text arrives as sent, in order; the sender gets this window's result", function()
  received = {}
  local pid = host.spawn(script, "send", tostring(w), "-2147483647")
  t.truthy(pid, "spawn")
  t.eq(finish(pid), 0, "sender's status")
  local want = texts()
  t.eq(#received, #want, "texts received")
  for i, c in ipairs(want) do
    t.eq(received[i] and received[i].text, c[2], "text " .. i)
    t.eq(received[i] and received[i].msg, WM_COPYDATA, "message " .. i)
    t.eq(received[i] and received[i].wParam, 0, "wParam " .. i)
  end
end)

t.case("another process's window is not subclassed; texts reach its own listener", function()
  received = {}
  local pid = host.spawn(script, "window", tostring(w))
  local other = handleFrom(pid)
  t.truthy(other, "the second host's window")
  t.eq(m.msgListen(other, {}, "onReceived"), 0, "msgListen on another process's window")
  t.eq(m.send(other, "hello"), 77, "send there")
  t.eq(#received, 0, "nothing handled here")
  t.eq(m.send(other, "bye"), 77, "send there")
  t.eq(finish(pid), 0, "second host's status")
end)

t.case("a host that closed its state keeps answering with the previous procedure", function()
  received = {}
  local pid = host.spawn(script, "linger", tostring(w), "2500")
  local other = handleFrom(pid)
  t.truthy(other, "the second host's window")
  local sent, answered = 0, 0
  local start = os.time()
  while os.time() - start < 2 do
    sent = sent + 1
    if m.send(other, "during the close") == 77 then answered = answered + 1 end
  end
  t.truthy(sent > 10, "texts sent: " .. sent)
  t.eq(answered, sent, "texts answered with the previous procedure's result")
  t.eq(finish(pid), 0, "second host's status")
end)

t.done()
