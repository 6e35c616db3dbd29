// Pieces the formatter and the display-size walk share: character sets, the masks the
// named date formats stand for, and the choice of a section by the value's sign.
#include "bcvformat_internal.h"

#include <string.h>

namespace bcvfmt {

const char SCIENTIFIC[] = "0.0##E0-2#0";

namespace {

const char* const US_MONTHS[] = {"january", "february", "march",     "april",   "may",      "june",
                                 "july",    "august",   "september", "october", "november", "december"};
const char* const US_WEEKDAYS[] = {"sunday",   "monday", "tuesday", "wednesday",
                                   "thursday", "friday", "saturday"};

// Short date, short date and time, long date, long date and time, time ("G2" to "G6").
const char* const BUILT_IN_DATE[] = {"M2/D2/Y2", "M2/D2/Y2 H2:I2:S20", "D41, M41 D1, Y4",
                                     "D41, M41 D1, Y4 H2:I2:S20", "H2:I2:S20"};

}  // namespace

Charset charset(bool us) {
  if (us)
    return Charset{"$",
                   '.',
                   ',',
                   'e',
                   "am",
                   "pm",
                   US_MONTHS,
                   US_WEEKDAYS,
                   "janfebmaraprmayjunjulaugsepoctnovdec",
                   "sunmontuewedthufrisat"};
  const BcvLocale& l = bcvLocale();
  return Charset{l.currency,       l.decimal,         l.thousands, l.exponent ? l.exponent : 'e',
                 l.morning,        l.evening,         l.months[0], l.weekdays[0],
                 l.monthAbbrev[0], l.weekdayAbbrev[0]};
}

const char* namedDateMask(char code, bool us, bool* twelveHour) {
  *twelveHour = false;
  if (code < '2' || code > '6') return "";
  if (!us) {
    const BcvLocale& l = bcvLocale();
    const char* local[] = {l.shortDateCompiled, l.shortDateTimeCompiled, l.longDateCompiled,
                           l.longDateTimeCompiled, l.timeCompiled};
    const char* m = local[code - '2'];
    if (m[0]) {
      *twelveHour = l.clock == 0;
      return m;
    }
  }
  return BUILT_IN_DATE[code - '2'];
}

// The fourth section is compiled and kept but never chosen here: a null value has its
// own answer (an empty text), and no other kind of value is left once positive,
// negative and zero have their sections.
int chooseSection(const mask_info* mask, int sign, bool* minus) {
  *minus = false;
  if (sign < 0) {
    if (!sectionEmpty(mask, 1)) return 1;
    *minus = (mask->flags[0] & BCV_MF_CURRENCY) == 0;
    return 0;
  }
  if (sign == 0 && !sectionEmpty(mask, 2)) return 2;
  return 0;
}

namespace {

// The text of a quoted literal (quote to quote, a doubled quote giving one).
int quotedText(const char* p, char* out, size_t cap, size_t* written) {
  char q = p[0];
  size_t o = 0;
  int k = 1;
  for (;;) {
    if (!p[k]) break;
    if (p[k] == q) {
      if (p[k + 1] != q) {
        ++k;
        break;
      }
      ++k;  // a doubled quote: one of them is text
    }
    if (o < cap) out[o++] = p[k];
    ++k;
  }
  *written = o;
  return k;
}

}  // namespace

int literalText(const char* p, char* out, size_t* written) {
  if (*p == '"' || *p == '\'') return quotedText(p, out, BCV_MASK_TEXT_SIZE, written);
  if (*p == '\\') {
    *written = p[1] ? 1 : 0;
    out[0] = p[1];
    return p[1] ? 2 : 1;
  }
  *written = 1;
  out[0] = *p;
  return 1;
}

}  // namespace bcvfmt
