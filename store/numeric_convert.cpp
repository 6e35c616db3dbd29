// Conversions between value types and between numbers and text (see numeric.h).
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "store/numeric.h"
#include "store/storeexcept.h"
#include "ssemath.h"

namespace {

// Converts values between integers, floating point, currency and text. Text goes through
// TextToNumber, which checks its form, copies it into a plain decimal form and lets
// DecimalToDouble compute the value. The cell conversions choose by the cell's type tag; a string
// cell is first parsed into a numeric cell, which then takes the same switch again. Narrowing to
// integers rounds halves to even before the range check. The cell conversions report failure by
// throwing, while TextToNumber and the StringTo functions return false and leave their output as
// it was.
[[noreturn]] void overflow() { throw FPException(kMsgIntegerOverflow); }

[[noreturn]] void notANumber(const ValueCell& c) {
  std::string t(c.text(), c.textLength() > 40 ? 40 : c.textLength());
  throw TypeMismatch(("'" + t + "' is not a number").c_str());
}

[[noreturn]] void wrongType(const ValueCell& c, const char* to) {
  std::string what = std::string(IdTypeString(c.type).string()) + " to " + to;
  if (c.type == kTypeNoValue) throw StoreException(kMsgNoValue);
  throw TypeMismatch(what.c_str());
}

// A string cell's number (Double, or Long for &H/&O).
void parseNumber(const ValueCell& c, ValueCell& n) {
  // A number too large for a double, such as 1E999, also makes TextToNumber return false and ends
  // here.
  if (!TextToNumber(c.text(), n)) notANumber(c);
}

// Writes the exponent of a %G result as E+dd (at least two digits, no more than needed).
void tidyExponent(char* buf) {
  char* e = std::strchr(buf, 'E');
  if (!e) return;
  char* d = e + 2;  // after the sign
  char* first = d;
  while (*first == '0' && first[1] && first[2]) ++first;  // keep two digits
  // E+005 becomes E+05, while E+100 and E+05 stay. The ranges overlap, hence memmove, and the
  // extra byte carries the terminator.
  if (first != d) std::memmove(d, first, std::strlen(first) + 1);
}

// buf must hold at least 32 bytes. Negative zero equals 0 and so prints without a sign.
char* floatingText(double v, int digits, char* buf) {
  if (v == 0) return std::strcpy(buf, "0");
  if (std::isnan(v)) return std::strcpy(buf, "NaN");
  if (std::isinf(v)) return std::strcpy(buf, v < 0 ? "-Infinity" : "Infinity");
  std::snprintf(buf, 32, "%.*G", digits, v);
  tidyExponent(buf);
  return buf;
}

}  // namespace

double RoundHalfEven(double v) {
  // Floor keeps diff from 0 up to 1 for negative values too: -2.5 gives r = -3 and diff = 0.5, and
  // the odd r moves up to -2; 2.5 stays at 2. NaN and infinities come out unchanged for the
  // callers' range checks to refuse.
  double r = std::floor(v);
  double diff = v - r;
  if (diff > 0.5) return r + 1;
  if (diff < 0.5) return r;
  return std::fmod(r, 2.0) == 0 ? r : r + 1;
}

int16_t DoubleToShort(double v) {
  double r = RoundHalfEven(v);
  // Written as a negated test so that NaN, which fails both comparisons, overflows too. The
  // rounded value counts: 32767.5 rounds to 32768 and throws, -32768.5 rounds to -32768 and
  // passes.
  if (!(r >= -32768.0 && r <= 32767.0)) overflow();
  return (int16_t)r;
}

int32_t DoubleToLong(double v) {
  double r = RoundHalfEven(v);
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) overflow();
  return (int32_t)r;
}

float DoubleToFloat(double v) {
  // Infinities and NaN pass through; only a finite value beyond the limit is an overflow.
  if (std::isfinite(v) && std::fabs(v) > kSingleMax) throw FPException(kMsgFPOverflow);
  return (float)v;
}

