-- 20 million steps of a loop over plain local variables.
local t0 = os.clock()
local a, b = 0, 1
for i = 1, 20000000 do
  a = a + b
  b = 3 - b
end
print("result " .. a)
print("elapsed_ms " .. string.format("%.1f", (os.clock() - t0) * 1000))
