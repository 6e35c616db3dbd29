// TextSource: chunked reading, the header, rows and columns, moves, values, edits,
// finds and the safe writing of the file.
#include "database/textsrc.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "database/idelimdb.h"
#include "database/ifixeddb.h"
#include "database/itextdb.h"
#include "store/storeexcept.h"
#include "store/valstring.h"
#include "textmatch.h"
#include "tool/idatabuffer.h"
#include "utils/rwcregexp.h"

// An empty match moves the search on by one character instead of ending it. With expression x* and
// text "abxx", offsets 0 and 1 give empty matches and offset 2 gives "xx" with *len 2. Callers
// loop by restarting at pos + len, which gets ahead because len is above zero here.
size_t TextMatch(const RWCRegexp& expr, const RWCString& text, size_t from, size_t* len) {
  while (from <= text.length()) {
    size_t pos = expr.index(text, len, from);
    if (pos == RW_NPOS) break;
    if (*len > 0) return pos;
    from = pos + 1;
  }
  *len = 0;
  return RW_NPOS;
}

namespace {

// A delimiter as a message shows it: CR, LF and TAB spelled out.
std::string Shown(const RWCString& text) {
  std::string shown;
  for (size_t i = 0; i < text.length(); ++i) {
    char c = text.data()[i];
    shown += c == '\r' ? "\\r" : c == '\n' ? "\\n" : c == '\t' ? "\\t" : std::string(1, c);
  }
  return shown;
}

std::string Trimmed(const char* p, size_t n) {
  size_t a = 0;
  while (a < n && isspace((unsigned char)p[a])) ++a;
  while (n > a && isspace((unsigned char)p[n - 1])) --n;
  return std::string(p + a, n - a);
}

}  // namespace

// One counter shared by all sources in the process, returned by reference so that a caller can
// also set it.
long& TextSource::ChunksRead() {
  static long n = 0;
  return n;
}

TextSource::TextSource(InterObjRep* owner) : TextSource(owner, true) {}

// Reads as far as the first row needs, so the field names are known once construction ends. With
// table false, the checks that refuse NUL bytes, missing row delimiters and values that do not fit
// are skipped.
TextSource::TextSource(InterObjRep* owner, bool table) : RecordSourceRep(owner), table_(table) {
  rowsRead_ = 0;
  readHash_ = kTextHashStart;
  if (iTextDBase* d = db()) readFrom_ = d->fileName();
  try {
    parseHeader();
    countRows();
  } catch (const DatabaseError&) {
    if (refusal_.empty()) throw;  // a refused file is reported by the Refresh that follows
  }
}

// fieldNames_ points into storage owned by this object. It is cleared here so that nothing running
// after this body finds pointers to destroyed strings.
TextSource::~TextSource() {
  fieldNames_ = nullptr;
  fieldCount_ = 0;
}

// Looked up on each call and null when there is no owner or it holds another kind of object, so
// callers test the result before use.
iTextDBase* TextSource::db() const {
  InterObjRep* o = owner();
  return o ? dynamic_cast<iTextDBase*>(o->ROCDataPtr(0)) : nullptr;
}
iDelimitedDBase* TextSource::delimited() const { return dynamic_cast<iDelimitedDBase*>(db()); }
iFixedDBase* TextSource::fixed() const { return dynamic_cast<iFixedDBase*>(db()); }

// ---- reading ----

bool TextSource::readChunk() {
  iTextDBase* d = db();
  // True means that new bytes were appended to text_. False means the end was reached, and
  // finishReading may then have appended a delimiter, so callers search once more after a false. A
  // torn read keeps throwing until emptyText clears torn_.
  if (nextChunk_ < 0) return false;
  if (!torn_.empty()) throw DatabaseError(torn_.c_str());
  if (table_ && pdGetOutdated()) {  // the next chunk would be another file's
    cutShort_ = true;
    finishReading();
    return false;
  }
  // The test for nextChunk_ > 0 matters: before the first chunk no version has been taken, so its
  // size says nothing yet.
  if (nextChunk_ > 0 && readBytes_ >= version_.bytes()) {
    // Every byte of the version read is in: its end, without asking the file again
    // (another program may have replaced it since).
    finishReading();
    return false;
  }
  // The next chunk starts where the last one ended, whose last bytes are read again with
  // it: a file rewritten in place in the same size and at the same time is told by them.
  const size_t overlap = nextChunk_ > 0 ? tail_.size() : 0;
  std::vector<char> buffer(kChunkSize + overlap + 1);
  TextFileVersion version;
  // If 1000 bytes are in and tail_ holds 64, the read starts at file offset 936. The first 64
  // bytes must equal tail_, and what follows them is new.
  long read = d ? d->readAt((long long)(readBytes_ - overlap), buffer.data(), kChunkSize + overlap, &version) : 0;
  if (nextChunk_ == 0) {
    // A file that cannot be read (missing at Connect, or gone since) reads as an empty one.
    if (read < 0) read = 0;
    if (!version.steady) changedWhileRead(false);
    // The first chunk fixes the version that the later chunks are compared with.
    version_ = version;
  } else if (read < 0) {
    changedWhileRead(true);
  } else if (version != version_ || (size_t)read < overlap || memcmp(buffer.data(), tail_.data(), overlap) != 0) {
    // A read shorter than the overlap must be stopped here, since the subtraction below is
    // unsigned and would wrap to a huge count.
    changedWhileRead(false);
  }
  const char* bytes = buffer.data() + overlap;
  size_t got = (size_t)read - overlap;
  if (got == 0) {
    finishReading();
    return false;
  }
  ++ChunksRead();
  if (table_ && memchr(bytes, 0, got))
    refuse("File " + d->fileName() + " cannot be read as text: it holds NUL bytes (a UTF-16 or binary file).");
  ++nextChunk_;
  // The hash and readBytes_ follow the bytes of the file, not text_. The two differ once the name
  // line is taken off, a delimiter is added or a row is edited, so text_.length() cannot serve as
  // a file offset.
  readHash_ = TextFileHash(readHash_, bytes, got);
  readBytes_ += got;
  tail_.assign(bytes + got - std::min(got, kTextTailKept), std::min(got, kTextTailKept));
  lastChange_ = (int32_t)text_.length();
  text_.append(bytes, got);
  ++changes_;
  return true;
}

