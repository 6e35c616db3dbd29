// The conversion functions through JXLIB.dll's exports, with no connection: one table
// per family with its boundaries, failure values and messages under a US-like locale
// written into the prefix's [Intl]; failures told from converted values by jxErr; the
// Buf forms against their pointer forms; the bounded forms next to a guard page; and
// one call of each function against a golden trace file.
#include "dbapi/jxlib.h"

#include "dbsql/bcvconvert.h"
#include "guarded_buffer.h"
#include "intl_section.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <math.h>
#include <string.h>

#include <fstream>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#ifndef DBAPI_TEST_DATA
#error DBAPI_TEST_DATA names the folder of the golden files
#endif

namespace {

// The high nibble comes first and digits are upper case, so the bytes 0x12 0x30 0x0C read as
// "12300C". The tables compare against exactly this spelling.
std::string hex(const unsigned char* bytes, size_t n) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < n; ++i) out += std::string{digits[bytes[i] >> 4], digits[bytes[i] & 0xF]};
  return out;
}

// Each case runs the call and answers its value as text; the status is jxErr after it.
struct Case {
  // Printed with a failing row, so it has to tell the row from its neighbours.
  const char* what;
  // A lambda without captures converts to this plain pointer. The conversion therefore runs when
  // the test calls it, not when the table is built.
  std::string (*call)();
  // A failed numeric conversion answers -1, which is also a proper result, so "-1" here says
  // nothing about success without the status beside it.
  const char* value;  // the value as text ("" for a null pointer)
  // 0 for a converted value. Overflow has its own number per target: 3511 for 16 bits, 3514 for 32
  // bits, 3510 for float, 3527 for double and 3512 for decimal.
  int16_t status;
};

// Ten significant digits hold every 32-bit integer in full (-2147483648 has ten) and drop trailing
// zeros, so 123.00 reads "123". A value needing more digits would be rounded before it is
// compared.
template <class T>
std::string num(T v) {
  char text[64];
  snprintf(text, sizeof text, "%.10g", static_cast<double>(v));
  return text;
}
// A std::string must not be built from a null pointer, so null becomes "". A row expecting ""
// relies on its status to show that the call failed.
std::string text(const char* p) { return p ? p : ""; }
// A packed decimal keeps two digits per byte and the sign in the last nibble, so it takes
// precision / 2 + 1 bytes: 1 for precision 1, 3 for 5, 8 for 15 and 16 for 31. The precision must
// be the one given to the conversion, or too few or too many bytes are read.
std::string decimal(const unsigned char* p, int precision) {
  return p ? hex(p, static_cast<size_t>(precision / 2 + 1)) : "";
}

// The digits are 12300 and the last nibble is the sign, C for plus and D for minus. The scale is
// not stored: the caller's 2 puts the point before the last two digits.
const unsigned char kDec123[] = {0x12, 0x30, 0x0C};    // 123.00 in (5, 2)
const unsigned char kDecBad[] = {0x12, 0x3A, 0x0C};    // a nibble above 9
const unsigned char kDecMinus[] = {0x99, 0x99, 0x9D};  // -999.99 in (5, 2)
// Constants at namespace scope can be used in the table's lambdas without a capture, which would
// stop those from converting to function pointers.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

