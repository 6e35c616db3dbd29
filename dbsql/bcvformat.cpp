// The formatter: a typed value written as text through a compiled mask. Numbers become
// a string of significant digits with a decimal exponent, are rounded half up at the
// chosen section's last fraction place and are laid out by walking the section's
// compiled text; dates become the 26-character date/time text whose fields the date
// parts pick. The output is counted past the caller's buffer but never written there,
// so that a text that does not fit is refused with the size it needs.
#include "dbsql/bcvformat.h"

#include "bcvdigits_internal.h"
#include "bcvformat_internal.h"
#include "dbsql/bcvconvert.h"
#include "dbsql/bcvkept.h"
#include "dbsql/bcvlocale.h"
#include "dbsql/bcvparse.h"
#include "dbsql/sqlmessages.h"

#include <ctype.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

using namespace bcvfmt;

namespace {

short fail(short id) {
  sqlErrorById(static_cast<unsigned short>(id));
  return id;
}

short invalid(const char* what, long value) {
  if (JxError* e = sqlErrorById(SQLMSG_INVALID_VALUE)) *e << what << value;
  return SQLMSG_INVALID_VALUE;
}

// The text being made: written while it fits the caller's buffer (its terminator kept
// free), counted on beyond it. `kept` is the length without trailing blanks.
struct Out {
  char* buf;
  uint32_t room;
  uint32_t len = 0, kept = 0;
  Out(char* b, uint32_t size) : buf(b), room(size ? size - 1 : 0) {}
  void put(char c) {
    if (len < room) buf[len] = c;
    ++len;
    if (c != ' ') kept = len;
  }
  void put(const char* s) {
    while (*s) put(*s++);
  }
  void put(const char* s, size_t n) {
    for (size_t i = 0; i < n && s[i]; ++i) put(s[i]);
  }
};

// A number as significant digits d[0..n) (no leading or trailing zeros) times
// 10^(exp - n): `exp` digits stand before the point. Zero has no digits.
struct Digits {
  char d[136];
  int n = 0;
  int exp = 0;
  bool negative = false;
  void normalize() {
    int lead = 0;
    while (lead < n && d[lead] == '0') ++lead;
    if (lead) memmove(d, d + lead, n - lead), n -= lead, exp -= lead;
    while (n > 0 && d[n - 1] == '0') --n;
    if (!n) exp = 0, negative = false;
  }
  // Keeps `keep` significant digits, rounding half up; a carry out of the first digit
  // makes the number one digit longer.
  void roundTo(int keep) {
    if (n <= keep) return;
    if (keep < 0) {
      n = 0;
      normalize();
      return;
    }
    bool up = d[keep] >= '5';
    n = keep;
    if (up) {
      int i = n - 1;
      while (i >= 0 && d[i] == '9') d[i--] = '0';
      if (i < 0) {
        memmove(d + 1, d, n);
        d[0] = '1';
        ++n;
        ++exp;
      } else {
        ++d[i];
      }
    }
    normalize();
  }
  // The digit at integer place p (1 the units), or 0 when the value has none there.
  char integerDigit(int p) const {
    if (p > exp) return 0;
    int idx = exp - p;
    return idx < n ? d[idx] : '0';
  }
  char fractionDigit(int f) const {  // f from 1, always a digit
    int idx = exp + f - 1;
    return idx >= 0 && idx < n ? d[idx] : '0';
  }
};

void fromDouble(double x, int significant, Digits* v) {
  int exponent = 0;
  bcvScientific(x, significant, v->d, &exponent);
  v->negative = x < 0;
  v->n = significant;
  v->exp = exponent + 1;
  v->normalize();
}

void fromInteger(long long x, Digits* v) {
  v->negative = x < 0;
  unsigned long long u =
      x < 0 ? 0ull - static_cast<unsigned long long>(x) : static_cast<unsigned long long>(x);
  v->n = bcvUnsignedDigits(u, v->d);
  v->exp = v->n;
  v->normalize();
}

bool isText(uint16_t type) { return type == BCV_CHAR || type == BCV_VARCHAR; }

// The value's size when it has a fixed one (0 for text and date/time text).
int32_t fixedSize(uint16_t type, int32_t word) {
  switch (type) {
    case BCV_LONG:
    case BCV_FLOAT:
      return 4;
    case BCV_SHORT:
      return 2;
    case BCV_DOUBLE:
      return 8;
    case BCV_DECIMAL:
      return bcvDecimalShape(word).bytes();
    default:
      return 0;
  }
}

// Text handed to a number mask: a number written with an optional sign, point and
// exponent, blanks around it.
short textToDigits(const char* value, int32_t length, Digits* v) {
  char text[72];
  int32_t n = length > 0 ? length : static_cast<int32_t>(strnlen(value, sizeof text));
  if (n >= static_cast<int32_t>(sizeof text)) n = sizeof text - 1;
  memcpy(text, value, n);
  text[n] = 0;
  char* end = nullptr;
  double x = strtod(text, &end);
  while (end && *end == ' ') ++end;
  bool blank = true;
  for (char* p = text; *p; ++p) blank = blank && *p == ' ';
  if (blank || !end || *end || !isfinite(x)) {
    if (JxError* e = sqlErrorById(BCV_NOT_A_NUMBER)) *e << text;
    return BCV_NOT_A_NUMBER;
  }
  fromDouble(x, 16, v);
  return 0;
}

short toDigits(const void* value, int32_t length, uint16_t type, int32_t word, Digits* v) {
  int32_t size = fixedSize(type, word);
  if (size && length > 0 && length < size) return fail(BCV_PARTIAL_VALUE);
  switch (type) {
    case BCV_LONG: {
      int32_t x;
      memcpy(&x, value, 4);
      fromInteger(x, v);
      return 0;
    }
    case BCV_SHORT: {
      int16_t x;
      memcpy(&x, value, 2);
      fromInteger(x, v);
      return 0;
    }
    case BCV_FLOAT: {
      float x;
      memcpy(&x, value, 4);
      if (!isfinite(x)) return fail(BCV_FLOAT_OVERFLOW);
      fromDouble(x, 8, v);
      return 0;
    }
    case BCV_DOUBLE: {
      double x;
      memcpy(&x, value, 8);
      if (!isfinite(x)) return fail(BCV_DOUBLE_OVERFLOW);
      fromDouble(x, 16, v);
      return 0;
    }
    case BCV_DECIMAL: {
      BcvDecimalShape shape = bcvDecimalShape(word);
      if (shape.precision >= static_cast<int>(sizeof v->d))
        return invalid("decimal precision", shape.precision);
      const uint8_t* b = static_cast<const uint8_t*>(value);
      if (short st = bcvValidateDecimal(b, static_cast<uint16_t>(shape.bytes()))) return st;
      int nibbles = shape.bytes() * 2 - 1;
      v->n = 0;
      for (int i = nibbles - shape.precision; i < nibbles; ++i)
        v->d[v->n++] = static_cast<char>('0' + ((i % 2 == 0) ? (b[i / 2] >> 4) : (b[i / 2] & 0xF)));
      v->exp = shape.precision - shape.scale;
      v->negative = (b[shape.bytes() - 1] & 0xF) == BCV_MINUS;
      v->normalize();
      return 0;
    }
    case BCV_DATETIME: {
      double x = 0;
      uint16_t n = static_cast<uint16_t>(length > 0 && length < 0xFFFF ? length : 0);
      if (short st = bcvtof64(&x, value, n, BCV_DATETIME, word)) return st;
      fromDouble(x, 16, v);
      return 0;
    }
    default:
      if (isText(type)) return textToDigits(static_cast<const char*>(value), length, v);
      return invalid("value type", type);
  }
}

// ---- number sections ----------------------------------------------------------------

struct NumberLayout {
  const char* text;
  uint16_t flags;
  int intPlaces;
  int fracCount;
};

// The exponent's digits placed by its own placeholders, as integer digits are.
void putExponentDigits(Out& o, int value, const char* ph, int places) {
  char digits[16];
  int nd = 0;
  if (value < 0) digits[nd++] = '-';
  nd += bcvUnsignedDigits(value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value), digits + nd);
  for (int j = 0; j < places; ++j) {
    int p = places - j;
    if (j == 0)
      for (int q = nd; q > places; --q) o.put(digits[nd - q]);
    if (p <= nd)
      o.put(digits[nd - p]);
    else if (ph[j] == '0' || ph[j] == '9')
      o.put('0');
    else if (ph[j] == '?')
      o.put(' ');
  }
}