// Does not return. When gone is true torn_ stays empty, so a later read may succeed; otherwise the
// stored message makes further reads fail until the text is emptied.
void TextSource::changedWhileRead(bool gone) {
  iTextDBase* d = db();
  const std::string name = d ? d->fileName() : readFrom_;
  const std::string kept = "the " + std::to_string(rowsRead_) + (rowsRead_ == 1 ? " row" : " rows") +
                           " read so far stay, but no more are read into this set, and it is not written over "
                           "the file. Refresh reads the file as it is now.";
  if (gone)  // perhaps held for a moment: the next read tries again
    throw DatabaseError(("File " + name + " can no longer be read (deleted, or held by another program): " + kept)
                            .c_str());
  torn_ = "File " + name +
          " changed while its rows were read (another program, or another Dynaset's UpdateAll, wrote it): the "
          "rest would come from another version of it, so " + kept;
  throw DatabaseError(torn_.c_str());
}

bool TextSource::endsWithDelimiter() const {
  iTextDBase* d = db();
  if (!d || text_.isNull()) return false;
  // Only a short stretch at the end is searched, forward and match by match. The answer is true
  // when one of these matches stops exactly at the end of the text.
  size_t from = text_.length() > kTextDelimiterReach ? text_.length() - kTextDelimiterReach : 0;
  size_t len = 0;
  for (size_t pos; (pos = TextMatch(d->rowExpr(), text_, from, &len)) != RW_NPOS; from = pos + len)
    if (pos + len == text_.length()) return true;
  return false;
}

// The end of the file: the last row gets its delimiter, and nothing more is read.
void TextSource::finishReading() {
  iTextDBase* d = db();
  // A negative nextChunk_ is what the other methods test for "no more to read". It also lets them
  // accept a delimiter that touches the end of the text, since nothing can lengthen it now.
  nextChunk_ = -1;
  flags_ |= kReadComplete;
  if (d && !text_.isNull() && !endsWithDelimiter()) {
    lastChange_ = (int32_t)text_.length();
    // The offset is remembered so that a delimiter added here can be told from one the file really
    // had; checkIsText and parseHeader depend on that.
    appendedAt_ = text_.length();
    text_.append(d->rowDelimiter());
    ++changes_;
  }
}

int TextSource::readMore() {
  if (nextChunk_ < 0) return 0;
  bool got = readChunk();
  // The header comes before the count: parseHeader may take the name line out of text_, and
  // countRows would otherwise count it as a row. Counting also runs after a false from readChunk,
  // because the last row may have just become complete.
  if (!(flags_ & kHeaderParsed)) parseHeader();
  countRows();
  return got ? 1 : 0;
}

void TextSource::readAll() {
  while (readMore()) {
  }
}

void TextSource::countRows() {
  iTextDBase* d = db();
  if (!d) return;
  bool complete = nextChunk_ < 0;
  // counted_ is the offset behind the last row counted, and countScan_ is where the next search
  // may start. They are kept apart so that a long unfinished row is not searched from its start
  // with each chunk.
  size_t from = std::max(counted_, countScan_);
  for (;;) {
    size_t len = 0;
    size_t pos = TextMatch(d->rowExpr(), text_, from, &len);
    // A delimiter touching the end of the text waits for the next chunk, as it may continue there.
    // If the expression takes CR with an optional LF and the text ends in CR, counting now would
    // leave the LF to begin the next row.
    if (pos == RW_NPOS || (pos + len >= text_.length() && !complete)) break;
    ++rowsRead_;
    counted_ = from = pos + len;
  }
  size_t tail = text_.length() > kTextDelimiterReach ? text_.length() - kTextDelimiterReach : 0;
  // With 1000 characters in the text, counted_ at 400 and no further match, the next search starts
  // at 744, which is 256 before the end.
  countScan_ = std::max(counted_, tail);
  // A last row whose RowDelimiter is no match of the expression still counts.
  if (complete && counted_ < text_.length()) {
    ++rowsRead_;
    counted_ = countScan_ = text_.length();
  }
}

void TextSource::setNames(const std::vector<std::string>& names) {
  names_ = names;
  // The pointers refer to the strings in names_, so they are rebuilt whenever the names are
  // replaced, and pointers taken earlier are no longer valid. fieldCount_ is kept equal to the
  // number of names.
  namePointers_.clear();
  for (std::string& n : names_) namePointers_.push_back(&n[0]);
  fieldNames_ = namePointers_.empty() ? nullptr : namePointers_.data();
  fieldCount_ = (int32_t)names_.size();
}

std::string TextSource::fieldName(long i) const { return "FIELD_" + std::to_string(i); }

