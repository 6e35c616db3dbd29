// Sin, Cos, Atn, Exp and Log: correctly rounded references, the run-time library's functions
// over a sweep of arguments, and the values at the edges of each reduction.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "store/numeric.h"
#include "testkit/testkit.h"

namespace {

using Unary = double (*)(double);

int64_t Ordered(double x) {  // doubles as integers in the order of their values
  int64_t b;
  memcpy(&b, &x, sizeof b);
  return b < 0 ? INT64_MIN - b : b;
}

// How many doubles apart a and b are (0: the same).
int64_t UlpsApart(double a, double b) {
  const int64_t d = Ordered(a) - Ordered(b);
  return d < 0 ? -d : d;
}

bool SameBits(double a, double b) { return memcmp(&a, &b, sizeof a) == 0; }

// The C run-time library's function name, of type F (null: none).
template <typename F = Unary>
F RuntimeFunction(const char* name) {
  const HMODULE crt = GetModuleHandleA("msvcrt.dll");
  const FARPROC f = crt ? GetProcAddress(crt, name) : nullptr;
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(f));
}

}  // namespace

// Against the correctly rounded values (worked out in 50-digit arithmetic): at most one
// unit in the last place apart, here and near the reductions' hard spots (multiples of
// pi/2, 1 from either side, the ends of the ranges).
TEST(Elementary, CorrectlyRoundedReferences) {
  const struct {
    const char* name;
    Unary f;
    double x, want;
  } cases[] = {
      {"SineOf", SineOf, 0.5, 0x1.eaee8744b05f0p-2},
      {"SineOf", SineOf, 1.0, 0x1.aed548f090ceep-1},
      {"SineOf", SineOf, 2.0, 0x1.d18f6ead1b446p-1},
      {"SineOf", SineOf, -3.0, -0x1.210386db6d55bp-3},
      {"SineOf", SineOf, 10.0, -0x1.1689ef5f34f52p-1},
      {"SineOf", SineOf, 100.0, -0x1.03425b78c4db8p-1},
      {"SineOf", SineOf, 355.0, -0x1.f9bd0307d1de3p-16},
      {"SineOf", SineOf, 100000.0, 0x1.24daa9c527e96p-5},
      {"SineOf", SineOf, 1.5707963267948966, 0x1.0000000000000p+0},
      {"SineOf", SineOf, 3.141592653589793, 0x1.1a62633145c07p-53},
      {"SineOf", SineOf, 1e-08, 0x1.5798ee2308c3ap-27},
      {"SineOf", SineOf, 0.7853981633974483, 0x1.6a09e667f3bccp-1},
      {"SineOf", SineOf, 1499999.5, 0x1.b899dca39a2d8p-1},
      {"CosineOf", CosineOf, 0.5, 0x1.c1528065b7d50p-1},
      {"CosineOf", CosineOf, 1.0, 0x1.14a280fb5068cp-1},
      {"CosineOf", CosineOf, 2.0, -0x1.aa22657537205p-2},
      {"CosineOf", CosineOf, -3.0, -0x1.fae04be85e5d2p-1},
      {"CosineOf", CosineOf, 10.0, -0x1.ad9ac890c6b1fp-1},
      {"CosineOf", CosineOf, 100.0, 0x1.b981dbf665fdfp-1},
      {"CosineOf", CosineOf, 355.0, -0x1.fffffffc18e4cp-1},
      {"CosineOf", CosineOf, 100000.0, -0x1.ffac3841b3da7p-1},
      {"CosineOf", CosineOf, 1.5707963267948966, 0x1.1a62633145c07p-54},
      {"CosineOf", CosineOf, 3.141592653589793, -0x1.0000000000000p+0},
      {"CosineOf", CosineOf, 1e-08, 0x1.0000000000000p+0},
      {"CosineOf", CosineOf, 0.7853981633974483, 0x1.6a09e667f3bcdp-1},
      {"CosineOf", CosineOf, 1499999.5, -0x1.04cbdde5a646cp-1},
      {"ArctanOf", ArctanOf, 0.5, 0x1.dac670561bb4fp-2},
      {"ArctanOf", ArctanOf, 1.0, 0x1.921fb54442d18p-1},
      {"ArctanOf", ArctanOf, -1.0, -0x1.921fb54442d18p-1},
      {"ArctanOf", ArctanOf, 2.0, 0x1.1b6e192ebbe44p+0},
      {"ArctanOf", ArctanOf, 0.0078125, 0x1.fffd555bbba97p-8},
      {"ArctanOf", ArctanOf, 0.007812499999999999, 0x1.fffd555bbba96p-8},
      {"ArctanOf", ArctanOf, 127.99999999999999, 0x1.901fb7eee715ep+0},
      {"ArctanOf", ArctanOf, 128.0, 0x1.901fb7eee715ep+0},
      {"ArctanOf", ArctanOf, 1e-05, 0x1.4f8b588e06854p-17},
      {"ArctanOf", ArctanOf, 3e-09, 0x1.9c511dc3a41dfp-29},
      {"ArctanOf", ArctanOf, 10000000000.0, 0x1.921fb543d4de0p+0},
      {"ArctanOf", ArctanOf, -1e+300, -0x1.921fb54442d18p+0},
      {"ArctanOf", ArctanOf, 0.52566829188152, 0x1.ef960751a2505p-2},
      {"ArctanOf", ArctanOf, 0.04864864123872566, 0x1.8e3739293abb7p-5},
      {"ExpOf", ExpOf, 1.0, 0x1.5bf0a8b145769p+1},
      {"ExpOf", ExpOf, -1.0, 0x1.78b56362cef38p-2},
      {"ExpOf", ExpOf, 0.5, 0x1.a61298e1e069cp+0},
      {"ExpOf", ExpOf, 1e-10, 0x1.000000006df38p+0},
      {"ExpOf", ExpOf, -1e-10, 0x1.ffffffff24190p-1},
      {"ExpOf", ExpOf, 10.0, 0x1.5829dcf950560p+14},
      {"ExpOf", ExpOf, 100.0, 0x1.3494a9b171bf5p+144},
      {"ExpOf", ExpOf, 700.0, 0x1.d945df4f8ec8ep+1009},
      {"ExpOf", ExpOf, -700.0, 0x1.14f2b0fb9307fp-1010},
      {"ExpOf", ExpOf, 707.9, 0x1.37a86bbe7fb43p+1021},
      {"ExpOf", ExpOf, -707.9, 0x1.a4904f4342894p-1022},
      {"ExpOf", ExpOf, 0.34657359027997264, 0x1.6a09e667f3bccp+0},
      {"LogOf", LogOf, 2.0, 0x1.62e42fefa39efp-1},
      {"LogOf", LogOf, 10.0, 0x1.26bb1bbb55516p+1},
      {"LogOf", LogOf, 0.5, -0x1.62e42fefa39efp-1},
      {"LogOf", LogOf, 1e-300, -0x1.5963447f87fb5p+9},
      {"LogOf", LogOf, 1.0000000000000002, 0x1.fffffffffffffp-53},
      {"LogOf", LogOf, 0.9999999999999999, -0x1.0000000000000p-53},
      {"LogOf", LogOf, 1e+308, 0x1.62991d5d62a5ep+9},
      {"LogOf", LogOf, 2.2250738585072014e-308, -0x1.6232bdd7abcd2p+9},
      {"LogOf", LogOf, 5e-324, -0x1.74385446d71c3p+9},
      {"LogOf", LogOf, 0.999, -0x1.064670d979b73p-10},
      {"LogOf", LogOf, 1.001, 0x1.060354f8c3cc4p-10},
      {"LogOf", LogOf, 1.9999999999999998, 0x1.62e42fefa39eep-1},
      {"LogOf", LogOf, 123456.789, 0x1.77281cad8a844p+3},
  };
  int exact = 0;
  for (const auto& c : cases) {
    const double got = c.f(c.x);
    EXPECT_LE(UlpsApart(got, c.want), 1) << c.name << "(" << c.x << ") = " << got << ", not " << c.want;
    exact += SameBits(got, c.want);
  }
  EXPECT_GE(exact, (int)(sizeof cases / sizeof cases[0]) - 3);  // nearly all exactly rounded
}

