-- The twin of ifmax choosing in one expression.
local function larger(a, b) return a > b and a or b end
local t0 = os.clock()
local s = 0
for i = 1, 3000000 do
  s = s + larger(i & 1023, 500)
end
print("result " .. s)
print("elapsed_ms " .. string.format("%.1f", (os.clock() - t0) * 1000))