void TextSource::parseHeader() {
  // The flag is set first and chunks are taken with readChunk, not readMore, so the header is not
  // entered again while it reads. Rows are left to the caller's countRows, which must follow.
  flags_ |= kHeaderParsed;
  setNames({});
  iTextDBase* d = db();
  if (!d) return;
  size_t len = 0;
  size_t end = TextMatch(d->rowExpr(), text_, 0, &len);
  // Reads until the first row delimiter is certain: found and not touching the end of the text, or
  // found with no chunks left.
  while (end == RW_NPOS || (end + len >= text_.length() && nextChunk_ >= 0)) {
    if (!readChunk() && nextChunk_ < 0) {
      end = TextMatch(d->rowExpr(), text_, 0, &len);
      break;
    }
    end = TextMatch(d->rowExpr(), text_, 0, &len);
  }
  if (table_) checkIsText(end);
  size_t lineEnd = end == RW_NPOS ? text_.length() : end;
  RWCString line(text_.data(), lineEnd);

  long count = 0;
  if (iFixedDBase* f = fixed()) {
    count = f->pdGetFieldCount();
  } else if (iDelimitedDBase* dl = delimited()) {
    // A line has one field more than it has delimiters: two matches in "a,b,c" give 3, and an
    // empty line gives 1.
    count = 1;
    size_t flen = 0;
    for (size_t at = 0, pos; (pos = TextMatch(dl->fieldExpr(), line, at, &flen)) != RW_NPOS; at = pos + flen)
      ++count;
  }
  std::vector<std::string> names;
  withNameLine_ = d->firstLineAsFieldNames();
  if (!d->firstLineAsFieldNames() || d->fileName().empty() || text_.isNull()) {
    for (long i = 0; i < count; ++i) names.push_back(fieldName(i));
    setNames(names);
    return;
  }
  if (iFixedDBase* f = fixed()) {
    size_t at = 0;
    for (long i = 0; i < count; ++i) {
      size_t w = (size_t)f->width(i);
      // Both ends are clamped for a name line shorter than the columns. With widths 5 and 5 and
      // the line "Name", the first name is cut from 0 to 4 and the second from 4 to 4, which is
      // empty.
      size_t a = std::min(at, line.length());
      size_t b = std::min(at + w, line.length());
      names.push_back(Trimmed(line.data() + a, b - a));
      at += w;
    }
  } else if (iDelimitedDBase* dl = delimited()) {
    size_t flen = 0, at = 0;
    for (long i = 0; i < count; ++i) {
      size_t pos = TextMatch(dl->fieldExpr(), line, at, &flen);
      size_t stop = pos == RW_NPOS ? line.length() : pos;
      names.push_back(Trimmed(line.data() + at, stop - at));
      // After the last delimiter at stands at the line's end, so a name still to be cut comes out
      // empty.
      at = pos == RW_NPOS ? line.length() : pos + flen;
    }
  }
  setNames(names);
  size_t lineLen = end == RW_NPOS ? text_.length() : end + len;
  nameLine_.assign(text_.data(), lineLen);
  // Compared before the edit below, which removes that delimiter and so resets appendedAt_.
  nameLineAppended_ = end != RW_NPOS && end == appendedAt_;
  bool edited = edited_;  // taking the name line off is no edit of the file
  edit(0, lineLen, "", 0);
  edited_ = edited;
}

// Leaves an empty source that counts as completely read, then throws. refusal_ is set before the
// throw because the constructor tells a refused file from other errors by it.
void TextSource::refuse(const std::string& why) {
  refusal_ = why;
  text_ = "";
  ++changes_;
  nextChunk_ = -1;
  counted_ = countScan_ = 0;
  rowsRead_ = 0;
  flags_ |= kReadComplete;
  edited_ = false;
  appendedAt_ = kTextNowhere;
  invalidateCurrent();
  throw DatabaseError(refusal_.c_str());
}

void TextSource::checkIsText(size_t end) {
  iTextDBase* d = db();
  // An end that differs from appendedAt_ is a delimiter found in the file itself, which shows that
  // the row expression fits the file.
  if (!d || end == RW_NPOS || end != appendedAt_) return;
  // The only delimiter is the one added at the end: a file of several lines cut by
  // some other line end would read as one row (or one name line) holding them all.
  if (!memchr(text_.data(), '\r', end) && !memchr(text_.data(), '\n', end)) return;
  refuse("File " + d->fileName() + " has several lines but no row delimiter \"" + Shown(d->rowExprText()) +
         "\": set RowDelimiter or RowDelimiterExpr to the file's line end.");
}

// ---- rows and columns ----

size_t TextSource::findRowDelimiter(size_t from, size_t* len) {
  iTextDBase* d = db();
  *len = 0;
  return d ? findForward(d->rowExpr(), from, len) : RW_NPOS;
}

size_t TextSource::findForward(const RWCRegexp& expr, size_t from, size_t* len) {
  *len = 0;
  // Searches the text already read and takes in more chunks as needed. A match touching the end is
  // not accepted while chunks remain, since the following bytes could lengthen it.
  size_t scan = from;
  for (;;) {
    size_t pos = TextMatch(expr, text_, scan, len);
    if (pos != RW_NPOS && (pos + *len < text_.length() || nextChunk_ < 0)) return pos;
    size_t before = text_.length();
    // When nothing more comes, the text may still have gained the closing delimiter, hence one
    // last search.
    if (!readMore()) return TextMatch(expr, text_, scan, len);
    // A match not found so far can only start near the old end of the text.
    if (pos == RW_NPOS)
      scan = std::max(scan, before > kTextDelimiterReach ? before - kTextDelimiterReach : 0);
    else
      scan = pos;
  }
}

