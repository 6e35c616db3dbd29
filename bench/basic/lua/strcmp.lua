-- Comparing short texts in a loop: equality, order, and a slice.
local t0 = os.clock()
local n = 0
for i = 1, 2000000 do
  local w = string.char(65 + i % 7) .. "x"
  if w == "Cx" then n = n + 1 end
  if w ~= "Dx" and w > "B" then n = n + 2 end
  if string.sub(w, 1, 1) <= "C" then n = n + 4 end
end
print("result " .. n)
print("elapsed_ms " .. string.format("%.1f", (os.clock() - t0) * 1000))