char* DoubleToText(double v, char* buf) { return floatingText(v, 15, buf); }
char* FloatToText(float v, char* buf) { return floatingText(v, 7, buf); }

namespace {

// strtod of text, whose exponent may be written with D as well as E (strtod knows E only).
double ReadByStrtod(const char* text) {
  const char* d = std::strpbrk(text, "Dd");
  if (!d) return std::strtod(text, nullptr);
  std::string e(text);
  e[(size_t)(d - text)] = 'E';
  return std::strtod(e.c_str(), nullptr);
}

}  // namespace

// A mantissa below 2^53 and a power of ten up to 10^22 are exact doubles, so their product
// or quotient is the correctly rounded value: most numbers read from texts take this way.
// The others go to strtod, which is slow to reach under Wine.
OV_SSE_MATH double DecimalToDouble(const char* text) {
  static const double kTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const char* p = text;
  const bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  // Traced for -12.50E1: m = 1250, scale = -2, the exponent makes it -1, and 1250 / 10 negated is
  // -125.
  uint64_t m = 0;
  int digits = 0, scale = 0;  // significant digits in m; minus the digits after the point
  bool point = false;
  for (;; ++p) {
    if (*p == '.' && !point) {
      point = true;
      continue;
    }
    if (*p < '0' || *p > '9') break;
    // Zeros before the first significant digit use up none of the 19: 0.05 ends with m = 5 and
    // scale = -2.
    if (m == 0 && *p == '0') {
      if (point) --scale;  // a leading zero: nothing in m
      continue;
    }
    // Nineteen digits stay below 2^64, so m cannot wrap; a twentieth sends the whole text to
    // strtod.
    if (++digits > 19) return ReadByStrtod(text);
    m = m * 10 + (uint64_t)(*p - '0');
    if (point) --scale;
  }
  if (*p == 'E' || *p == 'e' || *p == 'D' || *p == 'd') {
    ++p;
    const bool down = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    // The cap of 9999 keeps e from overflowing an int on a long run of digits.
    int e = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
      if ((e = e * 10 + (*p - '0')) > 9999) return ReadByStrtod(text);
    scale += down ? -e : e;
  }
  if (*p) return ReadByStrtod(text);  // (not the form above: as strtod reads it)
  double v;
  if (m == 0)
    v = 0.0;
  else if (m <= (1ull << 53) && scale >= -22 && scale <= 22)
    v = scale >= 0 ? (double)m * kTens[scale] : (double)m / kTens[-scale];
  else
    return ReadByStrtod(text);
  return negative ? -v : v;
}

bool TextToNumber(const char* text, ValueCell& out) {
  if (!text) return false;
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  const char* end = p + std::strlen(p);
  while (end > p && (end[-1] == ' ' || end[-1] == '\t')) --end;
  if (p == end) return false;
  if (*p == '&' && end - p > 2) {
    int base = (p[1] == 'H' || p[1] == 'h') ? 16 : (p[1] == 'O' || p[1] == 'o') ? 8 : 0;
    if (!base) return false;
    uint64_t v = 0;
    for (const char* q = p + 2; q < end; ++q) {
      int d = std::isdigit((unsigned char)*q)    ? *q - '0'
              : std::isxdigit((unsigned char)*q) ? std::toupper((unsigned char)*q) - 'A' + 10
                                                 : 99;
      if (d >= base) return false;
      v = v * base + d;
      // Checked at each digit, so v is below 2^32 before the next multiplication and cannot wrap.
      if (v > 0xFFFFFFFFull) return false;
    }
    // The 32 bits are taken as they are: &HFFFFFFFF gives -1, &HFFFF gives 65535.
    out.setLong((int32_t)(uint32_t)v);
    return true;
  }
  // sign, digits, point, digits, exponent (E or D)
  char buf[400];
  // The limits 380 and 395 leave room in buf for the point, E, sign and terminator. A text with
  // more digits leaves q short of end and is refused by the test on end below.
  size_t n = 0;
  const char* q = p;
  if (*q == '+' || *q == '-') buf[n++] = *q++;
  int digits = 0;
  while (q < end && std::isdigit((unsigned char)*q) && n < 380) buf[n++] = *q++, ++digits;
  if (q < end && *q == '.') {
    buf[n++] = *q++;
    while (q < end && std::isdigit((unsigned char)*q) && n < 380) buf[n++] = *q++, ++digits;
  }
  if (!digits) return false;
  if (q < end && (*q == 'E' || *q == 'e' || *q == 'D' || *q == 'd')) {
    buf[n++] = 'E';
    ++q;
    if (q < end && (*q == '+' || *q == '-')) buf[n++] = *q++;
    int ed = 0;
    while (q < end && std::isdigit((unsigned char)*q) && n < 395) buf[n++] = *q++, ++ed;
    if (!ed) return false;
  }
  if (q != end) return false;
  buf[n] = 0;
  double v = DecimalToDouble(buf);
  if (std::isinf(v)) return false;
  out.setDouble(v);
  return true;
}

