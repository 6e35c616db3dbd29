-- 5 million reads and writes of a field of a record.
local pt = { x = 0, y = 0 }
local t0 = os.clock()
for i = 1, 5000000 do pt.x = pt.x + 1 end
print("result " .. pt.x)
print("elapsed_ms " .. string.format("%.1f", (os.clock() - t0) * 1000))
