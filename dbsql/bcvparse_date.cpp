// The parser's date half: the text is cut into runs of letters, digits and other
// characters; letters are month or weekday names or the morning and evening texts,
// numbers fill the mask's date and time parts in the order they stand in the mask, and
// the fields are checked and written as the 26-character date/time text.
//
// Choices the rules leave open, made here:
// - Where parts run together ("YYMMDD"), a run of digits is cut by compiled widths: four
//   for a four-digit year, the fraction's places for a fraction, two for every other part
//   (a one-letter part such as "M" can still need two digits).
// - A year of one or two digits is taken into the window 1930-2029, so that a year
//   written by "YY" reads back as itself; three digits and more are the year as typed.
// - The first letter of the morning or evening text ("a", "p") is taken as that text, as
//   the "A/P" parts write it.
// - A month name when the month is already filled, like a number beyond the last part,
//   is an extra part: the 22400 warning, and ignored.
// - A text with no number and no month name in it is not a date (3526), rather than the
//   first of January of this year.
#include "bcvformat_internal.h"
#include "bcvparse_internal.h"
#include "dbsql/bcvconvert.h"
#include "dbsql/bcvlocale.h"
#include "dbsql/bcvparse.h"
#include "dbsql/sqlmessages.h"
#include "dbutil/jxbos.h"

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

using namespace bcvfmt;

namespace {

enum PartKind { P_YEAR, P_MONTH, P_DAY, P_HOUR, P_MINUTE, P_SECOND, P_FRACTION, P_KINDS };

struct Part {
  PartKind kind;
  int cutWidth;  // digits taken from a run when parts run together
};

// The parts of a compiled date section in mask order.
struct Layout {
  std::vector<Part> parts;
  bool hasAmPm = false;
  bool has[P_KINDS] = {};

  void collect(const char* s, bool us, int depth) {
    while (*s) {
      switch (*s) {
        case 'Y':
          add(P_YEAR, s[1] == '4' ? 4 : 2);
          s += s[1] ? 2 : 1;
          break;
        case 'M':
        case 'D': {
          bool named = s[1] == '3' || s[1] == '4';
          // A day part with a name is the weekday: read, never stored.
          if (*s == 'M' || !named) add(*s == 'M' ? P_MONTH : P_DAY, 2);
          s += !s[1] ? 1 : (named && s[2] ? 3 : 2);
          break;
        }
        case 'H':
        case 'I':
          add(*s == 'H' ? P_HOUR : P_MINUTE, 2);
          s += s[1] ? 2 : 1;
          break;
        case 'S': {
          add(P_SECOND, 2);
          int fraction = s[1] && s[2] ? s[2] - '0' : 0;
          if (fraction > 0) add(P_FRACTION, fraction);
          s += s[1] && s[2] ? 3 : 1;
          break;
        }
        case 'A':
          hasAmPm = true;
          s += s[1] ? 2 : 1;
          break;
        case 'G': {
          bool twelve = false;
          if (depth == 0) collect(namedDateMask(s[1], us, &twelve), us, depth + 1);
          s += s[1] ? 2 : 1;
          break;
        }
        default: {
          char text[BCV_MASK_TEXT_SIZE];
          size_t n = 0;
          s += literalText(s, text, &n);
          break;
        }
      }
    }
  }
  bool hasDate() const { return has[P_YEAR] || has[P_MONTH] || has[P_DAY]; }
  bool hasTime() const { return has[P_HOUR] || has[P_MINUTE] || has[P_SECOND]; }

