-- The twin of subacc as a function whose value the caller assigns to its local.
local function tallied(total, n) return total + n * 3 - 1 end
local t0 = os.clock()
local t = 0
for i = 1, 3000000 do
  t = tallied(t, i % 7)
end
print("result " .. t)
print("elapsed_ms " .. string.format("%.1f", (os.clock() - t0) * 1000))
