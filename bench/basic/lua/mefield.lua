-- 5 million reads and writes of a field through self.
local Obj = {}
Obj.__index = Obj
function Obj:run()
  self.v = 0
  for i = 1, 5000000 do self.v = self.v + 1 end
  return self.v
end
local o = setmetatable({ v = 0 }, Obj)
local t0 = os.clock()
print("result " .. o:run())
print("elapsed_ms " .. string.format("%.1f", (os.clock() - t0) * 1000))
