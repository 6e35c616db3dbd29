// The run-time semantics on cells: promotion, checked overflow, rounding, text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "store/numeric.h"
#include "store/storeexcept.h"

namespace {

// The expectation of a failure with message id.
std::string Err(unsigned id) { return "err:" + std::to_string(id); }

// A cell made from a short description: "i:5" Integer, "l:5" Long, "f:1.5" Single,
// "d:1.5" Double, "c:1.25" Currency, "s:text" String, "" empty.
ValueCellVar cell(const std::string& d) {
  ValueCellVar c;
  // An empty description returns the cell as constructed, which the tables use as the empty
  // operand. That differs from "s:", which goes on to make a String cell of no characters.
  if (d.empty()) return c;
  // Skips the type letter and the colon, so a description needs at least two characters; with only
  // one, substr throws std::out_of_range.
  std::string v = d.substr(2);
  switch (d[0]) {
    case 'i':
      // The cast narrows without a check. Keep "i:" descriptions within -32768 to 32767, or the
      // cell silently holds another number than the row shows.
      c->setShort((int16_t)std::stol(v));
      break;
    case 'l':
      c->setLong((int32_t)std::stoll(v));
      break;
    case 'f':
      c->setFloat(std::stof(v));
      break;
    case 'd':
      c->setDouble(std::stod(v));
      break;
    case 'c': {
      Currency x;
      // EXPECT and not ASSERT, since gtest's fatal assertions cannot be used in a function that
      // returns a value. A text that does not parse is reported and the run goes on.
      EXPECT_TRUE(Currency::fromText(v.c_str(), x)) << v;
      c->setCurrency(x);
      break;
    }
    case 's':
      c->setString(ValString(v.c_str()));
      break;
  }
  return c;
}

// The result as "<type>:<text>" or "err:<id>".
std::string describe(const ValueCell& c) {
  // The type code is the index: 1 is 'i', 2 'l', 3 'f', 4 'd', 5 'c' and 6 's'. Code 0 and codes
  // past 6 print '?', so an unexpected result type shows up in the comparison and does not read
  // past the string.
  static const char* kTag = "?ilfdcs";
  return std::string(1, c.type <= 6 ? kTag[c.type] : '?') + ":" + CellToText(c);
}

// One row of the binary operator table. The operands are descriptions for cell(), and expect has
// the form that run() returns, so results and failures share a column.
struct BinCase {
  NumOp op;
  const char* a;
  const char* b;
  std::string expect;  // "<t>:<text>" or "err:<id>"
};

// Runs one operator and folds both outcomes into one string: describe() of the result, or the id
// of the exception. The flag picks CellOp in place of CellBinary. The operands are made outside
// the try block, so an error in a description is not taken for an error of the operator.
std::string run(NumOp op, const char* a, const char* b, bool inlinePath = false) {
  ValueCellVar x = cell(a), y = cell(b), out;
  try {
    if (inlinePath)
      CellOp(op, out, x, y);
    else
      CellBinary(op, out, x, y);
    return describe(out);
  } catch (const StoreException& e) {
    return "err:" + std::to_string(e.id());
  }
}

}  // namespace

