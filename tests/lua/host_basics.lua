-- lua-host itself: its arguments, the module path, the end of a script, short path names.
local t = require "testlib"

local part, second = ...
if part == "exit" then host.exit(tonumber(arg[2])) end
if part == "end" then return end
if part == "fail" then error("meant to fail") end

t.group("start")

t.case("arg holds the script and its arguments, which are also the chunk's", function()
  t.truthy(arg[0]:find("host_basics.lua", 1, true), "arg[0] " .. tostring(arg[0]))
  t.eq(arg[1], "one", "arg[1]")
  t.eq(arg[2], "two words", "arg[2]")
  t.eq(arg[3], nil, "arg[3]")
  t.eq(part, "one", "first vararg")
  t.eq(second, "two words", "second vararg")
  t.truthy(arg[-1]:find("lua-host", 1, true), "arg[-1] " .. tostring(arg[-1]))
end)

t.case("the module is found beside the host", function()
  local suffix = host.platform == "win32" and "?.dll" or "?.so"
  local first = package.cpath:match("^[^;]*")
  t.eq(first:sub(-#suffix), suffix, "first cpath entry " .. first)
  t.eq(type(require "tovrel"), "table", "the module")
  t.truthy(package.loadlib(first:gsub("%?", "tovrel"), "luaopen_tovrel"), "loaded from there")
end)

t.case("the platform is named", function()
  t.truthy(host.platform == "win32" or host.platform == "sim", "platform " .. host.platform)
  t.eq(host.sim ~= nil, host.platform == "sim", "host.sim only on the simulated platform")
end)

t.group("end")

if host.platform == "sim" then
  local function quote(s) return "'" .. s:gsub("'", "'\\''") .. "'" end
  local command = quote(arg[-1]) .. " " .. quote(arg[0])
  -- os.execute gives the raw wait status of the shell.
  local function status(args) return os.execute(command .. " " .. args .. " 2>/dev/null") / 256 end

  t.case("exit status: 0 at the end, host.exit's value, 1 for an error", function()
    t.eq(status("end"), 0, "normal end")
    t.eq(status("exit 7"), 7, "host.exit(7)")
    t.eq(status("exit 0"), 0, "host.exit(0)")
    t.eq(status("fail"), 1, "error")
    t.eq(os.execute(quote(arg[-1]) .. " 2>/dev/null") / 256, 1, "no script")
  end)

  t.case("an error's message goes to stderr", function()
    local p = io.popen(command .. " fail 2>&1 >/dev/null")
    local out = p:read("*a")
    p:close()
    t.truthy(out:find("meant to fail", 1, true), "message in " .. out)
  end)
else
  t.skip("exit status", "shown with a second host by host_process.lua")
end

t.group("shortpath")

if host.platform == "sim" then
  t.case("gives the short form of a known path, nil for others", function()
    host.sim.addfile([[C:\Long Folder\file.txt]], [[C:\LONGFO~1\file.txt]])
    t.eq(host.shortpath([[C:\Long Folder\file.txt]]), [[C:\LONGFO~1\file.txt]], "known")
    t.eq(host.shortpath([[C:\Long Folder\missing.txt]]), nil, "unknown")
    host.sim.resetsystem()
  end)
else
  t.case("gives a short form of an existing path, nil for a missing one", function()
    local short = host.shortpath(arg[0])
    t.truthy(short and #short > 0, "short form of " .. arg[0])
    t.eq(host.shortpath(arg[0] .. ".missing"), nil, "missing")
  end)
end

t.done()