const Case kCases[] = {
    // To 16 bits.
    {"CharToInt 40000 #", [] { return num(jxCharToInt("40000", "#")); }, "-1", 3511},
    {"CharToInt 32767", [] { return num(jxCharToInt("32767", "0")); }, "32767", 0},
    {"CharToInt -32768", [] { return num(jxCharToInt("-32,768", "#,##0")); }, "-32768", 0},
    {"CharToInt -32769", [] { return num(jxCharToInt("-32769", "0")); }, "-1", 3511},
    {"CharToInt -1", [] { return num(jxCharToInt("-1", "0")); }, "-1", 0},
    {"CharToInt not a number", [] { return num(jxCharToInt("1x", "0")); }, "-1", 3525},
    {"CharToInt null text", [] { return num(jxCharToInt(nullptr, "0")); }, "-1", -2},
    {"CharToInt null mask", [] { return num(jxCharToInt("7", nullptr)); }, "7", 0},
    {"CharToInt bad mask", [] { return num(jxCharToInt("7", "0.0.0X")); }, "-1", 3523},
    {"LongToInt -32768", [] { return num(jxLongToInt(-32768)); }, "-32768", 0},
    {"LongToInt 32768", [] { return num(jxLongToInt(32768)); }, "-1", 3511},
    {"FloatToInt 32767.9", [] { return num(jxFloatToInt(32767.9f)); }, "32767", 0},
    {"FloatToInt 1e10", [] { return num(jxFloatToInt(1e10f)); }, "-1", 3511},
    {"DoubleToInt NaN", [] { return num(jxDoubleToInt(kNaN)); }, "-1", 3511},
    {"DecimalToInt 123.00", [] { return num(jxDecimalToInt(kDec123, 5, 2)); }, "123", 0},
    {"DecimalToInt bad nibble", [] { return num(jxDecimalToInt(kDecBad, 5, 2)); }, "-1", 3528},
    {"DecimalToInt precision 32", [] { return num(jxDecimalToInt(kDec123, 32, 2)); }, "-1", 3531},
    // To 32 bits.
    {"CharToLong max", [] { return num(jxCharToLong("2147483647", "0")); }, "2147483647", 0},
    {"CharToLong max+1", [] { return num(jxCharToLong("2147483648", "0")); }, "-1", 3514},
    {"DateToLong 2000-01-01", [] { return num(jxDateToLong("2000-01-01")); }, "2451545", 0},
    {"DateToLong first day", [] { return num(jxDateToLong("0001-01-01")); }, "1721426", 0},
    {"DateToLong last day", [] { return num(jxDateToLong("9999-12-31")); }, "5373484", 0},
    {"DateToLong bad month", [] { return num(jxDateToLong("2000-13-01")); }, "-1", 3509},
    {"IntToLong -32768", [] { return num(jxIntToLong(-32768)); }, "-32768", 0},
    {"FloatToLong -2.5", [] { return num(jxFloatToLong(-2.5f)); }, "-2", 0},
    {"DoubleToLong infinity", [] { return num(jxDoubleToLong(kInf)); }, "-1", 3514},
    {"DoubleToLong NaN", [] { return num(jxDoubleToLong(kNaN)); }, "-1", 3514},
    {"DecimalToLong -999.99", [] { return num(jxDecimalToLong(kDecMinus, 5, 2)); }, "-999", 0},
    // To floats.
    {"CharToFloat 0.25", [] { return num(jxCharToFloat("0.25", "0.00")); }, "0.25", 0},
    {"CharToFloat 1e39", [] { return num(jxCharToFloat("1e39", "0")); }, "-1", 3510},
    {"IntToFloat", [] { return num(jxIntToFloat(-7)); }, "-7", 0},
    {"LongToFloat 2^24+1", [] { return num(jxLongToFloat(16777217)); }, "16777216", 0},
    {"DoubleToFloat 1e300", [] { return num(jxDoubleToFloat(1e300)); }, "-1", 3510},
    {"DecimalToFloat", [] { return num(jxDecimalToFloat(kDec123, 5, 2)); }, "123", 0},
    // To doubles.
    {"CharToDouble", [] { return num(jxCharToDouble("($1,234.50)", "$#,##0.00;($#,##0.00)")); }, "-1234.5",
     0},
    {"CharToDouble 1e309", [] { return num(jxCharToDouble("1e309", "0")); }, "-1", 3527},
    {"DateToDouble noon", [] { return num(jxDateToDouble("2000-01-01 12:00:00.000000")); }, "2451545.5", 0},
    {"DateToDouble date", [] { return num(jxDateToDouble("2000-01-01")); }, "2451545", 0},
    {"IntToDouble", [] { return num(jxIntToDouble(32767)); }, "32767", 0},
    {"LongToDouble", [] { return num(jxLongToDouble(-2147483647 - 1)); }, "-2147483648", 0},
    {"FloatToDouble", [] { return num(jxFloatToDouble(0.5f)); }, "0.5", 0},
    {"DecimalToDouble", [] { return num(jxDecimalToDouble(kDecMinus, 5, 2)); }, "-999.99", 0},
    // Dates.
    {"CharToDate", [] { return text(jxCharToDate("July 4, 99", "Mmmm D, YY")); },
     "1999-07-04 00:00:00.000000", 0},
    {"CharToDate two-digit year", [] { return text(jxCharToDate("1/1/05", "MM/DD/YY")); },
     "2005-01-01 00:00:00.000000", 0},
    {"CharToDate Feb 30", [] { return text(jxCharToDate("2/30/2000", "MM/DD/YYYY")); }, "", 3517},
    {"CharToDate not a date", [] { return text(jxCharToDate("Julyy 4", "Mmmm D")); }, "", 3526},
    {"CharToDate year 10000", [] { return text(jxCharToDate("1/1/10000", "MM/DD/YYYY")); }, "", 3515},
    {"DateToChar", [] { return text(jxDateToChar("1999-07-04 15:05:09.000000", "Dddd, Mmmm D, YYYY")); },
     "Sunday, July 4, 1999", 0},
    {"DateToChar first day", [] { return text(jxDateToChar("0001-01-01", "YYYY-MM-DD")); }, "0001-01-01", 0},
    {"DateToChar last day", [] { return text(jxDateToChar("9999-12-31", "MM/DD/YYYY")); }, "12/31/9999", 0},
    {"DateToChar bad day", [] { return text(jxDateToChar("1999-02-30", "MM/DD/YYYY")); }, "", 3517},
    // To text.
    {"IntToChar", [] { return text(jxIntToChar(-32768, "#,##0")); }, "-32,768", 0},
    {"LongToChar", [] { return text(jxLongToChar(2147483647, "#,##0")); }, "2,147,483,647", 0},
    {"FloatToChar rounds", [] { return text(jxFloatToChar(0.125f, "0.00")); }, "0.13", 0},
    {"DoubleToChar", [] { return text(jxDoubleToChar(1234.5, "$#,##0.00")); }, "$1,234.50", 0},
    {"DoubleToChar rounds", [] { return text(jxDoubleToChar(-0.5, "0")); }, "-1", 0},
    {"DecimalToChar 123.00", [] { return text(jxDecimalToChar(kDec123, 5, 2, "#,##0.00")); }, "123.00", 0},
    {"DecimalToChar bad sign",
     [] {
       // Only the last nibble differs from kDec123, so the digits pass and the sign A is what gets
       // refused: 3529, where a bad digit gives 3528.
       static const unsigned char bad[] = {0x12, 0x30, 0x0A};
       return text(jxDecimalToChar(bad, 5, 2, "0"));
     },
     "", 3529},
    // To decimals of precision 1, 15 and 31.
    {"IntToDecimal 5,2,123", [] { return decimal(jxIntToDecimal(5, 2, 123), 5); }, "12300C", 0},
    {"IntToDecimal 1,0,-9", [] { return decimal(jxIntToDecimal(1, 0, -9), 1); }, "9D", 0},
    {"IntToDecimal 1,0,10", [] { return decimal(jxIntToDecimal(1, 0, 10), 1); }, "", 3512},
    {"LongToDecimal 15,2,min", [] { return decimal(jxLongToDecimal(15, 2, -2147483647 - 1), 15); },
     "000214748364800D", 0},
    {"FloatToDecimal 15,3", [] { return decimal(jxFloatToDecimal(15, 3, -0.125f), 15); }, "000000000000125D",
     0},
    {"DoubleToDecimal NaN", [] { return decimal(jxDoubleToDecimal(5, 2, kNaN), 5); }, "", 3512},
    {"DoubleToDecimal infinity", [] { return decimal(jxDoubleToDecimal(31, 0, -kInf), 31); }, "", 3512},
    {"CharToDecimal 31 digits",
     [] { return decimal(jxCharToDecimal(31, 0, "-9999999999999999999999999999999", "G"), 31); },
     "9999999999999999999999999999999D", 0},
    {"CharToDecimal 32 digits",
     [] { return decimal(jxCharToDecimal(31, 0, "99999999999999999999999999999999", "G"), 31); }, "", 3512},
    {"CharToDecimal precision 0", [] { return decimal(jxCharToDecimal(0, 0, "1", "G"), 1); }, "", 3531},
    // Bytes and hexadecimal text.
    {"BinToHex 3 bytes", [] { return text(jxBinToHex(kDec123, 3)); }, "12300C", 0},
    {"BinToHex -1", [] { return text(jxBinToHex(kDec123, -1)); }, "", 4134},
    {"HexToBin odd count",
     [] {
       // Three digits fill two bytes, AB and C0: the missing last nibble is taken as zero. That is
       // why two bytes are read back below, and only after the null test.
       const unsigned char* b = jxHexToBin("ABC", 3);
       return b ? hex(b, 2) : std::string();
     },
     "ABC0", 0},
    {"HexToBin not hex", [] { return text(reinterpret_cast<char*>(jxHexToBin("AG", 2))); }, "", 3525},
    {"HexToBin count 65536", [] { return text(reinterpret_cast<char*>(jxHexToBin("AB", 65536))); }, "", 4134},
};

