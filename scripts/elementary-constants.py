#!/usr/bin/env python3
"""Constants of the run time's sine, cosine, arctangent, exponential, logarithm and power
(store/elementary.h).

Prints the C++ block of constants that elementary.h holds between its "generated" marks
(scripts/format.sh then lays it out): the parts of pi/2 and ln 2, the polynomials
(interpolated at Chebyshev nodes in 60-digit arithmetic, near the best approximation of
their degree) and the three tables. With
`--check COUNT [SEED]` it instead runs the same algorithms in Python's doubles (the same
IEEE operations as the C++) against 40-digit references and prints the worst error of each
in units in the last place.

Needs python3-mpmath; only to regenerate or check, never to build.
"""
import random
import struct
import sys

import mpmath as mp

mp.mp.dps = 60


def bits(x):
    return struct.unpack('<Q', struct.pack('<d', x))[0]


def from_bits(b):
    return struct.unpack('<d', struct.pack('<Q', b))[0]


def round_bits(v, nbits):
    """v rounded to nbits significant bits."""
    e = mp.floor(mp.log(abs(v), 2))
    q = mp.mpf(2) ** (e - nbits + 1)
    return float(mp.nint(v / q) * q)


def round_step(v, step):
    return float(mp.nint(v / step) * step)


def interpolate(f, a, b, degree):
    """Coefficients (lowest first) of the polynomial through f at Chebyshev nodes of [a, b]."""
    n = degree + 1
    xs = [(a + b) / 2 + (b - a) / 2 * mp.cos(mp.pi * (2 * k + 1) / (2 * n)) for k in range(n)]
    a_ = mp.matrix([[x ** j for j in range(n)] for x in xs])
    c = mp.lu_solve(a_, mp.matrix([f(x) for x in xs]))
    return [float(c[j]) for j in range(n)]


# sine and cosine: x = n pi/2 + r, |r| <= pi/4, pi/2 in three parts of which n times the
# first two are exact for n < 2^20.
PIO2 = mp.pi / 2
P1 = round_bits(PIO2, 33)
P2 = round_bits(PIO2 - P1, 33)
P3 = float(PIO2 - P1 - P2)
INVPIO2 = float(2 / mp.pi)
ZMAX = (mp.pi / 4) ** 2 * mp.mpf('1.0001')


def sin_tail(z):  # (sin r - r) / r^3, z = r^2
    if z < mp.mpf('1e-40'):
        return -mp.mpf(1) / 6 + z / 120
    s = mp.sqrt(z)
    return (mp.sin(s) - s) / (z * s)


def cos_tail(z):  # (cos r - 1 + r^2/2) / r^4
    if z < mp.mpf('1e-40'):
        return mp.mpf(1) / 24 - z / 720
    s = mp.sqrt(z)
    return (mp.cos(s) - 1 + z / 2) / (z * z)


SIN = interpolate(sin_tail, mp.mpf(0), ZMAX, 5)
COS = interpolate(cos_tail, mp.mpf(0), ZMAX, 5)

# exponential: x = k ln2/128 + r, |r| <= ln2/256; 2^(j/128) in two parts.
EXP_N = 128
LN2N = mp.log(2) / EXP_N
L1 = round_bits(LN2N, 32)  # k * L1 exact for |k| < 2^21
L2 = float(LN2N - L1)
INVLN2N = float(EXP_N / mp.log(2))
EXP_R = mp.log(2) / 256 * mp.mpf('1.01')


def exp_tail(r):  # (e^r - 1 - r) / r^2
    if abs(r) < mp.mpf('1e-30'):
        return mp.mpf(1) / 2 + r / 6
    return (mp.exp(r) - 1 - r) / (r * r)


EXP = interpolate(exp_tail, -EXP_R, EXP_R, 3)
EXP_TABLE = []
for j in range(EXP_N):
    v = mp.mpf(2) ** (mp.mpf(j) / EXP_N)
    EXP_TABLE.append((float(v), float(v - float(v))))

