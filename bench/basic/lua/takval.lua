-- Takeuchi's function: the twin of tak (Lua passes numbers by value either way).
local function tak(x, y, z)
  if y < x then return tak(tak(x - 1, y, z), tak(y - 1, z, x), tak(z - 1, x, y)) end
  return z
end
local t0 = os.clock()
print("result " .. (tak(22, 16, 8) + tak(18, 12, 6)))
print("elapsed_ms " .. string.format("%.1f", (os.clock() - t0) * 1000))
