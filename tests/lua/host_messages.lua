-- lua-host's windows and messages: posting, pumping, sending raw and copy-data messages.
local t = require "testlib"

local WM_CLOSE, WM_COPYDATA, WM_USER = 0x10, 74, 0x400

t.group("post and pump")

t.case("a posted message waits in the queue until the pump dispatches it", function()
  local w = host.window(7)
  t.eq(host.post(w, WM_CLOSE, 0, 0), 1, "post")
  -- The window answers copy-data with 7 while it exists; WM_CLOSE destroys it once dispatched.
  t.eq(host.copydata(w, "x"), 7, "before the pump")
  t.eq(host.pump(100), false, "pump ran its time")
  t.eq(host.copydata(w, "x"), 0, "after the pump")
  t.eq(host.post(w, WM_USER, 0, 0), 0, "post to the closed window")
end)

t.case("messages posted to several windows all arrive", function()
  local a, b = host.window(1), host.window(2)
  host.post(a, WM_CLOSE)
  host.post(b, WM_CLOSE)
  host.pump(0)
  t.eq(host.copydata(a, "x"), 0, "first window")
  t.eq(host.copydata(b, "x"), 0, "second window")
end)

t.case("quit ends the pump early, once", function()
  host.quit()
  local start = os.time()
  t.eq(host.pump(20000), true, "pump after quit")
  t.truthy(os.time() - start < 5, "the pump returned early")
  t.eq(host.pump(0), false, "the next pump runs its time")
end)

if host.platform == "sim" then
  t.case("windows and posts count on the simulated platform", function()
    local before = host.sim.live("windows")
    local w = host.window()
    t.eq(host.sim.live("windows"), before + 1, "live windows")
    host.post(w, WM_CLOSE)
    host.pump(0)
    t.eq(host.sim.live("windows"), before, "live windows after the close")
    host.sim.fail("PostMessageA")
    t.eq(host.post(host.window(), WM_USER), 0, "failed post")
    host.sim.fail("CreateWindowExA")
    t.eq(host.window(), nil, "failed window")
    host.sim.reset()
  end)
end

t.group("sendraw")

t.case("gives the window's result as a signed integer of the module's width", function()
  for _, v in ipairs {0, 5, -5, 2147483647, -2147483648, 4294967295} do
    local w = host.window(v)
    t.eq(host.sendraw(w, WM_COPYDATA, 0, 0), t.asPointer(v), "result " .. v)
  end
end)

t.case("other messages get the default procedure's answer", function()
  t.eq(host.sendraw(host.window(9), WM_USER, 1, -1), 0, "WM_USER")
end)

t.case("a handle that names no window gives 0", function()
  t.eq(host.sendraw(0, WM_COPYDATA, 0, 0), 0, "null window")
  local w = host.window(3)
  host.sendraw(w, WM_CLOSE, 0, 0)
  t.eq(host.sendraw(w, WM_COPYDATA, 0, 0), 0, "closed window")
end)

t.group("copydata")

t.case("cbData may be anything from 0 to the length of the bytes", function()
  local w = host.window(-12)
  t.eq(host.copydata(w, "abc"), -12, "whole")
  t.eq(host.copydata(w, "abc", 0), -12, "cbData 0")
  t.eq(host.copydata(w, "", 0), -12, "empty")
  t.raises(function() host.copydata(w, "abc", 4) end, "cbData", "cbData beyond the bytes")
  t.raises(function() host.copydata(w, "abc", -1) end, "cbData", "negative cbData")
end)

t.done()