// Checks operators on mixed operand types. The type letter in the expected text matters as much as
// the number: 7 / 2 on Integers must give the Double "d:3.5", while a Single divided by an Integer
// stays Single, "f:3.5".
TEST(Numeric, BinaryTable) {
  const BinCase cases[] = {
      // promotion
      {kNumAdd, "i:2", "i:3", "i:5"},
      {kNumAdd, "i:2", "l:3", "l:5"},
      {kNumAdd, "l:2", "f:0.5", "f:2.5"},
      {kNumAdd, "f:0.5", "d:0.25", "d:0.75"},
      {kNumAdd, "c:1.25", "i:2", "c:3.25"},
      {kNumAdd, "c:1.25", "l:2", "c:3.25"},
      {kNumAdd, "c:1.25", "f:0.5", "d:1.75"},
      {kNumMul, "c:1.5", "d:2", "d:3"},
      {kNumAdd, "", "i:7", "i:7"},
      // checked overflow, never a wrap
      {kNumAdd, "i:32767", "i:1", Err(kMsgIntegerOverflow)},
      {kNumSub, "i:-32768", "i:1", Err(kMsgIntegerOverflow)},
      {kNumMul, "i:300", "i:300", Err(kMsgIntegerOverflow)},
      {kNumMul, "i:300", "l:300", "l:90000"},
      {kNumAdd, "l:2147483647", "l:1", Err(kMsgIntegerOverflow)},
      {kNumMul, "l:65536", "l:65536", Err(kMsgIntegerOverflow)},
      {kNumMul, "c:922337203685477", "c:10", Err(kMsgIntegerOverflow)},
      {kNumAdd, "c:922337203685477.5807", "c:0.0001", Err(kMsgIntegerOverflow)},
      {kNumMul, "d:1e308", "d:10", Err(kMsgFPOverflow)},
      {kNumMul, "f:1e38", "f:10", Err(kMsgFPOverflow)},
      // Currency keeps four decimals exactly
      {kNumAdd, "c:0.1", "c:0.2", "c:0.3"},
      {kNumMul, "c:1.0001", "c:1.0001", "c:1.0002"},
      {kNumMul, "c:0.0005", "c:0.5", "c:0.0002"},  // 0.00025 -> even
      {kNumMul, "c:0.0015", "c:0.5", "c:0.0008"},  // 0.00075 -> even
      {kNumDiv, "c:10", "c:4", "d:2.5"},
      // division
      {kNumDiv, "i:7", "i:2", "d:3.5"},
      {kNumDiv, "f:7", "i:2", "f:3.5"},
      {kNumDiv, "f:1", "f:3", "f:0.3333333"},
      {kNumDiv, "l:1", "d:4", "d:0.25"},
      {kNumDiv, "i:1", "i:0", Err(kMsgDivisionByZero)},
      // \ and Mod round first (half to even), truncate toward zero
      {kNumIntDiv, "i:7", "i:2", "i:3"},
      {kNumIntDiv, "i:-7", "i:2", "i:-3"},
      {kNumIntDiv, "d:7.5", "d:2.5", "l:4"},  // 8 \ 2
      {kNumIntDiv, "d:6.5", "i:2", "l:3"},    // 6 \ 2
      {kNumMod, "i:7", "i:3", "i:1"},
      {kNumMod, "i:-7", "i:3", "i:-1"},
      {kNumMod, "d:5.5", "i:4", "l:2"},  // 6 Mod 4
      {kNumMod, "i:1", "i:0", Err(kMsgIntDivisionByZero)},
      {kNumIntDiv, "i:-32768", "i:-1", Err(kMsgIntegerOverflow)},
      {kNumIntDiv, "i:1", "d:0.4", Err(kMsgIntDivisionByZero)},
      // power
      {kNumPow, "i:2", "i:10", "d:1024"},
      {kNumPow, "i:2", "d:-1", "d:0.5"},
      {kNumPow, "d:-8", "d:0.5", Err(kMsgFPInvalid)},
      {kNumPow, "i:0", "i:-1", Err(kMsgDivisionByZero)},
      {kNumPow, "d:10", "d:400", Err(kMsgFPOverflow)},
      // bitwise
      {kNumAnd, "i:12", "i:10", "i:8"},
      {kNumOr, "i:12", "i:10", "i:14"},
      {kNumXor, "i:12", "i:10", "i:6"},
      {kNumAnd, "i:-1", "i:0", "i:0"},
      {kNumOr, "l:65536", "i:1", "l:65537"},
      {kNumAnd, "d:2.5", "i:3", "l:2"},
      {kNumEqv, "i:-1", "i:-1", "i:-1"},
      {kNumEqv, "i:-1", "i:0", "i:0"},
      {kNumImp, "i:-1", "i:0", "i:0"},
      {kNumImp, "i:0", "i:0", "i:-1"},
      // comparisons: -1 / 0, binary strings
      {kNumLt, "i:1", "d:1.5", "i:-1"},
      {kNumEq, "c:1.5", "d:1.5", "i:-1"},
      {kNumEq, "l:3", "s:3", "i:-1"},
      {kNumGt, "s:b", "s:a", "i:-1"},
      {kNumLt, "s:B", "s:a", "i:-1"},
      {kNumEq, "s:abc", "s:ABC", "i:0"},
      {kNumLt, "s:ab", "s:abc", "i:-1"},
      {kNumGe, "s:", "", "i:-1"},
      {kNumNe, "i:1", "i:1", "i:0"},
      {kNumLe, "f:2", "l:2", "i:-1"},
      {kNumEq, "s:x", "i:1", Err(kMsgTypeMismatch)},
      // strings
      {kNumAdd, "s:ab", "s:cd", "s:abcd"},
      {kNumAdd, "s:12", "i:3", "d:15"},
      {kNumAdd, "s:x", "i:3", Err(kMsgTypeMismatch)},
      {kNumConcat, "s:n=", "i:5", "s:n=5"},
      {kNumConcat, "d:1.5", "c:2.25", "s:1.52.25"},
      {kNumConcat, "", "s:z", "s:z"},
      // the inline paths
      {kNumAdd, "l:-5", "l:3", "l:-2"},
      {kNumSub, "l:-2147483647", "l:2", Err(kMsgIntegerOverflow)},
      {kNumMul, "i:-181", "i:181", "i:-32761"},
      {kNumMul, "i:182", "i:181", Err(kMsgIntegerOverflow)},
      {kNumLe, "i:-3", "i:-3", "i:-1"},
      {kNumGt, "l:1", "l:2", "i:0"},
      {kNumSub, "d:0.5", "d:2", "d:-1.5"},
      {kNumMul, "d:-1e200", "d:1e200", Err(kMsgFPOverflow)},
      {kNumNe, "d:1", "d:1", "i:0"},
      {kNumAdd, "l:70000", "i:-5", "l:69995"},
      {kNumMul, "i:200", "l:200", "l:40000"},
      {kNumSub, "i:-2", "l:2147483647", Err(kMsgIntegerOverflow)},
      {kNumLt, "i:5", "l:70000", "i:-1"},
      {kNumAdd, "d:0.5", "i:2", "d:2.5"},
      {kNumMul, "l:3", "d:0.5", "d:1.5"},
      {kNumGe, "d:2", "l:2", "i:-1"},
      {kNumDiv, "d:1", "l:0", Err(kMsgDivisionByZero)},
      {kNumDiv, "d:1", "d:0", Err(kMsgDivisionByZero)},
      {kNumDiv, "d:-3", "d:4", "d:-0.75"},
      {kNumDiv, "l:-3", "i:4", "d:-0.75"},
      {kNumIntDiv, "l:-2147483647", "i:-1", "l:2147483647"},
      {kNumIntDiv, "l:-2147483648", "i:-1", Err(kMsgIntegerOverflow)},
      {kNumIntDiv, "l:7", "l:0", Err(kMsgIntDivisionByZero)},
      {kNumMod, "l:1000004", "l:1000003", "l:1"},
      {kNumMod, "l:-2147483648", "i:-1", "l:0"},
      {kNumMod, "i:5", "i:-1", "i:0"},
      {kNumMod, "i:-32768", "i:-1", "i:0"},
      {kNumAnd, "l:-1", "i:255", "l:255"},
      {kNumXor, "i:-1", "i:1", "i:-2"},
  };
  // Each row goes through both entry points with the same expectation, so the inline path may not
  // differ from the general one in value, type or error. The "inline op" prefix tells which of
  // them failed.
  for (const BinCase& k : cases) {
    EXPECT_EQ(k.expect, run(k.op, k.a, k.b)) << "op " << (int)k.op << " " << k.a << " " << k.b;
    EXPECT_EQ(k.expect, run(k.op, k.a, k.b, true)) << "inline op " << (int)k.op << " " << k.a << " " << k.b;
  }
}

