-- The twin of subacc: Lua passes nothing by reference, so the function gives the new total
-- (as funcacc does).
local function tally(total, n) return total + n * 3 - 1 end
local t0 = os.clock()
local t = 0
for i = 1, 3000000 do
  t = tally(t, i % 7)
end
print("result " .. t)
print("elapsed_ms " .. string.format("%.1f", (os.clock() - t0) * 1000))
