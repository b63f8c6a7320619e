-- One integer rule on every Lua 5.1 runtime: an integer argument of the module, and of the host,
-- is its number rounded to nearest with ties to even, then its low 32 bits read as signed; from
-- 2^51 on the rounded value modulo 2^32; NaN and the infinities 0; anything that is no number 0.
-- The same table runs natively, under PUC Lua and under LuaJIT. A pointer-sized value (here an
-- attribute value and a window's result) follows the same rule at its width: 32 bits, or 64 bits
-- in the 64-bit module, whose column is the third where it differs.
local t = require "testlib"
local m = require "tovrel"

local GWL_USERDATA = -21

local cases = {
  {0, 0}, {-0.0, 0}, {1, 1}, {-1, -1},
  {0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-2.5, -2}, {-3.5, -4},
  {2.7, 3}, {-2.7, -3}, {0.49999999999999994, 0}, {1e-300, 0}, {5e-324, 0},
  {2 ^ 31 - 1, 2147483647}, {2 ^ 31, -2147483648, 2 ^ 31}, {0x90000000, -1879048192, 0x90000000},
  {4294967295, -1, 4294967295}, {2 ^ 32, 0, 2 ^ 32}, {2 ^ 32 + 32, 32, 2 ^ 32 + 32},
  {2 ^ 32 + 2.5, 2, 2 ^ 32 + 2}, {2 ^ 40 + 3, 3, 2 ^ 40 + 3},
  {-2 ^ 31, -2147483648}, {-2 ^ 31 - 1, 2147483647, -2 ^ 31 - 1}, {-(2 ^ 32 + 32), -32, -(2 ^ 32 + 32)},
  {2 ^ 51 - 0.5, 0, 2 ^ 51}, {2 ^ 51 + 1.5, 2, 2 ^ 51 + 2}, {2 ^ 52 + 1, 1, 2 ^ 52 + 1},
  {2 ^ 53, 0, 2 ^ 53}, {2 ^ 53 + 6, 6, 2 ^ 53 + 6},
  {2 ^ 60 + 2 ^ 31, -2147483648, 2 ^ 60 + 2 ^ 31},
  {-(2 ^ 60 + 2 ^ 31 + 2 ^ 8), 2147483392, -(2 ^ 60 + 2 ^ 31 + 2 ^ 8)},
  {2 ^ 63, 0, -2 ^ 63}, {-2 ^ 63, 0, -2 ^ 63}, {2 ^ 64, 0}, {2 ^ 64 + 2 ^ 12, 4096},
  {-(2 ^ 64 + 2 ^ 13), -8192}, {2 ^ 1000, 0},
  {1 / 0, 0}, {-1 / 0, 0}, {0 / 0, 0},
  {"0x90000000", -1879048192, 0x90000000}, {"4294967295", -1, 4294967295}, {"2.5", 2},
  {" 11 ", 11}, {"-3.5", -4}, {"abc", 0}, {"", 0}, {false, 0}, {true, 0}, {{}, 0}, {print, 0},
}
-- The column of this module's width.
local column = t.valueBits == 64 and 3 or 2
local function want(c) return c[column] or c[2] end

local function describe(v)
  if type(v) == "number" then return string.format("%.17g", v) end
  if type(v) == "string" then return string.format("%q", v) end
  return type(v)
end

local w = host.window()

-- The module: the value that setWindowLong stored, as the next call gives it back.
local function byModule(v)
  m.setWindowLong(w, GWL_USERDATA, v)
  return m.setWindowLong(w, GWL_USERDATA, 0)
end

-- The host: a window's copy-data result, read by host.window, as send gives it back. The host
-- checks its arguments: only numbers and numeric strings reach it.
local function byHost(v)
  return m.send(host.window(v), "")
end

t.group("one rule, the module and the host")
for _, c in ipairs(cases) do
  t.case(describe(c[1]), function()
    t.eq(byModule(c[1]), want(c), "module")
    if tonumber(c[1]) then t.eq(byHost(c[1]), want(c), "host") end
  end)
end
t.case("a missing argument and nil", function()
  m.setWindowLong(w, GWL_USERDATA, 5)
  t.eq(m.setWindowLong(w, GWL_USERDATA), 5, "missing value stored as 0")
  t.eq(m.setWindowLong(w, GWL_USERDATA, nil), 0, "nil")
  t.eq(m.setWindowLong(w, GWL_USERDATA + 2 ^ 32, 0), 0, "index by the same rule")
end)

t.case("the same values from a loop that LuaJIT compiles", function()
  local sum = 0
  for i = 1, 2000 do
    m.setWindowLong(w, GWL_USERDATA, i + 0.5)
    sum = sum + m.setWindowLong(w, GWL_USERDATA, 0)
  end
  -- i + 0.5 rounds to the even one of i and i + 1.
  t.eq(sum, 2001000 + 1000, "sum")
end)

-- Lua's own lua_tointeger differs between the runtimes, which is why the module does not use it.
t.group("lua_tointeger of each runtime, beside the rule")
local function below51(v) return type(v) ~= "number" or math.abs(v) < 2 ^ 51 end
if t.valueBits == 64 then
  t.case("PUC Lua and LuaJIT for x64 truncate fractions and keep 64 bits", function()
    t.eq(host.tointeger(2.7), 2, "2.7")
    t.eq(host.tointeger(-2.7), -2, "-2.7")
    t.eq(host.tointeger(2.5), 2, "2.5")
    t.eq(host.tointeger(3.5), 3, "3.5")
    for _, v in ipairs({0x90000000, 4294967295, 2 ^ 32 + 32, -2 ^ 31 - 1, 2 ^ 53}) do
      t.eq(host.tointeger(v), v, describe(v))
    end
  end)
elseif jit then
  t.case("LuaJIT on x86 truncates fractions and saturates outside 32 bits", function()
    t.eq(host.tointeger(2.7), 2, "2.7")
    t.eq(host.tointeger(-2.7), -2, "-2.7")
    for _, v in ipairs({0x90000000, 4294967295, 2 ^ 32 + 32, -2 ^ 31 - 1}) do
      t.eq(host.tointeger(v), -2147483648, describe(v))
    end
  end)
elseif host.platform == "win32" then
  t.case("PUC Lua as mingw builds it for x86 agrees below 2^51", function()
    for _, c in ipairs(cases) do
      if below51(c[1]) then t.eq(host.tointeger(c[1]), c[2], describe(c[1])) end
    end
  end)
  -- Its sum with 2^52 + 2^51 is rounded first to the x87 unit's 64-bit precision, which a mingw
  -- program's start-up selects, then to a double: a number within 2^-12 of a half is a tie there.
  t.case("PUC Lua in a mingw program rounds twice near a half; the rule once", function()
    for _, c in ipairs({{2.5 + 2 ^ -20, 2, 3}, {3.5 - 2 ^ -30, 4, 3}, {0.5 + 2 ^ -30, 0, 1}}) do
      t.eq(host.tointeger(c[1]), c[2], "lua_tointeger " .. describe(c[1]))
      t.eq(byModule(c[1]), c[3], "module " .. describe(c[1]))
    end
  end)
else
  t.case("PUC Lua with 64-bit integers truncates and keeps all bits", function()
    t.eq(host.tointeger(2.7), 2, "2.7")
    t.eq(host.tointeger(-2.7), -2, "-2.7")
    t.eq(host.tointeger(2 ^ 32 + 32), 2 ^ 32 + 32, "2^32 + 32")
  end)
end

t.done()