bool StringToDouble(const char* text, double& v) {
  ValueCell c;
  c.init();
  if (!TextToNumber(text, c)) return false;
  v = c.type == kTypeLong ? c.l : c.d;
  return true;
}

bool StringToShort(const char* text, short& v) {
  double d;
  if (!StringToDouble(text, d)) return false;
  double r = RoundHalfEven(d);
  if (!(r >= -32768.0 && r <= 32767.0)) return false;
  v = (short)r;
  return true;
}

bool StringToLong(const char* text, long& v) {
  double d;
  if (!StringToDouble(text, d)) return false;
  double r = RoundHalfEven(d);
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) return false;
  v = (long)r;
  return true;
}

// Cell conversions

int16_t CellToShort(const ValueCell& c) {
  switch (c.type) {
    case kTypeNone:
      return 0;
    case kTypeShort:
      return c.s;
    case kTypeLong:
      if (c.l < -32768 || c.l > 32767) overflow();
      return (int16_t)c.l;
    case kTypeFloat:
      return DoubleToShort(c.f);
    case kTypeDouble:
      return DoubleToShort(c.d);
    case kTypeCurrency: {
      int32_t l = CellToLong(c);
      if (l < -32768 || l > 32767) overflow();
      return (int16_t)l;
    }
    case kTypeString: {
      ValueCell n;
      n.init();
      parseNumber(c, n);
      // n holds a Long or a Double, so this calls itself once at most.
      return CellToShort(n);
    }
    default:
      wrongType(c, "Integer");
  }
}

int32_t CellToLong(const ValueCell& c) {
  switch (c.type) {
    case kTypeNone:
      return 0;
    case kTypeShort:
      return c.s;
    case kTypeLong:
      return c.l;
    case kTypeFloat:
      return DoubleToLong(c.f);
    case kTypeDouble:
      return DoubleToLong(c.d);
    case kTypeCurrency: {
      // Exact: whole part plus half-even rounding of the four decimals.
      int64_t whole = c.cy / Currency::kScale, frac = c.cy % Currency::kScale;
      // Division truncates toward zero, so frac has the sign of cy and its size is compared with
      // half a unit. For 3.5 twice equals the scale and the odd 3 becomes 4; -2.5 stays at -2. The
      // step takes its sign from cy because whole is 0 for values like -0.7.
      int64_t twice = 2 * (frac < 0 ? -frac : frac);
      if (twice > Currency::kScale || (twice == Currency::kScale && (whole & 1))) whole += c.cy < 0 ? -1 : 1;
      if (whole < INT32_MIN || whole > INT32_MAX) overflow();
      return (int32_t)whole;
    }
    case kTypeString: {
      ValueCell n;
      n.init();
      parseNumber(c, n);
      return CellToLong(n);
    }
    default:
      wrongType(c, "Long");
  }
}

