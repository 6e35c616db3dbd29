// Text read through masks: tables of texts, masks and the values they give, grouped by
// target type, under a US-like and a German-like locale written into the prefix's
// [Intl]; the refusals with their messages; seeded round trips through the formatter;
// and a seeded mutation run whose texts and targets end at guard pages.
#include "dbsql/bcvparse.h"

#include "dbsql/bcvconvert.h"
#include "dbsql/bcvformat.h"
#include "dbsql/bcvlocale.h"
#include "dbsql/bcvmask.h"
#include "dbsql/sqlmessages.h"
#include "dbutil/jxbos.h"
#include "guarded_buffer.h"
#include "intl_section.h"
#include "sql_test_support.h"

#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// The type code and its word travel together because bcvmskcp and bcvmaxlen both need the pair.
// For the plain types below the word is a byte count; for a decimal it is the precision and scale
// packed by bcvDecimalWord.
struct Target {
  uint16_t type;
  int32_t word;
};
// The words 8, 4, 4 and 2 match the C types that Parsed copies the bytes back into, and 26 is the
// length of a value such as "1999-07-04 12:00:00.000000".
const Target kDouble{BCV_DOUBLE, 8}, kFloat{BCV_FLOAT, 4}, kLong{BCV_LONG, 4}, kShort{BCV_SHORT, 2},
    kDate{BCV_DATETIME, 26};
Target decimal(int precision, int scale) { return Target{BCV_DECIMAL, bcvDecimalWord(precision, scale)}; }

// The outcome of one conversion, copied out because the guarded target buffer lives only as long
// as the parseN call. The accessors do not check which type was parsed, so the caller must pick
// the one that fits its target.
struct Parsed {
  short status;
  int32_t length;
  std::vector<uint8_t> bytes;  // the whole target buffer
  bool untouched;              // still the fill pattern

  // Copies eight bytes whatever the target was. A shorter target, such as the two bytes of a
  // short, would make this read past the vector.
  double asDouble() const {
    double d;
    memcpy(&d, bytes.data(), 8);
    return d;
  }
  float asFloat() const {
    float f;
    memcpy(&f, bytes.data(), 4);
    return f;
  }
  int32_t asLong() const {
    int32_t l;
    memcpy(&l, bytes.data(), 4);
    return l;
  }
  int16_t asShort() const {
    int16_t s;
    memcpy(&s, bytes.data(), 2);
    return s;
  }
  // Takes exactly BCV_DATETIME_LENGTH bytes, since a target of that exact size has no room for a
  // terminator to stop at.
  std::string asDate() const { return std::string(bytes.begin(), bytes.begin() + BCV_DATETIME_LENGTH); }
};

// Parses `n` characters of `text` (which end at a guard page) into a target buffer of
// its exact size that ends at one too.
Parsed parseN(const char* text, int32_t n, const char* mask, Target t) {
  mask_info info;
  // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that returns
  // a value. After a failed mask the parse still runs and adds its own result to the report.
  EXPECT_EQ(bcvmskcp(&info, mask, t.type, t.word), 0) << mask;
  int32_t size = bcvmaxlen(t.type, t.word, 0);
  // Only the allocation is clamped to zero for a negative length; n itself goes on to bcvchrto
  // unchanged.
  size_t given = n > 0 ? static_cast<size_t>(n) : 0;
  GuardedBuffer in(text ? text : "", given);
  GuardedBuffer out(static_cast<size_t>(size));
  // The fill must come before the call: untouched is worked out by comparing the buffer with this
  // pattern afterwards.
  memset(out.data(), 0xAB, out.size());
  Parsed r{0, 0, {}, true};
  r.status = bcvchrto(out.data(), static_cast<uint32_t>(size), &r.length, in.text(), n, &info);
  r.bytes.assign(out.data(), out.data() + size);
  // One differing byte is enough to clear the flag. A value that happened to consist of 0xAB bytes
  // would count as untouched, so the tests rely on the flag only when a conversion gave no value.
  r.untouched = std::all_of(r.bytes.begin(), r.bytes.end(), [](uint8_t b) { return b == 0xAB; });
  return r;
}
// The length comes from strlen, so a text holding a zero byte would be cut there; such texts must
// go through parseN with an explicit length.
Parsed parse(const char* text, const char* mask, Target t) {
  return parseN(text, static_cast<int32_t>(strlen(text)), mask, t);
}

// A decimal target shown through its own digit mask, so that tables read as numbers.
std::string decimalText(const Parsed& r, Target t) {
  mask_info info;
  // Sends the decimal back through the formatter, so a failure here may come from either
  // direction. For example "(1234.50)" read into decimal(7, 2) shows as "-1234.50".
  EXPECT_EQ(bcvmskcp(&info, "G", t.type, t.word), 0);
  char text[128];
  int32_t n = 0;
  EXPECT_EQ(bcvtochr(text, sizeof text, &n, r.bytes.data(), static_cast<int32_t>(r.bytes.size()), &info), 0);
  return text;
}

// Widens the result to double, which holds each float, long and short exactly, so callers can
// compare with plain numbers. Decimal and date/time targets have no case here and would be read as
// raw double bytes; use parse with decimalText or asDate for those. A refusal is reported but a
// value made from the fill pattern is still returned.
double ok(const char* text, const char* mask, Target t = kDouble) {
  Parsed r = parse(text, mask, t);
  EXPECT_EQ(r.status, 0) << "'" << text << "' by '" << mask << "'";
  switch (t.type) {
    case BCV_FLOAT:
      return r.asFloat();
    case BCV_LONG:
      return r.asLong();
    case BCV_SHORT:
      return r.asShort();
    default:
      return r.asDouble();
  }
}

