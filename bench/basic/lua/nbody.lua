-- Float arrays: 50,000 steps of five bodies pulling on each other.
local t0 = os.clock()
local x, y, vx, vy, m = {}, {}, {}, {}, {}
for i = 1, 5 do
  x[i] = i * 1.5
  y[i] = (i % 3) - 1.25
  vx[i] = 0.0
  vy[i] = 0.1 * i
  m[i] = 1 + i * 0.25
end
for s = 1, 50000 do
  for i = 1, 4 do
    for j = i + 1, 5 do
      local dx = x[j] - x[i]
      local dy = y[j] - y[i]
      local d2 = dx * dx + dy * dy + 0.01
      local f = 0.001 / (d2 * math.sqrt(d2))
      vx[i] = vx[i] + dx * f * m[j]
      vy[i] = vy[i] + dy * f * m[j]
      vx[j] = vx[j] - dx * f * m[i]
      vy[j] = vy[j] - dy * f * m[i]
    end
  end
  for i = 1, 5 do
    x[i] = x[i] + vx[i] * 0.01
    y[i] = y[i] + vy[i] * 0.01
  end
end
local e = 0.0
for i = 1, 5 do e = e + m[i] * (vx[i] * vx[i] + vy[i] * vy[i]) end
print("result " .. math.floor(e * 1000000))
print("elapsed_ms " .. string.format("%.1f", (os.clock() - t0) * 1000))
