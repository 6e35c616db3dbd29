-- The twin of subme with the method called through another variable.
local Acc = {}
Acc.__index = Acc
function Acc:add(n) self.total = self.total + n end
local t0 = os.clock()
local o = setmetatable({ total = 0 }, Acc)
for i = 1, 3000000 do o:add(i % 5) end
print("result " .. o.total)
print("elapsed_ms " .. string.format("%.1f", (os.clock() - t0) * 1000))