// The output cell may also be an input, so an operator has to finish reading its operands before
// it overwrites the result.
TEST(Numeric, ResultMayAliasAnOperand) {
  ValueCellVar a = cell("s:ab"), b = cell("s:cd");
  CellBinary(kNumConcat, a, a, b);
  EXPECT_EQ("s:abcd", describe(a));
  // Here the output is the right operand: "abcd" joined with "cd" must give "abcdcd". Clearing or
  // filling b before reading it would lose the "cd".
  CellBinary(kNumConcat, b, a, b);
  EXPECT_EQ("s:abcdcd", describe(b));
  ValueCellVar n = cell("i:5");
  // All three cells are the same one, so both factors must still read 5 when the product is
  // formed.
  CellBinary(kNumMul, n, n, n);
  EXPECT_EQ("i:25", describe(n));
}

TEST(Numeric, UnaryOperators) {
  // One output cell serves all the calls, so each result must also replace the type left by the
  // call before, as when Currency follows Integer.
  ValueCellVar out;
  CellNegate(out, cell("i:5"));
  EXPECT_EQ("i:-5", describe(out));
  // The positive counterpart, 32768, does not fit an Integer. The negation throws and does not
  // widen to Long.
  EXPECT_THROW(CellNegate(out, cell("i:-32768")), FPException);
  CellNegate(out, cell("c:1.5"));
  EXPECT_EQ("c:-1.5", describe(out));
  // Not is the bitwise complement in the operand's own type: 0 becomes -1, the same value that the
  // comparisons return for true.
  CellNot(out, cell("i:0"));
  EXPECT_EQ("i:-1", describe(out));
  CellNot(out, cell("l:0"));
  EXPECT_EQ("l:-1", describe(out));
  // Truth is tested on the value itself and not on its rounded integer; 0.1 would round to 0 and
  // read as false.
  EXPECT_TRUE(CellIsTrue(cell("d:0.1")));
  EXPECT_FALSE(CellIsTrue(cell("")));
}

