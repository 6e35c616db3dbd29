-- Floats in a while loop: floor, truncation, abs, sqrt and conversions to integers.
local function fix(v) if v < 0 then return math.ceil(v) end return math.floor(v) end
local t0 = os.clock()
local x, m, n = -50000.0, 0.0, 0
while x < 50000 do
  local r = math.sqrt(math.abs(x))
  local k = math.floor(r * 10)
  n = math.fmod(n + k - fix(x / 7), 1000000)
  m = m + (x - math.floor(x / 3) * 3)
  x = x + 0.0625
end
print("result " .. (n + math.floor(m)))
print("elapsed_ms " .. string.format("%.1f", (os.clock() - t0) * 1000))
