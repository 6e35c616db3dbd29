-- The twin of arrparam with the loops written where the table is.
local t0 = os.clock()
local a, s = {}, 0
for i = 1, 2000 do
  for k = 1, 1000 do a[k] = (i * k) % 1009 end
  local w = 0
  for k = 1, 1000 do w = (w + a[k] * i) % 1000003 end
  s = (s + w) % 1000003
end
print("result " .. s)
print("elapsed_ms " .. string.format("%.1f", (os.clock() - t0) * 1000))
