// Values kept as the database's text where their column's typed form cannot hold them
// whole, and the test of a number's text against the form that would hold it.
#include "dbsql/bcvkept.h"

#include "dbsql/bcvconvert.h"

#include <float.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

namespace {

// The size of a value of a type that has one; 0 for the others (decimals count as
// having none here: their mark alone tells them apart).
int32_t fixedSize(uint16_t type) {
  const bool fixed = type == BCV_LONG || type == BCV_SHORT || type == BCV_FLOAT || type == BCV_DOUBLE;
  return fixed ? bcvmaxlen(type, 0, 0) : 0;
}

bool typed(uint16_t type) { return type >= BCV_DECIMAL && type <= BCV_DATETIME; }

bool digit(char c) { return c >= '0' && c <= '9'; }

// "-?D+(.D+)?" written as the general mask of a decimal writes it back: no leading zero
// but a lone one, exactly `scale` fraction digits, no minus on zero. *integers gets the
// count of integer digits that count (a lone 0 is none).
bool decimalTextOfShape(const char* t, int32_t n, int scale, int* integers) {
  int32_t i = 0;
  const bool negative = n > 0 && t[0] == '-';
  if (negative) i = 1;
  const int32_t first = i;
  while (i < n && digit(t[i])) ++i;
  const int32_t intDigits = i - first;
  if (intDigits == 0 || (intDigits > 1 && t[first] == '0')) return false;
  bool zero = intDigits == 1 && t[first] == '0';
  *integers = zero ? 0 : static_cast<int>(intDigits);
  if (scale > 0) {
    if (i >= n || t[i] != '.') return false;
    ++i;
    const int32_t fractionAt = i;
    while (i < n && digit(t[i])) {
      if (t[i] != '0') zero = false;
      ++i;
    }
    if (i - fractionAt != scale) return false;
  }
  if (i != n) return false;
  return !(negative && zero);
}

// An integer's text as the integer conversions write it: "-?D+" without leading zeros,
// no minus on zero; *value gets it when it is within [low, high].
bool integerText(const char* t, int32_t n, long long low, long long high, long long* value) {
  int32_t i = 0;
  const bool negative = n > 0 && t[0] == '-';
  if (negative) i = 1;
  if (i >= n || n - i > 19) return false;
  if (n - i > 1 && t[i] == '0') return false;
  long long v = 0;
  for (; i < n; ++i) {
    if (!digit(t[i])) return false;
    v = v * 10 + (t[i] - '0');
  }
  if (negative) {
    if (v == 0) return false;
    v = -v;
  }
  if (v < low || v > high) return false;
  *value = v;
  return true;
}

// The significant digits of a number's text (no leading or trailing zeros) and the
// power of ten of the first; false for a text that is not digits with one point and an
// exponent.
bool significant(const char* t, int32_t n, std::string* digits, int* first) {
  int32_t i = t[0] == '-' || t[0] == '+' ? 1 : 0;
  int point = -1, count = 0;
  bool any = false;
  digits->clear();
  *first = 0;
  for (; i < n && (digit(t[i]) || (t[i] == '.' && point < 0)); ++i) {
    if (t[i] == '.') {
      point = count;
      continue;
    }
    any = true;
    if (digits->empty() && t[i] == '0') {
      ++count;
      continue;
    }
    if (digits->empty()) *first = count;
    *digits += t[i];
    ++count;
  }
  if (!any) return false;
  long exponent = 0;
  if (i < n && (t[i] == 'e' || t[i] == 'E')) {
    char* end = nullptr;
    exponent = strtol(t + i + 1, &end, 10);
    if (end != t + n) return false;
  } else if (i != n) {
    return false;
  }
  while (!digits->empty() && digits->back() == '0') digits->pop_back();
  // The first digit's place counted from the point: positions before it are integers.
  *first = (point < 0 ? count : point) - *first - 1 + static_cast<int>(exponent);
  return true;
}

// "-?D*(.D*)?" with at most 15 significant digits and at most 22 places after the point:
// its double by one division of exact operands, so rounded once, as strtod rounds it (a
// database's text of a double is mostly such; strtod is slow on some runtimes). False
// for any other text, and where doubles are computed wider and rounded twice.
bool shortDecimal(const char* t, int32_t n, double* value) {
#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD != 0
  // Arithmetic wider than a double (the x87's) would round the quotient twice.
  (void)t, (void)n, (void)value;
  return false;
#endif
  static const double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  int32_t i = t[0] == '-' ? 1 : 0;
  uint64_t mantissa = 0;
  int digits = 0, scale = 0, seen = 0;
  bool point = false;
  for (; i < n; ++i) {
    if (t[i] == '.' && !point) {
      point = true;
      continue;
    }
    if (!digit(t[i])) return false;
    ++seen;
    if (mantissa == 0 && t[i] == '0') {
      if (point) ++scale;
      continue;
    }
    if (++digits > 15) return false;
    mantissa = mantissa * 10 + static_cast<uint64_t>(t[i] - '0');
    if (point) ++scale;
  }
  if (!seen || scale > 22) return false;
  const double m = static_cast<double>(mantissa);
  *value = (t[0] == '-' ? -m : m) / kPowers[scale];
  return true;
}

// A number's text as strtod reads it whole (no blanks around it), its value the double's
// own: a text with more digits than the double keeps (an integer beyond 2^53, the 17th
// digit of a fraction) is held by no double. A text of more than 63 characters is no
// number a double or float column gives.
bool floatingText(const char* t, int32_t n, double* value) {
  char text[64];
  if (n <= 0 || n >= static_cast<int32_t>(sizeof text) || t[0] == ' ' || t[n - 1] == ' ') return false;
  if (shortDecimal(t, n, value)) return true;
  memcpy(text, t, static_cast<size_t>(n));
  text[n] = 0;
  char* end = nullptr;
  *value = strtod(text, &end);
  if (end != text + n) return false;
  // Fifteen significant digits or fewer always come back from a double (and "inf" or
  // "nan" have none): counted without a copy, as most texts have few.
  int count = 0;
  bool leading = true;
  for (const char* c = text; *c && *c != 'e' && *c != 'E'; ++c) {
    if (!digit(*c)) continue;
    if (leading && *c == '0') continue;
    leading = false;
    ++count;
  }
  if (count <= 15 || !isfinite(*value)) return true;
  std::string digits;
  int first = 0;
  if (!significant(text, n, &digits, &first) || digits.size() <= 15) return true;
  char back[40];
  snprintf(back, sizeof back, "%.*e", static_cast<int>(digits.size()) - 1, *value);
  std::string again;
  int againFirst = 0;
  return significant(back, static_cast<int32_t>(strlen(back)), &again, &againFirst) && again == digits &&
         againFirst == first;
}

}  // namespace

