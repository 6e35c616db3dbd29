// TextSource: selections as ranges of the text (their offsets, cached in the items with
// the change counter) and the range operations of the Text object.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "database/idelimdb.h"
#include "database/itextdb.h"
#include "database/textsrc.h"
#include "store/storeexcept.h"
#include "textmatch.h"
#include "utils/xexception.h"

namespace {

// Chains longer than this are taken as a loop of links.
const int kMaxChain = 1000;

}  // namespace

// An empty delimiter never matches, and one cut off by the end of the text read so far does not
// count.
bool TextSource::delimiterAt(size_t pos, const RWCString& delimiter) const {
  size_t n = delimiter.length();
  return n > 0 && pos + n <= text_.length() && text_.data() &&
         memcmp(text_.data() + pos, delimiter.data(), n) == 0;
}

// Returns the offset just after the count-th match from pos, with that match's start in lastStart.
// In "a\nb\n" from 0, two row ends give lastStart 3 and return 4. With count 0 or less it returns
// pos and leaves lastStart alone; too few matches give RW_NPOS.
size_t TextSource::skipMatches(const RWCRegexp& expr, size_t pos, long count, size_t* lastStart) {
  for (long i = 0; i < count; ++i) {
    size_t len = 0;
    size_t m = findForward(expr, pos, &len);
    if (m == RW_NPOS) return RW_NPOS;
    *lastStart = m;
    pos = m + len;  // a match is never empty: every search advances
  }
  return pos;
}

// An index into another array yields the empty range 0, 0.
void TextSource::offsets(const TextDataIndex& index, long& start, long& end) {
  size_t a = 0, b = 0;
  if (index.array() == &views_) offsetsOf(index.index(), true, a, b);
  start = (long)a;
  end = (long)b;
}

// Resolves the enclosing selection through link first, then this item inside it. direct is true
// only for the selection asked for: tdAll then reads the whole file, while as an enclosing range
// it covers just the text read so far.
void TextSource::offsetsOf(int32_t i, bool direct, size_t& start, size_t& end) {
  // Counts nested calls along the links, so a loop of links ends in an empty range instead of
  // endless recursion.
  static thread_local int depth = 0;
  start = end = 0;
  STextDataRep* item = views_.at(i);
  if (!item || !db() || item->first == -1 || depth > kMaxChain) return;
  if (direct && item->kind == tdAll) {
    readAll();
    end = text_.length();
    item->stamp = changes_;
    item->startOffset = 0;
    item->endOffset = (int32_t)end;
    return;
  }
  for (;;) {
    int32_t before = changes_;
    size_t encStart = 0, encEnd = text_.length();
    if (item->link >= 0) {
      ++depth;
      offsetsOf(item->link, false, encStart, encEnd);
      --depth;
      item = views_.at(i);  // the array may have grown meanwhile
    }
    // Offsets one change old still hold if they end before that change: with lastChange_ 50, an
    // end of 40 is kept and an end of 50 is measured again.
    bool stampValid = item->stamp == changes_ ||
                      (item->stamp == changes_ - 1 && item->endOffset >= 0 && item->endOffset < lastChange_);
    // An empty cached range is never reused, nor one reaching outside the enclosing range as it is
    // now.
    if (stampValid && item->startOffset < item->endOffset && encStart < encEnd &&
        (size_t)item->startOffset >= encStart && (size_t)item->endOffset <= encEnd) {
      // Renewing the stamp matters: after two further changes only the position of the last one is
      // known, and the offsets could not be kept.
      item->stamp = changes_;
      start = (size_t)item->startOffset;
      end = (size_t)item->endOffset;
      return;
    }
    computeOffsets(*item, encStart, encEnd, start, end);
    item = views_.at(i);
    // A start beyond the enclosing end collapses onto that end: characters from 8 within 10..15
    // give start 18, end 15, so 15..15. This result is not cached.
    if (end < start) {
      start = end;
      return;
    }
    if (changes_ != before) continue;  // text arrived meanwhile (reading ends at the file's end)
    item->stamp = changes_;
    item->startOffset = (int32_t)start;
    item->endOffset = (int32_t)end;
    return;
  }
}