// The rows share one thread's error state and run in table order. A row expecting 0 after a
// failing one also shows that a success clears the earlier status, as "CharToInt 32767" does right
// after the 3511 of 40000.
TEST_F(IntlSection, EveryFamilyAsATable) {
  for (const Case& c : kCases) {
    // The value is copied into a string here, before anything else is asked of the library. EXPECT
    // rather than ASSERT lets the remaining rows run after a mismatch.
    EXPECT_EQ(c.call(), c.value) << c.what;
    // Has to follow the call with no other conversion between them, since jxErr tells of the
    // latest one.
    EXPECT_EQ(jxErr(), c.status) << c.what << ": " << text(jxErrMsg());
  }
  jxLibTerm();
}

// Each message is read straight after the call that caused it, because the next call replaces it.
TEST_F(IntlSection, MessagesOfTheFaults) {
  EXPECT_EQ(jxCharToInt("40000", "#"), -1);
  EXPECT_STREQ(jxErrMsg(), "Overflow resulted when converting a value to short integer.");
  // The same -1 as the overflow above, so only the message and the status (-2 in the table) tell a
  // null text from a number that is too large.
  EXPECT_EQ(jxCharToInt(nullptr, "#"), -1);
  EXPECT_STREQ(jxErrMsg(), "A function returned a NULL value.");
  // A negative count: the Buf forms answer 1, and jxErr agrees that the call failed.
  char out[8] = "x";
  // The answer 1 is not the error number here; that has to be fetched with jxErr. Other Buf forms
  // answer the number itself, as jxIntToDecimalBuf does with 3512.
  EXPECT_EQ(jxBinToHexBuf(out, kDec123, -1), 1);
  EXPECT_EQ(jxErr(), 4134);
  // The refused count is part of the text, so the message has to be built for the call.
  EXPECT_STREQ(jxErrMsg(), "Invalid option specified: '-1'");
  // The old content survives: a refused call does not even write a terminator.
  EXPECT_STREQ(out, "x");
  // The 7 is a marker that a refused conversion must leave in place.
  unsigned char bytes[4] = {7};
  EXPECT_EQ(jxHexToBinBuf(bytes, "AB", -2), 1);
  EXPECT_EQ(jxErr(), 4134);
  EXPECT_EQ(bytes[0], 7);
  jxLibTerm();
}