int32_t bcvKeptSize(uint16_t type, int32_t n) {
  if (n > BCV_KEPT_MOST) n = BCV_KEPT_MOST;
  if (n < 0) n = 0;
  const int32_t size = 1 + n;
  const int32_t fixed = fixedSize(type);
  return size > fixed ? size : fixed + 1;
}

int32_t bcvKeepText(uint8_t* out, uint16_t type, const char* text, int32_t n, int cut) {
  if (n > BCV_KEPT_MOST) {
    n = BCV_KEPT_MOST;
    cut = 1;
  }
  if (n < 0) n = 0;
  const int32_t size = bcvKeptSize(type, n);
  memmove(out + 1, text, static_cast<size_t>(n));
  out[0] = cut ? BCV_CUT_MARK : BCV_KEPT_MARK;
  if (size > 1 + n) memset(out + 1 + n, 0, static_cast<size_t>(size - 1 - n));
  return size;
}

int bcvKeptText(const void* value, int32_t length, uint16_t type, const char** text, int32_t* n) {
  if (text) *text = nullptr;
  if (n) *n = 0;
  const uint8_t* b = static_cast<const uint8_t*>(value);
  if (!b || length <= 0 || !typed(type) || (b[0] != BCV_KEPT_MARK && b[0] != BCV_CUT_MARK)) return BCV_NOT_KEPT;
  if (length <= fixedSize(type)) return BCV_NOT_KEPT;
  // A date/time text begins with a digit; a decimal's first byte is two digits' nibbles.
  int32_t size = 1;
  while (size < length && b[size]) ++size;
  if (text) *text = reinterpret_cast<const char*>(b + 1);
  if (n) *n = size - 1;
  return b[0] == BCV_CUT_MARK ? BCV_KEPT_CUT : BCV_KEPT;
}

int bcvExactNumber(void* out, uint16_t type, int32_t word, const char* text, int32_t n) {
  if (!text || n <= 0) return 1;
  switch (type) {
    case BCV_DECIMAL: {
      const BcvDecimalShape shape = bcvDecimalShape(word);
      int integers = 0;
      if (!decimalTextOfShape(text, n, shape.scale, &integers) || integers > shape.integerPlaces()) return 1;
      if (shape.signRoom && text[0] == '-' && integers >= shape.integerPlaces()) return 1;
      // Within its places the text packs whole.
      return bcvNumberTextToDecimal(text, n, word, static_cast<uint8_t*>(out)) == 0 ? 0 : 1;
    }
    case BCV_LONG:
    case BCV_SHORT: {
      long long v = 0;
      const bool wide = type == BCV_LONG;
      if (!integerText(text, n, wide ? -2147483648LL : -32768, wide ? 2147483647LL : 32767, &v)) return 1;
      if (wide) {
        const int32_t x = static_cast<int32_t>(v);
        memcpy(out, &x, sizeof x);
      } else {
        const int16_t x = static_cast<int16_t>(v);
        memcpy(out, &x, sizeof x);
      }
      return 0;
    }
    case BCV_DOUBLE: {
      double v = 0;
      if (!floatingText(text, n, &v)) return 1;
      memcpy(out, &v, sizeof v);
      return 0;
    }
    case BCV_FLOAT: {
      double v = 0;
      if (!floatingText(text, n, &v)) return 1;
      const float f = static_cast<float>(v);
      if (isfinite(v) && !isfinite(f)) return 1;  // beyond a float
      memcpy(out, &f, sizeof f);
      return 0;
    }
    default:
      return 1;
  }
}

