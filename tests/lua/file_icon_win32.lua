-- getIconForFileType with the real shell under Wine. Argument 1: the folder (a Linux path) that
-- receives the exported files for the independent decoder.
local t = require "testlib"
local bmp = require "file_icon_bmp"

local folder = assert(..., "the folder for the exported files is argument 1")
local tovrel = require "tovrel"

local function one(...)
  t.eq(select("#", ...), 1, "values given back")
  return (...)
end

local function export(ext) return one(tovrel.getIconForFileType(ext)) end

local unknown = "tovrelunknown"
local generic

t.group("the shell's small icons")
local names = {
  {"txt", "txt"}, {"", "empty"}, {".txt", "dot_txt"}, {"exe", "exe"}, {7, "number_7"},
  {unknown, "unknown"}, {string.rep("e", 255), "ext_255"},
}
for _, c in ipairs(names) do
  t.case(string.format("%q", tostring(c[1])):sub(1, 24), function()
    local s = export(c[1])
    bmp.check(s, 16, 16)
    t.truthy(not bmp.allFF(s), "the icon was drawn over the white fill")
    bmp.save(folder, "wine_" .. c[2], s)
    if c[1] == unknown then generic = s end
  end)
end

t.group("arguments that give nil")
local refused = {{"nil", nil}, {"a table", {}}, {"a boolean", false},
  {"a 256-byte extension", string.rep("e", 256)}}
for _, c in ipairs(refused) do
  t.case(c[1], function() t.eq(export(c[2]), nil, "result") end)
end
t.case("a missing argument", function() t.eq(one(tovrel.getIconForFileType()), nil, "result") end)

t.group("a registered association")
t.case("an extension with its own icon gives a picture of its own", function()
  -- Only adds keys to the test prefix: the extension and its class with a folder icon.
  local commands = {
    [[reg add "HKCR\.tst" /ve /d tovrel.tstfile /f >nul]],
    [[reg add "HKCR\tovrel.tstfile\DefaultIcon" /ve /d "C:\windows\system32\shell32.dll,-4" /f >nul]],
  }
  for _, c in ipairs(commands) do t.eq(os.execute(c), 0, c) end
  local s = export("tst")
  bmp.check(s, 16, 16)
  bmp.save(folder, "wine_registered_tst", s)
  t.truthy(generic, "the generic icon was exported first")
  t.truthy(s:sub(55) ~= generic:sub(55), "the registered icon differs from the generic one")
end)

t.done()
