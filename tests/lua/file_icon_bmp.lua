-- Reading the BMP bytes that getIconForFileType gives: header fields, pixels, and the checks
-- that every result must pass.
local t = require "testlib"
local M = {}

local function u16(s, o)
  local a, b = s:byte(o + 1, o + 2)
  return a + b * 256
end

local function u32(s, o)
  local a, b, c, d = s:byte(o + 1, o + 4)
  return a + b * 256 + c * 65536 + d * 16777216
end

local function i32(s, o)
  local v = u32(s, o)
  return v >= 2 ^ 31 and v - 2 ^ 32 or v
end

function M.header(s)
  return {
    type = s:sub(1, 2), fileSize = u32(s, 2), reserved = u32(s, 6), offBits = u32(s, 10),
    size = u32(s, 14), width = i32(s, 18), height = i32(s, 22), planes = u16(s, 26),
    bitCount = u16(s, 28), compression = u32(s, 30), sizeImage = u32(s, 34),
    xPels = i32(s, 38), yPels = i32(s, 42), clrUsed = u32(s, 46), clrImportant = u32(s, 50),
  }
end

-- Checks a complete 32-bit bottom-up BMP of w x h (when given) and gives its header.
function M.check(s, w, h)
  t.eq(type(s), "string", "result type")
  t.truthy(#s >= 54, "at least a header")
  local hd = M.header(s)
  t.eq(hd.type, "BM", "bfType")
  t.eq(hd.reserved, 0, "reserved words")
  t.eq(hd.offBits, 54, "bfOffBits")
  t.eq(hd.size, 40, "biSize")
  if w then t.eq(hd.width, w, "biWidth") end
  if h then t.eq(hd.height, h, "biHeight") end
  t.truthy(hd.width > 0 and hd.height > 0, "positive size")
  t.eq(hd.planes, 1, "biPlanes")
  t.eq(hd.bitCount, 32, "biBitCount")
  t.eq(hd.compression, 0, "biCompression")
  t.eq(hd.sizeImage, hd.width * hd.height * 4, "biSizeImage")
  t.eq(hd.xPels + hd.yPels + hd.clrUsed + hd.clrImportant, 0, "remaining header fields")
  t.eq(#s, 54 + hd.width * hd.height * 4, "length")
  t.eq(hd.fileSize, #s, "bfSize")
  return hd
end

-- Blue, green, red and fourth byte of the pixel in memory row `row` (0 = bottom), column `col`.
function M.pixel(s, hd, col, row)
  local o = 54 + (row * hd.width + col) * 4
  return s:byte(o + 1, o + 4)
end

function M.allFF(s) return s:sub(55) == string.rep("\255", #s - 54) end

-- Writes the bytes as folder/name.bmp (folder as a Linux path, which Wine shows as drive Z:),
-- for the independent decoder that runs after the suite.
function M.save(folder, name, s)
  local path = folder .. "/" .. name .. ".bmp"
  if t.platform() == "win32" then path = "Z:" .. path:gsub("/", "\\") end
  local f = assert(io.open(path, "wb"))
  assert(f:write(s))
  assert(f:close())
end

return M
