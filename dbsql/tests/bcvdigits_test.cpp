// The digit writers against printf, whose text they replace: a table of doubles at the
// edges (zero, signs, limits, powers of ten and two, ties at every place the formatter
// and the conversions ask for), seeded runs over every exponent and over amounts with
// cents and quarters, unsigned integers and the fixed-width fields of dates.
#include "bcvdigits_internal.h"
#include "dbsql/sqltypemap.h"

#include <gtest/gtest.h>

#include <float.h>
#include <limits.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <random>
#include <string>

namespace {

using bcvfmt::bcvScientific;

// printf's mantissa digits and exponent, as the formatter read them before.
std::string printfDigits(double x, int significant) {
  // The precision of %e counts only the digits after the point, so one less than `significant`
  // gives `significant` digits in all. fabs drops the sign, since only digits and exponent are
  // compared. The longest text asked for, 17 digits with a three-digit exponent, fits easily.
  char text[64];
  snprintf(text, sizeof text, "%.*e", significant - 1, fabs(x));
  // Taking only digit characters up to the 'e' skips the decimal point, whatever character it is.
  // atoi then reads the signed exponent after the 'e': 12.34 at 2 places prints as "1.2e+01" and
  // comes back as "12 e1".
  std::string digits;
  const char* p = text;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') digits += *p;
  return digits + " e" + std::to_string(atoi(p + 1));
}

// Gives the same "digits e exponent" form as printfDigits, so the two compare as strings. The
// exponent starts at 12345, which no double can have, so a call that leaves it unset shows up as a
// mismatch. The string is built by count and does not rely on a terminator.
std::string ownDigits(double x, int significant) {
  char digits[bcvfmt::kMaxSignificant + 1] = {};
  int exponent = 12345;
  bcvScientific(x, significant, digits, &exponent);
  return std::string(digits, significant) + " e" + std::to_string(exponent);
}

// The places the library asks for: 16 (doubles), 8 (floats), and the edges of the range.
const int kPlaces[] = {16, 8, 1, 2, 7, 15, 17};

// The sign takes no part in the comparison, because printfDigits works on the absolute value:
// -125.0 must give the same digits as 125.0.
void expectLikePrintf(double x) {
  for (int places : kPlaces) EXPECT_EQ(ownDigits(x, places), printfDigits(x, places)) << "%.17g: " << x << " at " << places;
}

TEST(Digits, EdgeValuesLikePrintf) {
  // Some values are here for the carry: 9.5 at one place rounds up into a new leading digit, so
  // the digits become "1" and the exponent goes from 0 to 1. Others, such as 2.5 at one place, lie
  // exactly halfway and must go the way printf sends them.
  const double cases[] = {0.0,
                          -0.0,
                          1.0,
                          -1.0,
                          0.1,
                          0.3,
                          1.0 / 3,
                          -2.0 / 3,
                          0.5,
                          1.5,
                          2.5,
                          3.5,
                          9.5,
                          95.0,
                          99.95,
                          0.125,
                          125.0,
                          -125.0,
                          12.34,
                          -12.34,
                          1234567.5,
                          1234568.5,
                          123456.785,
                          99999999.5,
                          999999999999999.5,
                          9999999999999999.0,
                          9007199254740992.0,   // 2^53
                          9007199254740993.0,   // rounds to 2^53
                          18014398509481985.0,  // a tie at 17 places
                          12345678901234565.0,
                          1e15,
                          1e16,
                          1e17,
                          1e21,
                          1e22,
                          1e23,
                          1e-5,
                          1e-7,
                          1e-8,
                          1.2345678901234567e-6,
                          4294967295.0,
                          -2147483648.0,
                          2147483647.0,
                          36525.5,      // a date serial with half a day
                          2958465.999988426,
                          FLT_MAX,
                          FLT_MIN,
                          DBL_MAX,
                          -DBL_MAX,
                          DBL_MIN,
                          DBL_MIN / 4,  // subnormal
                          ldexp(1.0, 70),
                          ldexp(1.0, 74) + ldexp(1.0, 22),
                          ldexp(1.0, -30),
                          ldexp(3.0, -60)};
  for (double x : cases) expectLikePrintf(x);
}

// The values fetched amounts and date serials hold take the exact road, not printf's.
TEST(Digits, UsualValuesTakeTheExactRoad) {
#if defined(__SIZEOF_INT128__)
  const double cases[] = {1.0, -1.0, 0.1, 12.34, 125.0, 2e-6, 36525.5, 9007199254740993.0, 1e21, -123456789.125};
  for (double x : cases)
    for (int places : kPlaces) {
      // There is no room for a terminator at the full width, so the string below is built with an
      // explicit count.
      char digits[bcvfmt::kMaxSignificant] = {};
      int exponent = 0;
      // A false return fails the test even if the fallback would give the right digits; the digits
      // are compared only after the exact conversion has accepted the value.
      ASSERT_TRUE(bcvfmt::bcvScientificExact(x, places, digits, &exponent)) << x << " at " << places;
      EXPECT_EQ(std::string(digits, places) + " e" + std::to_string(exponent), printfDigits(x, places));
    }
#else
  GTEST_SKIP() << "no 128-bit integers: every value goes through printf";
#endif
}

// A widened float carries its binary error into the double: 0.1f becomes 0.10000000149..., so 8
// places give 10000000 while 16 places give 1000000014901161.
TEST(Digits, FloatsWidenedLikePrintf) {
  const float cases[] = {0.1f, 1.1f, 3.14159265f, 1234567.5f, 7654321.5f, 16777215.0f, 1e-3f, 1e10f, -2.5f, 0.15f};
  for (float f : cases) expectLikePrintf(static_cast<double>(f));
}

TEST(Digits, SeededEveryExponentLikePrintf) {
  // The fixed seed repeats the same values in each run, so a failure can be reproduced.
  std::mt19937_64 random(190);
  for (int i = 0; i < 20000; ++i) {
    // Random bits taken as a double spread evenly over the exponent field, subnormals included,
    // where random numbers from a range would crowd near its top.
    uint64_t bits = random();
    double x;
    memcpy(&x, &bits, sizeof x);
    // Infinities and NaN print as words, without digits or exponent to compare.
    if (!isfinite(x)) continue;
    expectLikePrintf(x);
    // Stops at the first failing value; otherwise one fault could report up to seven mismatches
    // for each of 20000 values.
    if (HasFailure()) return;
  }
}

TEST(Digits, SeededAmountsLikePrintf) {
  std::mt19937_64 random(2026);
  for (int i = 0; i < 20000; ++i) {
    // The cast comes before the subtraction because an unsigned difference would wrap. Units run
    // from -10^12 to 10^12 - 1.
    const long long units = static_cast<long long>(random() % 2000000000000ull) - 1000000000000ll;
    expectLikePrintf(units / 100.0);   // cents
    // These products are exact in binary, so real ties occur: one unit gives 1.25, halfway between
    // 1.2 and 1.3 at two places.
    expectLikePrintf(units * 1.25);    // quarters
    expectLikePrintf(units / 1000.0);  // three places
    expectLikePrintf(static_cast<double>(static_cast<float>(units / 100.0)));
    if (HasFailure()) return;
  }
}

TEST(Digits, UnsignedLikePrintf) {
  // Pairs such as 9 and 10 or 99 and 100 sit on either side of a change in length, and 4294967295
  // and 4294967296 on either side of the 32-bit limit.
  const unsigned long long cases[] = {0ull, 1ull, 9ull, 10ull, 99ull, 100ull, 4294967295ull, 4294967296ull,
                                      999999999999999999ull, 1000000000000000000ull, ULLONG_MAX, ULLONG_MAX - 1};
  for (unsigned long long u : cases) {
    char expected[32], own[32] = {};
    snprintf(expected, sizeof expected, "%llu", u);
    // The returned count sets the length of the text; ULLONG_MAX needs the most, 20 digits.
    const int n = bcvfmt::bcvUnsignedDigits(u, own);
    EXPECT_EQ(std::string(own, n), expected);
  }
}

TEST(Digits, FixedWidthLikePrintf) {
  struct Case {
    unsigned value;
    int width;
  } cases[] = {{0, 2},          {7, 2},           {59, 2},         {0, 4},     {1, 4},     {999, 4},
               {9999, 4},       {0, 6},           {1, 6},          {999999, 6},
               // odd widths: the last digit after the pairs
               {0, 1},          {9, 1},           {0, 3},          {100, 3},   {12345, 5}, {7654321, 7},
               {4294967295u, 10}, {4294967295u, 11}, {4294967295u, 12}, {1, 13}};
  for (const Case& c : cases) {
    char expected[16], own[16] = {};
    snprintf(expected, sizeof expected, "%0*u", c.width, c.value);
    bcvfmt::bcvFixedDigits(c.value, c.width, own);
    EXPECT_EQ(std::string(own, c.width), expected);
  }
}

// The date text at fetch against the printf form it had: every part at its limits.
TEST(Digits, TimestampTextLikePrintf) {
  std::mt19937 random(14);
  for (int i = 0; i < 5000; ++i) {
    TIMESTAMP_STRUCT ts = {};
    // One round in four has every part zero, one has every part at its maximum, and the other two
    // are random.
    const int pick = i % 4;
    ts.year = static_cast<SQLSMALLINT>(pick == 0 ? 0 : pick == 1 ? 9999 : random() % 10000);
    // Month and day are drawn separately and may be zero, so dates that no calendar has, such as
    // 31 February, must be written as they stand.
    ts.month = static_cast<SQLUSMALLINT>(pick == 0 ? 0 : pick == 1 ? 12 : random() % 13);
    ts.day = static_cast<SQLUSMALLINT>(pick == 0 ? 0 : pick == 1 ? 31 : random() % 32);
    ts.hour = static_cast<SQLUSMALLINT>(pick == 0 ? 0 : pick == 1 ? 23 : random() % 24);
    ts.minute = static_cast<SQLUSMALLINT>(pick == 0 ? 0 : pick == 1 ? 59 : random() % 60);
    ts.second = static_cast<SQLUSMALLINT>(pick == 0 ? 0 : pick == 1 ? 59 : random() % 60);
    ts.fraction = pick == 0 ? 0u : pick == 1 ? 999999999u : static_cast<SQLUINTEGER>(random() % 1000000000u);
    for (int timeOnly = 0; timeOnly < 2; ++timeOnly) {
      char expected[64];
      // The fraction counts billionths of a second and the text shows millionths. The division
      // cuts and does not round: 999999999 gives 999999, with no carry into the seconds.
      const unsigned micro = static_cast<unsigned>(ts.fraction / 1000);
      if (timeOnly)
        snprintf(expected, sizeof expected, "0000-00-00 %02u:%02u:%02u.%06u", ts.hour, ts.minute, ts.second, micro);
      else
        snprintf(expected, sizeof expected, "%04d-%02u-%02u %02u:%02u:%02u.%06u", ts.year, ts.month, ts.day, ts.hour,
                 ts.minute, ts.second, micro);
      // Room for exactly 26 characters, "YYYY-MM-DD HH:MM:SS.ffffff", and the terminator.
      char out[27] = {};
      ASSERT_EQ(sqlTimestampToText(&ts, timeOnly, out), 0);
      ASSERT_STREQ(out, expected);
    }
  }
}

}  // namespace