# logarithm: x = 2^e m, m in [1, 2); the top 7 bits of m pick c = k/512 near 1/m, so that
# r = m c - 1 is small, and log x = e ln2 - log c + log(1 + r). The first entry is c = 1
# and the last c = 1/2, which make r exact where the result is near 0. The high parts of
# ln2 and of -log c are on a grid of 2^-42, so that e ln2_hi - log c_hi is exact.
LN2 = mp.log(2)
LN2HI = round_step(LN2, mp.mpf(2) ** -42)
LN2LO = float(LN2 - LN2HI)
LOG_TABLE = []
for i in range(128):
    if i == 0:
        k = 512
    elif i == 127:
        k = 256
    else:
        k = int(mp.nint(512 / (1 + (mp.mpf(i) + mp.mpf('0.5')) / 128)))
    v = -mp.log(mp.mpf(k) / 512)
    hi = round_step(v, mp.mpf(2) ** -42)
    LOG_TABLE.append((k, hi, float(v - hi)))
LOG_R = mp.mpf(1) / 128 * mp.mpf('1.02')


def log_tail(r):  # (log(1 + r) - r) / r^2
    if abs(r) < mp.mpf('1e-30'):
        return -mp.mpf(1) / 2 + r / 3
    return (mp.log1p(r) - r) / (r * r)


LOG = interpolate(log_tail, -LOG_R, LOG_R, 6)

# arctangent: between 2^-7 and 2^7, atan x = atan c + atan((x - c)/(1 + x c)) for c the
# middle of x's sixteenth of a binade (the table: 14 binades of 16); below 2^-7 (and for
# 1/x past 2^7) the series to x^9 directly.
PIO2HI = float(PIO2)
PIO2LO = float(PIO2 - PIO2HI)
ATAN = [float(mp.mpf(-1) / 3), float(mp.mpf(1) / 5), float(mp.mpf(-1) / 7), float(mp.mpf(1) / 9)]
ATAN_FIRST = bits(2.0 ** -7) >> 48
ATAN_TABLE = []
for key in range(ATAN_FIRST, bits(2.0 ** 7) >> 48):
    v = mp.atan(mp.mpf(from_bits((key << 48) | (1 << 47))))
    ATAN_TABLE.append((float(v), float(v - float(v))))

# --- the algorithms in doubles, as elementary.h has them --------------------------------
MAGIC = 6755399441055744.0  # 1.5 * 2^52: adding it rounds to an integer


def two_sum(a, b):
    s = a + b
    bb = s - a
    return s, (a - (s - bb)) + (b - bb)


def poly4(c, x):  # c0 + c1 x + c2 x^2 + c3 x^3, in two halves
    return (c[0] + c[1] * x) + (x * x) * (c[2] + c[3] * x)


def poly6(c, x):  # c0 + ... + c5 x^5, in three pairs
    x2 = x * x
    return ((c[0] + c[1] * x) + x2 * (c[2] + c[3] * x)) + (x2 * x2) * (c[4] + c[5] * x)


def poly7(c, x):  # c0 + ... + c6 x^6
    x2 = x * x
    return ((c[0] + c[1] * x) + x2 * (c[2] + c[3] * x)) + (x2 * x2) * ((c[4] + c[5] * x) + x2 * c[6])


def reduce_pio2(x):
    t = x * INVPIO2 + MAGIC
    n = t - MAGIC
    hi = x - n * P1
    r, lo = two_sum(hi, -(n * P2))
    lo -= n * P3
    rr = r + lo
    return bits(t) & 3, rr, (r - rr) + lo


def sin_kernel(r, lo):
    z = r * r
    return r + (r * z * poly6(SIN, z) + lo * (1 - 0.5 * z))


