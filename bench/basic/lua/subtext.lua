-- The computation of calltemp with procedures that give their texts through a parameter
-- passed by reference: Lua has none, so each writes a field of a table it is given.
local function tagto(r, n) r.s = "<" .. n .. ">" end
local function quoteto(r, s) r.s = "'" .. s .. "'" end
local t0 = os.clock()
local n = 0
local t, q = {}, {}
for i = 1, 300000 do
  tagto(t, i % 1000)
  quoteto(q, t.s)
  local s = "item " .. q.s
  n = n + #s
end
print("result " .. n)
print("elapsed_ms " .. string.format("%.1f", (os.clock() - t0) * 1000))