// Round trips of 0, 1 and 255 bytes through both hexadecimal forms.
TEST_F(IntlSection, HexadecimalRoundTrips) {
  // 0 is the empty case, which must succeed and not be taken for a failure; 255 bytes make 510
  // digits.
  for (int n : {0, 1, 255}) {
    std::vector<unsigned char> bytes(static_cast<size_t>(n));
    // Counts down from 255, so the single byte of n = 1 is 0xFF and n = 255 runs through all
    // values from 255 to 1. Bytes with the high bit set would show a sign extension in either
    // direction.
    for (int i = 0; i < n; ++i) bytes[static_cast<size_t>(i)] = static_cast<unsigned char>(255 - i);
    // Copied at once, because the conversions below may reuse the buffer behind the returned
    // pointer. For n = 0 the answer must be an empty string, not null.
    std::string text = jxBinToHex(bytes.data(), static_cast<int16_t>(n));
    ASSERT_EQ(text.size(), 2u * static_cast<size_t>(n));
    // One byte more than the digits, for the terminator. The 'x' filling makes a missing
    // terminator visible: with n = 0 the only byte must turn from 'x' to zero.
    std::vector<char> buf(2u * static_cast<size_t>(n) + 1, 'x');
    EXPECT_EQ(jxBinToHexBuf(buf.data(), bytes.data(), static_cast<int16_t>(n)), 0);
    EXPECT_EQ(std::string(buf.data()), text);
    // The count is in digits, not bytes, so it is 2 * n. The result carries no length, and the
    // test has to know that n bytes are valid.
    const unsigned char* back = jxHexToBin(text.c_str(), static_cast<int32_t>(text.size()));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(jxErr(), 0) << n;
    EXPECT_EQ(std::vector<unsigned char>(back, back + n), bytes);
    // The extra byte keeps data() a real pointer when n is 0; only the first n bytes are compared.
    std::vector<unsigned char> out(static_cast<size_t>(n) + 1, 0);
    EXPECT_EQ(jxHexToBinBuf(out.data(), text.c_str(), static_cast<int32_t>(text.size())), 0);
    EXPECT_EQ(std::vector<unsigned char>(out.begin(), out.begin() + n), bytes);
  }
  jxLibTerm();
}

