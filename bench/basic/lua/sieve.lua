-- Sieve of Eratosthenes to 5 million: counts the primes.
local t0 = os.clock()
local flags = {}
for i = 1, 5000000 do flags[i] = 0 end
local n = 0
for i = 2, 5000000 do
  if flags[i] == 0 then
    n = n + 1
    for j = i + i, 5000000, i do flags[j] = 1 end
  end
end
print("result " .. n)
print("elapsed_ms " .. string.format("%.1f", (os.clock() - t0) * 1000))