int32_t bcvShortestDouble(double value, char* out, int32_t room) {
  if (!isfinite(value) || room < 2) return 0;
  // The fewest significant digits that read back as the value, then written without an
  // exponent: the digits, the point moved by the exponent, zeros where it moves past them.
  char e[40];
  for (int digits = 1; digits <= 17; ++digits) {
    snprintf(e, sizeof e, "%.*e", digits - 1, value);
    if (strtod(e, nullptr) == value) break;
  }
  const char* p = e;
  const bool negative = *p == '-';
  if (negative) ++p;
  char mantissa[20];
  int count = 0;
  for (; *p && *p != 'e'; ++p)
    if (digit(*p)) mantissa[count++] = *p;
  const int exponent = *p == 'e' ? atoi(p + 1) : 0;
  while (count > 1 && mantissa[count - 1] == '0') --count;
  // Digit k stands at place exponent - k (0: the units).
  const int top = exponent > 0 ? exponent : 0;
  const int bottom = exponent - (count - 1) < 0 ? exponent - (count - 1) : 0;
  const int32_t length = (negative ? 1 : 0) + (top + 1) + (bottom < 0 ? 1 - bottom : 0);
  if (length + 1 > room) return 0;
  char* w = out;
  const bool zero = count == 1 && mantissa[0] == '0';
  if (negative && !zero) *w++ = '-';
  for (int place = top; place >= bottom; --place) {
    if (place == -1) *w++ = '.';
    const int k = exponent - place;
    *w++ = k >= 0 && k < count ? mantissa[k] : '0';
  }
  *w = 0;
  return static_cast<int32_t>(w - out);
}

int32_t bcvPlainNumber(const char* text, int32_t n, char decimal, char* out, int32_t room) {
  int32_t i = 0;
  while (i < n && text[i] == ' ') ++i;
  while (n > i && text[n - 1] == ' ') --n;
  bool negative = false;
  if (i < n && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int32_t intFrom = i;
  while (i < n && digit(text[i])) ++i;
  int32_t intTo = i, fracFrom = i, fracTo = i;
  if (i < n && text[i] == decimal) {
    fracFrom = ++i;
    while (i < n && digit(text[i])) ++i;
    fracTo = i;
  }
  if (i != n || (intTo == intFrom && fracTo == fracFrom)) return 0;
  while (intFrom < intTo && text[intFrom] == '0') ++intFrom;
  while (fracTo > fracFrom && text[fracTo - 1] == '0') --fracTo;
  const bool zero = intFrom == intTo && fracFrom == fracTo;
  const int32_t length = (negative && !zero ? 1 : 0) + (intTo > intFrom ? intTo - intFrom : 1) +
                         (fracTo > fracFrom ? 1 + fracTo - fracFrom : 0);
  if (length + 1 > room) return 0;
  char* w = out;
  if (negative && !zero) *w++ = '-';
  if (intTo > intFrom) {
    memcpy(w, text + intFrom, static_cast<size_t>(intTo - intFrom));
    w += intTo - intFrom;
  } else {
    *w++ = '0';
  }
  if (fracTo > fracFrom) {
    *w++ = '.';
    memcpy(w, text + fracFrom, static_cast<size_t>(fracTo - fracFrom));
    w += fracTo - fracFrom;
  }
  *w = 0;
  return length;
}

int bcvHoldsNumber(uint16_t type, int32_t word, const char* text, int32_t n) {
  if (!text || n <= 0) return 0;
  const char* point = static_cast<const char*>(memchr(text, '.', static_cast<size_t>(n)));
  const int32_t start = text[0] == '-' ? 1 : 0;
  const int32_t integers = (point ? static_cast<int32_t>(point - text) : n) - start;
  const int32_t fraction = point ? n - static_cast<int32_t>(point - text) - 1 : 0;
  const bool zeroInteger = integers == 1 && text[start] == '0';
  switch (type) {
    case BCV_DECIMAL: {
      const BcvDecimalShape shape = bcvDecimalShape(word);
      const int32_t places = zeroInteger ? 0 : integers;
      if (fraction > shape.scale || places > shape.integerPlaces()) return 0;
      return !(shape.signRoom && start && places >= shape.integerPlaces());
    }
    case BCV_LONG:
    case BCV_SHORT: {
      long long v = 0;
      const bool wide = type == BCV_LONG;
      return !point && integerText(text, n, wide ? -2147483648LL : -32768, wide ? 2147483647LL : 32767, &v);
    }
    default:
      return 1;
  }
}
