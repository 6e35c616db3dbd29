// The formatter as tables of values, masks and the texts they give, grouped by type and
// run under a US-like and a German-like locale written into the prefix's [Intl]; its
// refusals; a text longer than the caller's buffer written next to a guard page; and
// the display size checked against the formatter over seeded values of every type.
#include "dbsql/bcvformat.h"

#include "dbsql/bcvconvert.h"
#include "dbsql/bcvlocale.h"
#include "dbsql/bcvmask.h"
#include "guarded_buffer.h"
#include "intl_section.h"
#include "sql_test_support.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

namespace {

// A typed value as the formatter takes it.
struct Value {
  uint16_t type;
  int32_t word;
  std::vector<uint8_t> bytes;
  int32_t length;

  static Value ofDouble(double d) { return raw(BCV_DOUBLE, 8, &d, 8); }
  static Value ofFloat(float f) { return raw(BCV_FLOAT, 4, &f, 4); }
  static Value ofLong(int32_t v) { return raw(BCV_LONG, 4, &v, 4); }
  static Value ofShort(int16_t v) { return raw(BCV_SHORT, 2, &v, 2); }
  static Value ofDecimal(const char* text, int precision, int scale) {
    int32_t word = bcvDecimalWord(precision, scale);
    std::vector<uint8_t> b(static_cast<size_t>(bcvmaxlen(BCV_DECIMAL, word, 0)) + 1);
    EXPECT_EQ(bcvNumberTextToDecimal(text, static_cast<int32_t>(strlen(text)), word, b.data()), 0) << text;
    Value v{BCV_DECIMAL, word, b, static_cast<int32_t>(bcvDecimalShape(word).bytes())};
    return v;
  }
  static Value ofDate(const char* text) {
    return raw(BCV_DATETIME, BCV_DATETIME_LENGTH, text, static_cast<int32_t>(strlen(text)));
  }
  static Value ofText(const char* text) {
    return raw(BCV_VARCHAR, 40, text, static_cast<int32_t>(strlen(text)));
  }
  static Value raw(uint16_t type, int32_t word, const void* p, int32_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    return Value{type, word, std::vector<uint8_t>(b, b + n), n};
  }
};

struct Result {
  short status;
  std::string text;
  int32_t length;
};

// Compiles `mask` for the value's type and formats into a buffer of `size` bytes that
// ends at a guard page.
Result format(const char* mask, const Value& v, uint32_t size = 256) {
  mask_info info;
  EXPECT_EQ(bcvmskcp(&info, mask, v.type, v.word), 0) << mask;
  GuardedBuffer out(size);
  memset(out.data(), 'x', size);
  Result r{0, "", 0};
  r.status = bcvtochr(out.text(), size, &r.length, v.bytes.data(), v.length, &info);
  r.text.assign(out.text(), strnlen(out.text(), size));
  return r;
}

std::string text(const char* mask, const Value& v) {
  Result r = format(mask, v);
  EXPECT_EQ(r.status, 0) << mask;
  EXPECT_EQ(r.length, static_cast<int32_t>(r.text.size())) << mask;
  return r.text;
}

struct NumberCase {
  double value;
  const char* mask;
  const char* expected;
};

// The spine: the documented cases and the layout rules around them.
const NumberCase kNumbers[] = {
    {1234.5, "#,##0.00", "1,234.50"},
    {1234.5, "0.0", "1234.5"},
    {1234.5, "#", "1235"},
    {-5, "#;(#)", "(5)"},
    {-5, "#", "-5"},
    {0, "#;(#);\"zero\"", "zero"},
    {0.256, "0.0%", "25.6%"},
    {1500000, "[S/1000]#,##0", "1,500"},
    {12345, "0.00E+00", "1.23E04"},
    {12345, "0.00E-00", "1.23E+04"},
    {0.00012345, "0.00E+00", "1.23E-04"},
    {0.00012345, "0.00e-00", "1.23e-04"},
    {5, "???", "  5"},
    // Extra integer digits at the first placeholder, grouped by three.
    {1234567.891, "#,##0.00", "1,234,567.89"},
    {1234567, "0", "1234567"},
    {1234567, "#,##0", "1,234,567"},
    // More than ten integer digits beyond the places: the scientific form.
    {12345678901.0, "#,##0", "1.235E+10"},
    {-12345678901.0, "#,##0", "-1.235E+10"},
    {12345678901.0, "000000000000", "012345678901"},
    // Rounding half up, its carry, and a value that rounds to zero losing its sign.
    {99.5, "0", "100"},
    {0.125, "0.00", "0.13"},
    {-0.001, "0.00", "0.00"},
    {0.5, "#", "1"},
    {0.4, "#", ""},
    // After the point every placeholder gives a digit.
    {1.5, "#.##", "1.50"},
    {0.05, "0.0#", "0.05"},
    // Placeholders without digits: "0" and "9" pad, "?" blanks, "#" and "Z" nothing.
    {42, "0000", "0042"},
    {42, "9999", "0042"},
    {42, "????", "  42"},
    {42, "ZZZZ", "42"},
    {42, "?,??0", "   42"},
    // Fill characters take the empty places; a sign goes before them.
    {42, "*x#####0", "xxxx42"},
    {-42, "*x#####0", "-xxxx42"},
    {1234, "*.#,###,##0", "....1,234"},
    // Currency, literals, escapes, scale commands.
    {1234.5, "$#,##0.00", "$1,234.50"},
    {1234.5, "\"Total: \"#,##0", "Total: 1,235"},
    {1234.5, "'it''s '0", "it's 1235"},
    {7, "0\\%", "7%"},
    {2, "[S*1000]0", "2000"},
    {250, "[S/100]0.00", "2.50"},
    {-3.5, "0.0;(0.0);-", "(3.5)"},
    {0, "0.0;(0.0);-", "-"},
    // The fourth section is never chosen: positive, negative and zero use the first three.
    {1, "0;(0);\"zero\";\"fourth\"", "1"},
    {-1, "0;(0);\"zero\";\"fourth\"", "(1)"},
    // Trailing blanks go; leading ones stay.
    {5, "0\"   \"", "5"},
    // General numbers.
    {1234.5, "G", "1234.5"},
    {-2.5, "G", "-2.5"},
    {0.5, "G", "0.5"},
    {1.0 / 3, "G", "0.3333333333"},
    {1e12, "G", "1.000E+12"},
    {1.5e-11, "G", "1.500E-11"},
    {1.5e-10, "G", "0.00000000015"},
    {12345678.9, "G", "12345678.9"},
    {0, "G", "0"},
};

TEST_F(IntlSection, NumbersOfDoubles) {
  for (const NumberCase& c : kNumbers)
    EXPECT_EQ(text(c.mask, Value::ofDouble(c.value)), c.expected) << c.mask;
}

// Every numeric type through the same masks gives the same text where it can hold the
// value.
TEST_F(IntlSection, NumbersOfEveryType) {
  for (const NumberCase& c : kNumbers) {
    std::vector<Value> values;
    if (c.value == floor(c.value) && fabs(c.value) < 2e9) {
      values.push_back(Value::ofLong(static_cast<int32_t>(c.value)));
      if (fabs(c.value) < 32768) values.push_back(Value::ofShort(static_cast<int16_t>(c.value)));
    }
    if (static_cast<double>(static_cast<float>(c.value)) == c.value && fabs(c.value) < 1e7)
      values.push_back(Value::ofFloat(static_cast<float>(c.value)));
    char decimal[64];
    snprintf(decimal, sizeof decimal, "%.10f", c.value);
    if (fabs(c.value) < 1e9 && fabs(c.value) >= 1e-6) {
      values.push_back(Value::ofDecimal(decimal, 20, 10));
      values.push_back(Value::ofDecimal(decimal, 31, 12));
    }
    for (const Value& v : values) {
      if (strcmp(c.mask, "G") == 0) continue;  // a decimal's "G" is its own digit mask
      EXPECT_EQ(text(c.mask, v), c.expected) << c.mask << " type " << v.type;
    }
  }
}

TEST_F(IntlSection, GeneralFormsByType) {
  EXPECT_EQ(text("G", Value::ofLong(-42)), "-42");
  EXPECT_EQ(text("G", Value::ofShort(7)), "7");
  EXPECT_EQ(text("G", Value::ofFloat(0.25f)), "0.25");
  EXPECT_EQ(text("G", Value::ofDecimal("-12.5", 8, 3)), "-12.500");
  EXPECT_EQ(text("GN", Value::ofDouble(1234.5)), "1234.5");
  EXPECT_EQ(text("GF", Value::ofDouble(1234.567)), "1234.57");
  EXPECT_EQ(text("GC", Value::ofDouble(1234.5)), "$1,234.50");
  EXPECT_EQ(text("GC", Value::ofDouble(-1234.5)), "($1,234.50)");
  EXPECT_EQ(text("GF", Value::ofDouble(-3)), "-3.00");
}

// A double in the general form is written from its digits as one integer; the same
// double handed over as its exact text takes the digit-string road. Both must write the
// same bytes: at the ten-digit rounding and its carries, at the edges of the scientific
// form, for ties in the sixteenth digit, and over seeded amounts and bit patterns.
std::string viaText(const char* mask, double x) {
  char exact[40];
  snprintf(exact, sizeof exact, "%.17g", x);
  return text(mask, Value::ofText(exact));
}

const double kGeneralEdges[] = {
    1.25, -1.25, 0.1, 0.30000000000000004, 2.675, 1.0 / 3, -2.0 / 3, 125000, 9999999999.4, 9999999999.5,
    -9999999999.5, 9999999999.9999, 99999999995, 1e10, 1e11, 0.000000001, 1.5e-10, 9.99999999995e-10, 1.5e-11,
    1.00000000005, 1.00000000049999, 0.99999999995, 123456789012.0, 4503599627370495.5, 9007199254740993.0,
    1e-300, 1e300, 1.7976931348623157e308, 2.2250738585072014e-308, 5e-324, 0.5, 12345678.9, 7.0, -7.0,
    // Halves of the tenth digit, at the ends of the ten-digit range and just off them.
    1000000000.5, 1000000001.5, 999999999.5, 1.2345678905, 0.12345678905, 1.23456789050001, 1.2345678904999,
    9999999998.5, 1e9, 1e-10, 9.9999999994e-10};

TEST_F(IntlSection, GeneralFormOfDoublesAsTheTextRoadWritesIt) {
  for (const char* mask : {"G", ""}) {
    for (double x : kGeneralEdges) EXPECT_EQ(text(mask, Value::ofDouble(x)), viaText(mask, x)) << mask << " " << x;
    // The seeded values through masks compiled once, into plain buffers.
    mask_info forDouble, forText;
    ASSERT_EQ(bcvmskcp(&forDouble, mask, BCV_DOUBLE, 8), 0);
    ASSERT_EQ(bcvmskcp(&forText, mask, BCV_VARCHAR, 40), 0);
    std::mt19937_64 rng(20261217);
    for (int i = 0; i < 20000; ++i) {
      const double cents = static_cast<double>(static_cast<int64_t>(rng() % 2000000000000ull) - 1000000000000ll) / 100;
      uint64_t bits = rng();
      // Exponents from about 2^-60 to 2^60, any mantissa and sign.
      bits = (bits & 0x800FFFFFFFFFFFFFull) | ((1023ull - 60 + rng() % 121) << 52);
      double wide;
      memcpy(&wide, &bits, sizeof wide);
      // A half of the tenth digit, and the same one or two hundred-thousandths off it.
      const double places = static_cast<double>(rng() % 1000000000ull + 1000000000ull);
      const double scale = pow(10.0, static_cast<double>(rng() % 20));
      const double off = static_cast<double>(rng() % 5) * 0.00001 - 0.00002;
      const double half = (places + 0.5) / scale, nearHalf = (places + 0.5 + off) / scale;
      for (double x : {cents, wide, static_cast<double>(i) * 1.25, half, nearHalf}) {
        char exact[40], fast[64], slow[64];
        int32_t fastLength = 0, slowLength = 0;
        snprintf(exact, sizeof exact, "%.17g", x);
        ASSERT_EQ(bcvtochr(fast, sizeof fast, &fastLength, &x, 8, &forDouble), 0) << x;
        ASSERT_EQ(bcvtochr(slow, sizeof slow, &slowLength, exact, static_cast<int32_t>(strlen(exact)), &forText), 0);
        ASSERT_STREQ(fast, slow) << mask << " " << exact;
        ASSERT_EQ(fastLength, slowLength) << exact;
      }
    }
  }
}

class GermanLocale : public IntlSection {
 protected:
  void SetUp() override {
    IntlSection::SetUp();
    set("sCurrency", "DM");
    set("sDecimal", ",");
    set("sThousand", ".");
    set("iCurrency", "3");
    set("iNegCurr", "8");
    set("iTime", "1");
    set("iTLZero", "1");
    set("sShortDate", "dd.MM.yyyy");
    set("sDate", ".");
    set("sLongDate", "dddd, d. MMMM yyyy");
    bcvinit();
  }
};

TEST_F(GermanLocale, GeneralFormOfDoublesWithTheLocalesDecimal) {
  for (double x : kGeneralEdges) EXPECT_EQ(text("G", Value::ofDouble(x)), viaText("G", x)) << x;
  EXPECT_EQ(text("G", Value::ofDouble(-1234.5)), "-1234,5");
  EXPECT_EQ(text("[U]G", Value::ofDouble(-1234.5)), "-1234.5");
}

TEST_F(GermanLocale, NumbersAndNamedForms) {
  EXPECT_EQ(text("#,##0.00", Value::ofDouble(1234567.5)), "1.234.567,50");
  EXPECT_EQ(text("G", Value::ofDouble(1234.5)), "1234,5");
  EXPECT_EQ(text("GF", Value::ofDouble(1234.567)), "1234,57");
  EXPECT_EQ(text("GC", Value::ofDouble(1234.5)), "1.234,50 DM");
  EXPECT_EQ(text("GC", Value::ofDouble(-1234.5)), "-1.234,50 DM");
  EXPECT_EQ(text("0.00E+00", Value::ofDouble(12345)), "1,23E04");
  // "[US]" keeps the United States characters whatever the locale.
  EXPECT_EQ(text("[US]#,##0.00", Value::ofDouble(1234.5)), "1,234.50");
  // The locale's currency forms stay; only the characters are the United States ones.
  EXPECT_EQ(text("[US]GC", Value::ofDouble(-1234.5)), "-1,234.50 $");
}

TEST_F(GermanLocale, NamedDateForms) {
  Value v = Value::ofDate("1999-07-04 15:05:09.000000");
  EXPECT_EQ(text("G", v), "04.07.1999 15:05:09");
  EXPECT_EQ(text("GD", v), "04.07.1999");
  EXPECT_EQ(text("GL", v), "Sunday, 4. July 1999");
  EXPECT_EQ(text("GT", v), "15:05:09");
  // The built-in forms under "[U".
  EXPECT_EQ(text("[U]GD", v), "07/04/99");
  EXPECT_EQ(text("[U]GLT", v), "Sunday, July 4, 1999 15:05:09");
}

TEST_F(IntlSection, NamedDateFormsUSLike) {
  Value v = Value::ofDate("1999-07-04 15:05:09.000000");
  EXPECT_EQ(text("G", v), "07/04/99 3:05:09 PM");
  EXPECT_EQ(text("GD", v), "07/04/99");
  EXPECT_EQ(text("GL", v), "Sunday, July 4, 1999");
  EXPECT_EQ(text("GT", v), "3:05:09 PM");
  EXPECT_EQ(text("[U]G", v), "07/04/99 15:05:09");
  // A date-only value shows no time, not "12:00:00 AM".
  EXPECT_EQ(text("G", Value::ofDate("1999-07-04")), "07/04/99");
}

struct DateCase {
  const char* value;
  const char* mask;
  const char* expected;
};

TEST_F(IntlSection, Dates) {
  const DateCase cases[] = {
      {"1999-07-04 15:05:09.000000", "Dddd, Mmmm D, YYYY", "Sunday, July 4, 1999"},
      {"1999-07-04 15:05:09.000000", "HH:MM AM/PM", "03:05 PM"},
      {"1999-07-04 15:05:09.000000", "hh:mm a/p", "03:05 p"},
      {"1999-07-04 15:05", "HH:MM:SS", "15:05"},
      {"1999-07-04 15", "HH:MM:SS", "15"},
      {"1999-07-04 15:05:09.000000", "YYYY-MM-DD", "1999-07-04"},
      {"1999-07-04 15:05:09.000000", "YY/M/D", "99/7/4"},
      {"1999-07-04 15:05:09.000000", "mmm d", "jul 4"},
      {"1999-07-04 15:05:09.000000", "MMM DDD", "JUL SUN"},
      {"1999-07-04 15:05:09.000000", "Mmm Ddd", "Jul Sun"},
      {"1999-07-04 15:05:09.000000", "WWWW", "Sunday"},
      {"1999-07-04 15:05:09.120000", "HH:MM:SS.SS", "15:05:09.12"},
      {"1999-07-04 15:05:09", "HH:MM:SS.SSS", "15:05:09"},
      {"1999-07-04 00:30:00", "H:MM AM/PM", "12:30 AM"},
      {"1999-07-04 12:30:00", "H:MM A/P", "12:30 P"},
      {"1999-07-04 09:07:00", "H:M", "9:7"},
      {"2000-02-29 00:00:00", "Dddd", "Tuesday"},
      {"1999-07-04 15:05:09", "\"on \"MM/DD", "on 07/04"},
  };
  for (const DateCase& c : cases) EXPECT_EQ(text(c.mask, Value::ofDate(c.value)), c.expected) << c.mask;
}

TEST_F(IntlSection, DatesOfOtherTypes) {
  int32_t day = bcvDayNumber(1999, 7, 4);
  EXPECT_EQ(text("YYYY-MM-DD", Value::ofLong(day)), "1999-07-04");
  EXPECT_EQ(text("YYYY-MM-DD HH:MM", Value::ofDouble(day + 0.75)), "1999-07-04 18:00");
  EXPECT_EQ(text("YYYY-MM-DD", Value::ofText("1999-07-04")), "1999-07-04");
  // Without a year in the mask a character value is checked against 1992: Feb 29 passes.
  EXPECT_EQ(text("MM/DD", Value::ofText("1999-02-29")), "02/29");
  // A date/time value as a number: its day number.
  EXPECT_EQ(text("0.00", Value::ofDate("1999-07-04 18:00:00")), "2451364.75");
}

// "YYYY-MM-DD" is written without the walk of its section; the same section spelled with
// quoted dashes is walked. Both give the same bytes and lengths for seeded date texts of
// every length, with characters that are no digits where the digits go, and for dates of
// the other types.
TEST_F(IntlSection, TheIsoDateMaskWritesWhatTheWalkWrites) {
  std::mt19937 random(20261216);
  const char kChars[] = "0123456789-: .x";
  std::vector<Value> values;
  for (int i = 0; i < 3000; ++i) {
    char t[BCV_DATETIME_LENGTH + 1];
    snprintf(t, sizeof t, "%04u-%02u-%02u %02u:%02u:%02u.%06u", static_cast<unsigned>(random() % 10000),
             static_cast<unsigned>(random() % 100), static_cast<unsigned>(random() % 100),
             static_cast<unsigned>(random() % 24), static_cast<unsigned>(random() % 60),
             static_cast<unsigned>(random() % 60), static_cast<unsigned>(random() % 1000000));
    if (i % 3 == 0) t[random() % BCV_DATETIME_LENGTH] = kChars[random() % (sizeof kChars - 1)];
    const size_t n = 1 + random() % BCV_DATETIME_LENGTH;
    values.push_back(Value::raw(BCV_DATETIME, BCV_DATETIME_LENGTH, t, static_cast<int32_t>(n)));
  }
  values.push_back(Value::ofLong(bcvDayNumber(1999, 7, 4)));
  values.push_back(Value::ofDouble(bcvDayNumber(2000, 2, 29) + 0.5));
  values.push_back(Value::ofText("1999-07-04"));
  values.push_back(Value::ofText("2024-02-30"));
  for (const Value& v : values) {
    const Result quick = format("YYYY-MM-DD", v);
    const Result walked = format("YYYY\"-\"MM\"-\"DD", v);
    EXPECT_EQ(quick.status, walked.status);
    EXPECT_EQ(quick.text, walked.text);
    EXPECT_EQ(quick.length, walked.length) << walked.text;
  }
  EXPECT_EQ(text("YYYY-MM-DD", Value::ofDate("1999-07-04 15:05:09.000000")), "1999-07-04");
  EXPECT_EQ(text("YYYY-MM-DD", Value::ofDate("19x9-0x-4 ")), "19x9-00-40");
}

TEST_F(IntlSection, Refusals) {
  ThreadErrors errors;
  struct Case {
    const char* mask;
    Value value;
    short status;
  } cases[] = {
      {"YYYY-MM-DD", Value::ofText("1999-02-29"), BCV_INVALID_DAY},
      {"YYYY-MM-DD", Value::ofText("1999-13-01"), BCV_INVALID_MONTH},
      {"YYYY-MM-DD", Value::ofText("19x9-01-01"), BCV_INVALID_YEAR},
      {"HH:MM", Value::ofText("1999-07-04 25:00"), BCV_INVALID_HOUR},
      {"HH:MM", Value::ofText("1999-07-04 12:60"), BCV_INVALID_MINUTE},
      {"HH:MM:SS", Value::ofText("1999-07-04 12:00:61"), BCV_INVALID_SECOND},
      {"HH:MM:SS", Value::ofText("1999-07-04 12:00:01.12a"), BCV_INVALID_FRACTION},
      {"YYYY", Value::ofText("1999-07-04 12:00:01.000000 and more"), BCV_BAD_DATE},
      {"YYYY-MM-DD", Value::ofLong(5), BCV_NUMBER_TO_DATE},
      {"0", Value::ofText("abc"), BCV_NOT_A_NUMBER},
      {"0", Value::raw(BCV_DECIMAL, bcvDecimalWord(3, 0), "\x1A\x3C", 2), BCV_BAD_DIGIT},
      {"0", Value::raw(BCV_DECIMAL, bcvDecimalWord(3, 0), "\x12\x3A", 2), BCV_BAD_SIGN},
      {"0", Value::raw(BCV_BINARY, 4, "abcd", 4), 2104},
  };
  for (const Case& c : cases) {
    errors.clear();
    Result r = format(c.mask, c.value);
    EXPECT_EQ(r.status, c.status) << c.mask;
    EXPECT_EQ(r.text, "") << c.mask;
    EXPECT_EQ(errors.last(), static_cast<unsigned short>(c.status)) << c.mask;
  }
  // A null value: empty text and -1, no message.
  errors.clear();
  Value v = Value::ofDouble(1);
  v.length = BCV_NULL_LENGTH;
  Result r = format("0", v);
  EXPECT_EQ(r.status, -1);
  EXPECT_EQ(r.length, -1);
  EXPECT_EQ(r.text, "");
  EXPECT_TRUE(errors.numbers().empty());
  // A partial value and a value shorter than its type.
  v.length = BCV_PARTIAL_LENGTH;
  EXPECT_EQ(format("0", v).status, BCV_PARTIAL_VALUE);
  v.length = 3;
  EXPECT_EQ(format("0", v).status, BCV_PARTIAL_VALUE);
  // A mask record that is not valid is refused without being read.
  mask_info refused;
  EXPECT_EQ(bcvmskcp(&refused, "0.00E", BCV_DOUBLE, 8), 3502);
  char out[16];
  int32_t length = 5;
  double one = 1;
  EXPECT_EQ(bcvtochr(out, sizeof out, &length, &one, 8, &refused), 2104);
  EXPECT_STREQ(out, "");
}

// A text longer than the buffer is refused with the size it needs; nothing is written
// past the buffer (the guard page would fault) and a larger buffer takes it whole.
TEST_F(IntlSection, TextLongerThanTheBuffer) {
  ThreadErrors errors;
  std::string mask;
  while (mask.size() + 5 <= BCV_MASK_MAX) mask += "Dddd ";
  mask += "Dddd";
  ASSERT_EQ(mask.size(), BCV_MASK_MAX);
  Value wednesday = Value::ofDate("1999-07-07");
  Result small = format(mask.c_str(), wednesday, 256);
  EXPECT_EQ(small.status, 2109);
  EXPECT_EQ(small.text, "");
  EXPECT_NE(errors.lastText().find("bcvtochr: the text needs 320 bytes"), std::string::npos)
      << errors.lastText();
  Result large = format(mask.c_str(), wednesday, 512);
  EXPECT_EQ(large.status, 0);
  EXPECT_EQ(large.length, 319);
  EXPECT_EQ(large.text.substr(0, 20), "Wednesday Wednesday ");
  // Exactly the text and its terminator fit.
  Result exact = format("0000", Value::ofLong(42), 5);
  EXPECT_EQ(exact.status, 0);
  EXPECT_EQ(exact.text, "0042");
  EXPECT_EQ(format("0000", Value::ofLong(42), 4).status, 2109);
}

// ---- display size ---------------------------------------------------------------------

Value seeded(uint16_t type, std::mt19937& rng) {
  std::uniform_int_distribution<int> pick(0, 1 << 30);
  auto digits = [&](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>('0' + pick(rng) % 10);
    return s;
  };
  switch (type) {
    case BCV_LONG:
      return Value::ofLong(static_cast<int32_t>(rng()));
    case BCV_SHORT:
      return Value::ofShort(static_cast<int16_t>(rng()));
    case BCV_FLOAT: {
      double m = (pick(rng) % 2000000 - 1000000) / 1000.0;
      return Value::ofFloat(static_cast<float>(m * pow(10.0, pick(rng) % 60 - 30)));
    }
    case BCV_DECIMAL: {
      std::string s = (pick(rng) % 2 ? "-" : "") + digits(1 + pick(rng) % 10) + "." + digits(4);
      return Value::ofDecimal(s.c_str(), 14, 4);
    }
    case BCV_DATETIME: {
      char text[40];
      int y = 1 + pick(rng) % 9999, m = 1 + pick(rng) % 12, d = 1 + pick(rng) % bcvDaysInMonth(y, m);
      snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%06d", y, m, d, pick(rng) % 24,
               pick(rng) % 60, pick(rng) % 60, pick(rng) % 1000000);
      static const int lengths[] = {10, 13, 16, 19, 22, 26};
      Value v = Value::ofDate(text);
      v.length = lengths[pick(rng) % 6];
      v.bytes.resize(static_cast<size_t>(v.length));
      return v;
    }
    default: {
      double m = (pick(rng) % 2000000 - 1000000) / 1000.0;
      return Value::ofDouble(m * pow(10.0, pick(rng) % 600 - 300));
    }
  }
}

