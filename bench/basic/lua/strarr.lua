-- An array of short texts filled from concatenations and read back through slices.
local t0 = os.clock()
local a, n = {}, 0
for k = 1, 200 do
  for i = 1, 1000 do a[i] = string.char(65 + (i + k) % 26) .. "x" end
  for i = 1, 1000 do
    if string.sub(a[i], 1, 1) == "Q" then n = n + #a[i] end
  end
end
print("result " .. n)
print("elapsed_ms " .. string.format("%.1f", (os.clock() - t0) * 1000))
