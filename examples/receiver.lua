-- lua-host.exe receiver.lua [RECORD]: a Lua host that Node.js talks to. It lists WM_COPYDATA
-- (74) on a window of its own, starts texts.exe (a copy of run.exe) with the window's handle,
-- and answers every text that arrives with "<bytes> bytes: <the text>" through the named pipe
-- \\.\pipe\tovrel-example-<window>, which data\texts.js serves. The last text, "!end ...",
-- carries Node.js's verdict. With RECORD, a folder, each text is also kept as RECORD\<n>.bin.
local tovrel = require "tovrel"

local record = arg[1]
local window = assert(host.window(1), "no window") -- its procedure answers each text with 1
local pending
function onText(hwnd, msg, wParam, lParam, text)
  pending = text
  host.quit() -- the reply goes out once the sender's SendMessageA has returned
end
tovrel.msgListen(window, {74}, "onText")

local folder = arg[0]:match("^(.*)[\\/][^\\/]*$") or "."
local launcher = folder .. "\\texts.exe"
local tail = string.format("%d%s", window, record and (' "' .. record .. '"') or "")
-- The launcher ends at once; the script it starts sends the texts.
assert(os.execute(string.format('""%s" %s"', launcher, tail)) == 1, "texts.exe did not start node")

local pipe = [[\\.\pipe\tovrel-example-]] .. window
local answered = 0
while true do
  pending = nil
  if not host.pump(60000) then
    if answered == 0 then
      error("no text arrived within 60 s from data\\texts.js, which texts.exe started; likely "
        .. "causes: koffi's binary for this Node.js is missing (data\\node_modules\\koffi\\build"
        .. "\\koffi\\win32_ia32\\koffi.node for the 32-bit Node.js, win32_x64 for the 64-bit "
        .. "one), or texts.js stopped before sending: run data\\bin\\node.exe data\\texts.js "
        .. window .. " in a console to see its message", 0)
    end
    error(string.format("no text arrived within 60 s after text %d: data\\texts.js stopped "
      .. "(run data\\bin\\node.exe data\\texts.js %d in a console to see its message)",
      answered, window), 0)
  end
  local text = pending
  if text:sub(1, 4) == "!end" then
    print("node: " .. text:sub(6))
    host.exit(text:match("^!end all ") and answered > 0 and 0 or 1)
  end
  answered = answered + 1
  if record then
    local f = assert(io.open(string.format("%s\\%d.bin", record, answered), "wb"))
    f:write(text)
    f:close()
  end
  local reply = assert(io.open(pipe, "wb"))
  reply:write(#text, " bytes: ", text)
  reply:close()
  print(string.format("lua: text %d, %d bytes: %q", answered, #text,
    #text > 60 and text:sub(1, 60) .. "..." or text))
end