void numberSection(Out& o, const NumberLayout& lay, Digits v, bool minus, const Charset& cs);

// More than ten integer digits than the mask has places for: the whole value in the
// scientific form.
void scientific(Out& o, const Digits& v, bool minus, const Charset& cs) {
  NumberLayout sci{SCIENTIFIC, BCV_MF_NUMERIC | BCV_MF_EXPONENT, 1, 3};
  numberSection(o, sci, v, minus, cs);
}

void numberSection(Out& o, const NumberLayout& lay, Digits v, bool minus, const Charset& cs) {
  bool exponentForm = (lay.flags & BCV_MF_EXPONENT) != 0;
  int e10 = 0;
  if (exponentForm) {
    if (v.n) {
      e10 = v.exp - lay.intPlaces;
      v.exp = lay.intPlaces;
      v.roundTo(v.exp + lay.fracCount);
      if (v.n && v.exp > lay.intPlaces) ++e10, --v.exp;
    }
  } else {
    Digits whole = v;
    v.roundTo(v.exp + lay.fracCount);
    if (v.exp > lay.intPlaces && v.exp > 10) return scientific(o, whole, minus, cs);
  }
  if (minus && v.n) o.put('-');

  int intDigits = v.exp > 0 ? v.exp : 0;
  bool thousands = (lay.flags & BCV_MF_THOUSANDS) != 0;
  bool written = false, after = false, questionSeen = false, extraDone = false;
  char fill = 0;
  int placed = 0, frac = 0;
  // The value's integer digits beyond the mask's places, all at the first placeholder.
  auto putExtra = [&]() {
    extraDone = true;
    for (int p = intDigits; p > lay.intPlaces; --p) {
      if (thousands && written && p % 3 == 0) o.put(cs.thousands);
      o.put(v.integerDigit(p));
      written = true;
    }
  };
  for (const char* s = lay.text; *s;) {
    char c = *s;
    if (isPlaceholder(c)) {
      if (!after) {
        if (!extraDone) putExtra();
        int p = lay.intPlaces - placed++;
        if (char d = v.integerDigit(p)) {
          o.put(d);
          written = true;
        } else if (c == '0' || c == '9') {
          o.put('0');
          written = true;
        } else if (c == '?') {
          o.put(' ');
          questionSeen = true;
        } else if (fill) {
          o.put(fill);
        }
      } else {
        o.put(v.fractionDigit(++frac));
      }
      ++s;
      continue;
    }
    switch (c) {
      case '.':
        if (!extraDone) putExtra();
        o.put(cs.decimal);
        after = true;
        ++s;
        break;
      case ',':
        if (written)
          o.put(cs.thousands);
        else if (fill)
          o.put(fill);
        else if (questionSeen)
          o.put(' ');
        ++s;
        break;
      case '$':
        o.put(cs.currency);
        ++s;
        break;
      case '*':
        if (s[1])
          fill = s[1], s += 2;
        else
          ++s;
        break;
      case 'E': {
        // 'E', the case ('1' lower), the sign rule, the count of placeholders, then them.
        char letter = static_cast<char>(s[1] == '1' ? tolower(cs.exponent) : toupper(cs.exponent));
        o.put(letter);
        if (s[2] == '-')
          o.put(e10 < 0 ? '-' : '+');
        else if (e10 < 0)
          o.put('-');
        int places = s[3] ? s[3] - '0' : 0;
        int have = 0;
        while (have < places && s[4 + have]) ++have;
        putExponentDigits(o, e10 < 0 ? -e10 : e10, s + 4, have);
        s += 4 + have;
        break;
      }
      default: {
        char text[BCV_MASK_TEXT_SIZE];
        size_t n = 0;
        s += literalText(s, text, &n);
        o.put(text, n);
        break;
      }
    }
  }
}

