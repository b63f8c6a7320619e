-- lua-host processes: a second host started by the first, its exit status, the time limit of
-- the wait, and messages between the two.
local t = require "testlib"

local WM_CLOSE = 0x10
local awkward = {"plain", "two words", "", [[back\slash]], [[trail\]], [[say "hi"]],
                 [[end\\]], [[a\"b]]}

-- The same script plays the second host when its first argument names a part.
local part = arg[1]
if part == "exit" then
  host.exit(tonumber(arg[2]))
elseif part == "args" then
  for i, want in ipairs(awkward) do
    if arg[i + 1] ~= want then host.exit(i) end
  end
  host.exit(#arg == #awkward + 1 and 0 or 100)
elseif part == "send" then
  host.exit(host.copydata(tonumber(arg[2]), "hello"))
elseif part == "close" then
  host.exit(host.post(tonumber(arg[2]), WM_CLOSE, 0, 0))
elseif part == "sleep" then
  host.pump(tonumber(arg[2]))
  host.exit(5)
elseif part == "linger" then
  host.linger(tonumber(arg[2]))
  return
elseif part == "fail" then
  error("meant to fail")
end

local script = arg[0]

t.group("spawn and wait")

if host.platform ~= "win32" then
  t.case("spawn gives nil on the simulated platform", function()
    t.eq(host.spawn(script, "exit", "3"), nil, "spawn")
  end)
  t.case("wait refuses a process it did not start", function()
    t.raises(function() host.wait(1, 0) end, "no process", "wait")
  end)
  t.skip("a second host", "the simulated platform runs one process only")
  t.done()
end

t.case("gives the second host's exit status", function()
  for _, status in ipairs {0, 3, 255, -1} do
    local pid = host.spawn(script, "exit", tostring(status))
    t.truthy(pid, "spawn")
    t.eq(host.wait(pid, 20000), status, "exit status")
  end
end)

t.case("an error in the second host's script gives 1", function()
  t.eq(host.wait(host.spawn(script, "fail"), 20000), 1, "status")
end)

t.case("arguments arrive unchanged", function()
  t.eq(host.wait(host.spawn(script, "args", unpack(awkward)), 20000), 0, "first differing argument")
end)

t.case("the wait gives nil until the process ends", function()
  local pid = host.spawn(script, "sleep", "1500")
  t.eq(host.wait(pid, 0), nil, "no wait")
  t.eq(host.wait(pid, 100), nil, "short wait")
  t.eq(host.wait(pid, 20000), 5, "long wait")
  t.raises(function() host.wait(pid, 0) end, "no process", "wait after the end")
end)

t.case("linger keeps the host running after its script ends", function()
  local pid = host.spawn(script, "linger", "1500")
  t.eq(host.wait(pid, 200), nil, "during the linger")
  t.eq(host.wait(pid, 20000), 0, "after the linger")
end)

t.group("messages between hosts")

t.case("a copy-data message from the second host gets this window's result", function()
  local w = host.window(42)
  t.eq(host.wait(host.spawn(script, "send", tostring(w)), 20000), 42, "result seen there")
end)

t.case("a message posted by the second host waits for this host's pump", function()
  local w = host.window(9)
  t.eq(host.wait(host.spawn(script, "close", tostring(w)), 20000), 1, "post there")
  t.eq(host.copydata(w, "x"), 9, "before the pump")
  host.pump(100)
  t.eq(host.copydata(w, "x"), 0, "after the pump")
end)

t.done()
