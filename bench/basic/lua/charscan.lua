-- A text read a character at a time: sub into a string, compared, and its code taken.
local t0 = os.clock()
local s = "The quick brown fox jumps over the lazy dog 0123456789"
local n = 0
for k = 1, 20000 do
  for i = 1, #s do
    local c = string.sub(s, i, i)
    if c >= "a" and c <= "z" then n = n + string.byte(c) - 96 else n = n + 1 end
  end
end
print("result " .. n)
print("elapsed_ms " .. string.format("%.1f", (os.clock() - t0) * 1000))