// The plain notation of digits already rounded.
void plainGeneral(Out& o, const Digits& v, bool minus, const Charset& cs) {
  if (minus && v.n) o.put('-');
  if (v.exp <= 0) {
    o.put('0');
  } else {
    for (int p = v.exp; p >= 1; --p) o.put(v.integerDigit(p));
  }
  if (v.n > v.exp) {
    o.put(cs.decimal);
    for (int f = 1; v.exp + f - 1 < v.n; ++f) o.put(v.fractionDigit(f));
  }
}

// "G1": integers by "0"; floating values in plain notation with at most ten significant
// digits, or in the scientific form when far from one.
void generalNumber(Out& o, Digits v, uint16_t type, bool minus, const Charset& cs) {
  bool floating = type == BCV_FLOAT || type == BCV_DOUBLE || type == BCV_DATETIME || isText(type);
  if (floating && v.n && (v.exp > 10 || v.exp < -9)) return scientific(o, v, minus, cs);
  v.roundTo(floating ? 10 : v.exp);
  plainGeneral(o, v, minus, cs);
}

short formatNumber(Out& o, const mask_info* mask, Digits v, bool usOuter);

// The ten significant digits generalDouble writes, from one multiplication in doubles:
// a = |x| times the power of ten that gives it ten places before the point, rounded to
// the nearest integer. Both factors are exact and the product is rounded once, so it is
// within 1e-6 of the exact scaled value; the exact road (the value rounded to 16 digits,
// then half up to ten) gives the same integer whenever that value is farther than 1e-6
// from a half. False, for that road to decide, within 1e-5 of a half, at the ends of the
// ten-digit range (where the 16-digit rounding could carry into another first place) and
// outside the places the plain notation takes (first digit from 10^9 down to 10^-10).
bool tenDigitsAwayFromTies(double a, uint64_t* ten, int* first) {
  static const double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,
                                  1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19};
  // The binary exponent from the bits (no library call: this runs once a fetched value).
  uint64_t bits = 0;
  memcpy(&bits, &a, sizeof bits);
  const int binary = static_cast<int>((bits >> 52) & 0x7FF) - 1023;
  if (binary < -40 || binary > 40) return false;
  // a is at least 2^binary and below 2^(binary + 1): its first place is the estimate or
  // the one above it. Tried from above, one more place below for the rounded constant.
  const double estimate = binary * 0.30102999566;
  int e = static_cast<int>(estimate) - (estimate < 0 ? 1 : 0) + 1;
  for (int tries = 0; tries < 3; ++tries, --e) {
    if (e > 9 || e < -10) return false;
    const double y = a * kPow10[9 - e];
    if (y >= 1e10) return false;
    if (y < 1e9) continue;
    if (y < 1e9 + 1 || y >= 1e10 - 1) return false;
    const uint64_t whole = static_cast<uint64_t>(y);
    const double fraction = y - static_cast<double>(whole);
    if (fraction > 0.5 - 1e-5 && fraction < 0.5 + 1e-5) return false;
    *ten = whole + (fraction > 0.5 ? 1 : 0);
    *first = e;
    return true;
  }
  return false;
}

