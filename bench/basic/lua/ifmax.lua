-- A function whose body chooses its value with an if, called in an expression.
local function larger(a, b)
  if a > b then
    return a
  else
    return b
  end
end
local t0 = os.clock()
local s = 0
for i = 1, 3000000 do
  s = s + larger(i & 1023, 500)
end
print("result " .. s)
print("elapsed_ms " .. string.format("%.1f", (os.clock() - t0) * 1000))
