-- run.exe at its 260-byte limits on the real platform, under Wine (win32 build only): a module
-- path of 259 bytes, and a tail that exactly fills the first buffer, each launched whole; one
-- byte more launches nothing and ends with 0. Arguments: run.exe, the recorder, the starter, a
-- scratch folder (Linux paths). The recorder stands in bin\node.exe of the launcher's working
-- directory, the last place the shell looks, so that its own path stays short; it writes its
-- command line and working directory to record.bin beside itself.
local t = require "testlib"

local function windows(path) return "Z:" .. path:gsub("/", "\\") end
local run, recorder, starter, scratch = ...
assert(run and recorder and starter and scratch, "run.exe, recorder, starter and folder expected")
run, recorder, starter, scratch = windows(run), windows(recorder), windows(starter),
  windows(scratch)

-- Runs a command line through the command interpreter; its exit status.
local function shell(command) return os.execute(command) end

local function copy(from, to)
  local i = assert(io.open(from, "rb"))
  local bytes = i:read("*a")
  i:close()
  local o = assert(io.open(to, "wb"))
  o:write(bytes)
  o:close()
end

local function makeFolder(path)
  shell('if not exist "' .. path .. '" mkdir "' .. path .. '"')
  return path
end

local outside = makeFolder(scratch .. "\\outside")
makeFolder(outside .. "\\bin")
copy(recorder, outside .. "\\bin\\node.exe")
local record = outside .. "\\bin\\record.bin"

-- A launcher folder whose path is `length` bytes long, with its data folder; components of at
-- most 100 bytes.
local function launcherFolder(length)
  local path = scratch .. "\\" .. length
  while #path < length do
    local left = length - #path - 1
    assert(left > 0, "no room for one more component")
    path = path .. "\\" .. string.rep("d", left > 101 and 100 or left)
  end
  assert(#path == length, "folder length")
  makeFolder(path .. "\\data")
  return path
end

local function hex(s) return (s:gsub(".", function(c) return string.format("%02x", c:byte()) end)) end

local function readRecord()
  for _ = 1, 200 do
    local f = io.open(record, "rb")
    if f then
      local data = f:read("*a")
      f:close()
      os.remove(record)
      local fields = {}
      for field in data:gmatch("([^%z]*)%z") do fields[#fields + 1] = field end
      return fields
    end
    host.pump(50)
  end
end

-- Starts folder\name with exactly the command line `line` from the outside folder; the exit
-- status and what the interpreter received (nil when nothing started).
local function start(folder, name, line)
  os.remove(record)
  local program = folder .. "\\" .. name
  local status = shell('cd /d "' .. outside .. '" && "' .. starter .. '" "' .. program .. '" '
    .. hex(line))
  if status ~= 1 then
    host.pump(300) -- room for an interpreter that should not have started
    local f = io.open(record, "rb")
    if f then f:close() end
    return status, f and "started" or nil
  end
  return status, readRecord()
end

-- The parameters that the interpreter received behind its quoted program name.
local function parameters(fields)
  return fields and fields[2] and fields[2]:match('^"[^"]*" (.*)$')
end

t.group("module path")

local L259 = launcherFolder(259 - #"\\run.exe")
copy(run, L259 .. "\\run.exe")

t.case("259 bytes with an empty tail: launched whole", function()
  local status, fields = start(L259, "run.exe", "run.exe")
  t.eq(#(L259 .. "\\run.exe"), 259, "module path length")
  t.eq(status, 1, "exit status")
  t.truthy(type(fields) == "table", "the interpreter started")
  t.eq(parameters(fields), "run.js", "parameters")
  t.eq(fields[3], L259 .. "\\data", "working directory")
end)

t.case("259 bytes with a tail one byte too long for the first buffer: nothing", function()
  -- The folder, "\", "run.js x" and the zero byte: 261 bytes.
  local status, started = start(L259, "run.exe", "run.exe x")
  t.eq(status, 0, "exit status")
  t.eq(started, nil, "the interpreter started")
end)

t.group("tail")

local L200 = launcherFolder(200)
copy(run, L200 .. "\\run.exe")
-- The folder, "\", "run.js ", the tail and the zero byte fill 260 bytes.
local fits = 260 - 200 - 1 - #"run.js " - 1
local tail = string.rep("t", fits - 2) .. '"q'

t.case("a tail that exactly fills the first buffer goes in whole", function()
  local status, fields = start(L200, "run.exe", "run.exe " .. tail)
  t.eq(status, 1, "exit status")
  t.truthy(type(fields) == "table", "the interpreter started")
  t.eq(parameters(fields), "run.js " .. tail, "parameters")
  t.eq(fields[3], L200 .. "\\data", "working directory")
end)

t.case("one byte more launches nothing", function()
  local status, started = start(L200, "run.exe", "run.exe " .. tail .. "x")
  t.eq(status, 0, "exit status")
  t.eq(started, nil, "the interpreter started")
end)

t.done()
