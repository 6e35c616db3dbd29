// The decimal conversions against buffers of exactly precision / 2 + 1 bytes that end at
// a guard page: a shape whose scale is negative or above its precision, or a value that
// does not fit, is refused with its status and leaves the buffer as it was; an accepted
// value stays inside it. A table of shapes, then a seeded run of random shapes and values.
#include "dbapi/jxlib.h"

#include "guarded_buffer.h"
#include "intl_section.h"

#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

namespace {

const uint8_t kUntouched = 0x55;

// The room the caller gives: precision / 2 + 1 bytes, one byte for a precision below 1.
size_t room(int precision) { return precision >= 1 ? static_cast<size_t>(precision) / 2 + 1 : 1; }

bool untouched(GuardedBuffer& out) {
  for (size_t i = 0; i < out.size(); ++i)
    if (out.data()[i] != kUntouched) return false;
  return true;
}

// Each decimal-writing Buf form with the value 7 (5 digits of text: "12345").
struct Writer {
  const char* name;
  int16_t (*write)(unsigned char* out, int16_t precision, int16_t scale);
};
const Writer kWriters[] = {
    {"jxIntToDecimalBuf",
     [](unsigned char* o, int16_t p, int16_t s) { return jxIntToDecimalBuf(o, p, s, 7); }},
    {"jxLongToDecimalBuf",
     [](unsigned char* o, int16_t p, int16_t s) { return jxLongToDecimalBuf(o, p, s, 7); }},
    {"jxFloatToDecimalBuf",
     [](unsigned char* o, int16_t p, int16_t s) { return jxFloatToDecimalBuf(o, p, s, 7.0f); }},
    {"jxDoubleToDecimalBuf",
     [](unsigned char* o, int16_t p, int16_t s) { return jxDoubleToDecimalBuf(o, p, s, 7.0); }},
    {"jxCharToDecimalBuf",
     [](unsigned char* o, int16_t p, int16_t s) { return jxCharToDecimalBuf(o, p, s, "7", "G"); }},
};

// Each decimal-reading form, its status read through jxErr.
struct Reader {
  const char* name;
  void (*read)(const unsigned char* value, int16_t precision, int16_t scale);
};
const Reader kReaders[] = {
    {"jxDecimalToInt", [](const unsigned char* v, int16_t p, int16_t s) { jxDecimalToInt(v, p, s); }},
    {"jxDecimalToLong", [](const unsigned char* v, int16_t p, int16_t s) { jxDecimalToLong(v, p, s); }},
    {"jxDecimalToFloat", [](const unsigned char* v, int16_t p, int16_t s) { jxDecimalToFloat(v, p, s); }},
    {"jxDecimalToDouble", [](const unsigned char* v, int16_t p, int16_t s) { jxDecimalToDouble(v, p, s); }},
    {"jxDecimalToChar", [](const unsigned char* v, int16_t p, int16_t s) { jxDecimalToChar(v, p, s, "G"); }},
    {"jxDecimalToCharBuf",
     [](const unsigned char* v, int16_t p, int16_t s) {
       char text[80];
       jxDecimalToCharBuf(text, v, p, s, "0");
     }},
};

// The pointer forms, which answer null on refusal.
struct Maker {
  const char* name;
  const unsigned char* (*make)(int16_t precision, int16_t scale);
};
const Maker kMakers[] = {
    {"jxIntToDecimal", [](int16_t p, int16_t s) -> const unsigned char* { return jxIntToDecimal(p, s, 7); }},
    {"jxLongToDecimal",
     [](int16_t p, int16_t s) -> const unsigned char* { return jxLongToDecimal(p, s, 7); }},
    {"jxFloatToDecimal",
     [](int16_t p, int16_t s) -> const unsigned char* { return jxFloatToDecimal(p, s, 7.0f); }},
    {"jxDoubleToDecimal",
     [](int16_t p, int16_t s) -> const unsigned char* { return jxDoubleToDecimal(p, s, 7.0); }},
    {"jxCharToDecimal",
     [](int16_t p, int16_t s) -> const unsigned char* { return jxCharToDecimal(p, s, "7", "G"); }},
};

// A shape, and the status each function gives the value 7 in it.
struct Shape {
  int16_t precision, scale;
  int16_t status;
};
const Shape kShapes[] = {
    {1, 0, 0},      {2, 1, 0},      {31, 0, 0},     {31, 30, 0},     {5, 2, 0},
    {1, 1, 3512},   {31, 31, 3512}, {12, 12, 3512}, {1, -1, 3531},   {16, -15, 3531},
    {12, -2, 3531}, {1, 31, 3531},  {16, 17, 3531}, {12, 13, 3531},  {0, 0, 3531},
    {32, 0, 3531},  {-1, 0, 3531},  {31, 32, 3531}, {31, -31, 3531},
};

}  // namespace

