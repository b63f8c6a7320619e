-- The C stack that one nested dispatch takes: a handler that sends to its own window again, 32
-- levels deep (as deep as the module dispatches), with the address of a frame of each level (highproc.sp). Prints the bytes per
-- level, which bound how deep a host's stack lets handlers nest. Argument 1: highproc's folder.
local t = require "testlib"
local m = require "tovrel"
local folder = assert(..., "the folder of highproc.dll is argument 1")
package.cpath = "Z:" .. folder:gsub("/", "\\") .. "\\?.dll;" .. package.cpath
local high = require "highproc"

local levels = 32
local addresses = {}
function onNested(hwnd)
  addresses[#addresses + 1] = tonumber(high.sp())
  if #addresses < levels then m.send(hwnd, "0") end
end

t.case("every level nests and takes the same stack", function()
  local w = high.window()
  m.msgListen(w, {74}, "onNested")
  m.send(w, "0")
  t.eq(#addresses, levels, "levels")
  local first = addresses[2] - addresses[3]
  for i = 3, levels - 1 do
    t.eq(addresses[i] - addresses[i + 1], first, "bytes at level " .. i)
  end
  local per = (addresses[1] - addresses[levels]) / (levels - 1)
  print(string.format("C stack per nested dispatch (%d-bit, %s): %d bytes", t.valueBits,
    jit and "LuaJIT" or "PUC Lua", per))
  t.truthy(per > 0 and per < 16384, "a few KiB at most")
end)

t.done()
