// Currency arithmetic: exact 128-bit intermediates, half-even rounding, checked range.
#include "store/currency.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "store/numeric.h"
#include "store/storeexcept.h"

namespace {

// Amounts are whole counts of 1/kScale in a signed 64-bit raw, so adding and subtracting are
// integer operations with an overflow check. Multiplying and dividing work on magnitudes: mul64
// makes a 128-bit product, div128 brings it back to one scale and leaves a remainder, and finish
// rounds, restores the sign and checks the range. The operators throw FPException when a result
// does not fit, while fromText answers unusable text with false.
[[noreturn]] void overflow() { throw FPException(kMsgIntegerOverflow); }

struct U128 {
  uint64_t hi, lo;
};

U128 mul64(uint64_t a, uint64_t b) {
  uint64_t a0 = (uint32_t)a, a1 = a >> 32, b0 = (uint32_t)b, b1 = b >> 32;
  uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  // The middle column adds three values below 2^32, so it cannot overflow; its upper half is
  // carried into hi.
  uint64_t mid = (p00 >> 32) + (uint32_t)p01 + (uint32_t)p10;
  U128 r;
  r.lo = (mid << 32) | (uint32_t)p00;
  r.hi = p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32);
  return r;
}

// n / d with remainder, d != 0. A product that fits 64 bits is one division; a divisor
// below 2^32 (the scale, which every product is divided by) goes by 32-bit digits, each
// step's dividend below 2^64; anything else is binary long division.
U128 div128(U128 n, uint64_t d, uint64_t& rem) {
  U128 q = {0, 0};
  if (n.hi == 0) {
    q.lo = n.lo / d;
    rem = n.lo % d;
    return q;
  }
  if (d >> 32 == 0) {
    const uint32_t digits[4] = {(uint32_t)(n.hi >> 32), (uint32_t)n.hi, (uint32_t)(n.lo >> 32),
                                (uint32_t)n.lo};
    uint32_t out[4];
    uint64_t r = 0;
    for (int i = 0; i < 4; ++i) {
      // r is below d, so cur is below d * 2^32 and each quotient digit fits 32 bits.
      const uint64_t cur = r << 32 | digits[i];
      out[i] = (uint32_t)(cur / d);
      r = cur % d;
    }
    q.hi = (uint64_t)out[0] << 32 | out[1];
    q.lo = (uint64_t)out[2] << 32 | out[3];
    rem = r;
    return q;
  }
  uint64_t r = 0;
  for (int i = 127; i >= 0; --i) {
    uint64_t bit = i >= 64 ? (n.hi >> (i - 64)) & 1 : (n.lo >> i) & 1;
    // A bit shifted out of r means the true remainder is at least 2^64, hence above d; the
    // wrapping subtraction still leaves the right value.
    bool carry = (r >> 63) != 0;
    r = (r << 1) | bit;
    if (carry || r >= d) {
      r -= d;
      if (i >= 64)
        q.hi |= (uint64_t)1 << (i - 64);
      else
        q.lo |= (uint64_t)1 << i;
    }
  }
  rem = r;
  return q;
}

// Rounds q + rem/d half to even and applies the sign; checks the 64-bit range.
int64_t finish(U128 q, uint64_t rem, uint64_t d, bool negative) {
  if (q.hi) overflow();
  uint64_t m = q.lo;
  // rem*2 compared with d without overflow: rem < d <= 2^64-1.
  bool more = rem > d - rem;
  bool half = rem == d - rem;
  if (more || (half && (m & 1))) {
    if (m == UINT64_MAX) overflow();
    ++m;
  }
  if (negative) {
    // The negative side reaches one further: a magnitude of 2^63 is INT64_MIN.
    if (m > (uint64_t)1 << 63) overflow();
    return (int64_t)(0 - m);
  }
  if (m > (uint64_t)INT64_MAX) overflow();
  return (int64_t)m;
}

// Negates as unsigned, because INT64_MIN has no positive int64_t; it gives 2^63.
uint64_t magnitude(int64_t v) { return v < 0 ? 0 - (uint64_t)v : (uint64_t)v; }

}  // namespace

Currency Currency::fromDouble(double v) {
  double scaled = RoundHalfEven(v * kScale);
  // Written as a negated test so that NaN, which fails both comparisons, overflows too instead of
  // reaching the cast.
  if (!(scaled > -9223372036854775808.0 && scaled < 9223372036854775808.0)) overflow();
  return fromRaw((int64_t)scaled);
}