TEST_F(IntlSection, DecimalShapesStayInTheirBytes) {
  for (const Shape& shape : kShapes) {
    std::string what = std::to_string(shape.precision) + "," + std::to_string(shape.scale);
    for (const Writer& w : kWriters) {
      GuardedBuffer out(room(shape.precision));
      memset(out.data(), kUntouched, out.size());
      EXPECT_EQ(w.write(out.data(), shape.precision, shape.scale), shape.status) << w.name << " " << what;
      if (shape.status) {
        EXPECT_TRUE(untouched(out)) << w.name << " " << what;
      } else {
        EXPECT_EQ(jxDecimalToLong(out.data(), shape.precision, shape.scale), 7) << w.name << " " << what;
      }
    }
    for (const Maker& m : kMakers) {
      const unsigned char* made = m.make(shape.precision, shape.scale);
      EXPECT_EQ(jxErr(), shape.status) << m.name << " " << what;
      EXPECT_EQ(made == nullptr, shape.status != 0) << m.name << " " << what;
    }
    // A zero of the shape's bytes, read back: an accepted shape reads only those bytes.
    std::vector<uint8_t> zero(room(shape.precision), 0);
    zero.back() = 0x0C;
    GuardedBuffer in(zero.data(), zero.size());
    for (const Reader& r : kReaders) {
      r.read(in.data(), shape.precision, shape.scale);
      EXPECT_EQ(jxErr(), shape.status == 3531 ? 3531 : 0) << r.name << " " << what;
    }
  }
  jxLibTerm();
}

// Random shapes and long values, seeded: each Buf form either writes a value that reads
// back whole inside the buffer, or refuses with the shape's or the overflow's status and
// writes nothing.
TEST_F(IntlSection, SeededDecimalShapesAndValues) {
  std::mt19937 random(190);
  std::uniform_int_distribution<int> precisions(-2, 34), scales(-33, 33), digits(0, 9);
  for (int round = 0; round < 3000; ++round) {
    auto p = static_cast<int16_t>(precisions(random));
    auto s = static_cast<int16_t>(scales(random));
    int32_t value = 0;
    int length = 1 + digits(random);
    for (int i = 0; i < length; ++i) value = value * 10 + digits(random);
    if (random() & 1) value = -value;
    bool shapeFits = p >= 1 && p <= 31 && s >= 0 && s <= p;
    int valueDigits =
        static_cast<int>(std::to_string(value < 0 ? -static_cast<int64_t>(value) : value).size());
    bool valueFits = value == 0 || valueDigits + s <= p;
    int16_t expected = !shapeFits ? 3531 : valueFits ? 0 : 3512;
    std::string what = "round " + std::to_string(round) + ": " + std::to_string(value) + " in " +
                       std::to_string(p) + "," + std::to_string(s);

    GuardedBuffer out(room(p));
    memset(out.data(), kUntouched, out.size());
    int16_t status = jxLongToDecimalBuf(out.data(), p, s, value);
    ASSERT_EQ(status, expected) << what;
    if (status) {
      ASSERT_TRUE(untouched(out)) << what;
      continue;
    }
    EXPECT_EQ(jxDecimalToLong(out.data(), p, s), value) << what;
    // The same value as text into the same bytes.
    GuardedBuffer viaText(room(p));
    EXPECT_EQ(jxCharToDecimalBuf(viaText.data(), p, s, std::to_string(value).c_str(), "G"), 0) << what;
    EXPECT_EQ(memcmp(viaText.data(), out.data(), out.size()), 0) << what;
  }
  jxLibTerm();
}

// A refused shape is told in the caller's terms: its precision and scale and the ranges
// they must keep, by a writer, a reader and a pointer form alike. A damaged digit keeps
// its own message, which names the nibble.
TEST_F(IntlSection, RefusedShapesSayWhy) {
  struct Refusal {
    int16_t precision, scale;
    const char* text;
  };
  const Refusal kRefusals[] = {
      {0, 0,
       "A decimal of precision 0 and scale 0 cannot be held: the precision must be 1 to 31 and the "
       "scale 0 to the precision."},
      {32, 0,
       "A decimal of precision 32 and scale 0 cannot be held: the precision must be 1 to 31 and the "
       "scale 0 to the precision."},
      {-1, 0,
       "A decimal of precision -1 and scale 0 cannot be held: the precision must be 1 to 31 and the "
       "scale 0 to the precision."},
      {5, -5,
       "A decimal of precision 5 and scale -5 cannot be held: the precision must be 1 to 31 and the "
       "scale 0 to the precision."},
      {1, 31,
       "A decimal of precision 1 and scale 31 cannot be held: the precision must be 1 to 31 and the "
       "scale 0 to the precision."},
  };
  const uint8_t zero[17] = {0x0C};
  for (const Refusal& r : kRefusals) {
    const std::string what = std::to_string(r.precision) + "," + std::to_string(r.scale);
    GuardedBuffer out(room(r.precision));
    EXPECT_EQ(jxLongToDecimalBuf(out.data(), r.precision, r.scale, 7), 3531) << what;
    EXPECT_STREQ(jxErrMsg(), r.text) << what;
    jxDecimalToLong(zero, r.precision, r.scale);
    EXPECT_EQ(jxErr(), 3531) << what;
    EXPECT_STREQ(jxErrMsg(), r.text) << what;
    EXPECT_EQ(jxCharToDecimal(r.precision, r.scale, "7", "G"), nullptr) << what;
    EXPECT_STREQ(jxErrMsg(), r.text) << what;
  }
  const uint8_t damaged[] = {0x1A, 0x3C};
  EXPECT_EQ(jxDecimalToLong(damaged, 3, 0), -1);
  EXPECT_EQ(jxErr(), 3528);
  EXPECT_STREQ(jxErrMsg(), "Invalid decimal (BCD) digit in nibble '2'.");
  jxLibTerm();
}
