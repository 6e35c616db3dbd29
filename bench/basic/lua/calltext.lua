-- String functions used inside expressions: a tag around a number, nested, concatenated
-- and measured, 300,000 times.
local function tag(n) return "<" .. n .. ">" end
local function quote(s) return "'" .. s .. "'" end
local t0 = os.clock()
local n = 0
for i = 1, 300000 do
  local s = "item " .. quote(tag(i % 1000))
  n = n + #s
end
print("result " .. n)
print("elapsed_ms " .. string.format("%.1f", (os.clock() - t0) * 1000))
