-- String building: appends, then takes lengths and restarts.
local t0 = os.clock()
local n, t = 0, ""
for i = 1, 300000 do
  t = t .. "ab" .. string.char(65 + i % 26)
  if #t > 3000 then
    n = n + #t
    t = ""
  end
end
print("result " .. (n + #t))
print("elapsed_ms " .. string.format("%.1f", (os.clock() - t0) * 1000))
