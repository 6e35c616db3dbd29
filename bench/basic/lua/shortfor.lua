-- Counted loops: a checksum of a 300 x 300 grid (Lua has one integer type).
local t0 = os.clock()
local s = 0
for r = 1, 30 do
  for i = 1, 300 do
    for j = 1, 300 do s = (s + i * 7 + j * 3 + r) % 1000003 end
  end
end
print("result " .. s)
print("elapsed_ms " .. string.format("%.1f", (os.clock() - t0) * 1000))