// Gives the row starting at pos, which must be a row start. A delimLen of 0 marks a last row with
// nothing behind it, and nextRow and rowAt stop on it. On false, row is left as it was.
bool TextSource::rowFrom(size_t pos, Span& row) {
  size_t len = 0;
  size_t m = findRowDelimiter(pos, &len);
  if (m == RW_NPOS) {
    if (pos >= text_.length()) return false;
    row.start = pos;
    row.end = text_.length();
    row.delimLen = 0;
    return true;
  }
  row.start = pos;
  row.end = m;
  row.delimLen = len;
  return true;
}

bool TextSource::rowAt(long n, Span& row) {
  if (n < 0 || !db()) return false;
  size_t pos = 0;
  long skip = n;
  // Walks forward from the cached current row when it can, otherwise from the start of the text.
  // From current row 10 to row 13, pos starts at row 11 and skip is 2, so two delimiters are
  // passed. An earlier row costs a walk from offset 0.
  if (currentValid_ && currentRecord_ >= 0 && n >= currentRecord_) {
    if (n == currentRecord_) {
      row = currentRow_;
      return true;
    }
    if (currentRow_.delimLen == 0) return false;
    pos = currentRow_.end + currentRow_.delimLen;
    skip = n - currentRecord_ - 1;
  }
  for (; skip > 0; --skip) {
    size_t len = 0;
    size_t m = findRowDelimiter(pos, &len);
    if (m == RW_NPOS) return false;
    pos = m + len;
  }
  return rowFrom(pos, row);
}

bool TextSource::nextRow(Span& row) {
  if (row.delimLen == 0) return false;
  return rowFrom(row.end + row.delimLen, row);
}

// A negative rowCount runs to the end of the file and reads all of it; 0 gives no rows. The spans
// are offsets into text_ and go stale behind an edit, which is why callers change the rows from
// last to first.
std::vector<std::pair<long, TextSource::Span>> TextSource::rowsOf(const Extent& e) {
  std::vector<std::pair<long, Span>> rows;
  Span row;
  if (e.rowCount == 0 || !rowAt(e.firstRow, row)) return rows;
  long n = e.firstRow;
  do {
    rows.emplace_back(n, row);
    ++n;
  } while ((e.rowCount < 0 || n < e.firstRow + e.rowCount) && nextRow(row));
  return rows;
}

// Gives the span of count columns, with the delimiters between them but not the one after. For
// "a,b,c" at offset 100, column 1 with count 1 gives 102 to 103. A negative count gives the whole
// row, and a column beyond the row's end gives an empty span there.
void TextSource::cutColumns(const Span& row, long first, long count, size_t& start, size_t& end) {
  start = row.start;
  end = row.end;
  if (count < 0) return;
  if (iFixedDBase* f = fixed()) {
    start = std::min(row.start + (size_t)f->widthOf(0, first), row.end);
    end = std::min(start + (size_t)f->widthOf(first, count), row.end);
    return;
  }
  iDelimitedDBase* dl = delimited();
  if (!dl) return;
  RWCString line(text_.data() + row.start, row.end - row.start);
  size_t at = 0, len = 0;
  for (long i = 0; i < first; ++i) {
    size_t pos = TextMatch(dl->fieldExpr(), line, at, &len);
    if (pos == RW_NPOS) {
      start = row.end;
      return;
    }
    at = pos + len;
  }
  start = row.start + at;
  if (count == 0) {
    end = start;
    return;
  }
  for (long i = 0; i < count; ++i) {
    size_t pos = TextMatch(dl->fieldExpr(), line, at, &len);
    if (pos == RW_NPOS) return;  // the row's end
    if (i == count - 1) {
      end = row.start + pos;
      return;
    }
    at = pos + len;
  }
}

// ---- edits ----

void TextSource::edit(size_t pos, size_t removeLen, const char* text, size_t textLen) {
  // Changes to rows pass through here so that the stored offsets move with the text. rowsRead_ is
  // not adjusted, so callers that add or remove rows must do it.
  text_.replace(pos, removeLen, text, textLen);
  edited_ = true;
  // With the added delimiter at 20, replacing 3 characters at 5 by 5 others moves it to 22.
  if (appendedAt_ != kTextNowhere)  // an edit up to the added delimiter moves it; any other drops it
    appendedAt_ = pos + removeLen <= appendedAt_ ? appendedAt_ - removeLen + textLen : kTextNowhere;
  ++changes_;
  lastChange_ = (int32_t)pos;
  // Text inserted exactly at counted_ stays behind it, so countRows would still count it. imAddNew
  // moves the counters itself for that reason.
  if (pos < counted_) counted_ = pos + removeLen <= counted_ ? counted_ - removeLen + textLen : pos + textLen;
  if (pos < countScan_) countScan_ = counted_;
  if (!currentValid_ || pos > currentRow_.end) return;  // behind the current row: it stays
  if (pos >= currentRow_.start && pos + removeLen <= currentRow_.end) {
    currentRow_.end = currentRow_.end - removeLen + textLen;  // inside it
    return;
  }
  // Just the cached span is dropped. currentRecord_ keeps its number, and rowAt finds the row
  // again by counting from the start.
  currentValid_ = false;
}

void TextSource::setCurrent(long n) {
  moveCurrentRecord(n);
  currentRecord_ = (int32_t)n;
}