// Starts from the enclosing range, and a case that returns early leaves it as the result, such as
// tdWords without a delimited database.
void TextSource::computeOffsets(const STextDataRep& item, size_t encStart, size_t encEnd, size_t& start,
                                size_t& end) {
  iTextDBase* d = db();
  iDelimitedDBase* dl = delimited();
  start = encStart;
  end = encEnd;
  switch (item.kind) {
    case tdCharacters:
      start = encStart + (size_t)std::max(0, item.first);
      // A range that reaches the enclosing end keeps that end and asks for more text; if some
      // arrives, offsetsOf measures again.
      if (start + (size_t)std::max(0, item.second) < encEnd)
        end = start + (size_t)std::max(0, item.second);
      else
        readMore();
      return;
    case tdWords:
      if (!dl) return;
      // fall through
    case tdParagraphs:
    case tdRows: {
      const RWCRegexp& expr = item.kind == tdWords ? dl->fieldExpr() : d->rowExpr();
      size_t last = 0;
      // Skipping first delimiters finds the start, skipping second more finds the end. In
      // "a\nb\nc\n", first 1 and second 1 give 2..3: the row without its delimiter.
      size_t from = skipMatches(expr, encStart, item.first, &last);
      start = from == RW_NPOS ? encEnd : from;
      if (item.second <= 0) {
        end = start;
      } else {
        size_t m = skipMatches(expr, start, item.second, &last);
        end = m == RW_NPOS ? text_.length() : last;
      }
      // The searches run over the whole text, so matches beyond the enclosing range are cut back
      // to it here.
      start = std::min(start, encEnd);
      end = std::min(end, encEnd);
      return;
    }
    case tdStart:
      end = start = encStart;
      return;
    case tdParagraphAppended: {
      const RWCString& row = d->rowDelimiter();
      // Two row delimiters in succession after the range enclose an empty row, and the result is
      // the empty position between them: with one-character delimiters at 5 and 6, 6..6.
      if (delimiterAt(encEnd, row) && delimiterAt(encEnd + row.length(), row))
        start = end = encEnd + row.length();
      return;
    }
    case tdWordAppended: {
      if (!dl) return;
      const RWCString& field = dl->fieldDelimiter();
      size_t after = encEnd + field.length();
      if (delimiterAt(encEnd, field) && (delimiterAt(after, field) || delimiterAt(after, d->rowDelimiter())))
        start = end = after;
      return;
    }
    case tdColumn:
    case tdColumnAlike:
    case tdColumns:
      if (encEnd == text_.length()) readMore();
      return;
    case tdAll:
      start = 0;
      end = text_.length();
      return;
    default:
      utilsAssert("Unknown Type in GetOffsets", __FILE__, __LINE__);
  }
}

// Follows the links outward: one character, word or appended kind anywhere in the chain is enough.
// imWriteFile leaves such selections to the base class.
bool TextSource::isTextRange(const TextDataIndex& index) const {
  TextDataArray& views = const_cast<TextDataArray&>(views_);
  int links = 0;
  for (STextDataRep* item = index.array() == &views_ ? index.item() : nullptr; item && links < kMaxChain;
       item = item->link >= 0 ? views.at(item->link) : nullptr, ++links) {
    switch (item->kind) {
      case tdCharacters:
      case tdWords:
      case tdStart:
      case tdParagraphAppended:
      case tdWordAppended:
        return true;
      default:
        break;
    }
  }
  return false;
}

RWCString TextSource::substring(const TextDataIndex& index) {
  long a = 0, b = 0;
  offsets(index, a, b);
  return b > a ? RWCString(text_.data() + a, (size_t)(b - a)) : RWCString("");
}

void TextSource::editRange(size_t pos, size_t removeLen, const char* text, size_t textLen) {
  edit(pos, removeLen, text, textLen);
  // Rows may have come or gone before the counted part's end: count them again.
  if (pos < counted_ || (nextChunk_ < 0 && pos <= text_.length())) {
    counted_ = countScan_ = 0;
    rowsRead_ = 0;
    countRows();
  }
}

void TextSource::insertAtEnd(const TextDataIndex& index, const char* text) {
  long a = 0, b = 0;
  offsets(index, a, b);
  std::string s = text ? text : "";
  if (!s.empty()) editRange((size_t)b, 0, s.data(), s.size());
}

