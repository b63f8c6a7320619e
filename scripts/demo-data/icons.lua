-- Registers a few file types with icons of their own (in the demo's own Wine prefix only), then
-- writes the shell's small icon of each extension given as a BMP file into a folder.
-- arg[1]: the folder; then EXT or EXT=ICON, where ICON is an icon resource ("file,-id") that
-- becomes the type's DefaultIcon.
local tovrel = require "tovrel"
local folder = arg[1]
for i = 2, #arg do
  local ext, icon = arg[i]:match("^([^=]*)=?(.*)$")
  if icon ~= "" then
    local class = "tovreldemo." .. ext
    assert(os.execute(string.format([[reg add "HKCR\.%s" /ve /d %s /f >nul]], ext, class)) == 0)
    assert(os.execute(string.format([[reg add "HKCR\%s\DefaultIcon" /ve /d "%s" /f >nul]], class,
      icon)) == 0)
  end
  local bytes = tovrel.getIconForFileType(ext)
  local label = ext == "" and "(none)" or "." .. ext
  if bytes then
    local f = assert(io.open(string.format("%s/%02d %s.bmp", folder, i - 1, label), "wb"))
    f:write(bytes)
    f:close()
    local width = bytes:byte(19) + 256 * bytes:byte(20)
    local height = bytes:byte(23) + 256 * bytes:byte(24)
    print(string.format("  %-7s %s: %d x %d, %d bytes of BMP", label,
      icon ~= "" and "registered with " .. icon or "not registered", width, height, #bytes))
  else
    print(string.format("  %-7s no icon", label))
  end
end