void TextSource::moveTo(long n) {
  if (n < 0) {
    invalidateCurrent();
    setCurrent(-1);
    return;
  }
  Span row;
  // The row is looked up before the current record changes, because rowAt uses the old position as
  // its starting point.
  if (rowAt(n, row)) {
    setCurrent(n);
    currentRow_ = row;
    currentValid_ = true;
    return;
  }
  invalidateCurrent();
  // The failed lookup has read to the end, so rowsRead_ is the full count. With 3 rows, a move to
  // 7 ends at 3, one behind the last row.
  setCurrent(std::min(n, (long)rowsRead_));
}

// Three delimited fields with a comma and CR LF give ",,\r\n". One field gives just the row
// delimiter. In the other case the row is the empty text of each column in turn.
std::string TextSource::blankRow() {
  std::string row;
  if (iDelimitedDBase* dl = delimited()) {
    for (long i = 1; i < fieldCount_; ++i)
      row.append(dl->fieldDelimiter().data(), dl->fieldDelimiter().length());
  } else if (iTextDBase* d = db()) {
    for (long i = 0; i < fieldCount_; ++i) {
      ValString empty(d->emptyColumnText(i));
      row += empty.str();
    }
  }
  if (iTextDBase* d = db()) row.append(d->rowDelimiter().data(), d->rowDelimiter().length());
  return row;
}

// ---- the record source's operations ----

void TextSource::pdSetFieldIndex(long i) { fieldIndex_ = (int16_t)i; }
long TextSource::pdGetFieldIndex() { return fieldIndex_; }

long TextSource::pdGetFieldMaxLength() {
  iFixedDBase* f = fixed();
  return f ? f->width(fieldIndex_) : 0;
}

void TextSource::pdSetRecordSource(const char*) {}
void TextSource::imEdit() {}

void TextSource::imRefresh() {
  iTextDBase* d = db();
  if (!d) return;
  d->openFile();  // the file as it is now
  emptyText();
  refusal_.clear();
  fieldIndex_ = 0;
  // emptyText leaves this flag and the field names alone, so it is cleared here to have the header
  // read again.
  flags_ &= (uint8_t)~kHeaderParsed;
  parseHeader();
  countRows();
  currentRecord_ = -2;  // so that the move below reaches the current-record view
  moveTo(0);
}

void TextSource::imClearText() { emptyText(); }

// No text, no rows, and the file to be read again from its start.
void TextSource::emptyText() {
  // The counters and offsets below describe text_ and must return to zero with it. Setting
  // nextChunk_ to 0 also makes the next read take a new version of the file instead of comparing
  // with the old one.
  text_ = "";
  ++changes_;
  lastChange_ = 0;
  nextChunk_ = 0;
  counted_ = countScan_ = 0;
  rowsRead_ = 0;
  flags_ &= (uint8_t)~kReadComplete;
  edited_ = namesEdited_ = nameLineAppended_ = false;
  nameLine_.clear();
  appendedAt_ = kTextNowhere;
  invalidateCurrent();
  readHash_ = kTextHashStart;
  readBytes_ = 0;
  version_ = TextFileVersion();
  tail_.clear();
  torn_.clear();
  cutShort_ = false;
  sameFileAs_.clear();
  if (iTextDBase* d = db()) readFrom_ = d->fileName();
}

// Answers -1 for true and 0 for false. It compares the name now set with the one the text was read
// from.
long TextSource::pdGetOutdated() {
  iTextDBase* d = db();
  if (!d || d->fileName() == readFrom_ || (!sameFileAs_.empty() && d->fileName() == sameFileAs_)) return 0;
  // The same file under another spelling (.\people.txt, the full path, another case).
  if (!iTextDBase::SameFile(d->fileName(), readFrom_)) return -1;
  sameFileAs_ = d->fileName();  // asked again for every chunk read
  return 0;
}

void TextSource::imMoveNext() {
  if (takeUnvisited() && currentRecord_ >= 0) {
    moveTo(currentRecord_);  // the row that took the deleted one's place
    return;
  }
  if (pdGetEOF()) return;
  if (currentRecord_ < 0) {
    imMoveFirst();
    return;
  }
  moveTo(currentRecord_ + 1);
}

void TextSource::imMoveFirst() { moveTo(0); }

void TextSource::imMovePrev() {
  if (currentRecord_ < 0) return;
  if (currentRecord_ == 0) {
    moveTo(-1);
    return;
  }
  iTextDBase* d = db();
  // Stepping back through moveTo would count from the start of the file, so the row before is cut
  // directly here when the current span is known.
  if (currentValid_ && d && currentRow_.start > 0) {
    // The delimiter ending the row before: the last match that ends at this row's start,
    // searched forward over a short stretch so that it is cut as reading cuts it.
    size_t from = currentRow_.start > kTextDelimiterReach ? currentRow_.start - kTextDelimiterReach : 0;
    size_t end = RW_NPOS, len = 0;
    RWCString head(text_.data(), currentRow_.start);
    for (size_t pos; (pos = TextMatch(d->rowExpr(), head, from, &len)) != RW_NPOS; from = pos + len)
      if (pos + len == head.length()) end = pos;
    if (end != RW_NPOS) {
      Span row;
      row.end = end;
      row.delimLen = currentRow_.start - end;
      size_t plen = 0;
      size_t prev = end > 0 ? text_.p_index(d->rowExpr(), &plen, end) : RW_NPOS;
      row.start = prev == RW_NPOS || plen == 0 ? 0 : prev + plen;
      setCurrent(currentRecord_ - 1);
      currentRow_ = row;
      currentValid_ = true;
      return;
    }
  }
  moveTo(currentRecord_ - 1);
}