// The same ten digits from the 16 exact ones, half up on the eleventh; a carry out of the
// first makes the number one place longer. False where the exact digits are not made or
// the first place is outside the plain notation's.
bool tenDigitsExact(double x, uint64_t* ten, int* first) {
  uint64_t digits16 = 0;
  if (!bcvScientificScaled(x, 16, &digits16, first) || *first > 9 || *first < -10) return false;
  *ten = digits16 / 1000000;
  if (digits16 % 1000000 >= 500000 && ++*ten == 10000000000ull) {
    *ten = 1000000000ull;
    ++*first;
  }
  return true;
}

// "G1" of a double, the conversion of every fetched float or numeric column read or bound
// as text without a mask: what fromDouble and generalNumber write, worked on the ten digits
// as one integer instead of a digit string (away from ties, from one multiplication; else
// from the 16 exact digits). False, writing nothing, where the general road must decide:
// another section, zero, the scientific form, a value near a tie that the exact digits do
// not take (every such value where the build has no 128-bit integers).
bool generalDouble(Out& o, const mask_info* mask, const void* value, int32_t length) {
  if (mask->type != BCV_DOUBLE || (length > 0 && length < 8)) return false;
  double x;
  memcpy(&x, value, sizeof x);
  if (x == 0 || !isfinite(x)) return false;
  bool minus = false;
  const int k = chooseSection(mask, x < 0 ? -1 : 1, &minus);
  const char* sec = bcvMaskSection(mask, k);
  if (sec[0] != 'G' || sec[1] != '1') return false;
  uint64_t ten = 0;
  int first = 0;
  if (!tenDigitsAwayFromTies(fabs(x), &ten, &first) && !tenDigitsExact(x, &ten, &first)) return false;
  Digits v;
  v.exp = first + 1;
  while (ten % 10 == 0) ten /= 10;
  v.n = bcvUnsignedDigits(ten, v.d);
  plainGeneral(o, v, minus, charset((mask->flags[k] & BCV_MF_US) != 0));
  return true;
}

