-- The four utilities on the simulated platform: arguments read by the module's conventions,
-- exactly one platform call each, exactly one value back.
local t = require "testlib"
local m = require "tovrel"
local sim = host.sim

local function args(...) return {n = select("#", ...), ...} end

-- Calls f with the case's arguments; checks that it made one call of `platformCall` and gave
-- back exactly one value, and returns that value.
local function callOnce(platformCall, f, a)
  local before = sim.calls(platformCall)
  local function check(...)
    t.eq(select("#", ...), 1, "values given back")
    t.eq(sim.calls(platformCall) - before, 1, platformCall .. " calls")
    return (...)
  end
  return check(f(unpack(a, 1, a.n)))
end

local function runCases(platformCall, f, cases)
  for _, c in ipairs(cases) do
    t.case(c[1], function()
      local got = callOnce(platformCall, f, c[2])
      t.eq(type(got), type(c[3]), "type of the value")
      t.eq(got, c[3])
    end)
  end
end

t.group("setWindowLong")
t.case("no arguments: window 0, index 0, value 0 give 0", function()
  t.eq(callOnce("SetWindowLongA", m.setWindowLong, args()), 0)
end)
t.case("every index reaches the platform unchanged", function()
  local w = host.window()
  local indexes = {-4, -6, -12, -16, -20, -21}
  local values = {}
  for i, index in ipairs(indexes) do
    values[i] = 0x100 * i + 1
    callOnce("SetWindowLongA", m.setWindowLong, args(w, index, values[i]))
  end
  for i, index in ipairs(indexes) do
    t.eq(callOnce("SetWindowLongA", m.setWindowLong, args(w, index, 0)), values[i],
      "previous value at " .. index)
  end
end)
t.case("GWL_WNDPROC swaps the procedure and gives back its negative value", function()
  local w = host.window(42)
  t.eq(host.copydata(w, "x"), 42, "result of the window's own procedure")
  local procedure = callOnce("SetWindowLongA", m.setWindowLong, args(w, -4, 0x1234))
  t.truthy(procedure < 0, "procedure value with the top bit set arrives negative: " .. procedure)
  t.eq(host.copydata(w, "x"), 0, "result with no procedure")
  t.eq(callOnce("SetWindowLongA", m.setWindowLong, args(w, -4, procedure)), 0x1234)
  t.eq(host.copydata(w, "x"), 42, "result with the procedure back")
end)
local w = host.window()
runCases("SetWindowLongA", m.setWindowLong, {
  {"value beyond 31 bits is set", args(w, -21, 0x87654321), 0},
  {"previous value with the top bit set arrives negative", args(w, -21, -5), 0x87654321 - 2 ^ 32},
  {"numeric strings are numbers", args(tostring(w), "-21", "7"), -5},
  {"value that is no number is 0", args(w, -21, {}), 7},
  {"extra arguments ignored", args(w, -21, 9, 10, 11), 0},
  {"index the window lacks gives 0", args(w, 64, 5), 0},
  {"unknown window gives 0", args(0x7FFF0000, -21, 5), 0},
  {"window that is no number is window 0", args("window", -21, 5), 0},
})

t.group("setForegroundWindow")
runCases("SetForegroundWindow", m.setForegroundWindow, {
  {"no argument is window 0, refused with the number 0", args(), 0},
  {"window 0 refused", args(0), 0},
  {"unknown window refused", args(0x7FFF0000), 0},
  {"boolean is window 0", args(true), 0},
})
t.case("a window is brought forward with a non-zero number", function()
  local w = host.window()
  local got = callOnce("SetForegroundWindow", m.setForegroundWindow, args(w, 0))
  t.eq(type(got), "number", "type")
  t.truthy(got ~= 0, "non-zero result")
  t.eq(sim.foreground(), w, "foreground window")
end)
t.case("failed platform call gives 0", function()
  sim.fail("SetForegroundWindow")
  t.eq(callOnce("SetForegroundWindow", m.setForegroundWindow, args(host.window())), 0)
end)

sim.resetsystem()
local readme = "C:\\Program Files\\Tovrel Tools\\read me.txt"
local long259 = "C:\\" .. string.rep("l", 252) .. ".txt"
local long260 = "C:\\" .. string.rep("l", 253) .. ".txt"
assert(#long259 == 259 and #long260 == 260)
sim.addfile(readme, "C:\\PROGRA~1\\TOVREL~1\\README~1.TXT")
sim.addfile("C:\\Numbered long name", "123")
sim.addfile(long259, "C:\\L259")
sim.addfile(long260, "C:\\L260")

t.group("getLongPathName")
runCases("GetLongPathNameA", m.getLongPathName, {
  {"short name gives the long form", args("C:\\PROGRA~1\\TOVREL~1\\README~1.TXT"), readme},
  {"long name in other letter case", args("c:\\program files\\TOVREL TOOLS\\Read Me.txt"), readme},
  {"missing path", args("C:\\nowhere\\nothing.txt"), nil},
  {"no argument", args(), nil},
  {"nil", args(nil), nil},
  {"false", args(false), nil},
  {"true", args(true), nil},
  {"table", args({}), nil},
  {"function", args(print), nil},
  {"number looked up in its string form", args(123), "C:\\Numbered long name"},
  {"path used up to its first zero byte", args("C:\\L259\0C:\\L260"), long259},
  {"long form of 259 bytes given back", args("C:\\L259"), long259},
  {"long form of 260 bytes gives nil", args("C:\\L260"), nil},
  {"long form of 260 bytes asked for by itself", args(long260), nil},
  {"extra arguments ignored", args("C:\\L259", "C:\\L260", 7), long259},
})
t.case("failed platform call gives nil", function()
  sim.fail("GetLongPathNameA")
  t.eq(callOnce("GetLongPathNameA", m.getLongPathName, args(readme)), nil)
end)

t.group("getSystemMetrics")
sim.setmetric(0, 1920)
sim.setmetric(1, 1080)
sim.setmetric(76, -1280)
runCases("GetSystemMetrics", m.getSystemMetrics, {
  {"screen width", args(0), 1920},
  {"screen height", args(1), 1080},
  {"no argument reads index 0", args(), 1920},
  {"nil reads index 0", args(nil), 1920},
  {"table reads index 0", args({1}), 1920},
  {"string that is no number reads index 0", args("one"), 1920},
  {"numeric string", args("1"), 1080},
  {"negative metric stays negative", args(76), -1280},
  {"unknown index gives 0", args(4242), 0},
  {"negative unknown index gives 0", args(-1), 0},
  {"index beyond 32 bits keeps its low 32 bits", args(2 ^ 32 + 1), 1080},
  {"extra arguments ignored", args(1, 0, "x"), 1080},
})
t.case("failed platform call gives 0", function()
  sim.fail("GetSystemMetrics")
  t.eq(callOnce("GetSystemMetrics", m.getSystemMetrics, args(0)), 0)
end)
sim.resetsystem()

t.done()
