-- 200,000 appends of one character to a growing string (a buffer table: Lua's own
-- way of growing a string).
local t0 = os.clock()
local buf = {}
for i = 1, 200000 do
  local x = string.char(65 + i % 26)
  buf[#buf + 1] = x
end
local t = table.concat(buf)
print("result " .. (#t + string.byte(t, 100000)))
print("elapsed_ms " .. string.format("%.1f", (os.clock() - t0) * 1000))
