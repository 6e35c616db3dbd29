// Numbers to decimal digits without printf. A double is m * 2^e with a 53-bit m, so
// its leading digits are the quotient of two integers, m * 10^k * 2^e over the powers
// of ten and two that do not fit in the numerator: with 128-bit integers that quotient
// and its remainder are exact for every value from about 10^-6 up to 10^21, which is
// where fetched amounts and date serials lie, and the rounding is decided on the exact
// remainder. Values outside that range, and builds without 128-bit integers, go
// through printf as before.
#include "bcvdigits_internal.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace bcvfmt {

namespace {

void viaPrintf(double x, int significant, char* digits, int* exponent) {
  char text[64];
  snprintf(text, sizeof text, "%.*e", significant - 1, fabs(x));
  int n = 0;
  const char* p = text;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9' && n < significant) digits[n++] = *p;
  while (n < significant) digits[n++] = '0';
  *exponent = *p ? atoi(p + 1) : 0;
}

// "00" to "99": two digits a step halves the divisions of the widest fetched values.
const char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The lowest `width` digits of v, zero-filled on the left.
void putDigits64(uint64_t v, int width, char* out) {
  int i = width;
  for (; i >= 2; i -= 2) {
    const unsigned pair = static_cast<unsigned>(v % 100);
    v /= 100;
    out[i - 2] = kPairs[2 * pair];
    out[i - 1] = kPairs[2 * pair + 1];
  }
  if (i == 1) out[0] = static_cast<char>('0' + v % 10);
}

#if defined(__SIZEOF_INT128__)

typedef unsigned __int128 Wide;

const uint64_t kPow10[20] = {1ull,
                             10ull,
                             100ull,
                             1000ull,
                             10000ull,
                             100000ull,
                             1000000ull,
                             10000000ull,
                             100000000ull,
                             1000000000ull,
                             10000000000ull,
                             100000000000ull,
                             1000000000000ull,
                             10000000000000ull,
                             100000000000000ull,
                             1000000000000000ull,
                             10000000000000000ull,
                             100000000000000000ull,
                             1000000000000000000ull,
                             10000000000000000000ull};

// 10^j for j from 0 to 38 (the largest power below 2^128).
Wide pow10(int j) { return j < 20 ? Wide(kPow10[j]) : Wide(kPow10[19]) * kPow10[j - 19]; }

int bitLength(Wide v) {
  const uint64_t high = static_cast<uint64_t>(v >> 64);
  if (high) return 128 - __builtin_clzll(high);
  const uint64_t low = static_cast<uint64_t>(v);
  return low ? 64 - __builtin_clzll(low) : 0;
}

// The `significant` leading digits of |x| as one integer, rounded as printf rounds.
bool exactScaled(double x, int significant, uint64_t* scaled, int* exponent) {
  uint64_t bits;
  memcpy(&bits, &x, sizeof bits);
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  if (biased == 0 || biased == 0x7FF) return false;  // subnormal, infinite or not a number
  const uint64_t m = (bits & ((1ull << 52) - 1)) | (1ull << 52);
  const int e = biased - 1075;  // |x| = m * 2^e
  // The decimal exponent of the first digit, from the binary one: at most one too low.
  // 78913 / 2^18 is log10(2) closely enough for every exponent a double has.
  int first = ((e + 52) * 78913) >> 18;
  const Wide low = pow10(significant - 1), high = pow10(significant);
  for (int tries = 0; tries < 3; ++tries) {
    const int k = significant - 1 - first;  // the digits are |x| * 10^k
    const int up10 = k > 0 ? k : 0, down10 = k < 0 ? -k : 0;
    const int up2 = e > 0 ? e : 0, down2 = e < 0 ? -e : 0;
    if (up10 > 38 || down10 > 38) return false;
    const Wide upPower = pow10(up10), downPower = pow10(down10);
    if (53 + bitLength(upPower) + up2 > 127 || bitLength(downPower) + down2 > 126) return false;
    const Wide numerator = (Wide(m) * upPower) << up2;
    Wide q, r, denominator;
    if (down10 == 0) {
      denominator = Wide(1) << down2;
      q = numerator >> down2;
      r = numerator & (denominator - 1);
    } else {
      denominator = downPower << down2;
      q = numerator / denominator;
      r = numerator % denominator;
    }
    if (q >= high) {
      ++first;
      continue;
    }
    if (q < low) {
      --first;
      continue;
    }
    const Wide twice = r << 1;
    if (twice > denominator || (twice == denominator && (q & 1))) ++q;
    if (q == high) {  // 99..95 rounded up: one digit more, as 10..0
      q = low;
      ++first;
    }
    *scaled = static_cast<uint64_t>(q);
    *exponent = first;
    return true;
  }
  return false;
}

#else

bool exactScaled(double, int, uint64_t*, int*) { return false; }

#endif

bool exactDigits(double x, int significant, char* digits, int* exponent) {
  uint64_t scaled = 0;
  if (!exactScaled(x, significant, &scaled, exponent)) return false;
  putDigits64(scaled, significant, digits);
  return true;
}

}  // namespace

bool bcvScientificExact(double x, int significant, char* digits, int* exponent) {
  return significant >= 1 && significant <= kMaxSignificant && exactDigits(x, significant, digits, exponent);
}

bool bcvScientificScaled(double x, int significant, uint64_t* scaled, int* exponent) {
  return significant >= 1 && significant <= kMaxSignificant && exactScaled(x, significant, scaled, exponent);
}

void bcvScientific(double x, int significant, char* digits, int* exponent) {
  if (x == 0) {
    memset(digits, '0', static_cast<size_t>(significant));
    *exponent = 0;
    return;
  }
  if (!bcvScientificExact(x, significant, digits, exponent)) viaPrintf(x, significant, digits, exponent);
}

int bcvUnsignedDigits(unsigned long long u, char* out) {
  char reversed[20];
  int n = 0;
  do {
    reversed[n++] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u);
  for (int i = 0; i < n; ++i) out[i] = reversed[n - 1 - i];
  return n;
}

void bcvFixedDigits(unsigned u, int width, char* out) { putDigits64(u, width, out); }

}  // namespace bcvfmt
