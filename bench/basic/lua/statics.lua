-- A generator keeping its state in an upvalue, called 2 million times from a loop.
local seed = 0
local function nextrand()
  seed = (seed * 1103 + 12345) % 32768
  return seed
end
local t0 = os.clock()
local n = 0
for i = 1, 2000000 do
  if nextrand() < 16384 then n = n + 1 end
end
print("result " .. n)
print("elapsed_ms " .. string.format("%.1f", (os.clock() - t0) * 1000))
