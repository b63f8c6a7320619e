-- Writes the shell's small icon of each extension given as a BMP file into a folder.
local tovrel = require "tovrel"
local folder = arg[1]
for i = 2, #arg do
  local ext = arg[i]
  local bytes = tovrel.getIconForFileType(ext)
  if bytes then
    local path = folder .. "/icon_" .. (ext == "" and "none" or ext) .. ".bmp"
    local f = assert(io.open(path, "wb"))
    f:write(bytes)
    f:close()
    local width, height = bytes:byte(19) + 256 * bytes:byte(20), bytes:byte(23) + 256 * bytes:byte(24)
    print(string.format("  %-6q %d x %d, %d bytes of BMP", ext, width, height, #bytes))
  else
    print(string.format("  %-6q no icon", ext))
  end
end