// Each Buf form writes what its pointer form answers.
TEST_F(IntlSection, BufFormsMatchPointerForms) {
  char buf[64];
  // The Buf call is written as the status argument, so it has already filled buf when the body
  // compares. An ASSERT in a lambda leaves only the lambda, and the later pairs still run.
  auto same = [&](const char* what, const char* pointer, int16_t status) {
    ASSERT_NE(pointer, nullptr) << what;
    EXPECT_EQ(status, 0) << what;
    EXPECT_STREQ(buf, pointer) << what;
  };
  std::string p;
  // The pointer form's answer is copied before the Buf form runs, so the comparison cannot end up
  // reading a buffer that the second call changed.
  p = text(jxIntToChar(-5, "0;(0)"));
  same("int", p.c_str(), jxIntToCharBuf(buf, -5, "0;(0)"));
  p = text(jxLongToChar(123456, "#,##0"));
  same("long", p.c_str(), jxLongToCharBuf(buf, 123456, "#,##0"));
  p = text(jxFloatToChar(1.5f, "0.0"));
  same("float", p.c_str(), jxFloatToCharBuf(buf, 1.5f, "0.0"));
  p = text(jxDoubleToChar(1e6, "#,##0"));
  same("double", p.c_str(), jxDoubleToCharBuf(buf, 1e6, "#,##0"));
  p = text(jxDecimalToChar(kDecMinus, 5, 2, "0.00"));
  same("decimal", p.c_str(), jxDecimalToCharBuf(buf, kDecMinus, 5, 2, "0.00"));
  p = text(jxDateToChar("1999-07-04", "Mmm D, YYYY"));
  same("date", p.c_str(), jxDateToCharBuf(buf, "1999-07-04", "Mmm D, YYYY"));
  p = text(jxCharToDate("7/4/99", "MM/DD/YY"));
  same("char to date", p.c_str(), jxCharToDateBuf(buf, "7/4/99", "MM/DD/YY"));

  unsigned char bytes[16];
  // Packed decimals have no terminator, so the length is passed in and must be precision / 2 + 1
  // for the call being compared.
  auto sameBytes = [&](const char* what, const unsigned char* pointer, int16_t status, size_t n) {
    ASSERT_NE(pointer, nullptr) << what;
    EXPECT_EQ(status, 0) << what;
    EXPECT_EQ(hex(bytes, n), hex(pointer, n)) << what;
  };
  std::vector<unsigned char> v;
  // Precision 7 takes 7 / 2 + 1 = 4 bytes; -12 with two decimals is 0001200D.
  const unsigned char* q = jxIntToDecimal(7, 2, -12);
  v.assign(q, q + 4);
  sameBytes("int", v.data(), jxIntToDecimalBuf(bytes, 7, 2, -12), 4);
  q = jxLongToDecimal(9, 0, 123456789);
  v.assign(q, q + 5);
  sameBytes("long", v.data(), jxLongToDecimalBuf(bytes, 9, 0, 123456789), 5);
  q = jxFloatToDecimal(5, 1, 2.5f);
  v.assign(q, q + 3);
  sameBytes("float", v.data(), jxFloatToDecimalBuf(bytes, 5, 1, 2.5f), 3);
  // -1.0625 is exact in binary and has four decimals, so scale 4 holds it without rounding: the
  // digits 10625 and the sign D at the end of 8 bytes.
  q = jxDoubleToDecimal(15, 4, -1.0625);
  v.assign(q, q + 8);
  sameBytes("double", v.data(), jxDoubleToDecimalBuf(bytes, 15, 4, -1.0625), 8);
  q = jxCharToDecimal(7, 2, "1,234.5", "#,##0.00");
  v.assign(q, q + 4);
  sameBytes("char", v.data(), jxCharToDecimalBuf(bytes, 7, 2, "1,234.5", "#,##0.00"), 4);
  // A refused value leaves the caller's buffer as it was.
  memset(bytes, 0x55, sizeof bytes);
  // 10 needs two digits and precision 1 has one. This Buf form answers the error number itself.
  EXPECT_EQ(jxIntToDecimalBuf(bytes, 1, 0, 10), 3512);
  // A decimal of precision 1 is a single byte, so the first byte is the one a premature write
  // would change.
  EXPECT_EQ(bytes[0], 0x55);
  jxLibTerm();
}