bool Currency::fromText(const char* text, Currency& c) {
  if (!text) return false;
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';

  uint64_t whole = 0;
  bool any = false;
  for (; std::isdigit((unsigned char)*p); ++p) {
    // Leaves room for one more digit of up to 9 before multiplying.
    if (whole > (UINT64_MAX - 9) / 10) return false;
    whole = whole * 10 + (*p - '0');
    any = true;
  }
  uint64_t frac = 0;
  int places = 0;
  int next = -1;      // the fifth decimal
  bool rest = false;  // a non-zero decimal after the fifth
  if (*p == '.') {
    for (++p; std::isdigit((unsigned char)*p); ++p) {
      any = true;
      if (places < 4) {
        frac = frac * 10 + (*p - '0');
        ++places;
      } else if (next < 0) {
        next = *p - '0';
      } else if (*p != '0') {
        rest = true;
      }
    }
  }
  if (!any) return false;
  while (*p == ' ' || *p == '\t') ++p;
  if (*p) {
    // Exponent forms go through the floating conversion.
    ValueCell n;
    n.init();
    // Reads the whole text again from its start; the digits gathered above are not used.
    if (!TextToNumber(text, n)) return false;
    try {
      c = fromDouble(CellToDouble(n));
    } catch (const StoreException&) {
      return false;
    }
    return true;
  }
  // Pads to four decimals: "1.5" has frac 5 and becomes 5000.
  for (; places < 4; ++places) frac *= 10;
  U128 m = mul64(whole, kScale);
  if (m.hi || m.lo > UINT64_MAX - frac) return false;
  uint64_t mag = m.lo + frac;
  // An exact half goes to the even neighbour: 1.00005 stays 10000, 1.00015 goes from 10001 to
  // 10002.
  if (next > 5 || (next == 5 && (rest || (mag & 1)))) ++mag;
  if (negative ? mag > (uint64_t)1 << 63 : mag > (uint64_t)INT64_MAX) return false;
  c.raw = negative ? (int64_t)(0 - mag) : (int64_t)mag;
  return true;
}

// buf must hold 26 bytes. Trailing zeros are cut, and the point with them: raw 15000 gives "1.5",
// 20000 gives "2".
char* Currency::toText(char* buf) const {
  uint64_t m = magnitude(raw);
  char frac[8];
  std::snprintf(frac, sizeof frac, "%04u", (unsigned)(m % kScale));
  int n = 4;
  while (n > 0 && frac[n - 1] == '0') --n;
  frac[n] = 0;
  std::snprintf(buf, 26, "%s%llu%s%s", raw < 0 ? "-" : "", (unsigned long long)(m / kScale), n ? "." : "",
                frac);
  return buf;
}

Currency Currency::operator+(Currency o) const {
  int64_t r;
  if (__builtin_add_overflow(raw, o.raw, &r)) overflow();
  return fromRaw(r);
}

Currency Currency::operator-(Currency o) const {
  int64_t r;
  if (__builtin_sub_overflow(raw, o.raw, &r)) overflow();
  return fromRaw(r);
}

Currency Currency::operator-() const {
  if (raw == INT64_MIN) overflow();
  return fromRaw(-raw);
}

Currency Currency::operator*(Currency o) const {
  uint64_t rem;
  // The product carries the scale twice, so one is divided out: 1.5 * 2.5 is 15000 * 25000 / 10000
  // = 37500, or 3.75.
  U128 q = div128(mul64(magnitude(raw), magnitude(o.raw)), kScale, rem);
  return fromRaw(finish(q, rem, kScale, (raw < 0) != (o.raw < 0)));
}

Currency Currency::operator/(Currency o) const {
  if (o.raw == 0) throw FPException(kMsgDivisionByZero);
  uint64_t rem;
  // Scaling the dividend first keeps the decimals: 1 / 3 is 10000 * 10000 / 30000 = 3333, or
  // 0.3333.
  U128 q = div128(mul64(magnitude(raw), kScale), magnitude(o.raw), rem);
  return fromRaw(finish(q, rem, magnitude(o.raw), (raw < 0) != (o.raw < 0)));
}
