-- The twin of shortcall (Lua has one integer type).
local function clamp(v, lo, hi)
  if v < lo then return lo end
  if v > hi then return hi end
  return v
end
local t0 = os.clock()
local s = 0
for i = 1, 3000000 do s = s + clamp(i % 1000, 100, 900) end
print("result " .. s)
print("elapsed_ms " .. string.format("%.1f", (os.clock() - t0) * 1000))
