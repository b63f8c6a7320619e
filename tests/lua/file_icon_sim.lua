-- getIconForFileType on the simulated platform: probe names, the size rule, every failure, the
-- release of every resource, and the one COM initialisation of the process.
local t = require "testlib"
local bmp = require "file_icon_bmp"

local folder = assert(..., "the folder for the exported files is argument 1")
local sim = host.sim
local tovrel = require "tovrel"
local resources = {"icons", "gdiObjects", "deviceContexts", "heapBlocks"}

local function fresh(icon)
  sim.reset()
  sim.resetgdi()
  if icon then sim.shellicon(icon) end
end

-- Calls the function and checks that it leaves no resource behind, whatever it gives.
local function export(...)
  local before = {}
  for _, r in ipairs(resources) do before[r] = sim.live(r) end
  local n = select("#", ...)
  local packed = {...}
  local function collect(ok, ...)
    t.truthy(ok, "no error: " .. tostring((...)))
    t.eq(select("#", ...), 1, "results")
    return (...)
  end
  local result = collect(pcall(tovrel.getIconForFileType, unpack(packed, 1, n)))
  for _, r in ipairs(resources) do t.eq(sim.live(r), before[r], "live " .. r) end
  return result
end

local function noShellLookup(what)
  t.eq(sim.calls("SHGetFileInfoA"), 0, what .. ": shell lookups")
  t.eq(#sim.probes(), 0, what .. ": probe names")
end

-- Before anything reaches the shell: these must neither ask it nor initialise COM.
t.group("arguments that give nil at once")
local refused = {
  {"nil", function() return export(nil) end},
  {"missing", function() return export() end},
  {"a table", function() return export({}) end},
  {"a boolean", function() return export(true) end},
  {"a 256-byte extension", function() return export(string.rep("x", 256)) end},
}
for _, c in ipairs(refused) do
  t.case(c[1], function()
    fresh()
    t.eq(c[2](), nil, "result")
    noShellLookup(c[1])
    t.eq(sim.coinitcalls(), 0, "CoInitialize calls")
    t.eq(sim.gditrace(), "", "platform calls")
  end)
end

t.group("COM initialisation")
t.case("the first call initialises COM once, before the lookup; a failure is not retried",
  function()
    fresh()
    sim.fail("CoInitialize")
    bmp.check(export("txt"), 16, 16)
    t.eq(sim.coinitcalls(), 1, "CoInitialize calls")
    t.truthy(sim.gditrace():find("^CoInitialize SHGetFileInfoA:"), "CoInitialize comes first")
    for _ = 1, 3 do export("txt") end
    fresh()
    sim.fail("SHGetFileInfoA")
    export("txt")
    t.eq(sim.coinitcalls(), 1, "CoInitialize calls after more calls")
  end)

t.group("probe names")
local probes = {
  {"txt", "foo.txt"},
  {".txt", "foo..txt"},
  {"", "foo."},
  {7, "foo.7"},
  {"txt\0junk", "foo.txt"},
  {string.rep("e", 255), "foo." .. string.rep("e", 255)},
}
for _, c in ipairs(probes) do
  t.case(string.format("%q", tostring(c[1])):sub(1, 24), function()
    fresh()
    bmp.check(export(c[1]), 16, 16)
    local asked = sim.probes()
    t.eq(#asked, 1, "lookups")
    t.eq(asked[1], c[2], "probe name")
  end)
end

t.group("the whole call")
t.case("txt: 1078 bytes drawn bottom row first, every step in order", function()
  fresh()
  local s = export("txt")
  local hd = bmp.check(s, 16, 16)
  t.eq(#s, 1078, "length")
  -- The simulated drawing leaves the left column transparent on the white fill and writes
  -- blue = column, green = picture row (0 = top), red 0x80 elsewhere.
  local b, g, r, a = bmp.pixel(s, hd, 0, 0)
  t.eq(b + g + r + a, 4 * 255, "transparent pixel keeps the 0xFF fill")
  b, g, r, a = bmp.pixel(s, hd, 3, 0)
  t.eq(b, 3, "blue of the bottom row's pixel 3")
  t.eq(g, 15, "the first row in memory is the picture's bottom row")
  t.eq(r, 0x80, "red")
  t.eq(a, 255, "fourth byte keeps the fill")
  b, g = bmp.pixel(s, hd, 5, 15)
  t.eq(b * 256 + g, 5 * 256, "top row, pixel 5")
  t.eq(sim.gditrace(), table.concat({
    "SHGetFileInfoA:0,0x111", "GetDC", "CreateCompatibleDC", "ReleaseDC", "GetIconInfo",
    "CreateDIBSection:40,16,16,1,32,0,1024,0,0,0,0,0", "GetObjectA:dib", "LocalAlloc:0x40,40",
    "SelectObject:dib", "DrawIconEx:0,0,16,16,0,3", "SelectObject:stock", "DeleteObject:dib",
    "DeleteDC", "LocalFree", "DeleteObject:color", "DeleteObject:mask", "DestroyIcon",
  }, " "), "platform calls")
  t.eq(#sim.debuglog(), 0, "debug output")
end)

t.group("picture size")
local sizes = {
  {"hot spot 7,7 gives 14 x 14", {hotspot = {7, 7}}, 14, 14, ""},
  {"hot spot 12,5 gives 24 x 10", {hotspot = {12, 5}}, 24, 10, ""},
  {"a zero x takes the colour bitmap", {hotspot = {0, 8}, color = {20, 24}}, 20, 24,
    "GetObjectA:color"},
  {"a zero y takes the colour bitmap", {hotspot = {8, 0}, color = {20, 24}}, 20, 24,
    "GetObjectA:color"},
  {"no colour bitmap takes the mask's full height",
    {hotspot = {0, 0}, color = false, mask = {16, 32}}, 16, 32, "GetObjectA:none GetObjectA:mask"},
}
for _, c in ipairs(sizes) do
  t.case(c[1], function()
    fresh(c[2])
    local s = export("txt")
    bmp.check(s, c[3], c[4])
    bmp.save(folder, string.format("sim_%dx%d", c[3], c[4]), s)
    local trace = sim.gditrace()
    local queried = {}
    for q in trace:gmatch("GetObjectA:%a+") do
      if q ~= "GetObjectA:dib" then queried[#queried + 1] = q end
    end
    t.eq(table.concat(queried, " "), c[5], "icon bitmaps queried")
    t.truthy(trace:find(string.format("DrawIconEx:0,0,%d,%d,0,3", c[3], c[4]), 1, true),
      "drawn scaled to the picture: " .. trace)
  end)
end
t.case("hot spot 7,7 gives 838 bytes", function()
  fresh({hotspot = {7, 7}})
  t.eq(#export("txt"), 838, "length")
end)
t.case("a colour bitmap that gives no size falls back to the mask", function()
  fresh({hotspot = {0, 0}, color = {20, 24}, mask = {16, 16}})
  sim.fail("GetObjectA")
  bmp.check(export("txt"), 16, 16)
end)

t.group("failures give nil and release what was taken")
-- {name, icon, call to fail, times, debug message, platform calls}
local base = "SHGetFileInfoA:0,0x111 GetDC CreateCompatibleDC ReleaseDC GetIconInfo"
local failures = {
  {"the shell lookup fails", nil, "SHGetFileInfoA", 1, nil, "SHGetFileInfoA:0,0x111"},
  {"the shell gives no icon", {given = false}, nil, 0, nil, "SHGetFileInfoA:0,0x111"},
  {"GetIconInfo fails", nil, "GetIconInfo", 1, "failed to GetIconInfo",
    base .. " OutputDebugStringA DeleteDC DestroyIcon"},
  {"neither icon bitmap gives a size", {hotspot = {0, 3}}, "GetObjectA", 2,
    "failed to retrieve icon size", base .. " GetObjectA:color GetObjectA:mask " ..
    "OutputDebugStringA DeleteDC DeleteObject:color DeleteObject:mask DestroyIcon"},
  {"no colour bitmap and the mask gives no size", {hotspot = {5, 0}, color = false},
    "GetObjectA", 2, "failed to retrieve icon size", base .. " GetObjectA:none GetObjectA:mask " ..
    "OutputDebugStringA DeleteDC DeleteObject:mask DestroyIcon"},
  {"no drawing surface", nil, "CreateDIBSection", 1, nil,
    base .. " CreateDIBSection:40,16,16,1,32,0,1024,0,0,0,0,0 DeleteDC DeleteObject:color " ..
    "DeleteObject:mask DestroyIcon"},
  {"the surface gives no description", nil, "GetObjectA", 1, nil,
    base .. " CreateDIBSection:40,16,16,1,32,0,1024,0,0,0,0,0 GetObjectA:dib DeleteObject:dib " ..
    "DeleteDC DeleteObject:color DeleteObject:mask DestroyIcon"},
  {"no memory for the info block", nil, "LocalAlloc", 1, nil,
    base .. " CreateDIBSection:40,16,16,1,32,0,1024,0,0,0,0,0 GetObjectA:dib LocalAlloc:0x40,40 " ..
    "DeleteObject:dib DeleteDC DeleteObject:color DeleteObject:mask DestroyIcon"},
  {"no memory for the file bytes", nil, "malloc", 1, nil,
    base .. " CreateDIBSection:40,16,16,1,32,0,1024,0,0,0,0,0 GetObjectA:dib LocalAlloc:0x40,40 " ..
    "SelectObject:dib DrawIconEx:0,0,16,16,0,3 SelectObject:stock DeleteObject:dib DeleteDC " ..
    "LocalFree DeleteObject:color DeleteObject:mask DestroyIcon"},
  -- A hot spot this far out doubles to a negative height: no surface is asked for.
  {"a doubled hot spot that wraps negative", {hotspot = {8, 0x7FFFFFF8}}, nil, 0, nil,
    base .. " DeleteDC DeleteObject:color DeleteObject:mask DestroyIcon"},
}
for _, c in ipairs(failures) do
  t.case(c[1], function()
    fresh(c[2])
    if c[3] then sim.fail(c[3], c[4]) end
    t.eq(export("txt"), nil, "result")
    local log = sim.debuglog()
    t.eq(#log, c[5] and 1 or 0, "debug messages")
    if c[5] then t.eq(log[1], c[5], "debug message") end
    t.eq(sim.gditrace(), c[6], "platform calls")
  end)
end

t.group("failures the call does not notice")
-- The picture stays all 0xFF whenever nothing is drawn into the surface.
local unnoticed = {
  {"the drawing changes nothing", function() sim.drawmode("none") end, true},
  {"DrawIconEx fails", function() sim.fail("DrawIconEx") end, true},
  {"no memory device context", function() sim.fail("CreateCompatibleDC") end, true},
  {"the surface cannot be selected", function() sim.fail("SelectObject") end, true},
  {"no screen device context", function() sim.fail("GetDC") end, false},
}
for _, c in ipairs(unnoticed) do
  t.case(c[1], function()
    fresh()
    c[2]()
    local s = export("txt")
    bmp.check(s, 16, 16)
    t.eq(bmp.allFF(s), c[3], "every pixel byte 0xFF")
  end)
end

t.group("once per process")
t.case("after many calls COM was initialised exactly once", function()
  fresh()
  for i = 1, 50 do export(i % 2 == 0 and "txt" or "") end
  t.eq(sim.coinitcalls(), 1, "CoInitialize calls")
end)

t.done()
