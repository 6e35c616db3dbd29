// The parser's entry and its number half: one pass over the characters collects the
// significant digits, the place of the point, the sign and the exponent under a small
// state record; the digits then go to the target type through the conversion core's
// range checks. Date sections go to the date half (bcvparse_date.cpp).
//
// Choices the rules leave open, made here:
// - The mask's literal texts (quoted, escaped) and the currency text are matched before
//   anything else, so "\-" in "000\-0000" reads as a separator, not as a sign, and "0\%"
//   reads "7%" back as 7. A fill character is matched only before the first digit,
//   where the formatter puts it, so that a fill "." does not hide the decimal point.
// - A thousands character after the decimal character or in the exponent is refused:
//   "1.234,5" in a locale whose decimal is "." is not silently read as 1.2345.
// - A sign after the digits may follow a blank ("12 -") but not ")" or "%"; a sign after
//   the exponent's digits is a trailing sign of the number.
// - A text of blanks (and nothing else) is zero; a text with no digit but something else
//   ("-", "$", "()") is refused.
// - Parentheses in the first section are the mask's own text and are read as text ("(0)"
//   writes 5 as "(5)" and -5 as "-(5)"); otherwise "(" before the digits is a minus sign.
// - Digits past the sixtieth significant one are dropped, not rounded; a long or short
//   target keeps the integer part, as every other conversion into them does.
#include "dbsql/bcvparse.h"

#include "bcvformat_internal.h"
#include "bcvparse_internal.h"
#include "dbsql/bcvconvert.h"
#include "dbsql/bcvformat.h"
#include "dbsql/sqlmessages.h"

#include <ctype.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace bcvfmt;

namespace bcvparse {

std::string shown(const char* text, int32_t n) {
  const int32_t most = 1000;
  if (n <= most) return std::string(text, static_cast<size_t>(n));
  return std::string(text, most) + "...";
}

short refuse(short id, const char* text, int32_t n) {
  if (JxError* e = sqlErrorById(static_cast<unsigned short>(id))) *e << shown(text, n).c_str();
  return id;
}

}  // namespace bcvparse

namespace {

const int MAX_SIGNIFICANT = 60;
const int MAX_EXPONENT = 1000;

unsigned char lower(unsigned char c) { return static_cast<unsigned char>(tolower(c)); }

// Whether `what` (n > 0 characters) stands at text[i..end), compared without case.
bool matchesAt(const char* text, int32_t i, int32_t end, const std::string& what) {
  int32_t n = static_cast<int32_t>(what.size());
  if (n == 0 || end - i < n) return false;
  for (int32_t k = 0; k < n; ++k)
    if (lower(static_cast<unsigned char>(text[i + k])) != lower(static_cast<unsigned char>(what[k])))
      return false;
  return true;
}

// The literal texts of every section of a numeric mask, longest first, and its fill
// characters.
struct Literals {
  std::vector<std::string> texts;
  std::string fills;
  // The first section writes parentheses round every value it formats: they are its
  // text, not a negative sign.
  bool parentheses = false;