// "G7" and "G8": the locale's number mask, or its currency masks as a positive and a
// negative section, compiled for the value's type.
short namedNumber(Out& o, const mask_info* mask, char code, const Digits& v, bool us) {
  const BcvLocale& l = bcvLocale();
  char text[2 * BCV_MASK_TEXT_SIZE + 16];
  const char* prefix = us ? "[US]" : "";
  if (code == '7')
    snprintf(text, sizeof text, "%s%s", prefix, l.numberMask);
  else
    snprintf(text, sizeof text, "%s%s;%s%s", prefix, l.currencyMask, prefix, l.negativeCurrencyMask);
  mask_info inner;
  if (short st = bcvmskcp(&inner, text, mask->type, mask->typeLength)) return st;
  return formatNumber(o, &inner, v, us);
}

short formatNumber(Out& o, const mask_info* mask, Digits v, bool usOuter) {
  int sign = v.n ? (v.negative ? -1 : 1) : 0;
  bool minus = false;
  int k = chooseSection(mask, sign, &minus);
  const char* sec = bcvMaskSection(mask, k);
  uint16_t flags = mask->flags[k];
  bool us = usOuter || (flags & BCV_MF_US) != 0;
  Charset cs = charset(us);
  if (sec[0] == 'G' && (sec[1] == '7' || sec[1] == '8')) return namedNumber(o, mask, sec[1], v, us);
  if (sec[0] == 'G' && sec[1] == '1') {
    generalNumber(o, v, mask->type, minus, cs);
    return 0;
  }
  if (v.n) v.exp += mask->scale[k];
  NumberLayout lay{sec, flags, mask->intPlaces[k], 1 - mask->fracPlaces[k]};
  numberSection(o, lay, v, minus, cs);
  return 0;
}

// ---- date sections ------------------------------------------------------------------

struct DateText {
  char t[BCV_DATETIME_LENGTH + 1];
  uint32_t len;
  int field(int at, int width) const {
    int x = 0;
    for (int i = at; i < at + width; ++i)
      x = x * 10 + (isdigit(static_cast<unsigned char>(t[i])) ? t[i] - '0' : 0);
    return x;
  }
  bool hasTime() const { return len >= 13; }
  bool hasMinutes() const { return len >= 15; }
  bool hasSeconds() const { return len > 17; }
};

// A name in the case its digit asks: 0 as stored, 1 first letter upper, 2 all upper.
void putName(Out& o, const char* name, size_t n, char caseDigit) {
  for (size_t i = 0; i < n && name[i]; ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (caseDigit == '2' || (caseDigit == '1' && i == 0)) c = static_cast<unsigned char>(toupper(c));
    o.put(static_cast<char>(c));
  }
}

// A date field (0 to 9999) without or with a leading zero below 10.
void putNumber(Out& o, int x, bool twoDigits) {
  char text[8];
  int n = 0;
  do {
    text[n++] = static_cast<char>('0' + x % 10);
    x /= 10;
  } while (x > 0 && n < 7);
  if (twoDigits && n < 2) text[n++] = '0';
  while (n > 0) o.put(text[--n]);
}

// Whether the part starting at p is written for this value. Minutes and seconds are
// written only when the value has them; hours and the AM/PM text, by the same rule,
// only when the value has a time at all (a date without one shows no "12 AM").
bool partShown(const char* p, const DateText& v) {
  switch (*p) {
    case 'I':
      return v.hasMinutes();
    case 'S':
      return v.hasSeconds();
    case 'H':
    case 'A':
      return v.hasTime();
    default:
      return true;
  }
}

