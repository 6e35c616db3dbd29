-- Double arithmetic in a counted loop of 10 million steps.
local t0 = os.clock()
local x = 0.0
for i = 1, 10000000 do x = x * 0.999 + 1.5 end
print("result " .. math.floor(x * 1000))
print("elapsed_ms " .. string.format("%.1f", (os.clock() - t0) * 1000))
