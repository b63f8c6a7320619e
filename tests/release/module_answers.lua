-- Loaded by the release's lua.exe: the module and each function that needs no window answers.
-- arg[1]: the release folder's Windows path.
local tovrel = require "tovrel"
local names = {"send", "msgListen", "setWindowLong", "setForegroundWindow", "getIconForFileType",
               "getLongPathName", "getSystemMetrics"}
for _, name in ipairs(names) do
  assert(type(tovrel[name]) == "function", name .. " is missing")
end
assert(package.loaded.tovrel == tovrel and _G.tovrel == tovrel, "the module table")
assert(tovrel.getSystemMetrics(0) > 0, "SM_CXSCREEN")
local long = tovrel.getLongPathName(arg[1] .. "\\README.txt")
assert(long and long:lower() == (arg[1] .. "\\README.txt"):lower(), tostring(long))
assert(tovrel.getLongPathName(arg[1] .. "\\missing") == nil, "a missing path")
local bmp = tovrel.getIconForFileType("txt")
assert(bmp and bmp:sub(1, 2) == "BM", "the icon of .txt as a BMP file")
assert(tovrel.send(0, "nobody") == 0, "a text to no window")
print("module answers")
