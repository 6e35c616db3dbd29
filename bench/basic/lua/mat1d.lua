-- The twin of mat2d with the matrices in one dimension (row-major, 80 x 80).
local t0 = os.clock()
local a, b, c = {}, {}, {}
for i = 1, 80 do
  for j = 1, 80 do
    a[(i - 1) * 80 + j - 1] = (i + 2 * j) % 11 - 5.0
    b[(i - 1) * 80 + j - 1] = (3 * i + j) % 7 - 3.0
  end
end
for r = 1, 4 do
  for i = 1, 80 do
    for j = 1, 80 do
      local s = 0.0
      for k = 1, 80 do s = s + a[(i - 1) * 80 + k - 1] * b[(k - 1) * 80 + j - 1] end
      c[(i - 1) * 80 + j - 1] = s + r
    end
  end
end
local sum = 0.0
for i = 1, 80 do
  for j = 1, 80 do sum = sum + c[(i - 1) * 80 + j - 1] * ((i + j) % 3) end
end
print("result " .. math.floor(sum))
print("elapsed_ms " .. string.format("%.1f", (os.clock() - t0) * 1000))
