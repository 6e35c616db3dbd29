-- The twin of subme with the method called on the object named explicitly.
local Acc = {}
Acc.__index = Acc
function Acc:add(n) self.total = self.total + n end
function Acc:run()
  self.total = 0
  for i = 1, 3000000 do Acc.add(self, i % 5) end
  return self.total
end
local o = setmetatable({ total = 0 }, Acc)
local t0 = os.clock()
print("result " .. o:run())
print("elapsed_ms " .. string.format("%.1f", (os.clock() - t0) * 1000))
