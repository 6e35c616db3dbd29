-- The computation of calltemp with the two functions' bodies written where they are called.
local t0 = os.clock()
local n = 0
for i = 1, 300000 do
  local t = "<" .. (i % 1000) .. ">"
  local q = "'" .. t .. "'"
  local s = "item " .. q
  n = n + #s
end
print("result " .. n)
print("elapsed_ms " .. string.format("%.1f", (os.clock() - t0) * 1000))
