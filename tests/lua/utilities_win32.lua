-- The four utilities on the real platform under Wine. Argument 1: this test's build folder as
-- a Linux path, which Wine shows as drive Z:.
local t = require "testlib"
local m = require "tovrel"
local folder = assert(..., "the test's build folder is argument 1")
local dir = "Z:" .. folder:gsub("/", "\\")

-- Checks that exactly one value came back and returns it.
local function one(...)
  t.eq(select("#", ...), 1, "values given back")
  return (...)
end

local function touch(path)
  local f = assert(io.open(path, "w"))
  f:close()
  return path
end

-- A file whose whole path, drive included, is `length` bytes long.
local function pathOfLength(length)
  local stem = string.rep("n", length - #dir - 1 - 4)
  return touch(dir .. "\\" .. stem .. ".txt")
end

t.group("setWindowLong")
t.case("previous values of GWL_USERDATA, the top bit of 32 set arriving negative in 32 bits", function()
  local w = host.window()
  local steps = {
    {0x12345678, 0},
    {0x87654321, 0x12345678},
    {-1, t.asPointer(0x87654321)},
    {0, -1},
  }
  for _, s in ipairs(steps) do
    t.eq(one(m.setWindowLong(w, -21, s[1])), s[2], "previous value before " .. s[1])
  end
end)
t.case("no window gives 0", function()
  t.eq(one(m.setWindowLong(0, -21, 5)), 0)
  t.eq(one(m.setWindowLong()), 0)
end)

t.group("setForegroundWindow")
t.case("a window of this thread comes to the foreground", function()
  local got = one(m.setForegroundWindow(host.window()))
  t.eq(type(got), "number", "type")
  t.truthy(got ~= 0, "non-zero result")
end)
t.case("window 0 is refused with the number 0", function()
  t.eq(one(m.setForegroundWindow(0)), 0)
end)

t.group("getLongPathName")
t.case("short name from the platform gives the long form", function()
  local long = touch(dir .. "\\utilities long file name.txt")
  local short = assert(host.shortpath(long), "short name")
  t.truthy(short ~= long, "short name differs from the long one: " .. short)
  t.eq(one(m.getLongPathName(short)), long)
end)
t.case("missing path and no path give nil", function()
  t.eq(one(m.getLongPathName(dir .. "\\no such file.txt")), nil)
  t.eq(one(m.getLongPathName()), nil)
  t.eq(one(m.getLongPathName({})), nil)
end)
t.case("long form of 259 bytes is given back", function()
  local long = pathOfLength(259)
  t.eq(#long, 259, "length of the path")
  t.eq(one(m.getLongPathName(long)), long, "from itself")
  t.eq(one(m.getLongPathName(assert(host.shortpath(long)))), long, "from its short name")
end)
t.case("long form of 260 bytes gives nil", function()
  local long = pathOfLength(260)
  t.eq(#long, 260, "length of the path")
  local short = assert(host.shortpath(long), "the platform knows the file")
  t.eq(one(m.getLongPathName(short)), nil, "from its short name")
  t.eq(one(m.getLongPathName(long)), nil, "from itself")
end)

t.group("getSystemMetrics")
t.case("screen size is positive", function()
  for _, index in ipairs{0, 1} do
    local got = one(m.getSystemMetrics(index))
    t.eq(type(got), "number", "type of metric " .. index)
    t.truthy(got > 0, "metric " .. index .. " positive")
  end
end)
t.case("unknown index gives 0", function()
  t.eq(one(m.getSystemMetrics(4242)), 0)
end)

t.done()
