// Values kept as the database's text where their typed form cannot hold them, as tables
// of cases: which texts a form holds whole, the kept form and its detection, every
// conversion of a kept value (read as its text; refused, with the text, where the type
// asked for cannot take it), a number typed plainly and a double's shortest text.
#include "dbsql/bcvkept.h"

#include "dbsql/bcvconvert.h"
#include "dbsql/bcvformat.h"
#include "dbsql/bcvlocale.h"
#include "dbsql/bcvmask.h"
#include "sql_test_support.h"

#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

namespace {

std::string keptTextOf(const uint8_t* value, int32_t length, uint16_t type) {
  const char* text = nullptr;
  int32_t n = 0;
  const int kind = bcvKeptText(value, length, type, &text, &n);
  if (kind == BCV_NOT_KEPT) return "<own form>";
  return std::string(kind == BCV_KEPT_CUT ? "<cut>" : "") + std::string(text, static_cast<size_t>(n));
}

// A text the database gave is held by the typed form only when the form gives it back.
TEST(KeptValues, WhichTextsAFormHoldsWhole) {
  struct Case {
    uint16_t type;
    int32_t word;
    const char* text;
    bool holds;
  } const cases[] = {
      {BCV_DECIMAL, bcvDecimalWord(10, 2), "1.50", true},
      {BCV_DECIMAL, bcvDecimalWord(10, 2), "-0.05", true},
      {BCV_DECIMAL, bcvDecimalWord(10, 2), "0.00", true},
      {BCV_DECIMAL, bcvDecimalWord(10, 2), "1.5", false},         // not written so back
      {BCV_DECIMAL, bcvDecimalWord(10, 2), "-0.00", false},       // no sign on zero
      {BCV_DECIMAL, bcvDecimalWord(10, 2), "01.50", false},
      {BCV_DECIMAL, bcvDecimalWord(10, 2), "123456789.00", false},  // nine integer places
      {BCV_DECIMAL, bcvDecimalWord(28, 6), "1.23456789", false},  // beyond the scale
      {BCV_DECIMAL, bcvDecimalWord(28, 6), "5", false},           // whole: no six zeros
      {BCV_DECIMAL, bcvDecimalWord(28, 6), "5.000000", true},
      {BCV_DECIMAL, bcvDecimalWord(28, 6), "NaN", false},
      {BCV_DECIMAL, bcvDecimalWord(28, 6), "Infinity", false},
      {BCV_DECIMAL, bcvDecimalWord(28, 6), "1234567890123456789012345678901234567890", false},
      {BCV_DECIMAL, bcvDecimalWord(19, 0), "9223372036854775807", true},
      {BCV_DECIMAL, bcvDecimalWord(19, 0), "2.5", false},
      {BCV_DECIMAL, bcvDecimalWord(5, -2), "12300", true},
      {BCV_DECIMAL, bcvDecimalWord(5, 2, true), "-123.45", false},  // room for the sign
      {BCV_LONG, 0, "2147483647", true},
      {BCV_LONG, 0, "-2147483648", true},
      {BCV_LONG, 0, "2147483648", false},
      {BCV_LONG, 0, "4294967296", false},
      {BCV_LONG, 0, "9223372036854775807", false},
      {BCV_LONG, 0, "2.5", false},
      {BCV_LONG, 0, "abc", false},
      {BCV_LONG, 0, "007", false},
      {BCV_LONG, 0, "-0", false},
      {BCV_SHORT, 0, "-32768", true},
      {BCV_SHORT, 0, "32768", false},
      {BCV_DOUBLE, 0, "0.3", true},
      {BCV_DOUBLE, 0, "0.30000000000000004", true},
      {BCV_DOUBLE, 0, "123456789012345680", true},
      {BCV_DOUBLE, 0, "123456789012345678", false},  // beyond 2^53: no double holds it
      {BCV_DOUBLE, 0, "1.2345678901234567e+30", true},
      {BCV_DOUBLE, 0, "1.23456789012345678e+30", false},
      {BCV_DOUBLE, 0, "1.23456789012346e+19", true},
      {BCV_DOUBLE, 0, "Inf", true},
      {BCV_DOUBLE, 0, "abc", false},
      {BCV_DOUBLE, 0, "", false},
      {BCV_DOUBLE, 0, " 1", false},
      {BCV_FLOAT, 0, "1e39", false},
      {BCV_FLOAT, 0, "0.1", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " as type " + std::to_string(c.type));
    ThreadErrors errors;
    uint8_t out[64];
    EXPECT_EQ(bcvExactNumber(out, c.type, c.word, c.text, static_cast<int32_t>(strlen(c.text))) == 0, c.holds);
    EXPECT_TRUE(errors.numbers().empty()) << errors.lastText();
  }
}

// The kept form: the mark, the text, zeros past a fixed size; its own form never reads
// as kept, nor a kept one as its own.
TEST(KeptValues, TheFormAndItsDetection) {
  struct Case {
    uint16_t type;
    const char* text;
    int32_t size;
  } const cases[] = {
      {BCV_DECIMAL, "NaN", 4},  {BCV_DATETIME, "infinity", 9}, {BCV_LONG, "abc", 5},
      {BCV_LONG, "4294967296", 11}, {BCV_SHORT, "x", 3}, {BCV_DOUBLE, "abc", 9}, {BCV_FLOAT, "", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    uint8_t out[300];
    const int32_t n = static_cast<int32_t>(strlen(c.text));
    EXPECT_EQ(bcvKeptSize(c.type, n), c.size);
    EXPECT_EQ(bcvKeepText(out, c.type, c.text, n, 0), c.size);
    EXPECT_EQ(out[0], BCV_KEPT_MARK);
    EXPECT_EQ(keptTextOf(out, c.size, c.type), c.text);
  }
  // A text longer than a kept value holds is kept cut, in its first part.
  const std::string longText(300, 'x');
  uint8_t out[300];
  EXPECT_EQ(bcvKeepText(out, BCV_DECIMAL, longText.c_str(), 300, 0), 1 + BCV_KEPT_MOST);
  EXPECT_EQ(keptTextOf(out, 1 + BCV_KEPT_MOST, BCV_DECIMAL), "<cut>" + longText.substr(0, BCV_KEPT_MOST));
  // Own forms: a long whose first byte is the mark, a double of any bytes, date text,
  // a packed decimal; text types are never kept.
  const int32_t markedLong = 0x000000FF;
  EXPECT_EQ(keptTextOf(reinterpret_cast<const uint8_t*>(&markedLong), 4, BCV_LONG), "<own form>");
  uint8_t bytes[8];
  memset(bytes, 0xFF, sizeof bytes);
  EXPECT_EQ(keptTextOf(bytes, 8, BCV_DOUBLE), "<own form>");
  EXPECT_EQ(keptTextOf(reinterpret_cast<const uint8_t*>("2026-01-05 00:00:00.000000"), 26, BCV_DATETIME),
            "<own form>");
  const uint8_t packed[] = {0x01, 0x5D};
  EXPECT_EQ(keptTextOf(packed, 2, BCV_DECIMAL), "<own form>");
  uint8_t text[] = {BCV_KEPT_MARK, 'a'};
  EXPECT_EQ(keptTextOf(text, 2, BCV_VARCHAR), "<own form>");
}

// A kept value converts as its text: read whole through a general mask (a number's point
// as the locale's), as a number by the number conversions, refused where the type asked
// for cannot take it, with the text in the message.
TEST(KeptValues, ConvertAsTheirText) {
  bcvinit();  // the prefix's locale: a point before the fraction
  auto kept = [](uint16_t type, const char* text) {
    std::vector<uint8_t> v(static_cast<size_t>(bcvKeptSize(type, static_cast<int32_t>(strlen(text)))));
    bcvKeepText(v.data(), type, text, static_cast<int32_t>(strlen(text)), 0);
    return v;
  };
  struct TextCase {
    uint16_t type;
    int32_t word;
    const char* value;
    const char* mask;
    const char* text;     // null: refused
    unsigned short message;
  } const texts[] = {
      {BCV_DECIMAL, bcvDecimalWord(28, 6), "1.23456789", "G", "1.23456789", 0},
      {BCV_DECIMAL, bcvDecimalWord(28, 6), "5", "", "5", 0},
      {BCV_DECIMAL, bcvDecimalWord(28, 6), "NaN", "G", "NaN", 0},
      {BCV_DECIMAL, bcvDecimalWord(28, 6), "1234567890123456789012345678901234567890", "G",
       "1234567890123456789012345678901234567890", 0},
      {BCV_DECIMAL, bcvDecimalWord(28, 6), "1.23456789", "0.00", "1.23", 0},
      {BCV_DECIMAL, bcvDecimalWord(28, 6), "NaN", "0.00", nullptr, 3525},
      {BCV_LONG, 0, "4294967296", "", "4294967296", 0},
      {BCV_LONG, 0, "abc", "G", "abc", 0},
      {BCV_DATETIME, 25, "9999-01-01 00:00:00 BC", "G", "9999-01-01 00:00:00 BC", 0},
      {BCV_DATETIME, 9, "0000-00-00", "YYYY-MM-DD", nullptr, 3526},
  };
  for (const TextCase& c : texts) {
    SCOPED_TRACE(std::string(c.value) + " through \"" + c.mask + "\"");
    ThreadErrors errors;
    const std::vector<uint8_t> v = kept(c.type, c.value);
    mask_info m;
    ASSERT_EQ(bcvmskcp(&m, c.mask[0] ? c.mask : "G", c.type, c.word), 0);
    char out[300] = "";
    int32_t length = 0;
    const short st = bcvtochr(out, sizeof out, &length, v.data(), static_cast<int32_t>(v.size()), &m);
    if (c.text) {
      EXPECT_EQ(st, 0) << errors.lastText();
      EXPECT_EQ(std::string(out, static_cast<size_t>(length)), c.text);
    } else {
      EXPECT_EQ(st, static_cast<short>(c.message));
      EXPECT_NE(errors.lastText().find(c.value), std::string::npos) << errors.lastText();
    }
  }
  // The number conversions.
  ThreadErrors errors;
  double d = 0;
  std::vector<uint8_t> v = kept(BCV_DECIMAL, "NaN");
  EXPECT_EQ(bcvtof64(&d, v.data(), static_cast<uint16_t>(v.size()), BCV_DECIMAL, bcvDecimalWord(28, 6)), 0);
  EXPECT_TRUE(isnan(d));
  v = kept(BCV_DECIMAL, "12345678901234567890.123456789");
  EXPECT_EQ(bcvtof64(&d, v.data(), static_cast<uint16_t>(v.size()), BCV_DECIMAL, bcvDecimalWord(28, 6)), 0);
  EXPECT_EQ(d, 12345678901234567890.123456789);
  uint8_t packed[16];
  EXPECT_EQ(bcvtodec(packed, bcvDecimalWord(5, 2), v.data(), static_cast<uint16_t>(v.size()), BCV_DECIMAL,
                     bcvDecimalWord(28, 6)),
            3512);
  v = kept(BCV_DECIMAL, "1.23456789");
  EXPECT_EQ(bcvtodec(packed, bcvDecimalWord(5, 2), v.data(), static_cast<uint16_t>(v.size()), BCV_DECIMAL,
                     bcvDecimalWord(28, 6)),
            0);
  EXPECT_EQ(std::vector<uint8_t>(packed, packed + 3), (std::vector<uint8_t>{0x00, 0x12, 0x3C}));
  int32_t l = 0;
  v = kept(BCV_LONG, "4294967296");
  EXPECT_EQ(bcvtos32(&l, v.data(), static_cast<uint16_t>(v.size()), BCV_LONG, 0), 3514);
  v = kept(BCV_LONG, "2.5");
  EXPECT_EQ(bcvtos32(&l, v.data(), static_cast<uint16_t>(v.size()), BCV_LONG, 0), 0);
  EXPECT_EQ(l, 2);
  v = kept(BCV_LONG, "abc");
  EXPECT_EQ(bcvtos32(&l, v.data(), static_cast<uint16_t>(v.size()), BCV_LONG, 0), 3525);
  EXPECT_NE(errors.lastText().find("'abc'"), std::string::npos) << errors.lastText();
  char date[27] = "";
  v = kept(BCV_DATETIME, "infinity");
  EXPECT_EQ(bcvtodat(date, v.data(), static_cast<uint16_t>(v.size()), BCV_DATETIME, 25, 1), 3526);
  EXPECT_NE(errors.lastText().find("'infinity'"), std::string::npos) << errors.lastText();
  v = kept(BCV_DECIMAL, "2451604.5");
  EXPECT_EQ(bcvtodat(date, v.data(), static_cast<uint16_t>(v.size()), BCV_DECIMAL, bcvDecimalWord(3, 0), 1), 0);
  EXPECT_EQ(std::string(date, 26), "2000-02-29 12:00:00.000000");
  // A text kept cut is a partial value: never converted.
  uint8_t cut[300];
  const std::string longText(300, '1');
  const int32_t n = bcvKeepText(cut, BCV_DECIMAL, longText.c_str(), 300, 0);
  EXPECT_EQ(bcvtof64(&d, cut, static_cast<uint16_t>(n), BCV_DECIMAL, bcvDecimalWord(28, 6)), 3508);
}

// A database's text of a double read as strtod reads it, bit for bit: short texts by one
// exact division, others by strtod itself (seeded texts of 1 to 17 digits, points and
// exponents anywhere).
TEST(KeptValues, DoublesReadAsStrtodReadsThem) {
  std::mt19937 random(20260105);
  for (int k = 0; k < 20000; ++k) {
    std::string text = random() % 3 == 0 ? "-" : "";
    const int digits = 1 + static_cast<int>(random() % 17);
    const int point = static_cast<int>(random() % (digits + 2)) - 1;  // -1: none
    for (int d = 0; d < digits; ++d) {
      if (d == point) text += d == 0 ? "0." : ".";
      text += static_cast<char>('0' + random() % 10);
    }
    if (random() % 8 == 0) text += "e" + std::to_string(static_cast<int>(random() % 40) - 20);
    SCOPED_TRACE(text);
    double got = 0;
    const bool held = bcvExactNumber(&got, BCV_DOUBLE, 0, text.c_str(), static_cast<int32_t>(text.size())) == 0;
    if (digits <= 15) {
      EXPECT_TRUE(held);  // fifteen digits always come back from a double
    }
    const double want = strtod(text.c_str(), nullptr);
    if (held) {
      EXPECT_EQ(memcmp(&got, &want, sizeof got), 0) << got << " against " << want;
    }
  }
}

// Numbers typed plainly in the database's form, whether a form holds them with every
// digit, and a double's shortest text without an exponent.
TEST(KeptValues, PlainNumbersAndShortestDoubles) {
  struct Plain {
    const char* typed;
    char decimal;
    const char* text;  // "" when no plain number
  } const plains[] = {
      {"1.23456789", '.', "1.23456789"}, {" -0012.500 ", '.', "-12.5"}, {"1,5", ',', "1.5"},
      {"+5", '.', "5"},                  {"-0.000", '.', "0"},          {".5", '.', "0.5"},
      {"1.5", ',', ""},                  {"1e5", '.', ""},              {"1,234.5", '.', ""},
      {"", '.', ""},                     {"-", '.', ""},
  };
  for (const Plain& p : plains) {
    char out[80];
    const int32_t n = bcvPlainNumber(p.typed, static_cast<int32_t>(strlen(p.typed)), p.decimal, out, sizeof out);
    EXPECT_EQ(n ? std::string(out, static_cast<size_t>(n)) : std::string(), p.text) << p.typed;
  }
  struct Holds {
    uint16_t type;
    int32_t word;
    const char* text;
    bool holds;
  } const holds[] = {
      {BCV_DECIMAL, bcvDecimalWord(28, 6), "1.234567", true},
      {BCV_DECIMAL, bcvDecimalWord(28, 6), "1.23456789", false},
      {BCV_DECIMAL, bcvDecimalWord(28, 6), "0.000000001", false},
      {BCV_DECIMAL, bcvDecimalWord(28, 6), "12345678901234567890.123456789", false},
      {BCV_DECIMAL, bcvDecimalWord(28, 6), "1234567890123456789012", true},
      {BCV_DECIMAL, bcvDecimalWord(28, 6), "12345678901234567890123", false},
      {BCV_DECIMAL, bcvDecimalWord(10, 2), "0.5", true},
      {BCV_LONG, 0, "-2147483648", true},
      {BCV_LONG, 0, "4294967297", false},
      {BCV_SHORT, 0, "40000", false},
  };
  for (const Holds& h : holds)
    EXPECT_EQ(bcvHoldsNumber(h.type, h.word, h.text, static_cast<int32_t>(strlen(h.text))) != 0, h.holds)
        << h.text;
  struct Shortest {
    double value;
    const char* text;
  } const shortest[] = {
      {1.23456789, "1.23456789"}, {0.1 + 0.2, "0.30000000000000004"}, {1500, "1500"}, {0.001, "0.001"},
      {-2.5, "-2.5"},             {0, "0"},                           {1e-9, "0.000000001"},
      {123456789012345678.0, "123456789012345680"},
  };
  for (const Shortest& s : shortest) {
    char out[64];
    const int32_t n = bcvShortestDouble(s.value, out, sizeof out);
    EXPECT_EQ(std::string(out, static_cast<size_t>(n)), s.text);
  }
  char out[64];
  EXPECT_EQ(bcvShortestDouble(1e300, out, sizeof out), 0);  // longer than the room
  EXPECT_EQ(bcvShortestDouble(NAN, out, sizeof out), 0);
}

}  // namespace