 private:
  void add(PartKind kind, int width) {
    parts.push_back(Part{kind, width});
    has[kind] = true;
  }
};

// Latin-1 letters as the character set knows them.
bool isLetter(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) ||
         (c >= 0xDF && c != 0xF7);
}
unsigned char fold(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
    return static_cast<unsigned char>(c + 32);
  return c;
}
bool sameName(const char* word, size_t n, const char* name, size_t m) {
  if (!name || n != m || n == 0) return false;
  for (size_t i = 0; i < n; ++i)
    if (fold(static_cast<unsigned char>(word[i])) != fold(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

// The calendar names a section reads: the United States ones under "[U", else the
// locale's two lists (the second may be absent).
struct Names {
  const char* const* months[2] = {};
  const char* const* weekdays[2] = {};
  const char* monthAbbrev[2] = {"", ""};
  const char* weekdayAbbrev[2] = {"", ""};
  const char* morning;
  const char* evening;

  explicit Names(bool us) {
    Charset cs = charset(us);
    morning = cs.morning;
    evening = cs.evening;
    if (us) {
      months[0] = cs.months, weekdays[0] = cs.weekdays;
      monthAbbrev[0] = cs.monthAbbrev, weekdayAbbrev[0] = cs.weekdayAbbrev;
      return;
    }
    const BcvLocale& l = bcvLocale();
    for (int set = 0; set < 2; ++set) {
      months[set] = l.months[set], weekdays[set] = l.weekdays[set];
      monthAbbrev[set] = l.monthAbbrev[set], weekdayAbbrev[set] = l.weekdayAbbrev[set];
    }
  }

  // 1-based index of the word among `count` full names, then among their three-letter
  // abbreviations, over both lists; 0 when none.
  static int find(const char* w, size_t n, const char* const* const full[2], const char* const abbrev[2],
                  int count) {
    for (int set = 0; set < 2; ++set)
      for (int k = 0; full[set] && k < count; ++k)
        if (full[set][k] && sameName(w, n, full[set][k], strlen(full[set][k]))) return k + 1;
    for (int set = 0; set < 2; ++set)
      for (int k = 0; abbrev[set] && strlen(abbrev[set]) >= static_cast<size_t>(3 * count) && k < count; ++k)
        if (sameName(w, n, abbrev[set] + 3 * k, 3)) return k + 1;
    return 0;
  }
  int month(const char* w, size_t n) const { return find(w, n, months, monthAbbrev, 12); }
  bool weekday(const char* w, size_t n) const { return find(w, n, weekdays, weekdayAbbrev, 7) != 0; }
  // 1 morning, 2 evening, 0 neither: the texts, "am"/"pm", or their first letters.
  int meridiem(const char* w, size_t n) const {
    const char* texts[2][2] = {{morning, "am"}, {evening, "pm"}};
    for (int k = 0; k < 2; ++k)
      for (const char* t : texts[k])
        if (t && t[0] && (sameName(w, n, t, strlen(t)) || sameName(w, n, t, 1))) return k + 1;
    return 0;
  }
};

class DatePass {
 public:
  DatePass(const char* text, int32_t n, const mask_info* mask)
      : t_(text), n_(n), mask_(mask), names_((mask->flags[0] & BCV_MF_US) != 0) {
    layout_.collect(bcvMaskSection(mask, 0), (mask->flags[0] & BCV_MF_US) != 0, 0);
  }
  short run(char* out26, int32_t* word);

 private:
  short notDate() { return bcvparse::refuse(BCV_NOT_A_DATE, t_, n_); }
  short bad(short id) { return bcvparse::refuse(id, t_, n_); }
  short letters(const char* w, size_t n);
  void digits(const char* w, size_t n);
  int nextFree() const {
    for (size_t k = 0; k < layout_.parts.size(); ++k)
      if (!filled_[layout_.parts[k].kind]) return static_cast<int>(k);
    return -1;
  }
  void fill(PartKind kind, const char* w, size_t n);

  const char* t_;
  int32_t n_;
  const mask_info* mask_;
  Names names_;
  Layout layout_;

  long value_[P_KINDS] = {};
  size_t width_[P_KINDS] = {};
  bool filled_[P_KINDS] = {};
  bool morning_ = false, evening_ = false, extra_ = false, anything_ = false;
};

void DatePass::fill(PartKind kind, const char* w, size_t n) {
  long x = 0;
  for (size_t i = 0; i < n; ++i)
    if (x < 100000000L) x = x * 10 + (w[i] - '0');  // capped: any such value is refused later
  value_[kind] = x;
  width_[kind] = n;
  filled_[kind] = true;
}

void DatePass::digits(const char* w, size_t n) {
  anything_ = true;
  bool cut = (mask_->flags[0] & BCV_MF_FIXED) != 0;
  while (n > 0) {
    int k = nextFree();
    if (k < 0) {
      extra_ = true;
      return;
    }
    const Part& p = layout_.parts[static_cast<size_t>(k)];
    size_t take = cut && n > static_cast<size_t>(p.cutWidth) ? static_cast<size_t>(p.cutWidth) : n;
    fill(p.kind, w, take);
    w += take, n -= take;
  }
}

short DatePass::letters(const char* w, size_t n) {
  if (int m = names_.month(w, n)) {
    anything_ = true;
    if (!layout_.has[P_MONTH] || filled_[P_MONTH]) {
      extra_ = true;
    } else {
      value_[P_MONTH] = m, width_[P_MONTH] = 2, filled_[P_MONTH] = true;
    }
    return 0;
  }
  if (names_.weekday(w, n)) return 0;
  switch (names_.meridiem(w, n)) {
    case 1:
      morning_ = true;
      return 0;
    case 2:
      evening_ = true;
      return 0;
    default:
      return notDate();
  }
}

short DatePass::run(char* out26, int32_t* word) {
  for (int32_t i = 0; i < n_;) {
    unsigned char c = static_cast<unsigned char>(t_[i]);
    int32_t j = i + 1;
    if (c == ' ') {
      i = j;
      continue;
    }
    if (c >= '0' && c <= '9') {
      while (j < n_ && t_[j] >= '0' && t_[j] <= '9') ++j;
      digits(t_ + i, static_cast<size_t>(j - i));
    } else if (isLetter(c)) {
      while (j < n_ && isLetter(static_cast<unsigned char>(t_[j]))) ++j;
      if (short st = letters(t_ + i, static_cast<size_t>(j - i))) return st;
    } else {
      // Separators: whatever runs up to the next letter, digit or blank.
      while (j < n_) {
        unsigned char d = static_cast<unsigned char>(t_[j]);
        if (d == ' ' || (d >= '0' && d <= '9') || isLetter(d)) break;
        ++j;
      }
    }
    i = j;
  }
  if (!anything_) return notDate();
  if (extra_) {
    if (JxError* e = sqlWarningById(BCV_MORE_DATA)) *e << bcvparse::shown(t_, n_).c_str() << mask_->mask;
  }

  long year = value_[P_YEAR], month = value_[P_MONTH], day = value_[P_DAY];
  long hour = value_[P_HOUR], minute = value_[P_MINUTE], second = value_[P_SECOND];
  if (filled_[P_YEAR] && width_[P_YEAR] < 3)
    year += year + 1900 > BCV_TWO_DIGIT_YEAR_LIMIT - 100 ? 1900 : 2000;
  if (morning_ || evening_) {
    if (!layout_.has[P_HOUR] || !filled_[P_HOUR] || (morning_ && evening_) || hour > 12)
      return bad(BCV_INVALID_HOUR);
    if (hour == 12) hour = 0;
    if (evening_) hour += 12;
  }
  bool date = layout_.hasDate();
  if (date) {
    if (!filled_[P_MONTH]) month = 1;
    if (!filled_[P_DAY]) day = 1;
    if (!filled_[P_YEAR]) {
      os_time now;
      bosdate(&now);
      year = now.year;
    }
    if (year < 1 || year > 9999) return bad(BCV_INVALID_YEAR);
    if (month < 1 || month > 12) return bad(BCV_INVALID_MONTH);
    if (day < 1 || day > bcvDaysInMonth(static_cast<int>(year), static_cast<int>(month)))
      return bad(BCV_INVALID_DAY);
  } else {
    year = month = day = 0;
  }
  if (hour > 23) return bad(BCV_INVALID_HOUR);
  if (minute > 59) return bad(BCV_INVALID_MINUTE);
  if (second > 59) return bad(BCV_INVALID_SECOND);
  long micro = 0;
  if (filled_[P_FRACTION]) {
    if (width_[P_FRACTION] > 6) return bad(BCV_INVALID_FRACTION);
    micro = value_[P_FRACTION];
    for (size_t k = width_[P_FRACTION]; k < 6; ++k) micro *= 10;
  }
  char text[64];
  snprintf(text, sizeof text, "%04ld-%02ld-%02ld %02ld:%02ld:%02ld.%06ld", year, month, day, hour, minute,
           second, micro);
  memcpy(out26, text, BCV_DATETIME_LENGTH);
  out26[BCV_DATETIME_LENGTH] = 0;
  // The length word the conversion core reads: a time of day, a date alone, or both.
  *word = !date ? 0x10000 : layout_.hasTime() ? static_cast<int32_t>(BCV_DATETIME_LENGTH) : 9;
  return 0;
}

}  // namespace

namespace bcvparse {

short parseDate(const char* text, int32_t n, const mask_info* mask, char* out26, int32_t* word) {
  DatePass pass(text, n, mask);
  return pass.run(out26, word);
}

}  // namespace bcvparse