// The bounded forms take the buffer's size: one byte too few is refused and nothing is
// written past it (the buffer ends at a guard page).
TEST_F(IntlSection, BoundedFormsRefuseAShortBuffer) {
  // Twenty characters, so with the terminator the smallest buffer that works has 21 bytes.
  const char* expected = "Sunday, July 4, 1999";
  size_t n = strlen(expected);
  {
    // An exact fit: the terminator takes the last byte before the guard page, and a write one byte
    // further would fault.
    GuardedBuffer out(n + 1);
    EXPECT_EQ(
        jxDateToCharBounded(out.text(), static_cast<uint32_t>(n + 1), "1999-07-04", "Dddd, Mmmm D, YYYY"), 0);
    EXPECT_STREQ(out.text(), expected);
  }
  {
    // Room for the characters but not for the terminator, which counts as too short: 2109, not a
    // cut text.
    GuardedBuffer out(n);
    EXPECT_EQ(jxDateToCharBounded(out.text(), static_cast<uint32_t>(n), "1999-07-04", "Dddd, Mmmm D, YYYY"),
              2109);
    EXPECT_EQ(jxErr(), 2109);
  }
  double d = 1234.5;
  {
    // "$1,234.50" is nine characters and a terminator, so 10 bytes are just enough and the 9 bytes
    // of the next block are refused.
    GuardedBuffer out(10);
    // The value is passed as an untyped address, and the number after it says how to read it: 7
    // goes with the double here and 3 with the packed decimal below. Precision and scale matter to
    // the decimal; the double passes 0 for both.
    EXPECT_EQ(jxValueToCharBounded(out.text(), 10, &d, 7, 0, 0, "$#,##0.00"), 0);
    EXPECT_STREQ(out.text(), "$1,234.50");
  }
  {
    GuardedBuffer out(9);
    EXPECT_EQ(jxValueToCharBounded(out.text(), 9, &d, 7, 0, 0, "$#,##0.00"), 2109);
  }
  GuardedBuffer out(8);
  EXPECT_EQ(jxValueToCharBounded(out.text(), 8, kDec123, 3, 5, 2, "0.00"), 0);
  EXPECT_STREQ(out.text(), "123.00");
  // The room and the mask are not the trouble here, since "1235" would fit in 8 bytes. The type
  // number 2 with precision 0 is refused with its own error, 2104.
  EXPECT_EQ(jxValueToCharBounded(out.text(), 8, &d, 2, 0, 0, "0"), 2104);
  jxLibTerm();
}

// Two calls in a row: the second result replaces the first in the thread's buffer.
TEST_F(IntlSection, TheResultBufferIsReused) {
  // Deliberately not copied, so that the next call can be seen to write over it.
  char* first = jxIntToChar(1, "0");
  ASSERT_NE(first, nullptr);
  char* second = jxLongToChar(22, "0");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first, second);
  // Read through the first pointer, which now shows the second result: a caller who needs a value
  // longer than until the next call must copy it.
  EXPECT_STREQ(first, "22");
  // A longer result grows the buffer; the earlier pointer is not to be used after it.
  std::vector<unsigned char> many(255, 0xAB);
  // 255 bytes give 510 digits, far more than the two short results before. Only the new pointer is
  // read.
  EXPECT_EQ(strlen(jxBinToHex(many.data(), 255)), 510u);
  jxLibTerm();
}