// A sweep over each function's range against the C run-time library's: at most one unit
// apart, and mostly the same double (neither library rounds every value correctly; the
// 32-bit one and ours differ in the last bit of about 4% of sines and cosines).
TEST(Elementary, RuntimeLibraryAgrees) {
  const struct {
    const char* name;
    Unary ours;
    double scale;  // arguments up to +-scale, spread over magnitudes
    bool positive;
  } functions[] = {
      {"sin", SineOf, 1.5e6, false}, {"cos", CosineOf, 1.5e6, false}, {"atan", ArctanOf, 1e9, false},
      {"exp", ExpOf, 708, false},    {"log", LogOf, 1e300, true},
  };
  testkit::FuzzRandom random(88172645463325252ull);  // (the same numbers each run)
  for (const auto& f : functions) {
    const Unary theirs = RuntimeFunction(f.name);
    ASSERT_NE(nullptr, theirs) << f.name;
    int differ = 0;
    const int n = 100000;
    for (int i = 0; i < n; ++i) {
      const double unit = (double)(random.Next() >> 11) / 9007199254740992.0;  // [0, 1)
      double x;
      if (f.positive)
        x = std::pow(10.0, (unit - 0.5) * 2 * std::log10(f.scale));
      else
        x = (random.Next() & 1 ? -1 : 1) * f.scale * std::pow(unit, 4);  // more of the small
      const double ours = f.ours(x), want = theirs(x);
      ASSERT_LE(UlpsApart(ours, want), 1) << f.name << "(" << x << ") = " << ours << ", not " << want;
      differ += !SameBits(ours, want);
    }
    EXPECT_LT(differ, n / 20) << f.name;
  }
}

