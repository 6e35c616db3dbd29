-- The dispatch of selcase (Lua has no case statement: an if chain).
local t0 = os.clock()
local n = 0
for i = 1, 3000000 do
  local k = i % 10
  if k == 0 then n = n + 1
  elseif k == 1 or k == 2 then n = n + 3
  elseif k >= 3 and k <= 6 then n = n - 1
  elseif k > 8 then n = n + 5
  else n = n + 2 end
end
print("result " .. n)
print("elapsed_ms " .. string.format("%.1f", (os.clock() - t0) * 1000))