TEST(Numeric, RoundsHalfToEven) {
  // A tie goes to the even neighbour on either side of zero: 2.5 gives 2, 3.5 gives 4 and -2.5
  // gives -2. The range is judged after rounding, so -32768.5 is accepted because it rounds to
  // -32768.
  const struct {
    double in;
    int out;
  } cases[] = {
      {0.5, 0},   {1.5, 2},    {2.5, 2},    {3.5, 4},      {-0.5, 0},        {-1.5, -2},
      {-2.5, -2}, {2.4999, 2}, {2.5001, 3}, {-2.5001, -3}, {32767.4, 32767}, {-32768.5, -32768},
  };
  for (const auto& k : cases) {
    // The inputs all round into the 16-bit range, so the same table serves the Integer and the
    // Long conversion.
    EXPECT_EQ(k.out, DoubleToShort(k.in)) << k.in;
    EXPECT_EQ(k.out, DoubleToLong(k.in)) << k.in;
  }
  EXPECT_THROW(DoubleToShort(32767.5), FPException);  // rounds to 32768
  EXPECT_THROW(DoubleToShort(-32768.6), FPException);
  // A tie at the upper limit: the even neighbour is 2147483648, one past the largest Long.
  EXPECT_THROW(DoubleToLong(2147483647.5), FPException);
  // NaN compares false with every limit, so a check that only looks for values too large or too
  // small would let it through.
  EXPECT_THROW(DoubleToLong(NAN), FPException);
  // Currency is held in ten-thousandths, so the tie is found on the raw number: 25000 is exactly
  // halfway and goes to 2, whereas 2.5001 is past halfway and goes to 3.
  EXPECT_EQ(2, CellToShort(cell("c:2.5")));
  EXPECT_EQ(4, CellToLong(cell("c:3.5")));
  EXPECT_EQ(-4, CellToLong(cell("c:-3.5")));
  EXPECT_EQ(3, CellToLong(cell("c:2.5001")));
  // Text takes the same rounding as a number, and blanks around it are ignored.
  EXPECT_EQ(2, CellToShort(cell("s: 2.5 ")));
  EXPECT_THROW(CellToShort(cell("l:40000")), FPException);
  EXPECT_THROW(DoubleToFloat(1e39), FPException);
}