void TextSource::imMoveLast() {
  readAll();
  flags_ |= kReadComplete;
  // With no rows this is a move to -1, before the first row.
  moveTo(rowsRead_ - 1);
}

void TextSource::imMoveRandom(long row) { moveTo(row); }

ValStringRep* TextSource::pdGetValue(const TextDataIndex& index) {
  iTextDBase* d = db();
  if (!d) return new ValStringRep("");
  if (isTextRange(index)) {
    RWCString range = substring(index);
    return new ValStringRep(range.data(), range.length());
  }
  Extent e = extentOf(index);
  std::string value;
  bool firstRow = true;
  for (auto& r : rowsOf(e)) {
    // Rows are joined with RowDelimiter, whatever match of the expression separates them in the
    // text, and none follows the last row.
    if (!firstRow) value.append(d->rowDelimiter().data(), d->rowDelimiter().length());
    firstRow = false;
    size_t a = 0, b = 0;
    cutColumns(r.second, e.firstCol, e.colCount, a, b);
    value.append(text_.data() + a, b - a);
  }
  return new ValStringRep(value);
}

void TextSource::pdSetValue(const char* text, const TextDataIndex& index) {
  iTextDBase* d = db();
  if (!d) return;
  if (isTextRange(index)) {
    replaceRange(index, text);
    return;
  }
  Extent e = extentOf(index);
  if (!e.wholeRows() && e.firstCol >= fieldCount_)
    throw DatabaseError("Attempt to modify non-existant Column");
  auto rows = rowsOf(e);
  if (rows.empty()) RaiseNoRow("Modify");
  long columns = e.wholeRows() ? fieldCount_ : std::min((long)e.colCount, (long)fieldCount_ - e.firstCol);
  RWCString all(text ? text : "");
  size_t at = 0;
  struct Change {
    size_t start, end;
    RWCString piece;
  };
  // All pieces are cut and checked before the first edit, so a refused value leaves the text
  // unchanged.
  std::vector<Change> changes;
  for (size_t i = 0; i < rows.size(); ++i) {
    RWCString piece;
    size_t len = 0;
    // The last row takes all the remaining text, and a delimiter left in it is refused by
    // checkNoRowBreak. Rows without a piece become empty: "x\r\ny" for three rows gives "x", "y"
    // and "".
    size_t cut = i + 1 < rows.size() ? TextMatch(d->rowExpr(), all, at, &len) : RW_NPOS;
    if (at < all.length()) piece = RWCString(all.data() + at, (cut == RW_NPOS ? all.length() : cut) - at);
    at = cut == RW_NPOS ? all.length() : cut + len;
    checkNoRowBreak(piece, e.firstCol);
    // The length is checked before fitTextToColumns can alter the piece, while checkReadsBack
    // below tests the bytes that will really go in. Both are for a single column, as a value for
    // several may hold field delimiters.
    if (e.colCount == 1) checkFits(piece, e.firstCol);
    d->fitTextToColumns(piece, e.firstCol, std::max(columns, 1L), true);
    Change c;
    cutColumns(rows[i].second, e.firstCol, e.colCount, c.start, c.end);
    if (e.colCount == 1) checkReadsBack(rows[i].second, c.start, c.end, piece, e.firstCol);
    c.piece = piece;
    changes.push_back(c);
  }
  // From the last row to the first, so that the offsets of the changes still to come stay right.
  for (auto it = changes.rbegin(); it != changes.rend(); ++it)
    edit(it->start, it->end - it->start, it->piece.data(), it->piece.length());
}

std::string TextSource::valueOfField(long column) const {
  return "The value of field " + (column >= 0 && column < fieldCount_ ? names_[(size_t)column] : fieldName(column));
}

void TextSource::checkNoRowBreak(const RWCString& value, long firstColumn) {
  iTextDBase* d = db();
  if (!table_ || !d) return;
  // The first place where the value would end its row: a line end (CR or LF, which any
  // reader of the file takes for one), the RowDelimiter, or a match of RowDelimiterExpr.
  size_t at = RW_NPOS, len = 0;
  for (size_t i = 0; i < value.length() && at == RW_NPOS; ++i)
    if (value.data()[i] == '\r' || value.data()[i] == '\n') at = i, len = 1;
  size_t mlen = 0;
  size_t m = TextMatch(d->rowExpr(), value, 0, &mlen);
  // On a tie the delimiter wins over the bare line end. In "ab\r\ncd" the loop finds CR at 2 with
  // length 1, and a match of CR LF at 2 replaces it with length 2, so the message shows the whole
  // delimiter.
  if (m != RW_NPOS && m <= at) at = m, len = mlen;
  size_t lit = d->rowDelimiter().length() ? value.index(d->rowDelimiter()) : RW_NPOS;
  if (lit != RW_NPOS && lit <= at) at = lit, len = d->rowDelimiter().length();
  if (at == RW_NPOS) return;
  // The field it falls in, for a value given to several columns.
  long column = firstColumn;
  if (iFixedDBase* f = fixed()) {
    // With widths of 5 and the break at 7, end goes from 5 to 10 and the second of the columns is
    // named.
    for (size_t end = (size_t)f->width(column); at >= end && column + 1 < fieldCount_;)
      end += (size_t)f->width(++column);
  } else if (iDelimitedDBase* dl = delimited()) {
    size_t flen = 0;
    for (size_t from = 0, pos; (pos = TextMatch(dl->fieldExpr(), value, from, &flen)) != RW_NPOS && pos < at;
         from = pos + flen)
      ++column;
  }
  RWCString found(value.data() + at, len);
  bool delimiter = (m == at && mlen == len) || (lit == at && d->rowDelimiter().length() == len);
  throw DatabaseError((valueOfField(column) + (delimiter ? " holds the row delimiter \"" : " holds a line end \"") +
                       Shown(found) + "\": the file cannot hold it.")
                          .c_str());
}

