-- Two Lua processes exchange texts through their windows: this host listens on a window, a
-- second host that it starts sends to it, and each side prints what it saw.
local tovrel = require "tovrel"

if arg[1] == "sender" then
  local target = tonumber(arg[2])
  for _, text in ipairs {"hello from the second process", "a second text, \"quoted\"", ""} do
    local answer = tovrel.send(target, text)
    print(string.format("  sender:   sent %-36q the window answered %d", text, answer))
  end
  local mine = host.window(0)
  tovrel.msgListen(mine, {74}, "onReply")
  function onReply(_, _, _, _, text)
    print(string.format("  sender:   got back %q", text))
    host.quit()
  end
  print(string.format("  sender:   listening on window %d for a reply", mine))
  io.stdout:flush()
  tovrel.send(target, "reply to " .. mine)
  host.pump(3000)
  host.exit(0)
end

local window = host.window(42)
local received = 0
function onText(hwnd, msg, wparam, lparam, text)
  received = received + 1
  print(string.format("  receiver: window %d got message %d with %q", hwnd, msg, text))
  local replyTo = text:match("^reply to (%-?%d+)$")
  if replyTo then tovrel.send(tonumber(replyTo), "thanks, " .. received .. " texts arrived") end
  io.stdout:flush()
end
print(string.format("  receiver: window %d listens for WM_COPYDATA (74), answers 42", window))
tovrel.msgListen(window, {74}, "onText")
local pid = host.spawn(arg[0], "sender", window)
local status
for _ = 1, 100 do
  status = host.wait(pid, 50)
  if status then break end
  host.pump(10)
end
print(string.format("  receiver: %d texts arrived, the sender ended with status %s", received,
  tostring(status)))
host.exit(status == 0 and received == 4 and 0 or 1)
