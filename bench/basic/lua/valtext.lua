-- Numbers read from texts: tonumber of decimals made with tostring, and # of numbers' texts.
local t0 = os.clock()
local s, n = 0.0, 0
for i = 1, 200000 do
  local t = tostring(i) .. ".25"
  s = s + tonumber(t)
  n = n + #tostring(i * 7) + 1
end
print("result " .. string.format("%.1f", s + n))
print("elapsed_ms " .. string.format("%.1f", (os.clock() - t0) * 1000))