// One text, the mask it is read by and the double expected. The scaling rows run the mask
// backwards: "1,500" by "[S/1000]#,##0" gives 1500000, and "2000" by "[S*1000]0" gives 2. A
// percent sign counts once whether text, mask or both carry it, so "50%" by "0%" is 0.5, while an
// escaped one is a literal and "7%" by "0\\%" stays 7.
struct NumberCase {
  const char* text;
  const char* mask;
  double value;
};

// The spine: signs, parentheses, separators, percent, exponents, currency and the
// mask's literals, into a double.
const NumberCase kNumbers[] = {
    {"12-", "0", -12},
    {"-12", "0", -12},
    {"+12", "0", 12},
    {"12+", "0", 12},
    {"12 -", "0", -12},
    {"- 12", "0", -12},
    {"(7)", "0;(0)", -7},
    {"1e5", "0", 100000},
    {"1.5E-3", "0", 0.0015},
    {"2.5e+2", "0", 250},
    {"1,234", "0", 1234},
    {"1,234,567.89", "#,##0.00", 1234567.89},
    {"50%", "0", 0.5},
    {"50%", "0%", 0.5},
    {"50", "0%", 0.5},
    {"25.6%", "0.0%", 0.256},
    {"$ 5", "0", 5},
    {"$1,234.50", "$#,##0.00", 1234.5},
    {"($1,234.50)", "GC", -1234.5},
    {"5 kg", "0' kg'", 5},
    {"5KG", "0'kg'", 5},
    {"555-1234", "000\\-0000", 5551234},
    {"7%", "0\\%", 7},
    {"xxxx42", "*x#####0", 42},
    {"....1,234", "*.#,###,##0", 1234},
    {"1,500", "[S/1000]#,##0", 1500000},
    {"2000", "[S*1000]0", 2},
    {"1.23E04", "0.00E+00", 12300},
    {"  42  ", "0", 42},
    {"", "0", 0},
    {"   ", "0", 0},
    {"007", "0", 7},
    {".5", "0.0", 0.5},
    {"5.", "0", 5},
    {"0.000000000000000000000000000000000000000000000000000000000000000000000000001", "G", 1e-75},
    {"123456789012345678901234567890123456789012345678901234567890123456789", "G", 1.2345678901234568e68},
};

TEST_F(IntlSection, NumbersIntoDoubles) {
  // EXPECT_DOUBLE_EQ allows a few units in the last place, which leaves room for the rounding of
  // scaled results such as "25.6%" giving 0.256.
  for (const NumberCase& c : kNumbers)
    EXPECT_DOUBLE_EQ(ok(c.text, c.mask), c.value) << c.text << " by " << c.mask;
}

TEST_F(IntlSection, NumbersIntoEveryType) {
  Target d72 = decimal(7, 2);
  Parsed r = parse("(1234.50)", "0.00;(0.00)", d72);
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(decimalText(r, d72), "-1234.50");
  EXPECT_EQ(ok("1e5", "0", kLong), 100000);
  // This and the next line are the two ends of the long range; the first values beyond them are in
  // NumberRefusals, so the pair pins the boundary from both sides.
  EXPECT_EQ(ok("-2147483648", "0", kLong), INT32_MIN);
  EXPECT_EQ(ok("2147483647", "0", kLong), INT32_MAX);
  EXPECT_EQ(ok("2.9", "0", kLong), 2);  // the integer part, as every conversion into a long
  EXPECT_EQ(ok("-32768", "0", kShort), -32768);
  EXPECT_FLOAT_EQ(static_cast<float>(ok("0.25", "0.00", kFloat)), 0.25f);
  Target d52 = decimal(5, 2);
  // 999.994 rounds down to 999.99 and just fits five digits with two decimals. Its neighbour
  // 999.995 is among the refusals because rounding carries it to 1000.00, which needs six.
  r = parse("999.994", "0.00", d52);
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(decimalText(r, d52), "999.99");
  // A number section of a date/time value reads a day number.
  r = parse("2451364.5", "GN", kDate);
  ASSERT_EQ(r.status, 0);
  // The whole part 2451364 is 4 July 1999 and the half is twelve hours, so a day number here
  // begins at midnight.
  EXPECT_EQ(r.asDate(), "1999-07-04 12:00:00.000000");
}

// The target is part of each row because the same kind of text can fit one type and overflow
// another: "1e39" is refused for a float, though a double could hold it. Date refusals use the
// same struct.
struct Refusal {
  const char* text;
  const char* mask;
  Target target;
  short status;
};

