-- The copy-data payload in one process: what send puts in, what the handler gets out, and when.
-- Runs on lua-host on both builds.
local t = require "testlib"
local m = require "tovrel"

local WM_COPYDATA = 74

local record, received = t.log()
onText = record

local w = host.window(31)
t.truthy(m.msgListen(w, {WM_COPYDATA}, "onText") ~= 0, "subclassed")

local allBytes = {}
for b = 1, 255 do allBytes[b] = string.char(b) end
allBytes = table.concat(allBytes)
local big = string.rep("0123456789abcdef", 4096)

t.group("send")

local sends = {
  {"empty", "", ""},
  {"zero inside", "ab\0cd", "ab"},
  {"zero first", "\0cd", ""},
  {"number", 42, "42"},
  {"fraction", 4.5, "4.5"},
  {"64 KiB", big, big},
  {"bytes 1 to 255", allBytes, allBytes},
}
for _, c in ipairs(sends) do
  t.case(c[1] .. " arrives as the text up to its first zero byte", function()
    t.eq(m.send(w, c[2]), 31, "result")
    local got = received()
    t.eq(#got, 1, "handler calls")
    t.eq(got[1].msg, WM_COPYDATA, "message")
    t.eq(got[1].wParam, 0, "wParam")
    t.eq(got[1].text, c[3], "text")
  end)
end

t.case("the handler runs inside send, before it returns", function()
  local order = {}
  onText = function(_, _, _, _, text) order[#order + 1] = "handler " .. text end
  order[#order + 1] = "before"
  m.send(w, "now")
  order[#order + 1] = "after"
  onText = record
  t.eq(table.concat(order, ", "), "before, handler now, after", "order")
end)

t.group("received payloads")

local payloads = {
  {"cbData 0", "abc", 0, ""},
  {"no terminating zero", "abc", 3, "abc"},
  {"cut short of its end", "abcdef", 4, "abcd"},
  {"a zero inside", "ab\0cd", 5, "ab"},
  {"a single zero", "\0", 1, ""},
  {"zero just past cbData", "ab\0", 2, "ab"},
}
for _, c in ipairs(payloads) do
  t.case(c[1], function()
    t.eq(host.copydata(w, c[2], c[3]), 31, "result")
    local got = received()
    t.eq(#got, 1, "handler calls")
    t.eq(got[1].text, c[4], "text")
  end)
end

t.case("a WM_COPYDATA without a structure gives nil as text", function()
  t.eq(host.sendraw(w, WM_COPYDATA, 0, 0), 31, "result")
  local got = received()
  t.eq(#got, 1, "handler calls")
  t.eq(got[1].text, nil, "text")
end)

t.done()
