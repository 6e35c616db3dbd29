-- A counted loop of 50 million steps with a remainder.
local t0 = os.clock()
local n = 0
for i = 1, 50000000 do
  if i % 7 == 0 then n = n + 1 end
end
print("result " .. n)
print("elapsed_ms " .. string.format("%.1f", (os.clock() - t0) * 1000))