void dateSection(Out& o, const char* s, bool twelveHour, bool us, const DateText& v, const Charset& cs) {
  int year = v.field(0, 4), month = v.field(5, 2), day = v.field(8, 2), hour = v.field(11, 2);
  bool validDate = month >= 1 && month <= 12 && day >= 1 && day <= 31;
  while (*s) {
    char c = *s;
    switch (c) {
      case 'Y':
        o.put(v.t + (s[1] == '4' ? 0 : 2), s[1] == '4' ? 4 : 2);
        s += 2;
        break;
      case 'M':
      case 'D': {
        char count = s[1];
        if (count == '3' || count == '4') {
          char caseDigit = s[2] ? s[2] : '0';
          if (validDate) {
            if (c == 'M') {
              if (count == '4')
                putName(o, cs.months[month - 1], strlen(cs.months[month - 1]), caseDigit);
              else if (strlen(cs.monthAbbrev) >= static_cast<size_t>(3 * month))
                putName(o, cs.monthAbbrev + 3 * (month - 1), 3, caseDigit);
            } else {
              int weekday = (bcvDayNumber(year, month, day) + 1) % 7;
              if (count == '4')
                putName(o, cs.weekdays[weekday], strlen(cs.weekdays[weekday]), caseDigit);
              else if (strlen(cs.weekdayAbbrev) >= static_cast<size_t>(3 * weekday + 3))
                putName(o, cs.weekdayAbbrev + 3 * weekday, 3, caseDigit);
            }
          }
          s += s[2] ? 3 : 2;
        } else {
          putNumber(o, c == 'M' ? month : day, count == '2');
          s += 2;
        }
        break;
      }
      case 'H':
        if (v.hasTime()) {
          int h = hour;
          if (twelveHour) h = h % 12 == 0 ? 12 : h % 12;
          putNumber(o, h, s[1] == '2');
        }
        s += 2;
        break;
      case 'I':
        if (v.hasMinutes()) putNumber(o, v.field(14, 2), s[1] == '2');
        s += 2;
        break;
      case 'S': {
        int fraction = s[2] ? s[2] - '0' : 0;
        if (v.hasSeconds()) {
          putNumber(o, v.field(17, 2), s[1] == '2');
          if (fraction > 0 && v.len > 20) {
            o.put(cs.decimal);
            int have = static_cast<int>(v.len) - 20;
            o.put(v.t + 20, static_cast<size_t>(fraction < have ? fraction : have));
          }
        }
        s += s[1] && s[2] ? 3 : 1;
        break;
      }
      case 'A': {
        char code = s[1];
        if (v.hasTime()) {
          const char* text = hour < 12 ? cs.morning : cs.evening;
          size_t n = (code == '1' || code == '3') ? 1 : strlen(text);
          putName(o, text, n, (code == '1' || code == '2') ? '2' : '0');
        }
        s += s[1] ? 2 : 1;
        break;
      }
      case 'G': {
        bool twelve = false;
        const char* inner = namedDateMask(s[1], us, &twelve);
        dateSection(o, inner, twelve, us, v, cs);
        s += s[1] ? 2 : 1;
        break;
      }
      default: {
        // A literal directly before a part goes with that part.
        char text[BCV_MASK_TEXT_SIZE];
        size_t n = 0;
        int used = literalText(s, text, &n);
        if (*s == '"' || *s == '\'' || partShown(s + used, v)) o.put(text, n);
        s += used;
        break;
      }
    }
  }
}

short toDateText(const void* value, int32_t length, uint16_t type, int32_t word, uint16_t flags,
                 DateText* v) {
  memcpy(v->t, BCV_DATETIME_ZERO, BCV_DATETIME_LENGTH + 1);
  if (isText(type)) {
    const char* text = static_cast<const char*>(value);
    uint32_t n = length > 0 ? static_cast<uint32_t>(length) : static_cast<uint32_t>(strnlen(text, 41));
    while (n > 0 && text[n - 1] == ' ') --n;
    if (n > 40 || n > BCV_DATETIME_LENGTH) return fail(BCV_BAD_DATE);
    if (short st = bcvCheckDateText(text, n, (flags & BCV_MF_YEAR) != 0)) return st;
    memcpy(v->t, text, n);
    v->len = n;
    return 0;
  }
  if (type == BCV_DATETIME) {
    const char* text = static_cast<const char*>(value);
    uint32_t limit = length > 0 && static_cast<uint32_t>(length) < BCV_DATETIME_LENGTH
                         ? static_cast<uint32_t>(length)
                         : BCV_DATETIME_LENGTH;
    uint32_t n = 0;
    while (n < limit && text[n]) v->t[n] = text[n], ++n;
    v->len = n;
    return 0;
  }
  if (!fixedSize(type, word)) return invalid("value type", type);
  uint16_t n = static_cast<uint16_t>(length > 0 && length < 0xFFFF ? length : 0);
  if (short st = bcvtodat(v->t, value, n, type, word, 1)) return st;
  v->len = BCV_DATETIME_LENGTH;
  return 0;
}

}  // namespace

