-- A method called as a statement 3 million times, adding its argument to a field.
local Acc = {}
Acc.__index = Acc
function Acc:add(n) self.total = self.total + n end
function Acc:run()
  self.total = 0
  for i = 1, 3000000 do self:add(i % 5) end
  return self.total
end
local o = setmetatable({ total = 0 }, Acc)
local t0 = os.clock()
print("result " .. o:run())
print("elapsed_ms " .. string.format("%.1f", (os.clock() - t0) * 1000))
