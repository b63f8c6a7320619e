-- Finalizers that call the module while the host closes its Lua state, each case in a process of
-- its own: objects made before and after `require`, in a state that never listened, whose
-- msgListen was refused, or that listens, calling send, msgListen or a utility. Lua frees the
-- module's library before the finalizers of objects older than the module run; the module, pinned
-- when it is required, is still there for them. Under Wine (each case a host of its own).
local t = require "testlib"

local WM_COPYDATA = 74

if ... == "case" then
  local _, life, call, object, out = ...
  local w = host.window(41)
  local function note(line)
    local f = assert(io.open(out, "a"))
    f:write(line, "\n")
    f:close()
  end
  local m
  local function finalized()
    local p = newproxy(true)
    getmetatable(p).__gc = function()
      if call == "send" then
        note("send " .. m.send(w, "from a finalizer"))
      elseif call == "msgListen" then
        note("msgListen " .. (m.msgListen(w, {WM_COPYDATA}, "onText") ~= 0 and "subclassed" or "0"))
      else
        note("getSystemMetrics " .. m.getSystemMetrics(0))
      end
    end
    return p
  end
  function onText() end
  local before = object == "before" and finalized()
  m = require "tovrel"
  if life == "refused" then
    note("refused " .. m.msgListen(0, {WM_COPYDATA}, "onText"))
  elseif life == "listened" then
    note("listened " .. (m.msgListen(w, {WM_COPYDATA}, "onText") ~= 0 and "yes" or "no"))
  end
  local after = object == "after" and finalized()
  kept = {before, after}
  note("metrics " .. m.getSystemMetrics(0))
  return -- the host closes the state: the finalizers run
end

t.only("win32", "finalizers in hosts of their own", "host.spawn starts no process on sim")

local function lines(path)
  local got = {}
  local f = io.open(path)
  if not f then return got end
  for line in f:lines() do got[#got + 1] = line end
  f:close()
  return got
end

t.group("finalizers while the state closes")

local runtime = jit and "luajit" or "puc"
local n = 0
local lives = {["never listened"] = "never", ["was refused by msgListen"] = "refused",
  ["listened"] = "listened"}
for _, lifeText in ipairs({"never listened", "was refused by msgListen", "listened"}) do
  local life = lives[lifeText]
  for _, call in ipairs({"send", "msgListen", "getSystemMetrics"}) do
    for _, object in ipairs({"before", "after"}) do
      n = n + 1
      t.case(string.format("a state that %s, an object made %s require, calling %s", lifeText,
        object, call), function()
        local out = string.format("finalizers_%s_%d.txt", runtime, n)
        os.remove(out)
        local pid = host.spawn(arg[0], "case", life, call, object, out)
        t.truthy(pid, "spawn")
        t.eq(host.wait(pid, 60000), 0, "the host's exit status")
        local got = lines(out)
        os.remove(out)
        local i = 1
        if life == "refused" then
          t.eq(got[i], "refused 0", "the refused msgListen")
          i = i + 1
        elseif life == "listened" then
          t.eq(got[i], "listened yes", "msgListen")
          i = i + 1
        end
        local metrics = got[i] and got[i]:match("^metrics (%-?%d+)$")
        t.truthy(metrics, "the utility before the close: " .. tostring(got[i]))
        local want = ({
          send = "send 41",
          -- Newer objects find the state as it was; older ones find it closing: refused.
          msgListen = object == "after" and "msgListen subclassed" or "msgListen 0",
          getSystemMetrics = "getSystemMetrics " .. metrics,
        })[call]
        t.eq(got[i + 1], want, "what the finalizer got")
        t.eq(#got, i + 1, "lines written")
      end)
    end
  end
end

t.done()
