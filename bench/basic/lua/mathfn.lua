-- The elementary functions in a float loop: exp, cos, log, atan and sqrt, a million times.
local t0 = os.clock()
local s = 0.0
for i = 1, 1000000 do
  local x = i / 1000
  s = s + math.exp(-x) * math.cos(x) + math.log(x + 1) - math.atan(x) + math.sqrt(x)
end
print("result " .. math.floor(s))
print("elapsed_ms " .. string.format("%.1f", (os.clock() - t0) * 1000))
