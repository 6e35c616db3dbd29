-- string.sub and string.find: 1 million searches of a slice in a text.
local t0 = os.clock()
local s = "the quick brown fox jumps over the lazy dog"
local n = 0
for i = 1, 1000000 do
  local p = i % 40 + 1
  n = n + (string.find(s, string.sub(s, p, p + 2), 1, true) or 0)
end
print("result " .. n)
print("elapsed_ms " .. string.format("%.1f", (os.clock() - t0) * 1000))