TEST_F(IntlSection, NumberRefusals) {
  // The rows keep pointers from c_str(), so this string must outlive the table and stay
  // unmodified. A hundred thousand valid digits must end as an overflow of the target type, not as
  // a malformed number.
  std::string digits(100000, '7');
  const Refusal cases[] = {
      {"-12-", "0", kDouble, BCV_NOT_A_NUMBER},
      {",5", "0", kDouble, BCV_NOT_A_NUMBER},
      {"5 kg", "0", kDouble, BCV_NOT_A_NUMBER},
      {"1.2.3", "0", kDouble, BCV_NOT_A_NUMBER},
      {"12 3", "0", kDouble, BCV_NOT_A_NUMBER},
      {"(-7)", "0", kDouble, BCV_NOT_A_NUMBER},
      {"(7", "0", kDouble, BCV_NOT_A_NUMBER},
      {"7)", "0", kDouble, BCV_NOT_A_NUMBER},
      {"(7)-", "0", kDouble, BCV_NOT_A_NUMBER},
      {"%5", "0", kDouble, BCV_NOT_A_NUMBER},
      {"5%%", "0", kDouble, BCV_NOT_A_NUMBER},
      {"-", "0", kDouble, BCV_NOT_A_NUMBER},
      {"$", "0", kDouble, BCV_NOT_A_NUMBER},
      {"e5", "0", kDouble, BCV_NOT_A_NUMBER},
      {"1e", "0", kDouble, BCV_NOT_A_NUMBER},
      {"1e+", "0", kDouble, BCV_NOT_A_NUMBER},
      {"1.234,5", "0", kDouble, BCV_NOT_A_NUMBER},
      {"12a", "0", kDouble, BCV_NOT_A_NUMBER},
      {"1e2000", "0", kDouble, BCV_EXPONENT_TOO_LARGE},
      {"1e-1001", "0", kDouble, BCV_EXPONENT_TOO_LARGE},
      {"1e309", "0", kDouble, BCV_DOUBLE_OVERFLOW},
      {"1e39", "0", kFloat, BCV_FLOAT_OVERFLOW},
      {"2147483648", "0", kLong, BCV_LONG_OVERFLOW},
      {"-2147483649", "0", kLong, BCV_LONG_OVERFLOW},
      {"1e11", "0", kLong, BCV_LONG_OVERFLOW},
      {"32768", "0", kShort, BCV_SHORT_OVERFLOW},
      {"1000", "0.00", decimal(5, 2), BCV_DECIMAL_OVERFLOW},
      {"999.995", "0.00", decimal(5, 2), BCV_DECIMAL_OVERFLOW},  // rounds up to 1000.00
      {digits.c_str(), "0", kDouble, BCV_DOUBLE_OVERFLOW},
      {digits.c_str(), "0", kLong, BCV_LONG_OVERFLOW},
      {digits.c_str(), "0", decimal(31, 2), BCV_DECIMAL_OVERFLOW},
  };
  ThreadErrors errors;
  for (const Refusal& c : cases) {
    // Clearing before each row is what lets the check below demand a list of exactly one message.
    errors.clear();
    Parsed r = parse(c.text, c.mask, c.target);
    // Shortens the label so that a failure on the hundred-thousand-digit rows does not flood the
    // output.
    std::string what = std::string(c.text).substr(0, 40) + " by " + c.mask;
    EXPECT_EQ(r.status, c.status) << what;
    EXPECT_TRUE(r.untouched) << what;
    // The refusal must be recorded once, under the same number that is returned as status. A
    // second message for the same text would fail here.
    EXPECT_EQ(errors.numbers(), std::vector<unsigned short>{static_cast<unsigned short>(c.status)}) << what;
    // Only this refusal is checked for quoting its text. The rows with this status are all short,
    // so the whole text can be expected between the quotes.
    if (c.status == BCV_NOT_A_NUMBER) {
      EXPECT_NE(errors.lastText().find(std::string("'") + c.text + "'"), std::string::npos)
          << errors.lastText();
    }
  }
  // A text too long for a message is shown by its beginning.
  errors.clear();
  // The trailing letter turns the overflow into a malformed number, which is the refusal whose
  // message shows the text.
  std::string letters = digits + "x";
  EXPECT_EQ(parse(letters.c_str(), "0", kDouble).status, BCV_NOT_A_NUMBER);
  EXPECT_EQ(errors.numbers(), std::vector<unsigned short>{BCV_NOT_A_NUMBER});
  EXPECT_NE(errors.lastText().find("777..."), std::string::npos);
  // Zero bytes within the length are characters, and refused as such.
  errors.clear();
  // The literal is split because "\03" would be read as one octal escape. Joined, the pieces give
  // the four characters 1, 2, zero byte, 3, and the length is passed explicitly since strlen would
  // stop at two.
  EXPECT_EQ(parseN("12\0"
                   "3",
                   4, "0", kDouble)
                .status,
            BCV_NOT_A_NUMBER);
}

// Dates and times, the clock's year read around the call so that a run over midnight on
// 31 December cannot fail.
std::string dateOf(const char* text, const char* mask, Target t = kDate) {
  Parsed r = parse(text, mask, t);
  EXPECT_EQ(r.status, 0) << "'" << text << "' by '" << mask << "'";
  // An empty string on refusal makes the caller's comparison fail plainly instead of printing fill
  // bytes. A warning such as BCV_MORE_DATA leaves the status at 0, so the date still comes back.
  return r.status ? "" : r.asDate();
}

int clockYear() {
  os_time now;
  bosdate(&now);
  return now.year;
}

// The expected text is the full stored form: a mask with only a time leaves the date as zeros, and
// one with only a date leaves midnight. Two-digit years turn over between 29 and 30, so "1/1/29"
// is 2029 and "1/1/30" is 1930, while "0005" under YYYY is the year 5.
struct DateCase {
  const char* text;
  const char* mask;
  const char* expected;
};

