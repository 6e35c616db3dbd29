-- Integer arithmetic in a counted loop.
local t0 = os.clock()
local s = 0
for i = 1, 3000000 do s = (s + i * 3) % 1000003 end
print("result " .. s)
print("elapsed_ms " .. string.format("%.1f", (os.clock() - t0) * 1000))
