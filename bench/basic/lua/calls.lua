-- 5 million calls of a two-argument function.
local function add2(a, b) return a + b end
local t0 = os.clock()
local s = 0
for i = 1, 5000000 do s = add2(s, 1) end
print("result " .. s)
print("elapsed_ms " .. string.format("%.1f", (os.clock() - t0) * 1000))