const DateCase kDates[] = {
    {"July 4, 99", "Mmmm D, YY", "1999-07-04 00:00:00.000000"},
    {"jul 4 1999", "Mmm D YYYY", "1999-07-04 00:00:00.000000"},
    {"JULY 4, 1999", "Mmmm D, YYYY", "1999-07-04 00:00:00.000000"},
    {"Sunday, July 4, 1999", "Dddd, Mmmm D, YYYY", "1999-07-04 00:00:00.000000"},
    {"4 July 99", "D Mmmm YY", "1999-07-04 00:00:00.000000"},
    {"7/4/99", "Mmmm D, YY", "1999-07-04 00:00:00.000000"},
    {"2/29/2000", "MM/DD/YYYY", "2000-02-29 00:00:00.000000"},
    {"991231", "YYMMDD", "1999-12-31 00:00:00.000000"},
    {"20001231", "YYYYMMDD", "2000-12-31 00:00:00.000000"},
    {"1/1/05", "MM/DD/YY", "2005-01-01 00:00:00.000000"},
    {"1/1/30", "MM/DD/YY", "1930-01-01 00:00:00.000000"},
    {"1/1/29", "MM/DD/YY", "2029-01-01 00:00:00.000000"},
    {"1/1/0", "MM/DD/YY", "2000-01-01 00:00:00.000000"},
    {"1/1/0005", "MM/DD/YYYY", "0005-01-01 00:00:00.000000"},
    {"12:30 PM", "HH:MM AM/PM", "0000-00-00 12:30:00.000000"},
    {"12:30 AM", "HH:MM AM/PM", "0000-00-00 00:30:00.000000"},
    {"1:05 pm", "HH:MM AM/PM", "0000-00-00 13:05:00.000000"},
    {"1:05 p", "HH:MM A/P", "0000-00-00 13:05:00.000000"},
    {"1:05 PM", "HH:MM", "0000-00-00 13:05:00.000000"},
    {"23:59:59", "HH:MM:SS", "0000-00-00 23:59:59.000000"},
    {"12:00:01.25", "HH:MM:SS.SS", "0000-00-00 12:00:01.250000"},
    {"1999-07-04 15:05:09", "YYYY-MM-DD HH:MM:SS", "1999-07-04 15:05:09.000000"},
    {"07/04/99 3:05:09 PM", "G", "1999-07-04 15:05:09.000000"},
};

TEST_F(IntlSection, Dates) {
  for (const DateCase& c : kDates)
    EXPECT_EQ(dateOf(c.text, c.mask), c.expected) << c.text << " by " << c.mask;
  // A missing year is the clock's; a missing day is the first.
  int before = clockYear();
  std::string d = dateOf("7/4", "MM/DD");
  int after = clockYear();
  char a[32], b[32];
  snprintf(a, sizeof a, "%04d-07-04 00:00:00.000000", before);
  snprintf(b, sizeof b, "%04d-07-04 00:00:00.000000", after);
  EXPECT_TRUE(d == a || d == b) << d;
  before = clockYear();
  // Here both the day and the year are missing from the text, although the mask names them.
  d = dateOf("July", "Mmmm D, YYYY");
  after = clockYear();
  snprintf(a, sizeof a, "%04d-07-01 00:00:00.000000", before);
  snprintf(b, sizeof b, "%04d-07-01 00:00:00.000000", after);
  EXPECT_TRUE(d == a || d == b) << d;
}

TEST_F(IntlSection, DatesIntoNumbers) {
  int32_t day = bcvDayNumber(1999, 7, 4);
  EXPECT_EQ(ok("7/4/1999", "MM/DD/YYYY", kLong), day);
  // Noon is half a day, so it adds 0.5 to the day number; the time alone on the next line is just
  // the fraction, 18 / 24 = 0.75.
  EXPECT_DOUBLE_EQ(ok("7/4/1999 12:00", "MM/DD/YYYY HH:MM", kDouble), day + 0.5);
  EXPECT_DOUBLE_EQ(ok("18:00", "HH:MM", kDouble), 0.75);
  // Nine digits with two decimals hold this value exactly: seven for the day number and two for
  // the quarter day of 06:00.
  Target d92 = decimal(9, 2);
  Parsed r = parse("7/4/1999 06:00", "MM/DD/YYYY HH:MM", d92);
  ASSERT_EQ(r.status, 0);
  char expected[32];
  snprintf(expected, sizeof expected, "%d.25", day);
  EXPECT_EQ(decimalText(r, d92), expected);
  // A day number of this period is about 2.45 million, far beyond the 32767 a short can hold.
  EXPECT_EQ(parse("7/4/1999", "MM/DD/YYYY", kShort).status, BCV_SHORT_OVERFLOW);
  // A text target is not read through a mask.
  ThreadErrors errors;
  r = parse("7/4/1999", "MM/DD/YYYY", Target{BCV_VARCHAR, 20});
  // This refusal differs from the others: the status is -1 and no message is recorded.
  EXPECT_EQ(r.status, -1);
  EXPECT_TRUE(r.untouched);
  EXPECT_TRUE(errors.numbers().empty());
}

