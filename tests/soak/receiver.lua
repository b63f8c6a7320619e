-- The soak: COUNT texts of random length and bytes sent to a listening window while its script,
-- at random, raises from the handler, returns values, replaces the handler, listens again under
-- another name, and leaves the handler global nil for a stretch and then restores it.
--   receiver.lua COUNT SEED FOLDER
-- On Windows the texts come from a second lua-host started here (sender.lua); on the simulated
-- platform the same sending loop runs in this process, so each handler runs inside its send.
-- Both sides write one record per text into FOLDER: its length and checksum. At the end the
-- records are compared: every text that reached a handler must equal what was sent, every text
-- must have reached the dispatch (the globals' metatable sees the lookups that find no
-- handler), every result of send must be the window's own, and the Lua memory that stays live
-- must not grow with the number of messages. Prints the figures; exits 0 when all of that holds.
local scriptDir = arg[0]:match("^(.*[/\\])") or ""
package.path = scriptDir .. "?.lua;" .. package.path
local texts = require "soak_texts"
local m = require "tovrel"

local WM_COPYDATA = 74
local count, seed, folder = tonumber(arg[1]), tonumber(arg[2]), arg[3]
assert(count and seed and folder, "usage: receiver.lua COUNT SEED FOLDER")
if host.platform == "win32" and folder:sub(1, 1) == "/" then
  folder = "Z:" .. folder:gsub("/", "\\")
end
local separator = host.platform == "win32" and "\\" or "/"
local senderRecords = folder .. separator .. "sent.txt"
local receiverRecords = folder .. separator .. "received.txt"
local result = -1000003 - seed % 1000 -- the window's own result, top bit set

local random = texts.generator(seed + 7919)
local out = assert(io.open(receiverRecords, "wb"))
local w = host.window(result)

local names = {"onSoakA", "onSoakB"}
local current = 1
local stretch = 0 -- lookups left that find no handler; -1 while the pause between waits lasts
local handler -- the function the current global holds, or held before a stretch
local f = {arrivals = 0, handled = 0, without = 0, raised = 0, returned = 0, replaced = 0,
  renamed = 0, stretches = 0, pauses = 0, badArguments = 0, strayLookups = 0}
local memory = {peak = 0, samples = 0}
local previous

-- Every message that reaches the dispatch comes here first; every 1000th one samples the memory
-- that stays live after a full collection.
local function arrived()
  f.arrivals = f.arrivals + 1
  local now = collectgarbage("count")
  if now > memory.peak then memory.peak = now end
  if f.arrivals % 1000 == 0 then
    collectgarbage("collect")
    local live = collectgarbage("count")
    memory.first = memory.first or live
    memory.most = math.max(memory.most or live, live)
    memory.last = live
    memory.samples = memory.samples + 1
  end
end

local makeHandler

-- What the handler does after recording its text, chosen at random.
local function act(text)
  local roll = random(1000)
  if roll < 5 then
    f.replaced = f.replaced + 1
    handler = makeHandler()
    _G[names[current]] = handler
  elseif roll < 7 then
    f.renamed = f.renamed + 1
    _G[names[current]] = nil
    current = 3 - current
    handler = makeHandler()
    _G[names[current]] = handler
    if m.msgListen(w, {}, names[current]) ~= previous then f.badArguments = f.badArguments + 1 end
  elseif roll < 10 then
    f.stretches = f.stretches + 1
    stretch = 1 + random(30)
    _G[names[current]] = nil
  end
  roll = random(10)
  if roll == 0 then
    f.raised = f.raised + 1
    if random(2) == 0 then error("raised from the handler") end
    error({text})
  elseif roll == 1 then
    f.returned = f.returned + 1
    return 1, text, {}, nil, true
  end
end

function makeHandler()
  return function(hwnd, msg, wParam, lParam, text)
    arrived()
    f.handled = f.handled + 1
    if hwnd ~= w or msg ~= WM_COPYDATA or wParam ~= 0 or type(lParam) ~= "number"
        or type(text) ~= "string" then
      f.badArguments = f.badArguments + 1
    end
    out:write("h ", texts.record(text or ""))
    return act(text)
  end
end

-- A lookup of the current name that finds no function: that message goes on without a handler.
setmetatable(_G, {__index = function(_, name)
  if name ~= names[current] then return nil end
  arrived()
  f.without = f.without + 1
  out:write("-\n")
  if stretch == 0 then
    f.strayLookups = f.strayLookups + 1
  elseif stretch > 0 then
    stretch = stretch - 1
    if stretch == 0 then rawset(_G, name, handler) end
  end
  return nil
end})

