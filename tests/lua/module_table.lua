local t = require "testlib"

t.group("module table")
t.case("require gives the global table with seven functions", function()
  local m = require "tovrel"
  t.eq(m, tovrel, "global tovrel")
  t.eq(package.loaded.tovrel, m, "package.loaded.tovrel")
  local names = {}
  for k, v in pairs(m) do
    t.eq(type(v), "function", k)
    names[#names + 1] = k
  end
  t.eq(#names, 7, "entries")
end)
t.done()