TEST(Numeric, TextOfNumbers) {
  // Doubles show up to 15 significant digits and Singles 7, so 3.1415927 prints as 3.141593. 1e15
  // would need 16 digits and turns to the exponent form, as does 0.00001, while 0.0001 stays
  // plain; the exponent has at least two digits. The Currency limits need 19 digits, which a
  // detour through Double would lose. Negative zero prints without its sign.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"i:-32768", "-32768"},
      {"l:2147483647", "2147483647"},
      {"d:1.5", "1.5"},
      {"d:0.1", "0.1"},
      {"d:100", "100"},
      {"d:1e20", "1E+20"},
      {"d:1.5e-7", "1.5E-07"},
      {"d:123456789012345", "123456789012345"},
      {"d:1e15", "1E+15"},
      {"d:-0.0001", "-0.0001"},
      {"d:0.00001", "1E-05"},
      {"d:1e300", "1E+300"},
      {"f:0.1", "0.1"},
      {"f:3.1415927", "3.141593"},
      {"c:12.5", "12.5"},
      {"c:-0.0001", "-0.0001"},
      {"c:3", "3"},
      {"c:922337203685477.5807", "922337203685477.5807"},
      {"c:-922337203685477.5808", "-922337203685477.5808"},
      {"d:-0", "0"},
  };
  for (const auto& k : cases) EXPECT_EQ(k.out, CellToText(cell(k.in))) << k.in;
}

TEST(Numeric, NumbersFromText) {
  // Blanks are allowed around the number but not after its sign. D works as an exponent letter
  // like E, and &H and &O start hexadecimal and octal numbers. These are read as signed 32-bit
  // values, so &HFFFFFFFF is -1. A text must be used up completely, and one beyond the range of a
  // Double fails.
  const struct {
    const char* in;
    bool ok;
    double value;
  } cases[] = {
      {"42", true, 42},   {"  -3.25  ", true, -3.25}, {"+.5", true, 0.5}, {"1e3", true, 1000},
      {"1D2", true, 100}, {"2.5E-1", true, 0.25},     {"&H10", true, 16}, {"&hFF", true, 255},
      {"&O17", true, 15}, {"&HFFFFFFFF", true, -1},   {"", false, 0},     {"   ", false, 0},
      {"abc", false, 0},  {"1.2.3", false, 0},        {"1e", false, 0},   {"12abc", false, 0},
      {"&H", false, 0},   {"&HG", false, 0},          {".", false, 0},    {"1e999", false, 0},
      {"- 1", false, 0},
  };
  for (const auto& k : cases) {
    double v = 0;
    EXPECT_EQ(k.ok, StringToDouble(k.in, v)) << k.in;
    if (k.ok) {
      EXPECT_EQ(k.value, v) << k.in;
    }
  }
  short s = 7;
  EXPECT_TRUE(StringToShort("-32768", s));
  EXPECT_EQ(-32768, s);
  // One above the Integer limit is reported by the return value, not by an exception as in the
  // cell conversions.
  EXPECT_FALSE(StringToShort("32768", s));
  EXPECT_FALSE(StringToShort("x", s));
  EXPECT_EQ(-32768, s);  // untouched on failure
  // The fraction is rounded half to even here too, so 3.5 stores 4.
  EXPECT_TRUE(StringToShort("3.5", s));
  EXPECT_EQ(4, s);
  long l = 0;
  EXPECT_TRUE(StringToLong("&H7FFFFFFF", l));
  EXPECT_EQ(2147483647L, l);
}