TEST_F(IntlSection, ExtraPartsWarn) {
  ThreadErrors errors;
  // The surplus time is dropped rather than refused: dateOf expects status 0, and the only trace
  // is the warning checked next.
  EXPECT_EQ(dateOf("7/4/99 12:30", "MM/DD/YY"), "1999-07-04 00:00:00.000000");
  ASSERT_EQ(errors.numbers(), std::vector<unsigned short>{BCV_MORE_DATA});
  EXPECT_NE(errors.lastText().find("'7/4/99 12:30'"), std::string::npos) << errors.lastText();
  EXPECT_NE(errors.lastText().find("'MM/DD/YY'"), std::string::npos) << errors.lastText();
  errors.clear();
  // Without separators the mask takes two digits at a time, 99, 12 and 31, which leaves the last
  // "1" over.
  EXPECT_EQ(dateOf("9912311", "YYMMDD"), "1999-12-31 00:00:00.000000");
  EXPECT_EQ(errors.numbers(), std::vector<unsigned short>{BCV_MORE_DATA});
  errors.clear();
  EXPECT_EQ(dateOf("July 4 99 August", "Mmmm D YY"), "1999-07-04 00:00:00.000000");
  EXPECT_EQ(errors.numbers(), std::vector<unsigned short>{BCV_MORE_DATA});
}

TEST_F(IntlSection, DateRefusals) {
  // Both masks refuse the nines at the month. MM/DD/YY meets it first, while YYMMDD takes 99 as
  // the year and then finds 99 as the month.
  std::string digits(100000, '9');
  const Refusal cases[] = {
      {"2/30/2000", "MM/DD/YYYY", kDate, BCV_INVALID_DAY},
      {"2/29/1900", "MM/DD/YYYY", kDate, BCV_INVALID_DAY},
      {"4/31/2000", "MM/DD/YYYY", kDate, BCV_INVALID_DAY},
      {"1/0/2000", "MM/DD/YYYY", kDate, BCV_INVALID_DAY},
      {"13/1/2000", "MM/DD/YYYY", kDate, BCV_INVALID_MONTH},
      {"0/1/2000", "MM/DD/YYYY", kDate, BCV_INVALID_MONTH},
      {"1/1/10000", "MM/DD/YYYY", kDate, BCV_INVALID_YEAR},
      {"1/1/0000", "MM/DD/YYYY", kDate, BCV_INVALID_YEAR},
      {"25:00", "HH:MM", kDate, BCV_INVALID_HOUR},
      {"13:00 PM", "HH:MM AM/PM", kDate, BCV_INVALID_HOUR},
      {"1:00 AM PM", "HH:MM AM/PM", kDate, BCV_INVALID_HOUR},
      {"7/4/99 PM", "MM/DD/YY", kDate, BCV_INVALID_HOUR},
      {"PM", "HH:MM AM/PM", kDate, BCV_NOT_A_DATE},
      {"12:60", "HH:MM", kDate, BCV_INVALID_MINUTE},
      {"12:00:60", "HH:MM:SS", kDate, BCV_INVALID_SECOND},
      {"12:00:01.1234567", "HH:MM:SS.SSSSSS", kDate, BCV_INVALID_FRACTION},
      {"Funday, July 4, 1999", "Dddd, Mmmm D, YYYY", kDate, BCV_NOT_A_DATE},
      {"Julyy 4, 1999", "Mmmm D, YYYY", kDate, BCV_NOT_A_DATE},
      {"", "MM/DD/YY", kDate, BCV_NOT_A_DATE},
      {"  // ", "MM/DD/YY", kDate, BCV_NOT_A_DATE},
      {digits.c_str(), "MM/DD/YY", kDate, BCV_INVALID_MONTH},
      {digits.c_str(), "YYMMDD", kDate, BCV_INVALID_MONTH},
  };
  ThreadErrors errors;
  for (const Refusal& c : cases) {
    errors.clear();
    Parsed r = parse(c.text, c.mask, c.target);
    std::string what = std::string(c.text).substr(0, 40) + " by " + c.mask;
    EXPECT_EQ(r.status, c.status) << what;
    EXPECT_TRUE(r.untouched) << what;
    std::vector<unsigned short> numbers = errors.numbers();
    // A refused text may also have parts left over, and the warning for those is not what this
    // test is about. With it removed, exactly one message with the refusal's number must remain.
    numbers.erase(std::remove(numbers.begin(), numbers.end(), BCV_MORE_DATA), numbers.end());
    EXPECT_EQ(numbers, std::vector<unsigned short>{static_cast<unsigned short>(c.status)}) << what;
  }
}

