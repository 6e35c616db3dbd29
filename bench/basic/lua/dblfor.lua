-- A For over a Double with a fractional step: a Riemann sum of x * x - x / 2 over
-- [0, 1000), step 0.0005, two million steps.
local t0 = os.clock()
local s = 0.0
for x = 0.0, 999.9999, 0.0005 do
  s = s + x * x - x / 2
end
print("result " .. math.floor(s * 0.0005))
print("elapsed_ms " .. string.format("%.1f", (os.clock() - t0) * 1000))