// Decimal texts read as the C library reads them, to the bit: the exact short way (a
// mantissa below 2^53, a power of ten up to 22) at its edges and past them, and a few
// thousand numbers of every length and scale.
TEST(Numeric, DecimalTextsToTheBit) {
  // (Blank-separated; "1D3" is strtod's "1E3", past the quick way's reach too.)
  std::istringstream edges(
      "0 -0 0.000 000012 .5 5. +12.5 -12.5 0.1 0.3 1.7 1E22 1E23 1e-22 1e-23 9007199254740992 "
      "9007199254740993 9007199254740993.0 1234567890123456789 12345678901234567890 "
      "0.000000000000000000000000001 1.7976931348623157E308 1E309 4.9406564584124654E-324 "
      "2.2250738585072011e-308 123456789012345.678 1D3 1e0009999 0e99999 7.0e-10 "
      "3.14159265358979323846 100000000000000000000000 1D400 -2d-400 123456789012345678901D2");
  // Among the edges, 9007199254740993 is 2^53 + 1, which no Double can hold; it lies between two
  // neighbours and goes to the even one, 9007199254740992.
  for (std::string t; edges >> t;) {
    std::string e = t;  // (strtod reads E only)
    for (char& c : e)
      if (c == 'D' || c == 'd') c = 'E';
    // strtod gets the copy with E, DecimalToDouble the text as written, so the D exponents are
    // really tried. For 1E309 both must give infinity; refusing such a text is left to
    // StringToDouble.
    const double want = std::strtod(e.c_str(), nullptr), got = DecimalToDouble(t.c_str());
    // The bytes are compared because == would take -0 for 0, and "-0" and "-2d-400" must keep
    // their sign.
    EXPECT_EQ(0, std::memcmp(&want, &got, sizeof got)) << t << ": " << got << " for " << want;
  }
  uint64_t x = 88172645463325252ull;  // (xorshift: the same numbers each run)
  // The state is captured by reference so that each call moves it on. The seed must not be 0,
  // since xorshift would then return 0 forever.
  auto next = [&x] {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return x;
  };
  for (int i = 0; i < 4000; ++i) {
    // Gives 1 to 19 digits, a point position from 0 to len and an exponent from -30 to 30. With
    // len 3, point 0 writes ".ddd" and point 1 "d.dd"; point 3 is not reached by the loop and
    // leaves a whole number.
    const int len = 1 + (int)(next() % 19), point = (int)(next() % (len + 1)), e = (int)(next() % 61) - 30;
    std::string t = next() & 1 ? "-" : "";
    for (int k = 0; k < len; ++k) {
      if (k == point) t += '.';
      t += (char)('0' + next() % 10);
    }
    // About a third of the numbers get no exponent, so the plain form is covered as well.
    if (next() % 3) t += "E" + std::to_string(e);
    const double want = std::strtod(t.c_str(), nullptr), got = DecimalToDouble(t.c_str());
    // ASSERT stops at the first difference, so a general fault does not print thousands of lines.
    ASSERT_EQ(0, std::memcmp(&want, &got, sizeof got)) << t << ": " << got << " for " << want;
  }
}

TEST(Numeric, CurrencyText) {
  // raw counts ten-thousandths: "1.5" is 15000. Ties go to even, so "0.00015" (1.5 units) gives 2
  // and "0.00025" (2.5 units) also gives 2. Digits far behind still count: "0.000250001" is past
  // the tie and gives 3.
  const struct {
    const char* in;
    bool ok;
    int64_t raw;
  } cases[] = {
      {"1.5", true, 15000},
      {"-0.0001", true, -1},
      {"0.00005", true, 0},
      {"0.00015", true, 2},
      {"0.000151", true, 2},
      {"0.00025", true, 2},
      {"0.000250001", true, 3},
      {" 7 ", true, 70000},
      {"922337203685477.5807", true, INT64_MAX},
      {"-922337203685477.5808", true, INT64_MIN},
      {"922337203685477.5808", false, 0},
      {"1e2", true, 1000000},
      {"x", false, 0},
      {"", false, 0},
  };
  for (const auto& k : cases) {
    // Starts from a value no row expects, so a failing parse is seen to leave the target
    // untouched.
    Currency c = Currency::fromRaw(12345);
    EXPECT_EQ(k.ok, Currency::fromText(k.in, c)) << k.in;
    EXPECT_EQ(k.ok ? k.raw : 12345, c.raw) << k.in;
  }
  EXPECT_EQ(25000, Currency::fromDouble(2.5).raw);
  EXPECT_EQ(-25000, Currency::fromDouble(-2.5).raw);
  EXPECT_THROW(Currency::fromDouble(1e19), FPException);
  EXPECT_THROW(Currency::fromRaw(1) / Currency::fromRaw(0), FPException);
  // The quotient is rounded at the fourth decimal: 10 / 3 gives 3.3333, and -20 / 3 = -6.66666...
  // gives -6.6667.
  EXPECT_EQ(33333, (Currency::fromLong(10) / Currency::fromLong(3)).raw);
  EXPECT_EQ(-66667, (Currency::fromLong(-20) / Currency::fromLong(3)).raw);
  // The 64-bit range has no positive counterpart for its lowest value, so negation must report
  // overflow.
  EXPECT_THROW(-Currency::fromRaw(INT64_MIN), FPException);
}

