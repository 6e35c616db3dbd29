-- 5 million reads and writes of a module-level variable (an upvalue).
local v = 0
local t0 = os.clock()
for i = 1, 5000000 do v = v + 1 end
print("result " .. v)
print("elapsed_ms " .. string.format("%.1f", (os.clock() - t0) * 1000))
