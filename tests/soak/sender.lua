-- The sending side of the soak, started by the receiver in a process of its own:
--   sender.lua TARGET COUNT SEED RESULT RECORDS
-- sends COUNT texts of SEED to the window TARGET, writes one record per text to RECORDS and
-- exits with 0 when every result was RESULT, the receiving window's own result, and 1 otherwise.
package.path = (arg[0]:match("^(.*[/\\])") or "") .. "?.lua;" .. package.path
local texts = require "soak_texts"
local m = require "tovrel"

local target, count, seed, result, records = tonumber(arg[1]), tonumber(arg[2]),
  tonumber(arg[3]), tonumber(arg[4]), arg[5]
assert(target and count and seed and result and records, "usage: sender.lua TARGET COUNT SEED RESULT RECORDS")
host.exit(texts.sendAll(m.send, target, count, seed, result, records) == 0 and 0 or 1)