TEST_F(IntlSection, ArgumentsAndLengths) {
  ThreadErrors errors;
  mask_info info;
  ASSERT_EQ(bcvmskcp(&info, "0", BCV_DOUBLE, 8), 0);
  // 42 is the marker for an unwritten target; the checks further down compare against it until the
  // first successful call replaces it with 5.
  double d = 42;
  int32_t length = 0;
  // Null texts: -1 and nothing written, no message.
  EXPECT_EQ(bcvchrto(&d, 8, &length, "5", BCV_TEXT_NULL, &info), -1);
  EXPECT_EQ(bcvchrto(&d, 8, &length, "5", BCV_TEXT_NULL_2, &info), -1);
  // For a null text the length out is -1 as well, so a caller can tell null from a value by either
  // result.
  EXPECT_EQ(length, -1);
  EXPECT_EQ(d, 42);
  EXPECT_TRUE(errors.numbers().empty());
  EXPECT_EQ(bcvchrto(&d, 8, &length, "5", BCV_TEXT_PARTIAL, &info), BCV_PARTIAL_VALUE);
  EXPECT_EQ(bcvchrto(&d, 8, &length, "5", -4, &info), SQLMSG_INVALID_VALUE);
  // A target larger than the buffer is refused before anything is written.
  EXPECT_EQ(bcvchrto(&d, 7, &length, "5", 1, &info), SQLMSG_BUFFER_TOO_SMALL);
  EXPECT_EQ(d, 42);
  EXPECT_EQ(bcvchrto(&d, 8, nullptr, "5", 1, &info), SQLMSG_MISSING_ARGUMENT);
  mask_info bad;
  // The failed compile still leaves something in the mask_info, and the next call must refuse to
  // parse by it instead of using a half-built mask.
  EXPECT_NE(bcvmskcp(&bad, "0.0.0X", BCV_DOUBLE, 8), 0);
  EXPECT_EQ(bcvchrto(&d, 8, &length, "5", 1, &bad), SQLMSG_INVALID_VALUE);
  EXPECT_EQ(d, 42);
  // The length out is the target's size; a date/time target gets a terminator when the
  // buffer leaves room.
  EXPECT_EQ(bcvchrto(&d, 8, &length, "5", 1, &info), 0);
  EXPECT_EQ(length, 8);
  EXPECT_EQ(d, 5);
  mask_info date;
  ASSERT_EQ(bcvmskcp(&date, "MM/DD/YYYY", BCV_DATETIME, 26), 0);
  char text[40];
  // With every byte set to x, the string comparison below can only succeed if a terminator was
  // written right after the 26 characters. The length out does not count it.
  memset(text, 'x', sizeof text);
  EXPECT_EQ(bcvchrto(text, sizeof text, &length, "7/4/1999", 8, &date), 0);
  EXPECT_EQ(length, 26);
  EXPECT_STREQ(text, "1999-07-04 00:00:00.000000");
}

// German-like conventions, with German month names as the second list of names.
class GermanLocale : public IntlSection {
 protected:
  void SetUp() override {
    IntlSection::SetUp();
    set("sCurrency", "DM");
    set("sDecimal", ",");
    set("sThousand", ".");
    set("s1159", "vorm");
    set("s2359", "nachm");
    // Must follow the set calls, so that the locale is built from the new settings, and precede
    // the name lists below, which are written straight into that locale.
    bcvinit();
    BcvLocale& l = const_cast<BcvLocale&>(bcvLocale());
    // Saves the twelve pointers, not the names they point to. The locale is shared, so without
    // this copy the German list would stay in place for later tests.
    memcpy(savedMonths_, l.months[1], sizeof savedMonths_);
    memcpy(savedAbbrev_, l.monthAbbrev[1], sizeof savedAbbrev_);
    // Static because the locale keeps the pointers after SetUp returns. The names are lower case
    // with Latin-1 bytes, \xe4 being a-umlaut.
    static const char* const german[12] = {"januar",    "februar", "m\xe4rz",  "april",
                                           "mai",       "juni",    "juli",     "august",
                                           "september", "oktober", "november", "dezember"};
    memcpy(l.months[1], german, sizeof savedMonths_);
    // The abbreviations are one run of three-letter groups without separators: 12 times 3 is 36
    // characters, and the terminator makes the 37 of savedAbbrev_.
    snprintf(l.monthAbbrev[1], sizeof l.monthAbbrev[1], "%s", "janfebm\xe4raprmaijunjulaugsepoktnovdez");
  }
  // Undoes SetUp in reverse, putting the name lists back before the base class restores its own
  // state.
  void TearDown() override {
    BcvLocale& l = const_cast<BcvLocale&>(bcvLocale());
    memcpy(l.months[1], savedMonths_, sizeof savedMonths_);
    memcpy(l.monthAbbrev[1], savedAbbrev_, sizeof savedAbbrev_);
    IntlSection::TearDown();
  }
  const char* savedMonths_[12];
  char savedAbbrev_[37];
};

TEST_F(GermanLocale, NumbersAndDates) {
  EXPECT_DOUBLE_EQ(ok("1.234,5", "0"), 1234.5);
  EXPECT_DOUBLE_EQ(ok("1.234,50 DM", "#,##0.00"), 1234.5);
  // The currency is matched without regard to case, and its place after the number does not
  // disturb the leading minus.
  EXPECT_DOUBLE_EQ(ok("-1.234,50 dm", "GC"), -1234.5);
  EXPECT_DOUBLE_EQ(ok("1,5e3", "0"), 1500);
  EXPECT_EQ(parse("1,234.5", "0", kDouble).status, BCV_NOT_A_NUMBER);
  // "[US]" reads the United States characters whatever the locale.
  EXPECT_DOUBLE_EQ(ok("$1,234.5", "[US]#,##0.00"), 1234.5);
  EXPECT_EQ(dateOf("4. M\xe4rz 1999", "D. Mmmm YYYY"), "1999-03-04 00:00:00.000000");
  // The upper-case umlaut is a different byte, \xc4, so this needs case folding that covers
  // Latin-1 letters and not just ASCII.
  EXPECT_EQ(dateOf("4. M\xc4RZ 1999", "D. Mmmm YYYY"), "1999-03-04 00:00:00.000000");
  EXPECT_EQ(dateOf("4 Dez 99", "D Mmm YY"), "1999-12-04 00:00:00.000000");
  // The English names in the first list still match alongside the German ones. "Dezembre" below is
  // in neither list and is refused.
  EXPECT_EQ(dateOf("4 December 99", "D Mmm YY"), "1999-12-04 00:00:00.000000");
  EXPECT_EQ(dateOf("1:05 nachm", "HH:MM AM/PM"), "0000-00-00 13:05:00.000000");
  EXPECT_EQ(parse("4 Dezembre 99", "D Mmmm YY", kDate).status, BCV_NOT_A_DATE);
}

