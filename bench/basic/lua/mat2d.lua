-- Product of two 80 x 80 matrices indexed in two dimensions (tables of rows), 4 times.
local t0 = os.clock()
local a, b, c = {}, {}, {}
for i = 1, 80 do
  a[i], b[i], c[i] = {}, {}, {}
  for j = 1, 80 do
    a[i][j] = (i + 2 * j) % 11 - 5.0
    b[i][j] = (3 * i + j) % 7 - 3.0
  end
end
for r = 1, 4 do
  for i = 1, 80 do
    for j = 1, 80 do
      local s = 0.0
      for k = 1, 80 do s = s + a[i][k] * b[k][j] end
      c[i][j] = s + r
    end
  end
end
local sum = 0.0
for i = 1, 80 do
  for j = 1, 80 do sum = sum + c[i][j] * ((i + j) % 3) end
end
print("result " .. math.floor(sum))
print("elapsed_ms " .. string.format("%.1f", (os.clock() - t0) * 1000))
