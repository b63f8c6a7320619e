-- A small test helper: groups of named cases, each run under pcall, and one closing line
-- "N passed, N failed". Exits non-zero when any case failed.
local M = {passed = 0, failed = 0, skipped = 0}

-- The runtime the test command runs this suite under, when it says: a wrong one fails at once.
local runtime = os.getenv("TOVREL_LUA_RUNTIME")
assert(not runtime or runtime == (jit and "luajit" or "puc"), "not running under " .. tostring(runtime))

-- The width of the module's pointer-sized values, as the test command says (32 unless told).
M.valueBits = tonumber(os.getenv("TOVREL_VALUE_BITS")) or 32

-- What a pointer-sized integer v (an exact Lua integer) arrives as from the platform: itself in
-- 64 bits; in 32 bits its low 32 bits, read as signed.
function M.asPointer(v)
  if M.valueBits == 64 then return v end
  v = v % 2 ^ 32
  return v >= 2 ^ 31 and v - 2 ^ 32 or v
end

local group = ""

local function describe(v)
  if type(v) == "string" then
    if #v > 60 then return string.format("%q...(%d bytes)", v:sub(1, 60), #v) end
    return string.format("%q", v)
  end
  return tostring(v)
end

function M.group(name) group = name end

-- On the simulated platform a case fails when a failure it armed (host.sim.fail) was not made:
-- it then tested nothing.
local function unmadeFailures()
  local sim = host and host.sim
  if not sim then return nil end
  local calls = sim.unmade()
  if #calls == 0 then return nil end
  return "a failure was armed and never made: " .. table.concat(calls, ", ")
end

function M.case(name, fn, ...)
  local full = group ~= "" and (group .. ": " .. name) or name
  local ok, err = pcall(fn, ...)
  local unmade = unmadeFailures()
  if ok and unmade then ok, err = false, unmade end
  if ok then
    M.passed = M.passed + 1
  else
    M.failed = M.failed + 1
    io.stderr:write("FAIL ", full, "\n  ", tostring(err), "\n")
  end
end

function M.skip(name, reason)
  M.skipped = M.skipped + 1
  print("SKIP " .. (group ~= "" and (group .. ": ") or "") .. name .. " (" .. reason .. ")")
end

function M.eq(got, want, what)
  if got ~= want then
    error(string.format("%s: got %s, want %s", what or "value", describe(got), describe(want)), 2)
  end
end

function M.truthy(v, what)
  if not v then error((what or "condition") .. " does not hold", 2) end
end

-- Calls fn and expects it to raise an error whose message contains `pattern` (plain text).
function M.raises(fn, pattern, what)
  local ok, err = pcall(fn)
  if ok then error((what or "call") .. " raised no error", 2) end
  if pattern and not string.find(tostring(err), pattern, 1, true) then
    error(string.format("%s: error %s lacks %s", what or "call", describe(tostring(err)),
      describe(pattern)), 2)
  end
  return err
end

function M.platform() return host and host.platform or "plain" end

-- Ends the suite at once, as one skipped case, unless it runs on `platform` ("win32", "sim"):
-- for the rest of a suite that runs everywhere (a second process, say). A suite of one platform
-- only is not registered elsewhere: CMake chooses it.
function M.only(platform, what, reason)
  if M.platform() ~= platform then
    M.skip(what, reason)
    M.done()
  end
end

-- A log of handler calls: add(hwnd, msg, wParam, lParam, text) keeps its arguments as one
-- entry, by position (n: their count) and by those names, and gives it back; take() gives the
-- entries so far and starts a new log.
function M.log()
  local entries = {}
  local function add(...)
    local e = {n = select("#", ...), ...}
    e.hwnd, e.msg, e.wParam, e.lParam, e.text = ...
    entries[#entries + 1] = e
    return e
  end
  local function take()
    local got = entries
    entries = {}
    return got
  end
  return add, take
end

function M.done()
  local line = string.format("%d passed, %d failed", M.passed, M.failed)
  if M.skipped > 0 then line = line .. string.format(", %d skipped", M.skipped) end
  print(line)
  io.stdout:flush()
  local status = M.failed == 0 and 0 or 1
  if host then host.exit(status) else os.exit(status) end
end

return M
