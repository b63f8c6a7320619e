-- The module's entry and function table, and the argument conventions of its functions. Runs on
-- the stock interpreter and on lua-host, on both builds.
local t = require "testlib"

local names = {"send", "msgListen", "setWindowLong", "setForegroundWindow",
  "getIconForFileType", "getLongPathName", "getSystemMetrics"}

local function checkTable(m)
  local count = 0
  for k, v in pairs(m) do
    count = count + 1
    t.eq(type(v), "function", k)
    t.eq(debug.getinfo(v, "S").what, "C", k .. " is a C function")
  end
  t.eq(count, #names, "entries")
  for _, name in ipairs(names) do t.truthy(m[name], name) end
end

-- The library file as the C loader finds it on package.cpath.
local function libraryPath()
  for template in package.cpath:gmatch("[^;]+") do
    local path = template:gsub("%?", "tovrel")
    local f = io.open(path, "rb")
    if f then f:close() return path end
  end
end

local m = require "tovrel"

t.group("module table")
t.case("require gives the global tovrel and package.loaded.tovrel, seven C functions", function()
  t.eq(tovrel, m, "global tovrel")
  t.eq(package.loaded.tovrel, m, "package.loaded.tovrel")
  checkTable(m)
  t.eq(require "tovrel", m, "a second require")
end)

t.case("the open function, called directly, registers the same way and gives no values", function()
  local path = libraryPath()
  t.truthy(path, "library on package.cpath")
  local open = package.loadlib(path, "luaopen_tovrel")
  t.eq(type(open), "function", "luaopen_tovrel")
  t.eq(select("#", open("ignored")), 0, "values given back")
  t.eq(tovrel, m, "the loaded table is used again")
  checkTable(m)
  package.loaded.tovrel, tovrel = nil, nil
  t.eq(select("#", open()), 0, "values given back")
  local fresh = package.loaded.tovrel
  t.eq(type(fresh), "table", "a new table in package.loaded")
  t.eq(tovrel, fresh, "and as the global")
  t.truthy(fresh ~= m, "a table of its own")
  checkTable(fresh)
  package.loaded.tovrel, tovrel = m, m
end)

t.case("a global tovrel holding a string makes loading fail with the name conflict", function()
  package.loaded.tovrel, tovrel = nil, "taken"
  local ok, err = pcall(require, "tovrel")
  t.eq(ok, false, "require succeeded")
  t.truthy(tostring(err):find("name conflict for module 'tovrel'", 1, true), tostring(err))
  t.eq(tovrel, "taken", "the global is left alone")
  t.truthy(type(package.loaded.tovrel) ~= "table", "no table stored in package.loaded")
  local open = package.loadlib(libraryPath(), "luaopen_tovrel")
  t.raises(function() open() end, "name conflict for module 'tovrel'", "direct call")
  package.loaded.tovrel, tovrel = m, m
end)

t.group("argument errors")
local argumentErrors = {
  {function() m.msgListen("1", {}, "h") end, "bad argument #1 to 'msgListen' (number expected, got string)"},
  {function() m.msgListen(nil, {}, "h") end, "bad argument #1 to 'msgListen' (number expected, got nil)"},
  {function() m.msgListen() end, "bad argument #1 to 'msgListen' (number expected, got no value)"},
  {function() m.msgListen(0, "74", "h") end, "bad argument #2 to 'msgListen' (table expected, got string)"},
  {function() m.msgListen(0, nil, "h") end, "bad argument #2 to 'msgListen' (table expected, got nil)"},
  {function() m.msgListen(0, {}, 5) end, "bad argument #3 to 'msgListen' (string expected, got number)"},
  {function() m.msgListen(0, {}) end, "bad argument #3 to 'msgListen' (string expected, got no value)"},
  {function() m.msgListen(0, {}, {}) end, "bad argument #3 to 'msgListen' (string expected, got table)"},
  {function() m.send(0) end, "bad argument #2 to 'send' (string expected, got no value)"},
  {function() m.send(0, nil) end, "bad argument #2 to 'send' (string expected, got nil)"},
  {function() m.send(0, {}) end, "bad argument #2 to 'send' (string expected, got table)"},
  {function() m.send(0, true) end, "bad argument #2 to 'send' (string expected, got boolean)"},
}
for i, c in ipairs(argumentErrors) do
  t.case("error " .. i, function()
    local err = t.raises(c[1], c[2])
    t.truthy(err:find("^[^:]+:%d+: bad argument"), "Lua's own form with the caller's position: " .. err)
  end)
end

-- LuaJIT replaces the caller's frame on a tail call, so the error can name neither the function
-- nor the caller's position; PUC Lua still reads the name from the calling instruction.
t.case("an argument error raised from a tail call", function()
  local err = t.raises(function() return m.send(0) end, "bad argument #2 to ")
  if jit then
    t.eq(err, "bad argument #2 to '?' (string expected, got no value)", "LuaJIT")
  else
    t.truthy(err:find("^[^:]+:%d+: bad argument #2 to 'send' %(string expected, got no value%)$"),
      "PUC Lua: " .. err)
  end
end)

t.group("integer arguments and results")
t.case("values that are no number read as 0; numeric strings as their number", function()
  local zero = m.getSystemMetrics(0)
  local icon = m.getSystemMetrics(11)
  t.truthy(zero ~= icon, "metrics 0 and 11 differ")
  for _, v in ipairs({false, true, "abc", "", {}, print}) do
    t.eq(m.getSystemMetrics(v), zero, "getSystemMetrics(" .. tostring(v) .. ")")
  end
  t.eq(m.getSystemMetrics(nil), zero, "nil")
  t.eq(m.getSystemMetrics(), zero, "missing")
  t.eq(m.getSystemMetrics("11"), icon, "'11'")
  t.eq(m.getSystemMetrics(" 0xb "), icon, "' 0xb '")
  t.eq(m.getSystemMetrics(11 + 2 ^ 32), icon, "narrowed to the low 32 bits")
  t.eq(m.getSystemMetrics(11 - 2 ^ 32), icon, "narrowed to the low 32 bits, negative")
  t.eq(m.getSystemMetrics(4294967295), m.getSystemMetrics(-1), "top bit set reads as negative")
end)

t.case("a window handle that is no number reads as 0 and raises no error", function()
  for _, v in ipairs({false, "abc", {}}) do
    t.eq(m.send(v, "x"), 0, "send(" .. tostring(v) .. ")")
  end
  t.eq(m.send(nil, "x"), 0, "send(nil)")
end)

t.case("results are numbers: 0 is the number 0", function()
  local r = m.send(0, "nobody")
  t.eq(type(r), "number", "send result type")
  t.eq(r, 0, "send to no window")
  local p = m.msgListen(0, {}, "onMessage")
  t.eq(type(p), "number", "msgListen result type")
  t.eq(p, 0, "no window to subclass")
  t.eq(select("#", m.msgListen(0, {}, "onMessage", "extra")), 1, "one result, extra arguments ignored")
end)

t.group("listener limits")
t.case("a handler name of 255 bytes is taken, 256 bytes is an argument error", function()
  t.eq(m.msgListen(0, {}, string.rep("n", 255)), 0, "255 bytes")
  t.raises(function() m.msgListen(0, {}, string.rep("n", 256)) end,
    "bad argument #3 to 'msgListen' (name longer than 255 bytes)")
  t.eq(m.msgListen(0, {}, string.rep("n", 255) .. "\0" .. string.rep("z", 300)), 0,
    "the name ends at its first zero byte")
end)

t.case("32 numbers in all: a table that would overfill the list appends nothing", function()
  local function numbers(n)
    local ids = {}
    for i = 1, n do ids[i] = 1000 + i end
    return ids
  end
  t.raises(function() m.msgListen(0, numbers(33), "h") end,
    "bad argument #2 to 'msgListen' (room for 32 more message numbers, 33 given)")
  -- A call that fails at its name has appended its values already.
  t.raises(function() m.msgListen(0, {1, 2}, 3) end, "bad argument #3")
  t.raises(function() m.msgListen(0, numbers(31), "h") end, "(room for 30 more message numbers, 31 given)")
  t.raises(function() m.msgListen(0, {a = 1, b = 2, 3, 4, 5}, "h" .. string.rep("x", 300)) end,
    "bad argument #3")
  t.eq(m.msgListen(0, numbers(25), "h"), 0, "25 more fill the list")
  t.raises(function() m.msgListen(0, {1}, "h") end, "(room for 0 more message numbers, 1 given)")
  t.eq(m.msgListen(0, {}, "h"), 0, "an empty table still fits")
end)

t.done()