// Catches a value that forms a delimiter only together with its neighbours. With "||" as
// delimiter, putting "a|" in the middle of "x||b||y" gives "x||a|||y", which is cut as "x", "a"
// and "|y". The count is still 3 but the field reads "a", so it is refused.
void TextSource::checkReadsBack(const Span& row, size_t start, size_t end, const RWCString& value, long column) {
  iDelimitedDBase* dl = delimited();
  if (!table_ || !dl || column < 0) return;
  // The fields of a line, cut as reading cuts them.
  auto fields = [&](const RWCString& line) {
    std::vector<std::string> cut;
    size_t at = 0, len = 0;
    for (size_t pos; (pos = TextMatch(dl->fieldExpr(), line, at, &len)) != RW_NPOS; at = pos + len)
      cut.emplace_back(line.data() + at, pos - at);
    cut.emplace_back(line.data() + at, line.length() - at);
    return cut;
  };
  RWCString before(text_.data() + row.start, row.end - row.start);
  const size_t count = fields(before).size();
  if ((long)count <= column) return;  // a ragged row: the value goes after its end
  std::string line(text_.data() + row.start, start - row.start);
  line.append(value.data(), value.length());
  line.append(text_.data() + end, row.end - end);
  std::vector<std::string> after = fields(RWCString(line.data(), line.size()));
  if (after.size() == count && after[(size_t)column] == std::string(value.data(), value.length())) return;
  std::string readBack = (size_t)column < after.size() ? after[(size_t)column] : std::string();
  throw DatabaseError((valueOfField(column) + " would run into the field delimiter \"" +
                       Shown(dl->fieldDelimiter()) + "\" beside it and read back as \"" + Shown(readBack.c_str()) +
                       "\": the file cannot hold it.")
                          .c_str());
}

void TextSource::setValueBytes(const char* text, size_t length, const TextDataIndex& index) {
  // pdSetValue takes a C string, which would end at the first NUL and lose the rest unnoticed. The
  // length given here lets a table refuse such a value first.
  const char* nul = text && table_ ? (const char*)memchr(text, 0, length) : nullptr;
  if (nul && !isTextRange(index)) {
    Extent e = extentOf(index);
    long column = e.wholeRows() ? 0 : e.firstCol;
    if (iDelimitedDBase* dl = delimited()) {  // the field the Chr(0) falls in
      RWCString before(text, (size_t)(nul - text));
      size_t flen = 0;
      for (size_t from = 0, pos; (pos = TextMatch(dl->fieldExpr(), before, from, &flen)) != RW_NPOS;
           from = pos + flen)
        ++column;
    } else if (iFixedDBase* f = fixed()) {
      for (size_t end = (size_t)f->width(column); (size_t)(nul - text) >= end && column + 1 < fieldCount_;)
        end += (size_t)f->width(++column);
    }
    throw DatabaseError((valueOfField(column) + " holds Chr(0): the file cannot hold it.").c_str());
  }
  pdSetValue(text, index);
}

void TextSource::imModifyData(const TextDataIndex& index, iDataBuffer* buffer) {
  ValString text(buffer ? buffer->imGetString() : new ValStringRep(""));
  setValueBytes(text.c_str(), text.length(), index);
}

void TextSource::checkFits(const RWCString& value, long column) {
  if (!table_ || column < 0 || column >= fieldCount_) return;
  const std::string field = valueOfField(column);
  if (iFixedDBase* f = fixed()) {
    long width = f->width(column);
    // A value exactly as long as the width fits.
    if ((long)value.length() > width)
      throw DatabaseError((field + " is longer than its " + std::to_string(width) +
                           " characters: the file cannot hold it.").c_str());
  } else if (iDelimitedDBase* dl = delimited()) {
    size_t len = 0;
    if (TextMatch(dl->fieldExpr(), value, 0, &len) != RW_NPOS)
      throw DatabaseError((field + " holds the field delimiter \"" + Shown(dl->fieldDelimiter()) +
                           "\": the file cannot hold it.").c_str());
  }
}

void TextSource::imAddColumn(const TextDataIndex& index) {
  iTextDBase* d = db();
  if (!d) return;
  Extent e = extentOf(index);
  ValString empty(d->emptyColumnText(fieldCount_));
  auto rows = rowsOf(e);
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    size_t a = 0, b = 0;
    cutColumns(it->second, e.firstCol, e.colCount, a, b);
    // The new column's text goes in behind the columns the index selects, in the selected rows.
    // Going from the last row back keeps the remaining spans right.
    edit(b, 0, empty.c_str(), empty.str().length());
  }
  std::vector<std::string> names = names_;
  // The name and the empty text above both use the old fieldCount_, which is the new column's
  // index until setNames raises it.
  names.push_back(fieldName(fieldCount_));
  setNames(names);
  edited_ = namesEdited_ = true;
}

