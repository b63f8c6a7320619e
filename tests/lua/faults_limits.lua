-- The listener's limits with messages flowing: the 32nd message number and a 255-byte handler
-- name work like any other, and one entry or one byte more is refused while the window goes on
-- dispatching with what was in force. Runs on lua-host on both builds, in a process of its own:
-- the list of message numbers is shared by every call in the process.
local t = require "testlib"
local m = require "tovrel"

local WM_COPYDATA, WM_USER = 74, 0x400

local record, take = t.log()
local function handler(tag)
  return function(...) record(...).tag = tag end
end

local w = host.window(9)
local name255, name256 = string.rep("n", 254) .. "A", string.rep("n", 255) .. "B"
_G[name255] = handler("255")
_G[name256] = handler("256")
onFirst = handler("first")

-- Sends every number of `msgs` to the window; the tags of the handler calls, one per number.
local function dispatched(msgs)
  local tags = {}
  for i, msg in ipairs(msgs) do
    if msg == WM_COPYDATA then
      t.eq(m.send(w, "text " .. i), 9, "send")
    else
      t.eq(host.sendraw(w, msg, i, 0), 0, "sendraw " .. msg)
    end
    local c = take()
    tags[i] = #c == 1 and c[1].msg == msg and c[1].tag or ("calls: " .. #c)
  end
  return table.concat(tags, ",")
end

local function rep(s, n)
  local r = {}
  for i = 1, n do r[i] = s end
  return table.concat(r, ",")
end

local numbers = {WM_COPYDATA}
for i = 1, 30 do numbers[#numbers + 1] = WM_USER + i end
local last = WM_USER + 31

t.group("32 message numbers")

t.case("31 numbers, then the 32nd in a call of its own: each reaches the handler", function()
  t.truthy(m.msgListen(w, numbers, "onFirst") ~= 0, "subclassed")
  t.eq(dispatched(numbers), rep("first", 31), "the 31 numbers")
  t.eq(dispatched({last}), "calls: 0", "not listed yet")
  t.truthy(m.msgListen(w, {last}, name255) ~= 0, "the 32nd number")
  numbers[#numbers + 1] = last
  t.eq(dispatched(numbers), rep("255", 32), "all 32 numbers, with the 255-byte name")
end)

t.case("a 33rd number is refused: nothing appended, the handler name kept", function()
  t.raises(function() m.msgListen(w, {WM_USER + 40}, "onFirst") end,
    "bad argument #2 to 'msgListen' (room for 0 more message numbers, 1 given)")
  t.eq(dispatched({WM_USER + 40}), "calls: 0", "the refused number")
  t.eq(dispatched(numbers), rep("255", 32), "the 32 numbers, with the name in force before")
end)

t.case("an empty table still fits a full list and changes only the name", function()
  t.truthy(m.msgListen(w, {}, "onFirst") ~= 0, "listen")
  t.eq(dispatched({WM_COPYDATA, last}), "first,first", "the first and the last number")
  t.truthy(m.msgListen(w, {}, name255) ~= 0, "listen")
end)

t.group("255-byte handler names")

t.case("a 256-byte name is refused and the 255-byte one stays in force", function()
  t.raises(function() m.msgListen(w, {}, name256) end,
    "bad argument #3 to 'msgListen' (name longer than 255 bytes)")
  t.eq(dispatched({WM_COPYDATA, last}), "255,255", "calls")
end)

t.case("a name cut by a zero byte after 255 bytes names the 255-byte global", function()
  m.msgListen(w, {}, "onFirst")
  t.truthy(m.msgListen(w, {}, name255 .. "\0" .. string.rep("z", 300)) ~= 0, "listen")
  t.eq(dispatched({WM_COPYDATA}), "255", "calls")
end)

t.case("the 255-byte name is looked up at every message: nil, replaced, restored", function()
  local keep = _G[name255]
  _G[name255] = nil
  t.eq(dispatched({WM_COPYDATA}), "calls: 0", "no handler")
  _G[name255] = handler("other")
  t.eq(dispatched({last}), "other", "replaced")
  _G[name255] = keep
  t.eq(dispatched({WM_COPYDATA}), "255", "restored")
end)

t.case("texts arrive whole at the full list: empty, 4 KiB and all byte values", function()
  local bytes = {}
  for b = 1, 255 do bytes[b] = string.char(b) end
  for _, text in ipairs({"", string.rep("\255", 4096), table.concat(bytes)}) do
    t.eq(m.send(w, text), 9, "send")
    local c = take()
    t.eq(#c, 1, "calls")
    t.eq(c[1].text, text, "text")
  end
end)

t.done()
