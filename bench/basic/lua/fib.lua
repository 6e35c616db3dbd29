-- Recursive calls: fib(27).
local function fib(n)
  if n < 2 then return n end
  return fib(n - 1) + fib(n - 2)
end
local t0 = os.clock()
print("result " .. fib(27))
print("elapsed_ms " .. string.format("%.1f", (os.clock() - t0) * 1000))
