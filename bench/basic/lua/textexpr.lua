-- The computation of calltext with the two functions' bodies written where they are called.
local t0 = os.clock()
local n = 0
for i = 1, 300000 do
  local s = "item " .. "'" .. "<" .. (i % 1000) .. ">" .. "'"
  n = n + #s
end
print("result " .. n)
print("elapsed_ms " .. string.format("%.1f", (os.clock() - t0) * 1000))
