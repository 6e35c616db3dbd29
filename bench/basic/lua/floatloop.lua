-- Floating-point arithmetic in a counted loop.
local t0 = os.clock()
local x = 0.0
for i = 1, 3000000 do x = x + i * 0.5 / (i + 1.0) end
print("result " .. x)
print("elapsed_ms " .. string.format("%.1f", (os.clock() - t0) * 1000))