short bcvCheckDateText(const char* text, uint32_t length, int hasYear) {
  char t[BCV_DATETIME_LENGTH + 1];
  memcpy(t, BCV_DATETIME_ZERO, sizeof t);
  uint32_t n = 0;
  while (n < length && n < BCV_DATETIME_LENGTH && text[n]) t[n] = text[n], ++n;
  auto digits = [&](int at, int width) {
    for (int i = at; i < at + width; ++i)
      if (!isdigit(static_cast<unsigned char>(t[i]))) return false;
    return true;
  };
  auto num = [&](int at, int width) {
    int x = 0;
    for (int i = at; i < at + width; ++i) x = x * 10 + (t[i] - '0');
    return x;
  };
  if (!digits(0, 4)) return fail(BCV_INVALID_YEAR);
  bool timeOnly = strncmp(t, "0000-00-00", 10) == 0;
  if (!timeOnly) {
    int month = digits(5, 2) ? num(5, 2) : 0;
    if (month < 1 || month > 12) return fail(BCV_INVALID_MONTH);
    int year = hasYear ? num(0, 4) : 1992;
    int day = digits(8, 2) ? num(8, 2) : 0;
    if (n > 7 && (day < 1 || day > bcvDaysInMonth(year, month))) return fail(BCV_INVALID_DAY);
  }
  if (n > 10 && (!digits(11, 2) || num(11, 2) > 23)) return fail(BCV_INVALID_HOUR);
  if (n > 13 && (!digits(14, 2) || num(14, 2) > 59)) return fail(BCV_INVALID_MINUTE);
  if (n > 16 && (!digits(17, 2) || num(17, 2) > 59)) return fail(BCV_INVALID_SECOND);
  if (n > 20 && !digits(20, static_cast<int>(n) - 20)) return fail(BCV_INVALID_FRACTION);
  return 0;
}

namespace {

// The compiled section of "YYYY-MM-DD", the commonest date mask.
const char kIsoDateSection[] = "Y4-M2-D2";

// That section written without its walk: the bytes dateSection writes for it, the year's
// four characters as they stand, month and day as two digits each (a character that is
// no digit counts as 0), each after its "-".
void isoDate(Out& o, const DateText& v) {
  auto digit = [&](int at) { return isdigit(static_cast<unsigned char>(v.t[at])) ? v.t[at] : '0'; };
  const char text[10] = {v.t[0], v.t[1], v.t[2], v.t[3], '-', digit(5), digit(6), '-', digit(8), digit(9)};
  o.put(text, sizeof text);
}

// A float or double that is no finite number, in the words the databases write for it
// ("NaN", "Infinity", "-Infinity") whatever the number mask; null for any other value.
const char* nonFinite(const mask_info* mask, const void* value, int32_t length) {
  double x = 0;
  if (mask->type == BCV_DOUBLE && (length <= 0 || length >= 8)) {
    memcpy(&x, value, sizeof x);
  } else if (mask->type == BCV_FLOAT && (length <= 0 || length >= 4)) {
    float f;
    memcpy(&f, value, sizeof f);
    x = f;
  } else {
    return nullptr;
  }
  if (isDateSection(mask->flags[0]) || isfinite(x)) return nullptr;
  return isnan(x) ? "NaN" : x < 0 ? "-Infinity" : "Infinity";
}

// A value kept as the database's text (bcvkept.h) through the mask: a general mask ("G",
// a decimal's digits that "G" made, the general date forms) writes the text as the
// database gave it, a number's point as the mask's decimal character; another number
// mask formats the number the text is; another date mask finds no date in it.
short keptText(Out& o, const mask_info* mask, const char* t, int32_t n) {
  const uint16_t flags = mask->flags[0];
  const char* sec = bcvMaskSection(mask, 0);
  const bool named = (flags & BCV_MF_NAMED) && !(sec[0] == 'G' && (sec[1] == '7' || sec[1] == '8'));
  if (named) {
    const bool number = mask->type != BCV_DATETIME;
    bool plain = number;
    for (int32_t i = 0; i < n && plain; ++i) plain = isdigit(static_cast<unsigned char>(t[i])) || strchr("-.eE+", t[i]);
    const char decimal = charset((flags & BCV_MF_US) != 0).decimal;
    for (int32_t i = 0; i < n; ++i) o.put(plain && t[i] == '.' ? decimal : t[i]);
    return 0;
  }
  if (isDateSection(flags)) {
    if (JxError* e = sqlErrorById(BCV_NOT_A_DATE)) *e << std::string(t, static_cast<size_t>(n)).c_str();
    return BCV_NOT_A_DATE;
  }
  Digits v;
  if (short st = toDigits(t, n, BCV_VARCHAR, 0, &v)) return st;
  return formatNumber(o, mask, v, false);
}

}  // namespace

