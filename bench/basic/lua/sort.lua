-- Array sort: a bubble sort of 2000 pseudo-random integers.
local t0 = os.clock()
local a = {}
local seed = 12345
for i = 1, 2000 do
  seed = (seed * 1103 + 12345) % 65536
  a[i] = seed
end
for i = 1, 2000 - 1 do
  for j = 1, 2000 - i do
    if a[j] > a[j + 1] then a[j], a[j + 1] = a[j + 1], a[j] end
  end
end
print("result " .. (a[1] + a[2000 // 2] * 3 + a[2000] * 7))
print("elapsed_ms " .. string.format("%.1f", (os.clock() - t0) * 1000))
