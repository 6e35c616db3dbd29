-- Ifs without an else in a loop, their branches mostly taken: 3 million passes.
local t0 = os.clock()
local a, b, c = 0, 0, 0
for i = 1, 3000000 do
  if i % 3 ~= 0 then a = a + 1 end
  if i > 100 then b = b + 2 end
  if (i & 7) ~= 5 then
    c = c + a % 5
  end
end
print("result " .. (a + b + c))
print("elapsed_ms " .. string.format("%.1f", (os.clock() - t0) * 1000))
