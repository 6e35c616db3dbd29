-- 5 million reads and writes of a field of a table holding 50 others.
local o = {}
for k = 1, 50 do o["f" .. k] = 0 end
o.v = 0
local t0 = os.clock()
for i = 1, 5000000 do o.v = o.v + 1 end
print("result " .. o.v)
print("elapsed_ms " .. string.format("%.1f", (os.clock() - t0) * 1000))
