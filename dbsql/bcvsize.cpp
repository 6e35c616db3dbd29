// The display size of a mask: its compiled text walked as the formatter walks it, each
// piece counted at its widest. A digit place counts as the widest digit, fill character
// or blank; a name as the longest of its list in the case the part asks; integer digits
// the value's type can have beyond the mask's places are added where the formatter puts
// them. Every section a value can choose is measured and the largest taken, so that the
// answer is never smaller than any text the formatter writes.
#include "dbsql/bcvformat.h"

#include "bcvformat_internal.h"
#include "dbsql/bcvconvert.h"
#include "dbsql/sqlmessages.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

using namespace bcvfmt;

namespace {

// Running size of one text: pieces laid side by side add to chars and width, while height keeps
// the tallest piece. Alternatives, such as two sections or two notations, are each measured in a
// Measure of their own and joined with takeMax. With a null dc, chars is still counted and width
// and height stay 0.
struct Measure {
  HDC dc;
  uint32_t chars = 0, width = 0, height = 0;
  explicit Measure(HDC d) : dc(d) {}

  uint32_t extent(const char* s, size_t n) {
    if (!dc || !n) return 0;
    SIZE size = {0, 0};
    GetTextExtentPoint32A(dc, s, static_cast<int>(n), &size);
    if (static_cast<uint32_t>(size.cy) > height) height = static_cast<uint32_t>(size.cy);
    return static_cast<uint32_t>(size.cx);
  }
  void text(const char* s, size_t n) {
    chars += static_cast<uint32_t>(n);
    width += extent(s, n);
  }
  void text(const char* s) { text(s, strlen(s)); }
  // `count` places each holding one of the characters of `choices`.
  void places(int count, const char* choices) {
    // Extra places can come out negative when the mask has more places than the type needs; they
    // add nothing.
    if (count <= 0) return;
    // The widest choice is taken for each place, because in a proportional font the digits and the
    // fill character may differ in width.
    uint32_t widest = 0;
    for (const char* c = choices; *c; ++c) {
      uint32_t w = extent(c, 1);
      if (w > widest) widest = w;
    }
    chars += static_cast<uint32_t>(count);
    width += widest * static_cast<uint32_t>(count);
  }
  // One of `count` texts, in the case `caseDigit` asks, `cut` characters of each (0: all).
  void oneOf(const char* const* names, int count, char caseDigit, size_t cut) {
    // The longest name and the widest name are tracked apart, since they need not be the same one:
    // a short name of broad letters can be wider than a longer one of narrow letters.
    uint32_t longest = 0, widest = 0;
    for (int i = 0; i < count; ++i) {
      char buf[256];
      size_t n = strnlen(names[i], sizeof buf - 1);
      if (cut && n > cut) n = cut;
      // The case is applied before measuring because capitals have other widths: '2' raises the
      // whole name, '1' only its first letter, and other digits leave it as listed.
      for (size_t k = 0; k < n; ++k) {
        unsigned char c = static_cast<unsigned char>(names[i][k]);
        buf[k] = static_cast<char>(caseDigit == '2' || (caseDigit == '1' && k == 0) ? toupper(c) : c);
      }
      if (n > longest) longest = static_cast<uint32_t>(n);
      uint32_t w = extent(buf, n);
      if (w > widest) widest = w;
    }
    chars += longest;
    width += widest;
  }
  // Each field takes its own maximum, so the result can combine the chars of one alternative with
  // the width of the other. It is a bound for both, not the size of either.
  void takeMax(const Measure& m) {
    if (m.chars > chars) chars = m.chars;
    if (m.width > width) width = m.width;
    if (m.height > height) height = m.height;
  }
};

// Integer digits a value of the type can have (one more for a rounding carry).
int typeDigits(const mask_info* mask) {
  // Ten digits hold 2147483648 and five hold 32768. The largest float, about 3.4e38, has 39 digits
  // and the largest double, about 1.8e308, has 309.
  switch (mask->type) {
    case BCV_DECIMAL:
      return bcvDecimalShape(mask->typeLength).integerPlaces() + 1;
    case BCV_LONG:
      return 10;
    case BCV_SHORT:
      return 5;
    case BCV_FLOAT:
      return 39;
    case BCV_DATETIME:
      return 8;
    default:
      return 309;
  }
}

// The digit place: a digit, the fill character or a blank.
void digitChoices(char fill, char* out) { snprintf(out, 16, "0123456789 %c", fill ? fill : ' '); }

void measureLayout(Measure& m, const char* text, uint16_t flags, int intPlaces, int maxInt,
                   const Charset& cs);

void measureScientific(Measure& m, const Charset& cs) {
  m.text("-");
  measureLayout(m, SCIENTIFIC, BCV_MF_NUMERIC | BCV_MF_EXPONENT, 1, 1, cs);
}

void measureLayout(Measure& m, const char* s, uint16_t flags, int intPlaces, int maxInt, const Charset& cs) {
  bool exponentForm = (flags & BCV_MF_EXPONENT) != 0;
  // Plain notation is measured to ten integer digits, or to the mask's own places if there are
  // more; measureSection covers longer values by the scientific form. With one place in the mask,
  // a double (309) gives cap 10 and extra 9, and a short (5) gives cap 5 and extra 4.
  int cap = maxInt > 10 ? (intPlaces > 10 ? intPlaces : 10) : maxInt;
  int extra = exponentForm ? 0 : cap - intPlaces;
  bool thousands = (flags & BCV_MF_THOUSANDS) != 0;
  char fill = 0, digits[16];
  bool extraDone = false;
  // Runs once, at the first digit place or the decimal point, whichever comes first, so that the
  // extra digits are measured with the fill character in force there.
  auto putExtra = [&]() {
    extraDone = true;
    if (extra <= 0) return;
    digitChoices(fill, digits);
    m.places(extra, digits);
    if (thousands) {
      char sep[2] = {cs.thousands, 0};
      // One separator for each three extra digits and one more for a group the mask's own places
      // leave open: 6 extra digits count 3 separators.
      m.places(extra / 3 + 1, sep);
    }
  };
  while (*s) {
    char c = *s;
    if (isPlaceholder(c)) {
      if (!extraDone) putExtra();
      digitChoices(fill, digits);
      m.places(1, digits);
      ++s;
      continue;
    }
    switch (c) {
      case '.': {
        if (!extraDone) putExtra();
        char d[2] = {cs.decimal, 0};
        m.text(d, 1);
        ++s;
        break;
      }
      case ',': {
        // A separator place can also show a blank or the fill character, so the widest of the
        // three counts.
        char choices[4] = {cs.thousands, ' ', fill ? fill : ' ', 0};
        m.places(1, choices);
        ++s;
        break;
      }
      case '$':
        m.text(cs.currency);
        ++s;
        break;
      // The character after '*' becomes the fill for the places that follow it. The pair itself
      // takes no room.
      case '*':
        if (s[1])
          fill = s[1], s += 2;
        else
          ++s;
        break;
      case 'E': {
        char letters[3] = {static_cast<char>(tolower(cs.exponent)), static_cast<char>(toupper(cs.exponent)),
                           0};
        m.places(1, letters);
        m.places(1, "+-");
        // The digit at s[3] says how many exponent places follow from s[4]; the loop stops early
        // at the end of the text. At least three places are counted, as a double's exponent
        // reaches 308: with two places in the mask, the letter, the sign and three digits make 5
        // characters.
        int places = s[3] ? s[3] - '0' : 0;
        int have = 0;
        while (have < places && s[4 + have]) ++have;
        m.places(have > 3 ? have : 3, "0123456789 ");
        s += 4 + have;
        break;
      }
      default: {
        char text[BCV_MASK_TEXT_SIZE];
        size_t n = 0;
        s += literalText(s, text, &n);
        m.text(text, n);
        break;
      }
    }
  }
}

void measureNumber(Measure& out, const mask_info* mask, bool usOuter);

void measureGeneral(Measure& m, const mask_info* mask, const Charset& cs) {
  m.text("-");
  uint16_t t = mask->type;
  if (t == BCV_LONG || t == BCV_SHORT) {
    // With the minus above, a long comes to 11 characters (-2147483648) and a short to 6 (-32768).
    m.places(t == BCV_LONG ? 10 : 5, "0123456789");
    return;
  }
  // Plain notation: a zero, the point, up to nine zeros and ten significant digits; or
  // the scientific form, whichever is wider.
  Measure plain(m.dc), sci(m.dc);
  // 1 + 9 + 10 digits, with the point added below: 21 characters. The minus is already in m and so
  // is kept out of both alternatives.
  plain.places(20, "0123456789");
  char d[2] = {cs.decimal, 0};
  plain.text(d, 1);
  measureLayout(sci, SCIENTIFIC, BCV_MF_NUMERIC | BCV_MF_EXPONENT, 1, 1, cs);
  plain.takeMax(sci);
  m.chars += plain.chars;
  m.width += plain.width;
  if (plain.height > m.height) m.height = plain.height;
}

// Adds section k to m. Sections naming a locale mask (G7, G8) or the general format (G1) are
// measured on their own paths, which see to the minus themselves, so withMinus counts only for an
// ordinary layout.
void measureSection(Measure& m, const mask_info* mask, int k, bool withMinus, bool usOuter) {
  const char* sec = bcvMaskSection(mask, k);
  uint16_t flags = mask->flags[k];
  bool us = usOuter || (flags & BCV_MF_US) != 0;
  Charset cs = charset(us);
  if (sec[0] == 'G' && (sec[1] == '7' || sec[1] == '8')) {
    const BcvLocale& l = bcvLocale();
    char text[2 * BCV_MASK_TEXT_SIZE + 16];
    const char* prefix = us ? "[US]" : "";
    if (sec[1] == '7')
      snprintf(text, sizeof text, "%s%s", prefix, l.numberMask);
    else
      snprintf(text, sizeof text, "%s%s;%s%s", prefix, l.currencyMask, prefix, l.negativeCurrencyMask);
    // The locale's text is compiled for the same type and measured as a whole mask, with its own
    // choice of sections. The prefix stands before both currency sections because the US flag is
    // kept for each section.
    mask_info inner;
    if (bcvmskcp(&inner, text, mask->type, mask->typeLength) == 0) measureNumber(m, &inner, us);
    return;
  }
  if (sec[0] == 'G' && sec[1] == '1') {
    measureGeneral(m, mask, cs);
    return;
  }
  if (withMinus) m.text("-");
  // A positive scale adds integer digits: a short with scale 2 can need 5 + 2 = 7. A negative one
  // is ignored, which can only make the measure larger.
  int scale = mask->scale[k] > 0 ? mask->scale[k] : 0;
  int maxInt = typeDigits(mask) + scale;
  Measure normal(m.dc);
  measureLayout(normal, sec, flags, mask->intPlaces[k], maxInt, cs);
  int intPlaces = mask->intPlaces[k];
  // The same limit as cap in measureLayout. A long without scale (10) stays within it; with scale
  // 2 it needs 12, and the scientific form is measured as well.
  if (!(flags & BCV_MF_EXPONENT) && maxInt > (intPlaces > 10 ? intPlaces : 10)) {
    Measure sci(m.dc);
    measureScientific(sci, cs);
    normal.takeMax(sci);
  }
  m.chars += normal.chars;
  m.width += normal.width;
  if (normal.height > m.height) m.height = normal.height;
}

// Each section is measured from zero and only the maximum kept, since a value is shown through one
// of them. Empty sections after the first are skipped. Calls itself through measureSection for a
// locale mask, passing usOuter down.
void measureNumber(Measure& out, const mask_info* mask, bool usOuter) {
  for (int k = 0; k < 3; ++k) {
    if (k > 0 && sectionEmpty(mask, k)) continue;
    // Section 1 shows negative values with a "-" first when section 2 is empty.
    bool withMinus = k == 0 && sectionEmpty(mask, 1) && (mask->flags[0] & BCV_MF_CURRENCY) == 0;
    Measure m(out.dc);
    measureSection(m, mask, k, withMinus, usOuter);
    out.takeMax(m);
  }
}

// Walks the compiled date section, in which a letter is followed by a digit giving its form, and
// for names by a second digit giving the case. A named mask (G) is measured by a recursive call.
void measureDate(Measure& m, const char* s, bool us, const Charset& cs) {
  const char* digits = "0123456789";
  while (*s) {
    char c = *s;
    switch (c) {
      case 'Y':
        m.places(s[1] == '4' ? 4 : 2, digits);
        s += 2;
        break;
      case 'M':
      case 'D': {
        char count = s[1];
        if (count == '3' || count == '4') {
          char caseDigit = s[2] ? s[2] : '0';
          if (c == 'M') {
            // The abbreviations are packed three letters each in one string, so March (i = 2)
            // starts at 6 and needs a length of 9. The pointers run on into the next name, which
            // is why oneOf must cut at 3.
            const char* abbrev[12];
            for (int i = 0; i < 12; ++i)
              abbrev[i] =
                  strlen(cs.monthAbbrev) >= static_cast<size_t>(3 * i + 3) ? cs.monthAbbrev + 3 * i : "";
            m.oneOf(count == '4' ? cs.months : abbrev, 12, caseDigit, count == '4' ? 0 : 3);
          } else {
            const char* abbrev[7];
            for (int i = 0; i < 7; ++i)
              abbrev[i] =
                  strlen(cs.weekdayAbbrev) >= static_cast<size_t>(3 * i + 3) ? cs.weekdayAbbrev + 3 * i : "";
            m.oneOf(count == '4' ? cs.weekdays : abbrev, 7, caseDigit, count == '4' ? 0 : 3);
          }
          s += s[2] ? 3 : 2;
        } else {
          m.places(2, digits);
          s += 2;
        }
        break;
      }
      case 'H':
      case 'I':
        m.places(2, digits);
        s += 2;
        break;
      case 'S': {
        m.places(2, digits);
        // The third character is the number of fraction digits: with 3 there, the piece counts two
        // digits, the point and three digits, 6 characters.
        int fraction = s[1] && s[2] ? s[2] - '0' : 0;
        if (fraction > 0) {
          char d[2] = {cs.decimal, 0};
          m.text(d, 1);
          m.places(fraction, digits);
        }
        s += s[1] && s[2] ? 3 : 1;
        break;
      }
      case 'A': {
        char code = s[1];
        const char* texts[2] = {cs.morning, cs.evening};
        // Codes 1 and 3 show only the first letter of the morning or evening text; codes 1 and 2
        // show it in capitals.
        bool first = code == '1' || code == '3';
        m.oneOf(texts, 2, (code == '1' || code == '2') ? '2' : '0', first ? 1 : 0);
        s += s[1] ? 2 : 1;
        break;
      }
      case 'G': {
        bool twelve = false;
        measureDate(m, namedDateMask(s[1], us, &twelve), us, cs);
        s += s[1] ? 2 : 1;
        break;
      }
      default: {
        char text[BCV_MASK_TEXT_SIZE];
        size_t n = 0;
        s += literalText(s, text, &n);
        m.text(text, n);
        break;
      }
    }
  }
}

// Larger sizes stop at 65535; a plain cast would turn 65536 into 0.
uint16_t clamp16(uint32_t v) { return static_cast<uint16_t>(v > 0xFFFF ? 0xFFFF : v); }

}  // namespace

// Each result pointer may be null. The others are zeroed before the mask is checked, so a refused
// mask leaves zeros and not old values.
short bcvsize(HDC dc, const mask_info* mask, uint16_t* chars, uint16_t* width, uint16_t* height) {
  if (chars) *chars = 0;
  if (width) *width = 0;
  if (height) *height = 0;
  if (!mask || !bcvMaskValid(mask)) {
    if (JxError* e = sqlErrorById(SQLMSG_INVALID_VALUE)) *e << "format mask" << 0L;
    return SQLMSG_INVALID_VALUE;
  }
  Measure m(dc);
  bool us = (mask->flags[0] & BCV_MF_US) != 0;
  // The first section alone decides between date and number; a date mask is measured by that
  // section only.
  if (isDateSection(mask->flags[0]))
    measureDate(m, bcvMaskSection(mask, 0), us, charset(us));
  else
    measureNumber(m, mask, false);
  if (chars) *chars = clamp16(m.chars);
  if (width) *width = clamp16(m.width);
  if (height) *height = clamp16(m.height);
  return 0;
}
