-- Functions given strings and giving them back: a letter wrapped in brackets, and a count
-- of one letter in the result.
local function wrap(s) return "[" .. s .. "]" end
local function count(s, c)
  local n = 0
  for i = 1, #s do
    if string.sub(s, i, i) == c then n = n + 1 end
  end
  return n
end
local t0 = os.clock()
local n = 0
for i = 1, 200000 do
  local c = string.char(97 + i % 26)
  local w = wrap(c)
  n = n + count(w, "a") + #w
end
print("result " .. n)
print("elapsed_ms " .. string.format("%.1f", (os.clock() - t0) * 1000))