// Products and quotients rounded half to even, across the three ways of dividing the
// exact 128-bit intermediate (a product within 64 bits, a larger product by the scale, a
// quotient by a divisor past 32 bits).
TEST(Numeric, CurrencyProducts) {
  // The operands are raw. A product is a * b / 10000: 15 * 5000 gives 7.5 and rounds to 8, 25 *
  // 5000 gives 12.5 and rounds to 12. A quotient is a * 10000 / b: 7 / 3 is 70000 / 3, so 23333.
  // In the last row the intermediate 5 * 10^22 is far past 64 bits although the result fits.
  // 4294967297 is 2^32 + 1, just past a 32-bit divisor.
  const struct {
    int64_t a, b;
    char op;
    bool ok;
    int64_t raw;
  } cases[] = {
      {25000, 12500, '*', true, 31250},
      {-15000, 15000, '*', true, -22500},
      {5, 5, '*', true, 0},
      {15, 5000, '*', true, 8},
      {25, 5000, '*', true, 12},
      {-25, 5000, '*', true, -12},
      {42949672960000LL, 100000000, '*', true, 429496729600000000LL},
      {30370004990000LL, 3037000499LL, '*', true, 9223372030926249001LL},
      {4611686018427385000LL, 20000, '*', true, 9223372036854770000LL},
      {1000000000000000000LL, 90000, '*', true, 9000000000000000000LL},
      {123456789012345LL, -987654321, '*', false, 0},
      {1000000000000000000LL, 3000000000000LL, '/', true, 3333333333LL},
      {7, 3, '/', true, 23333},
      {1000000000000000000LL, 4294967297LL, '/', true, 2328306435997LL},
      {-1000000000000000000LL, 123456789012LL, '/', true, -81000000729LL},
      {5000000000000000000LL, 30000, '/', true, 1666666666666666667LL},
  };
  for (const auto& k : cases) {
    const Currency a = Currency::fromRaw(k.a), b = Currency::fromRaw(k.b);
    if (k.ok)
      EXPECT_EQ(k.raw, (k.op == '*' ? a * b : a / b).raw) << k.a << k.op << k.b;
    else
      EXPECT_THROW(k.op == '*' ? a * b : a / b, FPException) << k.a << k.op << k.b;
  }
}

TEST(Numeric, ConversionsAndErrors) {
  ValueCellVar c = cell("d:2.5");
  // The cell is converted in place, so each step starts from the one before. The half is lost in
  // the first step, and the later String and Currency hold 2, not 2.5.
  CellConvert(c, kTypeShort);
  EXPECT_EQ("i:2", describe(c));
  CellConvert(c, kTypeString);
  EXPECT_EQ("s:2", describe(c));
  CellConvert(c, kTypeCurrency);
  EXPECT_EQ("c:2", describe(c));
  ValueCellVar none;
  none->type = kTypeNoValue;
  try {
    CellToLong(none);
    FAIL();
  } catch (const StoreException& e) {
    EXPECT_EQ(32725u, e.id());
  }
  ValueCellVar obj;
  obj->setNothing();
  // A cell holding Nothing has no text; the conversion must throw and not return an empty string.
  EXPECT_THROW(CellToText(obj), TypeMismatch);
  // The common type of two operands. Currency with Single widens to Double, a type that is neither
  // of the two, which agrees with "c:1.25" + "f:0.5" giving "d:1.75" in the operator table.
  EXPECT_EQ(kTypeDouble, WidenedType(kTypeLong, kTypeDouble));
  EXPECT_EQ(kTypeCurrency, WidenedType(kTypeShort, kTypeCurrency));
  EXPECT_EQ(kTypeDouble, WidenedType(kTypeCurrency, kTypeFloat));
  EXPECT_EQ(kTypeFloat, WidenedType(kTypeFloat, kTypeLong));
}