short bcvtochr(char* out, uint32_t outSize, int32_t* length, const void* value, int32_t valueLength,
               const mask_info* mask) {
  if (out && outSize) out[0] = 0;
  if (length) *length = 0;
  if (!out || !length) {
    if (JxError* e = sqlErrorById(SQLMSG_MISSING_ARGUMENT))
      *e << (out ? "length" : "text buffer") << "bcvtochr";
    return SQLMSG_MISSING_ARGUMENT;
  }
  if (!mask || !bcvMaskValid(mask)) return invalid("format mask", 0);
  if (valueLength == BCV_NULL_LENGTH) {
    *length = -1;
    return -1;
  }
  if (valueLength == BCV_PARTIAL_LENGTH) return fail(BCV_PARTIAL_VALUE);
  if (valueLength < 0) return invalid("value length", valueLength);
  if (!value) {
    if (JxError* e = sqlErrorById(SQLMSG_MISSING_ARGUMENT))
      *e << "value"
         << "bcvtochr";
    return SQLMSG_MISSING_ARGUMENT;
  }

  Out o(out, outSize);
  short status = 0;
  const char* kept = nullptr;
  int32_t keptLength = 0;
  const int keptKind = bcvKeptText(value, valueLength, mask->type, &kept, &keptLength);
  if (keptKind == BCV_KEPT_CUT) {
    status = fail(BCV_PARTIAL_VALUE);
  } else if (keptKind == BCV_KEPT) {
    status = keptText(o, mask, kept, keptLength);
  } else if (const char* word = nonFinite(mask, value, valueLength)) {
    o.put(word);
  } else if (isDateSection(mask->flags[0])) {
    DateText v;
    status = toDateText(value, valueLength, mask->type, mask->typeLength, mask->flags[0], &v);
    const char* section = bcvMaskSection(mask, 0);
    if (!status && strcmp(section, kIsoDateSection) == 0) {
      isoDate(o, v);
    } else if (!status) {
      bool us = (mask->flags[0] & BCV_MF_US) != 0;
      dateSection(o, section, (mask->flags[0] & BCV_MF_AMPM) != 0, us, v, charset(us));
    }
  } else if (!generalDouble(o, mask, value, valueLength)) {
    Digits v;
    status = toDigits(value, valueLength, mask->type, mask->typeLength, &v);
    if (!status) status = formatNumber(o, mask, v, false);
  }
  if (status) {
    if (outSize) out[0] = 0;
    return status;
  }
  if (o.kept + 1 > outSize) {
    if (JxError* e = sqlErrorById(SQLMSG_BUFFER_TOO_SMALL))
      *e << "bcvtochr" << static_cast<unsigned long>(o.kept + 1) << static_cast<unsigned long>(outSize);
    if (outSize) out[0] = 0;
    return SQLMSG_BUFFER_TOO_SMALL;
  }
  out[o.kept] = 0;
  *length = static_cast<int32_t>(o.kept);
  return 0;
}
