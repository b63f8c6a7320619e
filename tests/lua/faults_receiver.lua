-- The receiving side goes away while texts come: its window is destroyed (before a send, by its
-- own handler during one, while listed messages of the destruction reach Lua), and on Windows its
-- process closes its Lua state while a second host goes on sending, or ends inside a handler.
-- The sender always gets a number: the previous procedure's result while the window lives, 0
-- once it is gone. The same script plays the receiving host when its first argument names a part.
local t = require "testlib"
local m = require "tovrel"

local WM_COPYDATA, WM_DESTROY, WM_NCDESTROY, WM_CLOSE = 74, 0x2, 0x82, 0x10

local part = arg[1]
if part then
  -- Receiving hosts: each makes a window with the result 77, listens on it, and tells the first
  -- host its handle.
  local parent = tonumber(arg[2])
  local own = host.window(77)
  local handled = 0
  if part == "close" then
    -- Handles texts until "close now" has stopped its pump, writes how many it handled to
    -- arg[3], then closes its state and goes on dispatching for arg[4] ms.
    function onText(_, _, _, _, text)
      handled = handled + 1
      if text == "close now" then host.quit() end
    end
    m.msgListen(own, {WM_COPYDATA}, "onText")
    m.send(parent, tostring(own))
    if not host.pump(30000) then host.exit(10) end
    local f = assert(io.open(arg[3], "w"))
    f:write(handled)
    f:close()
    host.linger(tonumber(arg[4]))
    return
  elseif part == "die" then
    -- Ends the process from inside the handler of its second text.
    function onText()
      handled = handled + 1
      if handled == 2 then host.exit(3) end
    end
    m.msgListen(own, {WM_COPYDATA}, "onText")
    m.send(parent, tostring(own))
    host.pump(30000)
    host.exit(11)
  elseif part == "leave" then
    m.msgListen(own, {WM_COPYDATA}, "onText")
    m.send(parent, tostring(own))
    host.exit(0)
  end
  host.exit(12)
end

