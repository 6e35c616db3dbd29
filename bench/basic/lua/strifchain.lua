-- The chain of string tests of strselect (the same program: Lua has no Select Case).
local w = {"north", "east", "south", "west", "up", "down"}
local t0 = os.clock()
local n = 0
for i = 1, 1000000 do
  local s = w[i % 6 + 1]
  if s == "north" or s == "south" then n = n + 1
  elseif s == "east" then n = n + 2
  elseif s == "west" then n = n + 3
  else n = n + 5 end
end
print("result " .. n)
print("elapsed_ms " .. string.format("%.1f", (os.clock() - t0) * 1000))
