-- Run by the release's lua-host.exe: a second host sends a text to this host's window.
local tovrel = require "tovrel"
if arg[1] == "sender" then
  host.exit(tovrel.send(tonumber(arg[2]), "from the second process"))
end
local window = host.window(7)
local got
function onText(_, _, _, _, text) got = text end
tovrel.msgListen(window, {74}, "onText")
local pid = host.spawn(arg[0], "sender", window)
local status
for _ = 1, 200 do
  status = host.wait(pid, 50)
  if status then break end
end
print(string.format("arrived: %q", tostring(got)))
host.exit(status == 7 and got == "from the second process" and 0 or 1)