// Null or empty text deletes the range, and an empty range makes this a plain insertion.
void TextSource::replaceRange(const TextDataIndex& index, const char* text) {
  long a = 0, b = 0;
  offsets(index, a, b);
  std::string s = text ? text : "";
  editRange((size_t)a, (size_t)(b - a), s.data(), s.size());
}

bool TextSource::deleteChar(const TextDataIndex& index, bool before) {
  long a = 0, b = 0;
  offsets(index, a, b);
  size_t at = before ? (size_t)b - 1 : (size_t)b;
  // With b at 0 the subtraction above has wrapped around, so this test must come before at is
  // used.
  if ((before && b == 0) || (!before && (size_t)b >= text_.length())) return false;
  editRange(at, 1, "", 0);
  return true;
}

namespace {

RWCRegexp Compiled(const char* pattern) {
  RWCRegexp expr(pattern ? pattern : "");
  if (expr.status() != RWCRegexp::OK)
    throw StoreException(std::string("Illegal search expression \"") + (pattern ? pattern : "") + "\".");
  return expr;
}

}  // namespace

// Builds the new range aside and puts it in with a single edit, so inserted text is never searched
// again. Replacing "," by ";" in "a,b,c" gives "a;b;c" and returns 2.
long TextSource::replaceAll(const TextDataIndex& index, const char* pattern, const char* with) {
  RWCRegexp expr = Compiled(pattern);
  long a = 0, b = 0;
  offsets(index, a, b);
  std::string by = with ? with : "";
  RWCString range(text_.data() + a, (size_t)(b - a));
  std::string result;
  long count = 0;
  size_t at = 0, len = 0;
  for (size_t pos; (pos = TextMatch(expr, range, at, &len)) != RW_NPOS; at = pos + len) {
    result.append(range.data() + at, pos - at);
    result += by;
    ++count;
  }
  if (count == 0) return 0;
  result.append(range.data() + at, range.length() - at);
  editRange((size_t)a, (size_t)(b - a), result.data(), result.size());
  return count;
}

bool TextSource::readFileInto(const TextDataIndex& index, const char* name) {
  std::ifstream in(name ? name : "", std::ios::binary);
  if (!in.is_open()) return false;
  std::ostringstream all;
  all << in.rdbuf();
  // An empty file sets a failure state only on the string stream, so it passes here and empties
  // the range.
  if (in.bad()) return false;
  std::string bytes = all.str();
  long a = 0, b = 0;
  offsets(index, a, b);
  editRange((size_t)a, (size_t)(b - a), bytes.data(), bytes.size());  // NUL bytes too
  return true;
}

void TextSource::writeRangeTo(const char* name, const TextDataIndex& index) {
  WriteTextFile(name ? name : "", [&](std::ostream& out) {
    RWCString s = substring(index);
    out.write(s.data(), (std::streamsize)s.length());
  });
}

// from and the result count from the start of the whole text, not of the range: with a range at
// 100 and from 120, a match 25 into the range returns 125. No match returns -1 with len 0.
long TextSource::searchRange(const TextDataIndex& index, const char* pattern, long from, bool backward,
                             long* len) {
  RWCRegexp expr = Compiled(pattern);
  long a = 0, b = 0;
  offsets(index, a, b);
  size_t n = 0;
  if (len) *len = 0;
  RWCString range(text_.data() + a, (size_t)(b - a));
  if (!backward) {
    size_t at = from < a ? 0 : (size_t)(from - a);
    size_t pos = TextMatch(expr, range, at, &n);
    if (pos == RW_NPOS) return -1;
    if (len) *len = (long)n;
    return a + (long)pos;
  }
  // Backward: the last match that ends at or before the limit.
  size_t limit = from < 0 || from > b ? range.length() : (size_t)std::max(0L, from - a);
  // Cutting the copy at the limit keeps any match from ending beyond it.
  RWCString head(range.data(), limit);
  size_t found = RW_NPOS, foundLen = 0;
  // Stepping one character on, not past the match, lets overlapping matches count: "aa" in "aaa"
  // is found at 1, not 0.
  for (size_t at = 0, pos; (pos = TextMatch(expr, head, at, &n)) != RW_NPOS; at = pos + 1) {
    found = pos;
    foundLen = n;
  }
  if (found == RW_NPOS) return -1;
  if (len) *len = (long)foundLen;
  return a + (long)found;
}
