-- The Lua side of the benchmarks, written as a user's script would be: the module through
-- require, handlers as globals.
local m = require "tovrel"

local side = {}

-- The listed message's handler: empty. A check swaps in a counting one first.
function onMessage() end

calls = 0
function countingHandler() calls = calls + 1 end

-- The receiver of the cross-process case keeps the text it got, as a real handler would.
received = 0
function onCopy(hwnd, msg, wParam, lParam, text)
  lastText = text
  received = received + 1
end

function side.listen(hwnd, ids, name)
  return m.msgListen(hwnd, ids, name)
end

-- An earlier build of the module, opened beside this one as a library of its own (its own
-- state, tables and count), so that the same rounds measure both.
local previous
function side.openPrevious(path)
  local open = assert(package.loadlib(path, "luaopen_tovrel"))
  local loaded, global = package.loaded.tovrel, tovrel
  package.loaded.tovrel, tovrel = nil, nil
  open()
  previous = package.loaded.tovrel
  package.loaded.tovrel, tovrel = loaded, global
  assert(type(previous) == "table" and previous ~= m, "the earlier module's own table")
end

function side.listenPrevious(hwnd, ids, name)
  return previous.msgListen(hwnd, ids, name)
end

function side.sendLoop(hwnd, text, n)
  for _ = 1, n do
    m.send(hwnd, text)
  end
end

function side.icon(extension)
  return m.getIconForFileType(extension)
end

function side.iconLoop(extension, n)
  for _ = 1, n do
    m.getIconForFileType(extension)
  end
end

-- The C baseline registered as the global baselineIcon, called the same way.
function side.baselineLoop(extension, n)
  for _ = 1, n do
    baselineIcon(extension)
  end
end

return side
