-- String scanning: a text of 100,000 words taken apart with find, sub, upper and #.
local t0 = os.clock()
local buf = {}
for i = 1, 100000 do
  buf[#buf + 1] = string.char(97 + (i * 7) % 26) .. string.char(97 + (i * 3) % 26) ..
    string.sub("qrstuvw", 1, i % 6) .. " "
end
local t = table.concat(buf)
local n, p = 0, 1
while p < #t do
  local q = string.find(t, " ", p, true)
  local w = string.upper(string.sub(t, p, q - 1))
  if string.find("AEIOU", string.sub(w, 1, 1), 1, true) then n = n + #w end
  n = n + string.byte(w, #w) % 3
  p = q + 1
end
print("result " .. n)
print("elapsed_ms " .. string.format("%.1f", (os.clock() - t0) * 1000))
