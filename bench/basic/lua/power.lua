-- Powers in a loop: distances from the origin of points on a spiral, with ^ 2 and ^ 0.5.
local t0 = os.clock()
local d = 0.0
for i = 1, 1000000 do
  local x = i % 1000 - 500
  local y = (i // 1000) % 700 - 350
  d = d + (x ^ 2 + y ^ 2) ^ 0.5
end
local r = d / 1000
local f = math.floor(r)
if r - f > 0.5 or (r - f == 0.5 and f % 2 == 1) then f = f + 1 end
print("result " .. f)
print("elapsed_ms " .. string.format("%.1f", (os.clock() - t0) * 1000))