local received = {}
function onReceived(_, msg, _, _, text) received[#received + 1] = {msg = msg, text = text} end
local function take()
  local r = received
  received = {}
  return r
end

t.group("a window of this thread")

t.case("destroyed before the send: 0, and it cannot be subclassed again", function()
  local plain, listened = host.window(5), host.window(6)
  t.truthy(m.msgListen(listened, {WM_COPYDATA}, "onReceived") ~= 0, "subclassed")
  t.eq(m.send(listened, "alive"), 6, "send while it lives")
  t.eq(#take(), 1, "handler calls")
  host.sendraw(plain, WM_CLOSE, 0, 0)
  host.sendraw(listened, WM_CLOSE, 0, 0)
  t.eq(m.send(plain, "gone"), 0, "send to the destroyed window")
  t.eq(m.send(listened, "gone"), 0, "send to the destroyed subclassed window")
  t.eq(#take(), 0, "handler calls after the destruction")
  t.eq(m.msgListen(listened, {}, "onReceived"), 0, "listening on the destroyed window")
  local later = host.window(8)
  t.eq(m.send(later, "later"), 8, "a later window answers with its own result")
  t.eq(#take(), 0, "and is not listened to")
end)

t.case("destroyed by its own handler during the send", function()
  local w = host.window(7)
  m.msgListen(w, {}, "onClosing")
  local calls = 0
  onClosing = function(hwnd)
    calls = calls + 1
    host.sendraw(hwnd, WM_CLOSE, 0, 0)
  end
  t.eq(m.send(w, "close yourself"), 0, "the previous procedure's result for a window it forgot")
  t.eq(calls, 1, "handler calls")
  t.eq(m.send(w, "again"), 0, "send afterwards")
  t.eq(calls, 1, "handler calls afterwards")
  m.msgListen(w, {}, "onReceived")
end)

t.case("the messages of its destruction reach the handler, in order", function()
  local w = host.window(4)
  local seen = {}
  onDestroying = function(_, msg) seen[#seen + 1] = msg end
  m.msgListen(w, {WM_DESTROY, WM_NCDESTROY}, "onDestroying")
  host.sendraw(w, WM_CLOSE, 0, 0)
  t.eq(table.concat(seen, ","), WM_DESTROY .. "," .. WM_NCDESTROY, "messages")
  t.eq(m.send(w, "gone"), 0, "send afterwards")
  t.eq(#seen, 2, "no further calls")
  m.msgListen(w, {}, "onReceived")
end)

t.only("win32", "a receiving process", "the simulated platform runs one process only")

t.group("a receiving process")

local script = arg[0]
local w = host.window(1)
t.truthy(m.msgListen(w, {WM_COPYDATA}, "onReceived") ~= 0, "subclassed")

-- The window of a receiving host, which it sends as its first text, and the host's exit status
-- when it has ended meanwhile.
local function handleFrom(pid)
  local status
  for _ = 1, 300 do
    if #received > 0 or status then break end
    status = host.wait(pid, 100)
  end
  local r = take()
  return r[1] and tonumber(r[1].text), status
end

local folder = os.getenv("TEMP") or os.getenv("TMP") or "."

t.case("closes its state while texts keep coming: answered until the window goes, then 0",
  function()
    -- Named after this host's window, so that runs side by side (one per runtime) keep apart.
    local count = folder .. "\\faults_receiver_handled_" .. w .. ".txt"
    os.remove(count)
    local pid = host.spawn(script, "close", tostring(w), count, "1500")
    local other = handleFrom(pid)
    t.truthy(other, "the receiving host's window")
    for i = 1, 200 do t.eq(m.send(other, "text " .. i), 77, "text " .. i) end
    t.eq(m.send(other, "close now"), 77, "the text that ends its script")
    local answered, gone, back, wrong = 0, 0, 0, 0
    local deadline = os.time() + 30
    while gone < 50 and os.time() < deadline do
      local r = m.send(other, "after the close")
      if r == 0 then
        gone = gone + 1
      elseif r ~= 77 then
        wrong = wrong + 1
      elseif gone > 0 then
        back = back + 1
      else
        answered = answered + 1
      end
    end
    t.truthy(answered > 20, "texts answered by the previous procedure after the close: " .. answered)
    t.eq(wrong, 0, "other results")
    t.eq(gone, 50, "texts to the window once it was gone")
    t.eq(back, 0, "answers after the window was gone")
    t.eq(host.wait(pid, 20000), 0, "the receiving host's exit status")
    -- Its script may still handle a text or two after "close now", before the state closes.
    local f = assert(io.open(count), "the receiving host's count")
    local handled = tonumber(f:read("*a"))
    f:close()
    t.truthy(handled and handled >= 201 and handled - 201 <= answered,
      "texts handled before the close: " .. tostring(handled))
    os.remove(count)
  end)

t.case("ends inside its handler while the sender waits: 0", function()
  local pid = host.spawn(script, "die", tostring(w))
  local other = handleFrom(pid)
  t.truthy(other, "the receiving host's window")
  t.eq(m.send(other, "first"), 77, "the first text")
  t.eq(m.send(other, "second"), 0, "the text whose handler ends the process")
  t.eq(m.send(other, "third"), 0, "a text afterwards")
  t.eq(host.wait(pid, 20000), 3, "the receiving host's exit status")
end)

t.case("has ended before the send: 0", function()
  local pid = host.spawn(script, "leave", tostring(w))
  local other, status = handleFrom(pid)
  t.truthy(other, "the receiving host's window")
  t.eq(status or host.wait(pid, 20000), 0, "the receiving host's exit status")
  t.eq(m.send(other, "nobody there"), 0, "send")
  t.eq(m.send(other, ""), 0, "send of the empty text")
end)

t.done()