-- Between two slices of waiting the handler is sometimes nil for the whole next slice.
local function pause(turn)
  if stretch == -1 then
    stretch = 0
    rawset(_G, names[current], handler)
  elseif stretch == 0 and turn % 10 == 0 then
    f.pauses = f.pauses + 1
    stretch = -1
    rawset(_G, names[current], nil)
  end
end

handler = makeHandler()
_G[names[current]] = handler
previous = m.msgListen(w, {WM_COPYDATA}, names[current])
assert(previous ~= 0, "the window was not subclassed")

local started = os.clock()
local senderStatus
if host.platform == "win32" then
  local pid = assert(host.spawn(scriptDir .. "sender.lua", tostring(w), tostring(count),
    tostring(seed), tostring(result), senderRecords), "the sender did not start")
  -- host.wait handles the texts that arrive while it waits.
  local turn = 0
  local deadline = os.time() + 600 + math.floor(count / 100)
  repeat
    senderStatus = host.wait(pid, 20)
    turn = turn + 1
    if not senderStatus then pause(turn) end
  until senderStatus or os.time() > deadline
else
  local turn = 0
  local function send(target, text)
    turn = turn + 1
    if turn % 50 == 0 then pause(turn / 50) end
    return m.send(target, text)
  end
  senderStatus = texts.sendAll(send, w, count, seed, result, senderRecords) == 0 and 0 or 1
end
local seconds = os.clock() - started
if stretch == -1 then pause(0) end
out:close()

-- Both records side by side: one line per text, and the sender's closing line.
local got = {sent = 0, received = 0, without = 0, lost = 0, corrupted = 0, extra = 0}
local sent, received = io.lines(senderRecords), io.lines(receiverRecords)
local closing
for line in sent do
  if line:sub(1, 4) == "end " then
    closing = line
    break
  end
  got.sent = got.sent + 1
  local r = received()
  if r == nil then
    got.lost = got.lost + 1
  elseif r == "-" then
    got.without = got.without + 1
  elseif r:sub(3) == line then
    got.received = got.received + 1
  else
    got.corrupted = got.corrupted + 1
    got.firstCorrupted = got.firstCorrupted or got.sent
  end
end
for _ in received do got.extra = got.extra + 1 end
local _, wrong, firstWrong = (closing or ""):match("^end (%d+) (%d+) (%d+)")
wrong, firstWrong = tonumber(wrong), tonumber(firstWrong)

local growth = (memory.most or 0) - (memory.first or 0)
print(string.format("soak: %d sent, %d received, %d without a handler, %d lost, %d corrupted, "
  .. "%s wrong results", got.sent, got.received, got.without, got.lost, got.corrupted,
  tostring(wrong)))
print(string.format("soak: handler calls %d (%d raised, %d returned values); handler replaced "
  .. "%d times, renamed %d times; %d stretches and %d pauses without a handler",
  f.handled, f.raised, f.returned, f.replaced, f.renamed, f.stretches, f.pauses))
print(string.format("soak: receiver's Lua memory: live %.1f KiB after the first 1000 messages, "
  .. "%.1f KiB at most, %.1f KiB at the end (%d samples); peak %.1f KiB", memory.first or 0,
  memory.most or 0, memory.last or 0, memory.samples, memory.peak))
print(string.format("soak: %.1f s, %.0f messages/s", seconds,
  seconds > 0 and got.sent / seconds or 0))

local faults = {}
local function expect(ok, what) if not ok then faults[#faults + 1] = what end end
expect(senderStatus == 0, "sender's exit status " .. tostring(senderStatus))
expect(closing ~= nil, "the sender's records end early")
expect(got.sent == count, "records of the sender: " .. got.sent)
expect(got.lost == 0 and got.extra == 0, "records of the receiver: " .. got.lost .. " missing, "
  .. got.extra .. " more than sent")
expect(got.corrupted == 0, "corrupted texts, the first is text " .. tostring(got.firstCorrupted))
expect(wrong == 0, "wrong results, the first for text " .. tostring(firstWrong))
expect(got.received + got.corrupted == f.handled and got.without == f.without,
  "handler calls and lookups without a handler differ from the records")
expect(f.badArguments == 0, "handler arguments or msgListen results wrong: " .. f.badArguments)
expect(f.strayLookups == 0, "lookups that found no handler while one was in place: "
  .. f.strayLookups)
expect(f.raised > 0 and f.returned > 0 and f.replaced > 0 and f.renamed > 0 and f.stretches > 0
  and f.pauses > 0,
  "some kind of handler change never happened")
expect(memory.samples >= 2, "memory samples: " .. memory.samples)
expect(growth <= 64, string.format("live memory grew by %.1f KiB", growth))
for _, fault in ipairs(faults) do io.stderr:write("soak FAULT: ", fault, "\n") end
print(#faults == 0 and "soak: passed" or "soak: failed")
io.stdout:flush()
host.exit(#faults == 0 and 0 or 1)