void TextSource::imAddNew() {
  iTextDBase* d = db();
  if (!d) return;
  // The new row belongs behind the last row of the file, so the whole file must be in first.
  readAll();
  if (!text_.isNull() && !endsWithDelimiter()) {
    edit(text_.length(), 0, d->rowDelimiter().data(), d->rowDelimiter().length());
    countRows();
  }
  std::string blank = blankRow();
  size_t pos = text_.length();
  edit(pos, 0, blank.data(), blank.length());
  ++rowsRead_;
  // The row was counted by hand just above; moving both offsets behind it keeps countRows from
  // counting it again.
  counted_ = countScan_ = text_.length();
  Span row;
  row.start = pos;
  row.delimLen = d->rowDelimiter().length();
  // The span excludes the delimiter. A blank ",,\r\n" added at 20 makes the text 24 long and the
  // row 20 to 22.
  row.end = text_.length() - row.delimLen;
  setCurrent(rowsRead_ - 1);
  currentRow_ = row;
  currentValid_ = true;
}

void TextSource::imAddAt(long n) {
  iTextDBase* d = db();
  if (!d) return;
  if (n < 0) n = 0;
  Span row;
  if (!rowAt(n, row)) {
    imAddNew();
    return;
  }
  std::string blank = blankRow();
  // Decided before the edit, which moves counted_. A row added beyond the counted part is left for
  // countRows to count.
  bool counted = row.start < counted_;
  edit(row.start, 0, blank.data(), blank.length());
  if (counted) ++rowsRead_;
  Span added;
  added.start = row.start;
  added.delimLen = d->rowDelimiter().length();
  added.end = row.start + blank.length() - added.delimLen;
  setCurrent(n);
  currentRow_ = added;
  currentValid_ = true;
}

void TextSource::imDelete() {
  Span row;
  if (currentRecord_ < 0 || !rowAt(currentRecord_, row)) return;
  bool counted = row.end + row.delimLen <= counted_ && row.delimLen > 0;
  invalidateCurrent();
  edit(row.start, row.end + row.delimLen - row.start, "", 0);
  if (counted && rowsRead_ > 0) --rowsRead_;
  Span next;
  // The following row now starts where the deleted one did and takes over its number, so
  // currentRecord_ stays. If there is none, the position becomes one behind the last row.
  if (rowFrom(row.start, next)) {
    currentRow_ = next;
    currentValid_ = true;
  } else {
    setCurrent(rowsRead_);
  }
}

void TextSource::imDeleteAll(const TextDataIndex& index) {
  Extent e = extentOf(index);
  auto rows = rowsOf(e);
  invalidateCurrent();
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    const Span& row = it->second;
    // Whole rows go together with their delimiters, while columns lose just their text: deleting
    // column 1 of "a,b,c" leaves "a,,c".
    if (e.wholeRows()) {
      bool counted = row.end + row.delimLen <= counted_ && row.delimLen > 0;
      edit(row.start, row.end + row.delimLen - row.start, "", 0);
      if (counted && rowsRead_ > 0) --rowsRead_;
    } else {
      size_t a = 0, b = 0;
      cutColumns(row, e.firstCol, e.colCount, a, b);
      edit(a, b - a, "", 0);
    }
  }
}

// ---- finds ----

void TextSource::find(const char* target, const TextDataIndex& index, long limit, bool backward) {
  RWCRegexp expr(target ? target : "");
  if (expr.status() != RWCRegexp::OK) {
    setNoMatch(true);
    throw StoreException(std::string("Illegal find expression \"") + (target ? target : "") + "\".");
  }
  Extent e = extentOf(index);
  long first = e.firstRow;
  // The limit has two meanings: going forward it is the first row to look at, going backward the
  // row to stop before. A value of -1 sets no limit.
  if (!backward && limit > first) first = limit;  // FindNext: after the current row
  long found = -1;
  Span row;
  if (e.rowCount != 0 && rowAt(first, row)) {
    for (long n = first;; ++n) {
      if (e.rowCount >= 0 && n >= e.firstRow + e.rowCount) break;
      if (backward && limit >= 0 && n >= limit) break;
      size_t a = 0, b = 0;
      cutColumns(row, e.firstCol, e.colCount, a, b);
      size_t len = 0;
      if (expr.index(RWCString(text_.data() + a, b - a), &len, 0) != RW_NPOS) {
        found = n;
        // A backward find also walks forward, since rows are cut in that direction, and keeps the
        // last hit. From row 5 with hits in rows 1 and 3, the answer is 3.
        if (!backward) break;
      }
      if (!nextRow(row)) break;
    }
  }
  setNoMatch(found < 0);
  // Without a hit the current row stays where it was.
  if (found >= 0) moveTo(found);
}

void TextSource::imFindFirst(const char* target, const TextDataIndex& index) {
  find(target, index, -1, false);
}
void TextSource::imFindNext(const char* target, const TextDataIndex& index) {
  bool unvisited = takeUnvisited();
  // After a deletion the current row may be one not yet visited, so the search starts on it
  // instead of behind it. From before the first row, -1 + 1 starts at row 0.
  find(target, index, currentRecord_ + (unvisited ? 0 : 1), false);
}
void TextSource::imFindLast(const char* target, const TextDataIndex& index) { find(target, index, -1, true); }
void TextSource::imFindPrev(const char* target, const TextDataIndex& index) {
  // Before the first row the limit is 0, not -1, so that nothing is searched instead of
  // everything.
  find(target, index, currentRecord_ < 0 ? 0 : currentRecord_, true);
}

// ---- writing ----

void TextSource::imUpdate() { writeFile(true); }
void STextSource::imUpdate() { writeFile(false); }
// The file writing itself: textsrc_write.cpp.

void TextSource::reserved59() {}
void TextSource::reserved60() {}
int TextSource::reserved61() { return 1; }
void TextSource::reserved62() {}
int TextSource::reserved63() { return 1; }
int TextSource::reserved64() { return 1; }
int TextSource::reserved65() { return 1; }
