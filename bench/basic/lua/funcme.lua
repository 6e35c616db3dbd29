-- The twin of subme as a function called in an expression.
local Acc = {}
Acc.__index = Acc
function Acc.plus(t, n) return t + n end
function Acc:run()
  self.total = 0
  for i = 1, 3000000 do self.total = self.plus(self.total, i % 5) end
  return self.total
end
local o = setmetatable({ total = 0 }, Acc)
local t0 = os.clock()
print("result " .. o:run())
print("elapsed_ms " .. string.format("%.1f", (os.clock() - t0) * 1000))