// Seeded round trips: what the formatter writes through a mask reads back as the value.
std::string formatted(const char* mask, Target t, const void* value, int32_t n) {
  mask_info info;
  EXPECT_EQ(bcvmskcp(&info, mask, t.type, t.word), 0) << mask;
  char text[256];
  int32_t length = 0;
  EXPECT_EQ(bcvtochr(text, sizeof text, &length, value, n, &info), 0) << mask;
  return text;
}

TEST_F(IntlSection, NumberRoundTrips) {
  // The unit is a step the mask can show without loss, scaling included. Under "0.0%" it is 0.001,
  // since 0.123 is written "12.3%"; under "[S/1000]#,##0" it is 1000, since 5000 is written "5". A
  // smaller unit would make the formatter round and the round trip fail.
  struct Shape {
    const char* mask;
    double unit;  // values are whole multiples of it
  } shapes[] = {{"#,##0.00", 0.01},
                {"0.00;(0.00)", 0.01},
                {"$#,##0.00", 0.01},
                {"0.0%", 0.001},
                {"[S/1000]#,##0", 1000},
                {"0", 1},
                {"#,##0.000 'kg'", 0.001},
                {"*x######0.0", 0.1},
                {"(0)", 1},
                {"(#,##0.00)", 0.01},
                {"#;(#)", 1},
                {"0.0;(0.0)", 0.1},
                {"$#,##0.00;($#,##0.00)", 0.01},
                {"0000", 1},
                {"?,??0", 1},
                {"'it''s '0", 1},
                {"0\\%", 1},
                {"[S*1000]0", 0.001},
                {"[S/100]0.00", 1},
                {"\"Total: \"#,##0", 1}};
  // The fixed seed makes a failing value come up again on the next run.
  std::mt19937 rng(1234);
  std::uniform_int_distribution<long> pick(-9999999, 9999999);
  for (const Shape& s : shapes)
    for (int i = 0; i < 200; ++i) {
      double x = static_cast<double>(pick(rng)) * s.unit;
      std::string text = formatted(s.mask, kDouble, &x, 8);
      double back = ok(text.c_str(), s.mask);
      // The first term allows for floating-point rounding in proportion to the value, the second
      // keeps the tolerance above zero when x is 0. Both stay far below one unit, so a result off
      // by a single step still fails.
      EXPECT_NEAR(back, x, fabs(x) * 1e-12 + s.unit * 1e-6) << s.mask << " '" << text << "'";
    }
  // Parentheses the mask writes round every value read back as text, into every type.
  struct Paren {
    const char* text;
    double value;
  } parens[] = {{"(32768)", 32768}, {"-(5)", -5}, {"(0)", 0}, {"-(32768)", -32768}};
  for (const Paren& p : parens) {
    // Checks the written form first, so that the reads below are known to start from what the
    // formatter really produces. Only the minus outside the parentheses makes a value negative
    // here.
    EXPECT_EQ(formatted("(0)", kDouble, &p.value, 8), p.text);
    EXPECT_EQ(ok(p.text, "(0)"), p.value) << p.text;
    EXPECT_EQ(ok(p.text, "(0)", kLong), p.value) << p.text;
  }
  // Exponent forms read back as the text they were written from.
  for (int i = 0; i < 200; ++i) {
    // The second draw gives a power of ten from -39 to 39, so both signs of the exponent are
    // covered.
    double x = static_cast<double>(pick(rng)) * pow(10.0, static_cast<int>(pick(rng) % 40));
    std::string text = formatted("0.00E+00", kDouble, &x, 8);
    double back = ok(text.c_str(), "0.00E+00");
    // The mask keeps three digits, so back generally differs from x and the texts are compared
    // instead. 1234567 is written "1.23E+06", reads as 1230000 and is written the same again.
    EXPECT_EQ(formatted("0.00E+00", kDouble, &back, 8), text);
  }
}