double CellToDouble(const ValueCell& c) {
  switch (c.type) {
    case kTypeNone:
      return 0;
    case kTypeShort:
      return c.s;
    case kTypeLong:
      return c.l;
    case kTypeFloat:
      return c.f;
    case kTypeDouble:
      return c.d;
    case kTypeCurrency:
      return (double)c.cy / Currency::kScale;
    case kTypeString: {
      ValueCell n;
      n.init();
      parseNumber(c, n);
      return CellToDouble(n);
    }
    default:
      wrongType(c, "Double");
  }
}

float CellToFloat(const ValueCell& c) {
  if (c.type == kTypeFloat) return c.f;
  // Every other type takes the way over double, so a Long may lose digits: 16777217 becomes
  // 16777216.
  return DoubleToFloat(CellToDouble(c));
}

Currency CellToCurrency(const ValueCell& c) {
  switch (c.type) {
    case kTypeNone:
      return Currency::fromRaw(0);
    case kTypeShort:
      return Currency::fromLong(c.s);
    case kTypeLong:
      return Currency::fromLong(c.l);
    case kTypeFloat:
      return Currency::fromDouble(c.f);
    case kTypeDouble:
      return Currency::fromDouble(c.d);
    case kTypeCurrency:
      return c.currency();
    case kTypeString: {
      Currency v;
      // Tried first, so a text it accepts does not go through TextToNumber.
      if (Currency::fromText(c.text(), v)) return v;
      ValueCell n;
      n.init();
      parseNumber(c, n);  // not a number: TypeMismatch; a number out of range: overflow
      return CellToCurrency(n);
    }
    default:
      wrongType(c, "Currency");
  }
}

std::string CellToText(const ValueCell& c) {
  // Large enough for the 32 bytes floatingText may write; a result in buf is copied into the
  // returned string before buf goes away.
  char buf[40];
  switch (c.type) {
    case kTypeNone:
      return std::string();
    case kTypeShort:
      std::snprintf(buf, sizeof buf, "%d", c.s);
      return buf;
    case kTypeLong:
      std::snprintf(buf, sizeof buf, "%ld", (long)c.l);
      return buf;
    case kTypeFloat:
      return FloatToText(c.f, buf);
    case kTypeDouble:
      return DoubleToText(c.d, buf);
    case kTypeCurrency:
      return c.currency().toText(buf);
    case kTypeString:
      return std::string(c.text(), c.textLength());
    default:
      wrongType(c, "String");
  }
}

// Makes a new rep in both cases; CellConvert takes a reference before the cell adopts it.
ValStringRep* CellToStringRep(const ValueCell& c) {
  if (c.type == kTypeString) return new ValStringRep(c.text(), c.textLength());
  return new ValStringRep(CellToText(c));
}

ValString CellToString(const ValueCell& c) {
  if (c.type == kTypeString) return c.str ? ValString(c.str) : ValString("");
  return ValString(CellToStringRep(c));
}

// Each conversion is finished before the cell is changed, so one that throws leaves the cell with
// its old type and value.
void CellConvert(ValueCell& c, unsigned char t) {
  if (c.type == t) return;
  switch (t) {
    case kTypeShort:
      c.setShort(CellToShort(c));
      return;
    case kTypeLong:
      c.setLong(CellToLong(c));
      return;
    case kTypeFloat:
      c.setFloat(CellToFloat(c));
      return;
    case kTypeDouble:
      c.setDouble(CellToDouble(c));
      return;
    case kTypeCurrency:
      c.setCurrency(CellToCurrency(c));
      return;
    case kTypeString: {
      ValStringRep* r = CellToStringRep(c);
      r->ref();
      c.adoptString(r);
      return;
    }
    default:
      wrongType(c, IdTypeString(t).string());
  }
}
