-- For Each over an array of Longs: the sum, the largest and the count of odd elements,
-- 200 passes over 10,000 elements.
local t0 = os.clock()
local a = {}
for i = 1, 10000 do a[i] = (i * 7919) % 10007 end
local s, big, odd = 0, 0, 0
for k = 1, 200 do
  s = 0
  for _, x in ipairs(a) do
    s = s + x
    if x > big then big = x end
    if x % 2 == 1 then odd = odd + 1 end
  end
end
print("result " .. (s + big + odd))
print("elapsed_ms " .. string.format("%.1f", (os.clock() - t0) * 1000))
