-- A listening state that runs out of memory while it takes in a 64 KiB text: the sender still
-- gets the window's result, the handler's thread keeps its height, and the state goes on
-- receiving. The same script plays the sending host when its first argument is "send".
local t = require "testlib"
local m = require "tovrel"

local WM_COPYDATA = 74
local big = 65536

if arg[1] == "send" then
  -- Sends a 64 KiB text, then a short one, to the window arg[2]; exit 0 when both give arg[3].
  local target, want = tonumber(arg[2]), tonumber(arg[3])
  local first = m.send(target, string.rep("x", big))
  local second = m.send(target, "after")
  host.exit((first == want and second == want) and 0 or 1)
end

local received, runner = {}, nil
function onMessage(_, msg, _, _, text)
  runner = coroutine.running()
  if msg == WM_COPYDATA then received[#received + 1] = #text end
end
local w = host.window(7)
t.truthy(m.msgListen(w, {WM_COPYDATA, 0x401}, "onMessage") ~= 0, "subclassed")
host.sendraw(w, 0x401, 0, 0)
t.eq(type(runner), "thread", "the handler's thread")
local height = host.top(runner)

-- Arms the failure of the next allocation of at least 64 KiB (the received text's string),
-- runs f, and checks what the handler saw and what failed.
local function starved(f, texts)
  received = {}
  host.failalloc(big)
  f()
  t.eq(host.failalloc(), 1, "allocations that failed")
  t.eq(table.concat(received, " "), texts, "lengths of the texts the handler got")
  t.eq(host.top(runner), height, "height of the handler's stack")
end

t.group("out of memory while a text arrives")

t.case("from this thread: the window's result, then the next text arrives", function()
  -- Lua keeps one copy of equal strings: the received prefix is new to the state, the sent
  -- bytes are not.
  local bytes = string.rep("y", big + 1)
  starved(function()
    t.eq(host.copydata(w, bytes, big), 7, "result of the starved message")
    t.eq(host.copydata(w, bytes, 5), 7, "result of the next one")
  end, "5")
end)

t.only("win32", "from another process", "the simulated platform runs one process only")

t.case("from another process: send gets the window's result both times", function()
  starved(function()
    local pid = host.spawn(arg[0], "send", tostring(w), "7")
    t.truthy(pid, "spawn")
    t.eq(host.wait(pid, 30000), 0, "the sender's status")
  end, "5")
end)

t.done()
