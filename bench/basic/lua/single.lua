-- Arithmetic over an array of halves and quarters (Lua has no Single: its Doubles give the
-- same exact sums).
local t0 = os.clock()
local a, s, n = {}, 0, 0
for i = 1, 1000 do a[i] = (i % 100) * 0.5 end
for k = 1, 1000 do
  s = k * 0.25
  for i = 1, 1000 do s = s + a[i] * a[i] - a[i] * 0.5 end
  if s > 808550 then n = n + 1 end
end
print("result " .. math.floor(n * 1000000 + math.floor(s)))
print("elapsed_ms " .. string.format("%.1f", (os.clock() - t0) * 1000))
