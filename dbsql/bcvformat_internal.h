// What the formatter and the display-size walk share: the character set a section
// writes with (the locale's or the fixed United States one), the masks named formats
// stand for, and the shape of a compiled section.
#pragma once

#include "dbsql/bcvlocale.h"
#include "dbsql/bcvmask.h"

#include <stddef.h>
#include <stdint.h>

namespace bcvfmt {

// The scientific form, compiled: "0.0##E-#0". Used for general numbers far from one and
// for values with more than ten integer digits than their mask has room for.
extern const char SCIENTIFIC[];

struct Charset {
  const char* currency;
  char decimal;
  char thousands;
  char exponent;
  const char* morning;  // lower case
  const char* evening;
  const char* const* months;    // 12 full names, lower case
  const char* const* weekdays;  // 7 full names, Sunday first
  const char* monthAbbrev;      // runs of three
  const char* weekdayAbbrev;
};

// The locale's set, or the United States one when `us` (a "[U" command in the section).
Charset charset(bool us);

// The compiled date/time text a "G2" to "G6" named format stands for, and whether its
// hours are on the twelve-hour clock. Built-in forms when `us` or when the locale has
// no mask of that kind.
const char* namedDateMask(char code, bool us, bool* twelveHour);

// A section's index for a value's sign: -1 negative, 0 zero, 1 positive. Sets *minus
// when the chosen section needs a "-" written first.
int chooseSection(const mask_info* mask, int sign, bool* minus);

inline bool sectionEmpty(const mask_info* mask, int k) { return bcvMaskSection(mask, k)[0] == 0; }
inline bool isDateSection(uint16_t flags) {
  return (flags & BCV_MF_DATE_GROUP) != 0 && (flags & BCV_MF_NUMERIC) == 0;
}
inline bool isPlaceholder(char c) {
  return c == '#' || c == '0' || c == '9' || c == '?' || c == 'Z' || c == 'z';
}
// The literal at p: quoted text, an escaped character or the character itself, into
// `out` (BCV_MASK_TEXT_SIZE bytes, not ended); answers the mask characters it takes.
int literalText(const char* p, char* out, size_t* written);

}  // namespace bcvfmt