def cos_kernel(r, lo):
    z = r * r
    hz = 0.5 * z
    w = 1 - hz
    return w + (((1 - w) - hz) + (z * z * poly6(COS, z) - r * lo))


def py_sin(x):
    q, r, lo = reduce_pio2(x)
    v = cos_kernel(r, lo) if q & 1 else sin_kernel(r, lo)
    return -v if q & 2 else v


def py_cos(x):
    q, r, lo = reduce_pio2(x)
    v = sin_kernel(r, lo) if q & 1 else cos_kernel(r, lo)
    return -v if (q + 1) & 2 else v


def py_atan(x):
    a = abs(x)
    if not a >= 2.0 ** -7:
        if not a >= 2.0 ** -27:
            return x
        z = a * a
        v = a + a * z * poly4(ATAN, z)
    elif a < 2.0 ** 7:
        key = bits(a) >> 48
        c = from_bits((key << 48) | (1 << 47))
        hi, lo = ATAN_TABLE[key - ATAN_FIRST]
        u = (a - c) / (1 + a * c)
        z = u * u
        v = hi + (u + (u * z * poly4(ATAN, z) + lo))
    else:
        t = 1 / a
        z = t * t
        v = PIO2HI - (t + (t * z * poly4(ATAN, z) - PIO2LO))
    return -v if x < 0 else v


def py_exp(x):
    return exp_parts(x, 0.0)


def exp_parts(x, tail):  # e^(x + tail)
    t = x * INVLN2N + MAGIC
    kf = t - MAGIC
    k = bits(t) & 0xffffffff
    if k >= 2 ** 31:
        k -= 2 ** 32
    r = ((x - kf * L1) - kf * L2) + tail
    hi, lo = EXP_TABLE[k & 127]
    q = r + r * r * poly4(EXP, r)
    return (hi + (hi * q + lo)) * from_bits(((k >> 7) + 1023) << 52)


def log_parts(x):  # log x = hi + lo
    b = bits(x)
    e = (b >> 52) - 1023
    mb = (b & ((1 << 52) - 1)) | (1023 << 52)
    k, thi, tlo = LOG_TABLE[(mb >> 45) & 127]
    m = from_bits(mb)
    mhi = from_bits(mb & ~1023)
    c = k / 512
    r = (mhi * c - 1) + (m - mhi) * c
    s, err = two_sum(e * LN2HI + thi, r)
    tail = ((e * LN2LO + tlo) + err) + r * r * poly7(LOG, r)
    hi = s + tail
    return hi, (s - hi) + tail


def py_log(x):
    return log_parts(x)[0]


def two_product(a, b):
    p = a * b
    ca, cb = 134217729.0 * a, 134217729.0 * b
    ah, bh = ca - (ca - a), cb - (cb - b)
    al, bl = a - ah, b - bh
    return p, ((ah * bh - p) + ah * bl + al * bh) + al * bl


def py_pow(x, y):  # x > 0 and |y log x| <= 708 (elementary.h hands the others on)
    hi, lo = log_parts(x)
    t, err = two_product(y, hi)
    return exp_parts(t, err + y * lo)


def ulps(got, ref):
    refd = float(ref)
    if refd == 0:
        return 0.0
    u = abs(from_bits(bits(abs(refd)) + 1) - abs(refd))
    return float(abs(mp.mpf(got) - ref) / u)