  explicit Literals(const mask_info* mask) {
    for (int k = 0; k < BCV_MASK_SECTIONS; ++k) {
      const char* s = bcvMaskSection(mask, k);
      while (*s) {
        if (k == 0 && (*s == '(' || *s == ')')) parentheses = true;
        if (*s == '"' || *s == '\'' || *s == '\\') {
          char buf[BCV_MASK_TEXT_SIZE];
          size_t n = 0;
          s += literalText(s, buf, &n);
          // A literal starting with a digit would swallow digits of the number.
          if (n && !isdigit(static_cast<unsigned char>(buf[0]))) texts.emplace_back(buf, n);
        } else if (*s == '*') {
          if (s[1] && !isdigit(static_cast<unsigned char>(s[1]))) fills += s[1];
          s += s[1] ? 2 : 1;
        } else if (*s == 'E' && (s[1] == '0' || s[1] == '1')) {
          s += 2;  // the exponent's case digit is no placeholder or literal
        } else {
          ++s;
        }
      }
    }
    std::stable_sort(texts.begin(), texts.end(),
                     [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  }
};

// A number as its significant digits (at most MAX_SIGNIFICANT kept) and the count of
// digits before the point: the value is 0.d1d2... * 10^point.
struct Number {
  std::string digits;
  long long point = 0;
  bool negative = false;
};

enum Closer { OPEN, BY_BLANK, BY_PAREN, BY_PERCENT, BY_SIGN };

class NumberPass {
 public:
  NumberPass(const char* text, int32_t n, const mask_info* mask, const Charset& cs)
      : t_(text), n_(n), mask_(mask), cs_(cs), lit_(mask) {}
  short run(Number* out);

 private:
  short no() { return bcvparse::refuse(BCV_NOT_A_NUMBER, t_, n_); }
  bool literal(int32_t& i);
  short digit(char c);
  short sign(char c);

  const char* t_;
  int32_t n_;
  const mask_info* mask_;
  Charset cs_;
  Literals lit_;

  Number num_;
  bool anyDigit_ = false, decimal_ = false, paren_ = false, signSeen_ = false, percent_ = false;
  bool exponent_ = false, expSign_ = false, expNegative_ = false, nonBlank_ = false;
  int expDigits_ = 0;
  long expValue_ = 0;
  Closer closed_ = OPEN;
};

bool NumberPass::literal(int32_t& i) {
  std::string currency = cs_.currency ? cs_.currency : "";
  if (matchesAt(t_, i, n_, currency)) {
    i += static_cast<int32_t>(currency.size());
    return true;
  }
  for (const std::string& s : lit_.texts)
    if (matchesAt(t_, i, n_, s)) {
      i += static_cast<int32_t>(s.size());
      return true;
    }
  if (!anyDigit_ && !decimal_ && lit_.fills.find(t_[i]) != std::string::npos) {
    ++i;
    return true;
  }
  return false;
}

short NumberPass::digit(char c) {
  if (closed_ != OPEN) return no();
  int d = c - '0';
  if (exponent_) {
    ++expDigits_;
    if (expValue_ <= MAX_EXPONENT) expValue_ = expValue_ * 10 + d;
    return 0;
  }
  anyDigit_ = true;
  if (num_.digits.empty() && d == 0) {
    if (decimal_) --num_.point;  // a leading zero of the fraction
    return 0;
  }
  if (static_cast<int>(num_.digits.size()) < MAX_SIGNIFICANT) num_.digits += c;
  if (!decimal_) ++num_.point;
  return 0;
}

short NumberPass::sign(char c) {
  bool minus = c == '-';
  if (exponent_ && expDigits_ == 0) {
    if (expSign_) return no();
    expSign_ = true;
    expNegative_ = minus;
    return 0;
  }
  if (signSeen_ || paren_) return no();
  signSeen_ = true;
  if (!anyDigit_ && !decimal_) {
    num_.negative = minus;
    return 0;
  }
  // After the digits: a trailing sign closes the number.
  if (closed_ != OPEN && closed_ != BY_BLANK) return no();
  num_.negative = minus;
  closed_ = BY_SIGN;
  return 0;
}

short NumberPass::run(Number* out) {
  char exponentLower = static_cast<char>(tolower(static_cast<unsigned char>(cs_.exponent)));
  bool blankThousands = cs_.thousands == ' ';
  for (int32_t i = 0; i < n_;) {
    char c = t_[i];
    if (c >= '0' && c <= '9') {
      if (short st = digit(c)) return st;
      nonBlank_ = true;
      ++i;
      continue;
    }
    if (literal(i)) {
      nonBlank_ = true;
      continue;
    }
    if (c == ' ') {
      // A blank thousands separator is always skipped; otherwise a blank ends the
      // digits (and an exponent's digits).
      if (!blankThousands && (anyDigit_ || decimal_) && closed_ == OPEN && (!exponent_ || expDigits_))
        closed_ = BY_BLANK;
      ++i;
      continue;
    }
    nonBlank_ = true;
    if (c == cs_.decimal) {
      if (decimal_ || exponent_ || closed_ != OPEN) return no();
      decimal_ = true;
    } else if (c == cs_.thousands) {
      if (!anyDigit_ || decimal_ || exponent_ || closed_ != OPEN) return no();
    } else if ((c == '(' || c == ')') && lit_.parentheses) {
      // Written by the mask itself: skipped as its text.
    } else if (c == '(') {
      if (anyDigit_ || decimal_ || signSeen_ || paren_ || closed_ != OPEN) return no();
      paren_ = true;
      num_.negative = true;
    } else if (c == ')') {
      if (!paren_ || closed_ != OPEN || (exponent_ && !expDigits_)) return no();
      closed_ = BY_PAREN;
    } else if (c == '-' || c == '+') {
      if (short st = sign(c)) return st;
    } else if (c == '%') {
      if (!anyDigit_ || percent_ || (closed_ != OPEN && closed_ != BY_BLANK) || (exponent_ && !expDigits_))
        return no();
      percent_ = true;
      closed_ = BY_PERCENT;
    } else if (tolower(static_cast<unsigned char>(c)) == exponentLower && (anyDigit_ || decimal_) &&
               !exponent_ && closed_ == OPEN && i + 1 < n_ &&
               (isdigit(static_cast<unsigned char>(t_[i + 1])) || t_[i + 1] == '+' || t_[i + 1] == '-')) {
      exponent_ = true;
    } else {
      return no();
    }
    ++i;
  }
  if (paren_ && closed_ != BY_PAREN) return no();
  if (exponent_ && !expDigits_) return no();
  if (!anyDigit_ && nonBlank_) return no();
  if (expValue_ > MAX_EXPONENT) return bcvparse::refuse(BCV_EXPONENT_TOO_LARGE, t_, n_);

  num_.point += expNegative_ ? -expValue_ : expValue_;
  // The section the formatter would have chosen for this sign decides the scale.
  bool minus = false;
  int sign = num_.digits.empty() ? 0 : (num_.negative ? -1 : 1);
  int k = chooseSection(mask_, sign, &minus);
  int scale = mask_->scale[k];
  if (percent_ && scale != 2) num_.point -= 2;
  num_.point -= scale;
  if (num_.digits.empty()) num_.negative = false;
  *out = num_;
  return 0;
}

// The number as text the conversion core reads: "-0.ddde<point>".
std::string numberText(const Number& v) {
  if (v.digits.empty()) return "0";
  char exponent[32];
  snprintf(exponent, sizeof exponent, "e%lld", v.point);
  return std::string(v.negative ? "-0." : "0.") + v.digits + exponent;
}

short storeInteger(const Number& v, uint16_t type, void* out) {
  short overflow = type == BCV_SHORT ? BCV_SHORT_OVERFLOW : BCV_LONG_OVERFLOW;
  long long x = 0;
  if (v.point > 10) {
    sqlErrorById(static_cast<unsigned short>(overflow));
    return overflow;
  }
  for (long long k = 0; k < v.point; ++k)
    x = x * 10 + (k < static_cast<long long>(v.digits.size()) ? v.digits[k] - '0' : 0);
  if (v.negative) x = -x;
  long long low = type == BCV_SHORT ? -32768 : INT32_MIN, high = type == BCV_SHORT ? 32767 : INT32_MAX;
  if (x < low || x > high) {
    sqlErrorById(static_cast<unsigned short>(overflow));
    return overflow;
  }
  if (type == BCV_SHORT) {
    int16_t s = static_cast<int16_t>(x);
    memcpy(out, &s, sizeof s);
  } else {
    int32_t l = static_cast<int32_t>(x);
    memcpy(out, &l, sizeof l);
  }
  return 0;
}

// The number into the target (`out` holds the target's size).
short storeNumber(const Number& v, uint16_t type, int32_t word, uint8_t* out) {
  std::string text = numberText(v);
  switch (type) {
    case BCV_DECIMAL:
      return bcvNumberTextToDecimal(text.c_str(), static_cast<int32_t>(text.size()), word, out);
    case BCV_LONG:
    case BCV_SHORT:
      return storeInteger(v, type, out);
    default:
      break;
  }
  double d = strtod(text.c_str(), nullptr);
  if (!isfinite(d)) {
    short id = type == BCV_FLOAT ? BCV_FLOAT_OVERFLOW : BCV_DOUBLE_OVERFLOW;
    sqlErrorById(static_cast<unsigned short>(id));
    return id;
  }
  switch (type) {
    case BCV_DOUBLE:
      memcpy(out, &d, sizeof d);
      return 0;
    case BCV_FLOAT: {
      float f = 0;
      if (short st = bcvtof32(&f, &d, sizeof d, BCV_DOUBLE, 0)) return st;
      memcpy(out, &f, sizeof f);
      return 0;
    }
    default:  // a date/time target read through a number section: a day number
      return bcvtodat(reinterpret_cast<char*>(out), &d, sizeof d, BCV_DOUBLE, 0, 1);
  }
}

// A date/time text into a target that is not a date/time text.
short storeDate(const char* t26, int32_t word, uint16_t type, int32_t typeWord, uint8_t* out) {
  switch (type) {
    case BCV_DECIMAL:
      return bcvtodec(out, typeWord, t26, BCV_DATETIME_LENGTH, BCV_DATETIME, word);
    case BCV_LONG:
      return bcvtos32(reinterpret_cast<int32_t*>(out), t26, BCV_DATETIME_LENGTH, BCV_DATETIME, word);
    case BCV_SHORT:
      return bcvtos16(reinterpret_cast<int16_t*>(out), t26, BCV_DATETIME_LENGTH, BCV_DATETIME, word);
    case BCV_FLOAT:
      return bcvtof32(reinterpret_cast<float*>(out), t26, BCV_DATETIME_LENGTH, BCV_DATETIME, word);
    case BCV_DOUBLE:
      return bcvtof64(reinterpret_cast<double*>(out), t26, BCV_DATETIME_LENGTH, BCV_DATETIME, word);
    default:
      memcpy(out, t26, BCV_DATETIME_LENGTH);
      return 0;
  }
}

bool readable(uint16_t type) {
  switch (type) {
    case BCV_DECIMAL:
    case BCV_LONG:
    case BCV_SHORT:
    case BCV_FLOAT:
    case BCV_DOUBLE:
    case BCV_DATETIME:
      return true;
    default:
      return false;
  }
}

short missing(const char* what) {
  if (JxError* e = sqlErrorById(SQLMSG_MISSING_ARGUMENT)) *e << what << "bcvchrto";
  return SQLMSG_MISSING_ARGUMENT;
}

short invalid(const char* what, long value) {
  if (JxError* e = sqlErrorById(SQLMSG_INVALID_VALUE)) *e << what << value;
  return SQLMSG_INVALID_VALUE;
}

}  // namespace

short bcvchrto(void* out, uint32_t outSize, int32_t* length, const char* text, int32_t textLength,
               const mask_info* mask) {
  if (!length) return missing("length");
  *length = 0;
  if (!mask || !bcvMaskValid(mask)) return invalid("format mask", 0);
  if (textLength == BCV_TEXT_NULL || textLength == BCV_TEXT_NULL_2) {
    *length = -1;
    return -1;
  }
  if (textLength == BCV_TEXT_PARTIAL) {
    sqlErrorById(BCV_PARTIAL_VALUE);
    return BCV_PARTIAL_VALUE;
  }
  if (textLength < 0) return invalid("text length", textLength);
  if (!text && textLength > 0) return missing("text");
  if (!readable(mask->type)) return -1;
  int32_t size = bcvmaxlen(mask->type, mask->typeLength, 0);
  if (size <= 0) return invalid("value length", mask->typeLength);
  if (!out) return missing("value buffer");
  if (static_cast<uint32_t>(size) > outSize) {
    if (JxError* e = sqlErrorById(SQLMSG_BUFFER_TOO_SMALL))
      *e << "bcvchrto" << static_cast<unsigned long>(size) << static_cast<unsigned long>(outSize);
    return SQLMSG_BUFFER_TOO_SMALL;
  }
  *length = size;

  // The value is made aside and copied only when the whole conversion succeeded.
  std::vector<uint8_t> value(static_cast<size_t>(size) + 1, 0);
  short status = 0;
  if (isDateSection(mask->flags[0])) {
    char t26[BCV_DATETIME_LENGTH + 1];
    int32_t word = 0;
    status = bcvparse::parseDate(text, textLength, mask, t26, &word);
    if (!status) status = storeDate(t26, word, mask->type, mask->typeLength, value.data());
  } else {
    Number v;
    NumberPass pass(text, textLength, mask, charset((mask->flags[0] & BCV_MF_US) != 0));
    status = pass.run(&v);
    if (!status) status = storeNumber(v, mask->type, mask->typeLength, value.data());
  }
  if (status) return status;
  memcpy(out, value.data(), static_cast<size_t>(size));
  if (mask->type == BCV_DATETIME && outSize > static_cast<uint32_t>(size)) static_cast<char*>(out)[size] = 0;
  return 0;
}
