-- The 64-bit module: pointer-sized values travel whole as signed 64-bit numbers, exact up to
-- 2^53 and beyond that rounded to the nearest number. Argument 1: the folder of highproc.dll,
-- whose window procedure lies above 4 GiB and which makes and sees 64-bit values in C.
local t = require "testlib"
local m = require "tovrel"
local folder = assert(..., "the folder of highproc.dll is argument 1")
package.cpath = "Z:" .. folder:gsub("/", "\\") .. "\\?.dll;" .. package.cpath
local high = require "highproc"

local GWLP_WNDPROC, GWLP_USERDATA = -4, -21
local WM_RECORD = high.WM_RECORD
local two53 = 2 ^ 53

local record, take = t.log()
onMessage = record

local function decimal(v) return string.format("%.0f", v) end

t.group("window procedures above 4 GiB")

local w = high.window()
t.case("msgListen gives the previous procedure whole", function()
  local p = m.msgListen(w, {WM_RECORD}, "onMessage")
  t.truthy(p > 2 ^ 32, "procedure above 4 GiB: " .. decimal(p))
  t.eq(decimal(p), high.procedure(), "procedure value")
  t.eq(m.send(w, "5"), 5, "the message ends in that procedure")
end)

t.case("setWindowLong carries a procedure whole, both ways", function()
  -- A value cut to 32 bits would name no procedure: the window would answer nothing.
  local v = high.window()
  local p = tonumber(high.procedure())
  t.eq(decimal(m.setWindowLong(v, GWLP_WNDPROC, p)), high.procedure(), "the procedure before")
  t.eq(m.send(v, "6"), 6, "the procedure set again answers")
  t.eq(decimal(m.setWindowLong(v, GWLP_WNDPROC, p)), high.procedure(), "the procedure set")
end)

t.group("attribute values")
t.case("setWindowLong stores and gives back values beyond 32 bits", function()
  local v = high.window()
  local steps = {
    {2 ^ 40 + 3, 0}, {2 ^ 32, 2 ^ 40 + 3}, {-1, 2 ^ 32}, {-2 ^ 63, -1}, {two53, -2 ^ 63},
    {two53 + 1, two53}, {0, two53},
  }
  for _, s in ipairs(steps) do
    t.eq(m.setWindowLong(v, GWLP_USERDATA, s[1]), s[2], "previous value before " .. decimal(s[1]))
  end
end)

t.group("wParam and lParam, Lua to C and C to Lua")
t.case("values beyond 32 bits and all ones reach the handler and the procedure whole", function()
  local rows = {
    {2 ^ 40 + 3, -2 ^ 35, "1099511627779", "-34359738368"},
    {-1, -1, "-1", "-1"},
    {2 ^ 32, 2 ^ 32 + 1, "4294967296", "4294967297"},
    {two53, two53 + 2, "9007199254740992", "9007199254740994"},
    {2 ^ 63, -2 ^ 63, "-9223372036854775808", "-9223372036854775808"},
  }
  for _, r in ipairs(rows) do
    t.eq(host.sendraw(w, WM_RECORD, r[1], r[2]), r[2] == 2 ^ 63 and -2 ^ 63 or r[2], "result")
    local c = take()
    t.eq(#c, 1, "handler calls")
    t.eq(c[1].wParam, r[1] == 2 ^ 63 and -2 ^ 63 or r[1], "wParam in the handler")
    t.eq(c[1].lParam, r[2], "lParam in the handler")
    local wp, lp = high.last()
    t.eq(wp, r[3], "wParam in C")
    t.eq(lp, r[4], "lParam in C")
  end
end)
t.case("2^53 + 1 made in C arrives as the nearest number, 2^53", function()
  t.eq(high.send(w, WM_RECORD, "9007199254740993", "-9007199254740993"), "-9007199254740993",
    "the procedure's own result in C")
  local c = take()[1]
  t.eq(c.wParam, two53, "wParam")
  t.eq(c.lParam, -two53, "lParam")
  t.eq(high.send(w, WM_RECORD, "0xFFFFFFFFFFFFFFFF", "0x100000000"), "4294967296", "result")
  c = take()[1]
  t.eq(c.wParam, -1, "all ones")
  t.eq(c.lParam, 2 ^ 32, "2^32")
end)

t.group("send's result")
t.case("the window's result whole, signed", function()
  local rows = {
    {"4294967296", 2 ^ 32}, {"0x10000000003", 2 ^ 40 + 3}, {"0xFFFFFFFFFFFFFFFF", -1},
    {"0x8000000000000000", -2 ^ 63}, {"9007199254740992", two53}, {"9007199254740993", two53},
    {"9007199254740995", two53 + 4}, {"0x7FFFFFFF", 2 ^ 31 - 1}, {"0x80000000", 2 ^ 31},
  }
  for _, r in ipairs(rows) do t.eq(m.send(w, r[1]), r[2], r[1]) end
  t.eq(#take(), 0, "WM_COPYDATA is not listed")
end)

t.done()