// Beyond the reductions the run-time library answers; signs, infinities and NaN.
TEST(Elementary, EdgesAndSpecialValues) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
  EXPECT_TRUE(SameBits(-0.0, SineOf(-0.0)));
  EXPECT_EQ(1e-30, SineOf(1e-30));
  EXPECT_EQ(1.0, CosineOf(-0.0));
  EXPECT_EQ(1.0, ExpOf(0.0));
  EXPECT_EQ(0.0, LogOf(1.0));
  EXPECT_EQ(inf, ExpOf(710));
  EXPECT_EQ(0.0, ExpOf(-746));
  EXPECT_TRUE(SameBits(RuntimeFunction("exp")(-740), ExpOf(-740)));  // subnormal
  EXPECT_TRUE(SameBits(RuntimeFunction("sin")(1e300), SineOf(1e300)));
  EXPECT_TRUE(SameBits(RuntimeFunction("cos")(-2e6), CosineOf(-2e6)));
  EXPECT_EQ(-inf, LogOf(0.0));
  EXPECT_EQ(inf, LogOf(inf));
  EXPECT_TRUE(std::isnan(LogOf(-1)));
  EXPECT_TRUE(std::isnan(SineOf(inf)));
  EXPECT_TRUE(std::isnan(CosineOf(nan)));
  EXPECT_TRUE(std::isnan(ExpOf(nan)));
  EXPECT_TRUE(std::isnan(ArctanOf(nan)));
  EXPECT_EQ(0x1.921fb54442d18p+0, ArctanOf(inf));
  EXPECT_EQ(-0x1.921fb54442d18p+0, ArctanOf(-inf));
  EXPECT_TRUE(SameBits(-0.0, ArctanOf(-0.0)));
  // Odd and even: the reduction is symmetric.
  for (double x : {0.1, 0.7853981633974483, 1.0, 2.5, 1000.0, 123456.789})
    EXPECT_TRUE(SameBits(-SineOf(x), SineOf(-x)) && SameBits(CosineOf(x), CosineOf(-x)) &&
                SameBits(-ArctanOf(x), ArctanOf(-x)))
        << x;
}

