-- The computation of calltext with each call's result first given to a local.
local function tag(n) return "<" .. n .. ">" end
local function quote(s) return "'" .. s .. "'" end
local t0 = os.clock()
local n = 0
for i = 1, 300000 do
  local t = tag(i % 1000)
  local q = quote(t)
  local s = "item " .. q
  n = n + #s
end
print("result " .. n)
print("elapsed_ms " .. string.format("%.1f", (os.clock() - t0) * 1000))