TEST_F(IntlSection, DateRoundTrips) {
  const char* masks[] = {"MM/DD/YYYY HH:MM:SS",   "YYMMDD",           "Mmmm D, YYYY",
                         "DD-Mmm-YY HH:MM AM/PM", "Dddd, Mmmm D, YY", "YYYY-MM-DD HH:MM:SS.SSS",
                         "M/D/YY H:MM a/p"};
  std::mt19937 rng(99);
  for (const char* mask : masks) {
    bool twoDigitYear = strstr(mask, "YYYY") == nullptr;
    for (int i = 0; i < 150; ++i) {
      // Two-digit years are drawn from 1930 to 2029 because that is the century window they are
      // read back into; 1929 would return as 2029. Four-digit masks cover 1 to 9999.
      int year = twoDigitYear ? 1930 + static_cast<int>(rng() % 100) : 1 + static_cast<int>(rng() % 9999);
      // The day is limited by the month's own length in that year, leap years included, so each
      // generated date is valid.
      int month = 1 + static_cast<int>(rng() % 12),
          day = 1 + static_cast<int>(rng() % bcvDaysInMonth(year, month));
      int hour = static_cast<int>(rng() % 24), minute = static_cast<int>(rng() % 60);
      int second = static_cast<int>(rng() % 60), milli = static_cast<int>(rng() % 1000);
      bool hasTime = strchr(mask, 'H') != nullptr;
      bool hasSeconds = strstr(mask, "SS") != nullptr;
      // Parts the mask does not write cannot come back, so they are set to the zeros that reading
      // fills in. The same goes for the seconds and milliseconds below.
      if (!hasTime) hour = minute = 0;
      if (!hasSeconds) second = 0;
      if (!strstr(mask, ".SSS")) milli = 0;
      char value[32];
      // Three digits of milliseconds followed by a literal 000 make the six-digit fraction of the
      // stored form.
      snprintf(value, sizeof value, "%04d-%02d-%02d %02d:%02d:%02d.%03d000", year, month, day, hour, minute,
               second, milli);
      std::string text = formatted(mask, kDate, value, BCV_DATETIME_LENGTH);
      EXPECT_EQ(dateOf(text.c_str(), mask), value) << mask << " '" << text << "'";
    }
  }
}

// A seeded mutation run: texts changed byte by byte (zero bytes and Latin-1 letters
// included) into every target type; no fault, every refusal one of the conversion ids,
// nothing read past the text or written past the target (both end at guard pages).
TEST_F(IntlSection, MutatedTexts) {
  struct Seed {
    const char* text;
    const char* mask;
  } seeds[] = {{"($1,234.50)", "$#,##0.00;($#,##0.00)"},
               {"-1.5e+3", "0.00E+00"},
               {"12.5%", "0.0%"},
               {"5 kg", "0' kg'"},
               {"Sunday, July 4, 1999 3:05 PM", "Dddd, Mmmm D, YYYY H:MM AM/PM"},
               {"991231", "YYMMDD"},
               {"12:00:01.25", "HH:MM:SS.SS"},
               {"7/4/99", "G"}};
  // Every seed is tried with every target, so number masks also meet the date type and date masks
  // the numeric ones.
  const Target targets[] = {kDouble, kFloat, kLong, kShort, decimal(9, 2), decimal(31, 0), kDate};
  // BCV_MORE_DATA is absent on purpose of the check: it is a warning recorded beside status 0, not
  // a status in itself.
  const short allowed[] = {0,
                           BCV_FLOAT_OVERFLOW,
                           BCV_SHORT_OVERFLOW,
                           BCV_DECIMAL_OVERFLOW,
                           BCV_EXPONENT_TOO_LARGE,
                           BCV_LONG_OVERFLOW,
                           BCV_INVALID_YEAR,
                           BCV_INVALID_MONTH,
                           BCV_INVALID_DAY,
                           BCV_INVALID_HOUR,
                           BCV_INVALID_MINUTE,
                           BCV_INVALID_SECOND,
                           BCV_INVALID_FRACTION,
                           BCV_NOT_A_NUMBER,
                           BCV_NOT_A_DATE,
                           BCV_DOUBLE_OVERFLOW,
                           BCV_NUMBER_TO_DATE};
  // The array's own terminator is excluded by the sizeof minus 1 below; zero bytes come instead
  // from the separate one-in-eight draw.
  const char alphabet[] = "0123456789 .,-+()%$eE:/APMapmJulyDec\xe4\xc4\xff\x01";
  std::mt19937 rng(20261212);
  ThreadErrors errors;
  for (const Seed& s : seeds)
    for (const Target& t : targets)
      for (int i = 0; i < 60; ++i) {
        std::string text = s.text;
        for (int m = 1 + static_cast<int>(rng() % 4); m > 0; --m) {
          // The position may equal the size, so an insertion can land at the very end. Erasing and
          // overwriting need an existing character and therefore check it first.
          size_t at = text.empty() ? 0 : rng() % (text.size() + 1);
          char c = (rng() % 8 == 0) ? '\0' : alphabet[rng() % (sizeof alphabet - 1)];
          switch (rng() % 4) {
            case 0:
              text.insert(at, 1, c);
              break;
            case 1:
              if (at < text.size()) text.erase(at, 1);
              break;
            case 2:
              if (at < text.size()) text[at] = c;
              break;
            default:
              // Repeats up to six leading characters at the chosen place: "991231" with at 3
              // becomes "991991231". When at is a multiple of 7 nothing is inserted.
              text.insert(at, text.substr(0, at % 7));
              break;
          }
        }
        errors.clear();
        // Passes the size explicitly so that zero bytes placed by the mutation stay inside the
        // text.
        Parsed r = parseN(text.data(), static_cast<int32_t>(text.size()), s.mask, t);
        EXPECT_NE(std::find(std::begin(allowed), std::end(allowed), r.status), std::end(allowed))
            << r.status << " for '" << text << "' by " << s.mask;
        // A text that still parses is not checked for its value, because the mutation gives no
        // expected result; only refusals have a rule to hold to.
        if (r.status) {
          EXPECT_TRUE(r.untouched) << text;
        }
      }
}

}  // namespace