// ^ (other than squares and square roots): correctly rounded references, exact powers of
// small integers, a sweep against the run-time library's pow, and the cases it hands on.
TEST(Elementary, Powers) {
  const struct {
    double x, y, want;
  } cases[] = {
      {2.0, 0.5, 0x1.6a09e667f3bcdp+0},
      {2.0, 10.0, 0x1.0000000000000p+10},
      {10.0, -3.0, 0x1.0624dd2f1a9fcp-10},
      {1.5, 100.0, 0x1.69194f299cddap+58},
      {0.9, 1000.0, 0x1.fee7413dac341p-153},
      {1.0000001, 10000000.0, 0x1.5bf0a790ce6f2p+1},
      {123.456, -7.25, 0x1.8ba54295b1992p-51},
      {7.0, 0.3333333333333333, 0x1.e9b5dba58189dp+0},
      {1e-300, 0.5, 0x1.a2fe76a3f9475p-499},
      {1e+300, -1.5, 0x0.0p+0},
      {2.718281828459045, 709.0, 0x1.d422d2be5db64p+1022},
      {0.5, 874.0, 0x1.0000000000000p-874},
      {3.0, 40.0, 0x1.517168a4523fdp+63},
      {1.0, 1e+300, 0x1.0000000000000p+0},
      {1e-05, 60.5, 0x1.15940f7d1a470p-1005},
  };
  for (const auto& c : cases) {
    const double got = DoublePower(c.x, c.y);
    EXPECT_LE(UlpsApart(got, c.want), 1) << c.x << " ^ " << c.y << " = " << got << ", not " << c.want;
  }
  for (double b : {2.0, 3.0, 5.0, 7.0, 10.0, 12.0}) {  // b^k exact while below 2^53
    double want = 1;
    for (int k = 0; want < 0x1p53; ++k, want *= b) EXPECT_EQ(want, DoublePower(b, k)) << b << " ^ " << k;
  }
  for (int k = -1074; k <= 1023; k += 7) EXPECT_EQ(std::ldexp(1.0, k), DoublePower(2, k)) << "2 ^ " << k;
  const auto theirs = RuntimeFunction<double (*)(double, double)>("pow");
  ASSERT_NE(nullptr, theirs);
  testkit::FuzzRandom random(0x5DEECE66Dull);
  int differ = 0;
  const int n = 50000;
  for (int i = 0; i < n; ++i) {
    const double u = (double)(random.Next() >> 11) / 9007199254740992.0,
                 v = (double)(random.Next() >> 11) / 9007199254740992.0;
    const double x = std::pow(10.0, (u - 0.5) * 40), y = (v - 0.5) * 60;
    const double ours = DoublePower(x, y), want = theirs(x, y);
    ASSERT_LE(UlpsApart(ours, want), 1) << x << " ^ " << y << " = " << ours << ", not " << want;
    differ += !SameBits(ours, want);
  }
  EXPECT_LT(differ, n / 20);
  // Handed on: bases not above 0, results past the normal range, exponents not finite.
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(-8.0, DoublePower(-2, 3));
  EXPECT_EQ(0.0625, DoublePower(-2, -4));
  EXPECT_TRUE(std::isnan(DoublePower(-8, 1.0 / 3)));
  EXPECT_EQ(inf, DoublePower(0, -1));
  EXPECT_EQ(0.0, DoublePower(0, 3));
  EXPECT_EQ(1.0, DoublePower(0, 0));
  EXPECT_EQ(inf, DoublePower(2, 1024));
  EXPECT_EQ(0x1p-1074, DoublePower(2, -1074));
  EXPECT_EQ(0.0, DoublePower(0.5, inf));
  EXPECT_EQ(1.0, DoublePower(1, inf));
  EXPECT_EQ(1.0, DoublePower(7, 0));
}
