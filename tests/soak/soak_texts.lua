-- What both sides of the soak share: a seeded generator, the texts it picks, a checksum, and the
-- sending loop itself. The same seed gives the same texts on every platform.
local M = {}

-- Park and Miller's minimal standard generator: exact in Lua's doubles. next(n) gives 0..n-1.
function M.generator(seed)
  local x = seed % 2147483646 + 1
  return function(n)
    x = x * 16807 % 2147483647
    return x % n
  end
end

M.maxLength = 4096
local poolSize = 65536

-- A pool of random bytes drawn from lowest..255, with room for the longest text behind any start.
local function pool(random, lowest)
  local chunks, chunk = {}, {}
  for i = 1, poolSize + M.maxLength do
    chunk[#chunk + 1] = lowest + random(256 - lowest)
    if #chunk == 1024 then
      chunks[#chunks + 1] = string.char(unpack(chunk))
      chunk = {}
    end
  end
  chunks[#chunks + 1] = string.char(unpack(chunk))
  return table.concat(chunks)
end

-- Adler-32 of s. Sums of at most 4 KiB of bytes stay exact without reducing them on the way.
function M.checksum(s)
  local byte, n, a, b, i = string.byte, #s, 1, 0, 1
  assert(n <= M.maxLength, "text longer than the exact range of the sums")
  while i + 7 <= n do
    local c1, c2, c3, c4, c5, c6, c7, c8 = byte(s, i, i + 7)
    a = a + c1; b = b + a; a = a + c2; b = b + a; a = a + c3; b = b + a; a = a + c4; b = b + a
    a = a + c5; b = b + a; a = a + c6; b = b + a; a = a + c7; b = b + a; a = a + c8; b = b + a
    i = i + 8
  end
  for k = i, n do
    a = a + byte(s, k)
    b = b + a
  end
  return b % 65521 * 65536 + a % 65521
end

-- The texts of a seed, one per call: random length 0..4096, random bytes. Half of them are drawn
-- from all 256 byte values and so are usually cut at an early zero byte; the others hold no zero
-- and arrive whole. Gives the text and what a receiver must get: the text up to its first zero.
function M.texts(seed)
  local random = M.generator(seed)
  local any, nonZero = pool(random, 0), pool(random, 1)
  return function()
    local source = random(2) == 0 and any or nonZero
    local start, length = 1 + random(poolSize), random(M.maxLength + 1)
    local text = source:sub(start, start + length - 1)
    local zero = text:find("\0", 1, true)
    return text, zero and text:sub(1, zero - 1) or text
  end
end

-- The line that both sides write for one text that reached its receiver.
function M.record(text) return #text .. " " .. M.checksum(text) .. "\n" end

-- Sends `count` texts of `seed` to `target` and writes one record per text to `path`, then the
-- line "end <count> <wrong results> <first wrong message> <seconds>". Gives the number of
-- results that were not `result`.
function M.sendAll(send, target, count, seed, result, path)
  local out = assert(io.open(path, "wb"))
  local next = M.texts(seed)
  local wrong, firstWrong = 0, 0
  local started = os.clock()
  for i = 1, count do
    local text, expected = next()
    out:write(M.record(expected))
    if send(target, text) ~= result then
      wrong = wrong + 1
      if firstWrong == 0 then firstWrong = i end
    end
  end
  out:write(string.format("end %d %d %d %.2f\n", count, wrong, firstWrong, os.clock() - started))
  out:close()
  return wrong
end

return M