TEST_F(IntlSection, DisplaySizeNeverSmallerThanTheText) {
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_TRUE(dc);
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  const uint16_t numeric[] = {BCV_DOUBLE, BCV_FLOAT, BCV_LONG, BCV_SHORT, BCV_DECIMAL};
  std::vector<std::pair<std::string, uint16_t>> masks;
  for (const NumberCase& c : kNumbers)
    for (uint16_t t : numeric) masks.push_back({c.mask, t});
  for (const char* m : {"GF", "GC", "G", "GN", "#,##0.00;(#,##0.00)", "[S*1000]#,##0"})
    for (uint16_t t : numeric) masks.push_back({m, t});
  for (const char* m : {"Dddd, Mmmm D, YYYY", "HH:MM AM/PM", "hh:mm a/p", "HH:MM:SS.SSS", "MMM DDD", "G",
                        "GD", "GL", "GLT", "GT", "[U]GLT", "YY/M/D H:M:S"})
    masks.push_back({m, BCV_DATETIME});
  std::mt19937 rng(20261212);
  for (const auto& m : masks) {
    Value sample = seeded(m.second, rng);
    mask_info info;
    ASSERT_EQ(bcvmskcp(&info, m.first.c_str(), sample.type, sample.word), 0) << m.first;
    uint16_t chars = 0, width = 0, height = 0;
    ASSERT_EQ(bcvsize(dc, &info, &chars, &width, &height), 0) << m.first;
    for (int i = 0; i < 1000; ++i) {
      Value v = i ? seeded(m.second, rng) : sample;
      char out[512];
      int32_t length = 0;
      short st = bcvtochr(out, sizeof out, &length, v.bytes.data(), v.length, &info);
      if (st) continue;  // a day number that is no date, say
      ASSERT_LE(length, chars) << m.first << " type " << m.second << ": '" << out << "'";
      SIZE size = {0, 0};
      GetTextExtentPoint32A(dc, out, length, &size);
      ASSERT_LE(size.cx, width) << m.first << ": '" << out << "'";
      ASSERT_LE(size.cy, height) << m.first << ": '" << out << "'";
    }
    // Without a device context only the characters are given.
    uint16_t c2 = 0, w2 = 1, h2 = 1;
    ASSERT_EQ(bcvsize(nullptr, &info, &c2, &w2, &h2), 0);
    EXPECT_EQ(c2, chars);
    EXPECT_EQ(w2, 0);
    EXPECT_EQ(h2, 0);
  }
  SelectObject(dc, old);
  DeleteDC(dc);
}

}  // namespace