// Both the fresh trace and the golden file pass through here, so they are split and masked alike.
// A file that cannot be opened gives no lines.
std::vector<std::string> traceLines(const std::string& path) {
  // Binary mode keeps the carriage returns. In text mode Windows would turn "\r\n" into "\n", and
  // the search below would find no line ends.
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses round the first argument keep the compiler from taking this line for a
  // function declaration.
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> lines;
  size_t start = 0;
  // Pointers differ from run to run: they read as "<p>".
  std::regex pointer("[0-9A-F]+:[0-9A-F]{4}");
  // For "a\r\nb\r\n" the ends are found at 1 and 4, and start moves to 3 and then 6. Text after
  // the last line end is not returned.
  for (size_t end; (end = all.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(std::regex_replace(all.substr(start, end - start), pointer, "<p>"));
  return lines;
}

// One call of each function, traced, against the golden file.
TEST_F(IntlSection, TraceOfEachFunction) {
  const char* path = "dbapi_convert_trace.txt";
  // A file left by an earlier run must not add lines to this one.
  DeleteFileA(path);
  ASSERT_EQ(jxSetTraceOptions(3), 0);
  ASSERT_EQ(jxTraceOn(path), 0);
  char buf[64];
  unsigned char bytes[16];
  // From here the order and the arguments are those of the golden file: adding, moving or changing
  // a call means changing that file as well. The results are not checked here, as the table test
  // does that.
  jxBinToHexBuf(buf, kDec123, 3);
  jxBinToHex(kDec123, 3);
  jxHexToBinBuf(bytes, "12300C", 6);
  jxHexToBin("12300C", 6);
  jxCharToInt("40000", "#");
  jxLongToInt(-32768);
  jxFloatToInt(1.5f);
  jxDoubleToInt(-2.25);
  jxDecimalToInt(kDec123, 5, 2);
  jxCharToLong("1,000", "#,##0");
  jxDateToLong("2000-01-01");
  jxIntToLong(7);
  jxFloatToLong(2.5f);
  // Too large for 32 bits, so the trace also covers a failing call, like the 40000 at jxCharToInt.
  jxDoubleToLong(1e10);
  jxDecimalToLong(kDecMinus, 5, 2);
  jxCharToFloat("0.5", "0.0");
  jxIntToFloat(3);
  jxLongToFloat(100000);
  jxDoubleToFloat(0.25);
  jxDecimalToFloat(kDec123, 5, 2);
  jxCharToDouble("1e3", "0");
  jxDateToDouble("2000-01-01 12:00:00.000000");
  jxIntToDouble(-1);
  jxLongToDouble(5);
  jxFloatToDouble(0.75f);
  jxDecimalToDouble(kDecMinus, 5, 2);
  jxCharToDate("July 4, 99", "Mmmm D, YY");
  jxCharToDateBuf(buf, "7/4/99", "MM/DD/YY");
  jxDateToChar("1999-07-04", "MM/DD/YYYY");
  jxDateToCharBuf(buf, "1999-07-04", "YYYY");
  jxIntToChar(5, "00");
  jxIntToCharBuf(buf, 5, "00");
  jxLongToChar(70000, "#,##0");
  jxLongToCharBuf(buf, 70000, "#,##0");
  jxFloatToChar(0.5f, "0.00");
  jxFloatToCharBuf(buf, 0.5f, "0.00");
  jxDoubleToChar(2.5, "0.0");
  jxDoubleToCharBuf(buf, 2.5, "0.0");
  jxDecimalToChar(kDec123, 5, 2, "#,##0.00");
  jxDecimalToCharBuf(buf, kDec123, 5, 2, "#,##0.00");
  jxCharToDecimal(5, 2, "1.5", "0.0");
  jxCharToDecimalBuf(bytes, 5, 2, "1.5", "0.0");
  jxIntToDecimal(5, 2, 123);
  jxIntToDecimalBuf(bytes, 5, 2, 123);
  jxLongToDecimal(7, 0, -5);
  jxLongToDecimalBuf(bytes, 7, 0, -5);
  jxFloatToDecimal(3, 1, 2.5f);
  jxFloatToDecimalBuf(bytes, 3, 1, 2.5f);
  jxDoubleToDecimal(3, 1, -2.5);
  jxDoubleToDecimalBuf(bytes, 3, 1, -2.5);
  // Tracing ends before the file is read, so the whole trace is there to compare.
  jxTraceOff();
  std::vector<std::string> actual = traceLines(path);
  std::vector<std::string> golden = traceLines(std::string(DBAPI_TEST_DATA) + "/golden/convert_trace.txt");
  // Not an ASSERT, because the listing and the clean-up below must still run after a difference.
  EXPECT_EQ(actual, golden);
  if (actual != golden) {
    printf("---- trace\n");
    // The lines are printed with their pointers already masked, in the form in which they were
    // compared.
    for (const std::string& l : actual) printf("%s\n", l.c_str());
    printf("---- end\n");
  }
  DeleteFileA(path);
  jxLibTerm();
}

}  // namespace