def check(count, seed):
    random.seed(seed)
    mp.mp.dps = 40
    worst = {}

    def one(name, f, ref, x):
        e = ulps(f(x), ref(mp.mpf(x)))
        if e > worst.get(name, (0, 0))[0]:
            worst[name] = (e, x)

    for _ in range(count):
        x = random.uniform(-10, 10) * 10 ** random.uniform(-3, 5.1)
        one('sin', py_sin, mp.sin, x)
        one('cos', py_cos, mp.cos, x)
        one('atan', py_atan, mp.atan, random.choice([-1, 1]) * 10 ** random.uniform(-9, 9))
        one('exp', py_exp, mp.exp, random.uniform(-708, 708) * 10 ** random.uniform(-8, 0))
        one('log', py_log, mp.log, 10 ** random.uniform(-300, 300))
        one('log near 1', py_log, mp.log, 1 + random.uniform(-0.02, 0.02) * 10 ** random.uniform(-10, 0))
    for _ in range(count):
        x, y = 10 ** random.uniform(-30, 30), random.uniform(-20, 20) * 10 ** random.uniform(-3, 1)
        if abs(y * mp.log(x)) <= 700:
            one('pow', lambda v: py_pow(v, y), lambda v: mp.power(v, mp.mpf(y)), x)
    for n in [random.randrange(1, 900000) for _ in range(count // 4)]:
        x = float(n * mp.pi / 2)
        one('sin near n pi/2', py_sin, mp.sin, x)
        one('cos near n pi/2', py_cos, mp.cos, x)
    for name, (e, x) in sorted(worst.items()):
        print(f'{name:18} {e:.4f} ulp at {x!r}')


def hexlist(values, per_line, indent='    '):
    lines = []
    for i in range(0, len(values), per_line):
        lines.append(indent + ', '.join(values[i:i + per_line]) + ',')
    return '\n'.join(lines)


def emit():
    h = float.hex
    out = ['// --- generated by scripts/elementary-constants.py: do not edit by hand']
    out.append(f'inline constexpr double kInvPio2 = {h(INVPIO2)};')
    out.append(f'inline constexpr double kPio2[3] = {{{h(P1)}, {h(P2)}, {h(P3)}}};')
    out.append(f'inline constexpr double kSin[6] = {{\n{hexlist([h(c) for c in SIN], 2)}\n}};')
    out.append(f'inline constexpr double kCos[6] = {{\n{hexlist([h(c) for c in COS], 2)}\n}};')
    out.append(f'inline constexpr double kPio2Hi = {h(PIO2HI)}, kPio2Lo = {h(PIO2LO)};')
    out.append(f'inline constexpr double kAtan[4] = {{\n{hexlist([h(c) for c in ATAN], 2)}\n}};')
    out.append(f'inline constexpr uint64_t kAtanFirst = {ATAN_FIRST:#x};')
    out.append(f'inline constexpr AtanEntry kAtanTable[{len(ATAN_TABLE)}] = {{')
    out.append(hexlist([f'{{{h(a)}, {h(b)}}}' for a, b in ATAN_TABLE], 2))
    out.append('};')
    out.append(f'inline constexpr double kInvLn2N = {h(INVLN2N)};')
    out.append(f'inline constexpr double kLn2N[2] = {{{h(L1)}, {h(L2)}}};')
    out.append(f'inline constexpr double kExp[4] = {{\n{hexlist([h(c) for c in EXP], 2)}\n}};')
    out.append('inline constexpr ExpEntry kExpTable[128] = {')
    out.append(hexlist([f'{{{h(a)}, {h(b)}}}' for a, b in EXP_TABLE], 2))
    out.append('};')
    out.append(f'inline constexpr double kLn2[2] = {{{h(LN2HI)}, {h(LN2LO)}}};')
    out.append(f'inline constexpr double kLog[7] = {{\n{hexlist([h(c) for c in LOG], 2)}\n}};')
    out.append('inline constexpr LogEntry kLogTable[128] = {')
    out.append(hexlist([f'{{{h(k / 512)}, {h(a)}, {h(b)}}}' for k, a, b in LOG_TABLE], 1))
    out.append('};')
    out.append('// --- end of the generated constants')
    print('\n'.join(out))


if __name__ == '__main__':
    if len(sys.argv) > 1 and sys.argv[1] == '--check':
        check(int(sys.argv[2]) if len(sys.argv) > 2 else 20000, int(sys.argv[3]) if len(sys.argv) > 3 else 1)
    else:
        emit()
