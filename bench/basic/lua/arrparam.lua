-- A table given to a function that fills it and one that reads it back, 2,000 times
-- over 1,000 elements.
local function fill(seed, a)
  for k = 1, 1000 do a[k] = (seed * k) % 1009 end
end
local function weigh(n, a)
  local s = 0
  for k = 1, 1000 do s = (s + a[k] * n) % 1000003 end
  return s
end
local t0 = os.clock()
local a, s = {}, 0
for i = 1, 2000 do
  fill(i, a)
  s = (s + weigh(i, a)) % 1000003
end
print("result " .. s)
print("elapsed_ms " .. string.format("%.1f", (os.clock() - t0) * 1000))
