// OdbcSource: new rows, deleting, writing the current row and the held-back changes, and
// locking.
#include "database/odbcsrc.h"

#include <string>
#include <vector>

#include "database/iodbcdbase.h"
#include "dbapi/jxcolumns.h"
#include "dbapi/jxedit.h"
#include "dbapi/jxerrors.h"
#include "dbapi/jxfind.h"
#include "dbapi/jxstatement.h"
#include "dbapi/jxtransact.h"
#include "dbapi/jxvalues.h"
#include "store/storeexcept.h"

namespace {

// A statement of the record source's own text, ended when it goes.
struct SideStatement {
  explicit SideStatement(int16_t handle) : h(handle) {}
  ~SideStatement() {
    if (h) jxEndSQL(h);
  }
  SideStatement(const SideStatement&) = delete;
  SideStatement& operator=(const SideStatement&) = delete;
  int16_t h;
};

// Types whose values the database compares exactly as their text reads: text and
// integers.
bool ComparedExactly(int16_t type) { return type == 1 || type == 2 || type == 4 || type == 5; }

// The library's lengths of a NULL value and of a value cut at the maximum length.
enum ValueLength : int32_t { kNullLength = -2, kCutLength = -1 };

// The text of column (from 1) of h's current row into *text; left alone for NULL and for
// a value too long to be compared whole.
void ReadText(int16_t h, int16_t column, std::string* text) {
  std::vector<char> buffer(JX_VALUE_DEFAULT_LENGTH + 1, '\0');
  int16_t status = jxValCharBuf(h, buffer.data(), column, "", 0);
  int32_t length = jxDataLen(h);
  if (length == kNullLength || length == kCutLength) return;
  if (status) iOdbcDBase::RaiseLibraryError();
  *text = buffer.data();
}

// Sets "column = text" for every non-empty text (column from 1).
void SetConditions(int16_t h, const std::vector<std::string>& texts) {
  if (jxRecClearConditions(h)) iOdbcDBase::RaiseLibraryError();
  for (size_t c = 0; c < texts.size(); ++c) {
    if (texts[c].empty()) continue;
    if (jxRecSetConditionChar(h, (int16_t)(c + 1), JXOP_EQUAL, texts[c].c_str(), "", JXFIND_EXACT))
      iOdbcDBase::RaiseLibraryError();
  }
}

}  // namespace

void OdbcSource::openNewRow(long row) {
  refuseWhenReadOnly();
  dropStaleStatement();
  noteHeldBack();
  if (jxRecNew(hstmt_, (int32_t)(row + 1))) iOdbcDBase::RaiseLibraryError();
  // Only the slot: Update writes the row once, with the values put into it.
  flags_ &= (uint8_t)~kRefetch;
  if (rowsRead_ < 0) rowsRead_ = 0;
  ++rowsRead_;
  // The library goes on from the last column it gave (only a fetch or a find starts
  // the columns again): libraryColumn_ stays, and a column put and asked for at or below
  // it shows the text its put stored.
  for (Column& c : columns_) {
    c.value.clear();
    c.putText.clear();
    c.dataLength = 1;
    c.fetched = true;
  }
  setCurrent(row);
}

void OdbcSource::noteHeldBack() {
  if (!rowPut_ || !hstmt_) return;
  rowPut_ = false;
  iOdbcDBase* d = db();
  if (!d || d->pdGetAutoUpdate()) return;
  int16_t state = jxRecState(hstmt_);
  if (state != JXR_CHANGED && state != JXR_NEW_CHANGED) return;
  // A change of the owed row could not be found by its key later: written now.
  if (state == JXR_CHANGED && onOwedRow()) {
    writeCurrentRow([this] { return jxRecUpdate(hstmt_); });
    return;
  }
  heldBack_ = true;
}

void OdbcSource::writeCurrentRow(const std::function<int16_t()>& write, bool stays) {
  if (!onOwedRow()) {
    if (write()) iOdbcDBase::RaiseLibraryError();
    return;
  }
  const int16_t n = (int16_t)dataCount();
  std::vector<bool> key((size_t)n), chosen((size_t)n);
  for (int16_t c = 0; c < n; ++c) {
    key[(size_t)c] = jxRecGetKey(hstmt_, (int16_t)(c + 1)) == 1;
    chosen[(size_t)c] = !owed_.written[(size_t)c].empty() && ComparedExactly(columns_[(size_t)c].type);
  }
  // The values written found the row alone; the keys the library chose come back after.
  for (int16_t c = 0; c < n; ++c)
    if (chosen[(size_t)c] && !key[(size_t)c] && jxRecSetKey(hstmt_, (int16_t)(c + 1), 1)) chosen[(size_t)c] = false;
  bool any = false;
  for (int16_t c = 0; c < n; ++c) any = any || chosen[(size_t)c];
  for (int16_t c = 0; any && c < n; ++c)
    if (key[(size_t)c] && !chosen[(size_t)c]) jxRecSetKey(hstmt_, (int16_t)(c + 1), 0);
  int16_t status = write();
  char text[JX_ERRMSG_SIZE] = "";
  if (status) jxErrMsgBuf(text);
  for (int16_t c = 0; c < n; ++c)
    if (key[(size_t)c]) jxRecSetKey(hstmt_, (int16_t)(c + 1), 1);
  for (int16_t c = 0; c < n; ++c)
    if (chosen[(size_t)c] && !key[(size_t)c]) jxRecSetKey(hstmt_, (int16_t)(c + 1), 0);
  if (status) iOdbcDBase::RaiseError(text);
  if (!stays) return;
  // What was put is what the row holds now, and what finds it.
  for (int32_t c = 0; c < n; ++c) {
    if (columns_[(size_t)c].fetched) continue;
    owed_.written[(size_t)c] = owed_.whole[(size_t)c] = columnValue(c);
  }
}

void OdbcSource::showOwedRow() {
  for (int32_t c = 0; c < dataCount(); ++c) {
    Column& col = columns_[(size_t)c];
    col.value = owed_.whole[(size_t)c];
    col.dataLength = (int32_t)col.value.size() + 1;
    col.fetched = true;
    if (col.dataLength > col.width) col.width = col.dataLength;
  }
}

void OdbcSource::imAddNew() {
  refuseWhenReadOnly();
  dropStaleStatement();
  int32_t count = jxFetchNumRecs(hstmt_);
  if (jxErr()) iOdbcDBase::RaiseLibraryError();
  rowsRead_ = count;
  flags_ |= kReadComplete;
  openNewRow(count);
}

void OdbcSource::imAddAt(long row) {
  openNewRow(row);
  // The owed row moves down when a row goes in before it.
  if (owed_.row >= row) ++owed_.row;
}

void OdbcSource::imDelete() {
  refuseWhenReadOnly();
  dropStaleStatement();
  const bool owedRow = onOwedRow();
  writeCurrentRow([this] { return jxRecDelete(hstmt_); }, false);
  if (owedRow) owed_ = OwedRow();
  // The owed row moves up when a row before it goes.
  if (owed_.row > currentRecord_) --owed_.row;
  rowPut_ = false;
  // The rows after it moved up: the next positioning fetches by number, even for the
  // row number that is current now.
  flags_ |= kRefetch;
  forgetValues();
  if (flags_ & kReadComplete) {
    rowsRead_ = jxFetchNumRecs(hstmt_);
    return;
  }
  // The rows before it are still there.
  rowsRead_ -= jxNumModRecs(hstmt_);
  if (rowsRead_ < currentRecord_) rowsRead_ = currentRecord_;
  if (rowsRead_ < 0) rowsRead_ = 0;
  // The first row went and the set is not read to its end: whether a row followed is
  // not known, and 0 rows read would say the set is empty (BOF). That row is fetched, so
  // that it is current and shown; only a set left empty reads 0 rows.
  if (rowsRead_ == 0 && currentRecord_ == 0) positionAt(0);
}

void OdbcSource::imDeleteAll(const TextDataIndex& index) {
  refuseWhenReadOnly();
  Extent e = extentOf(index);
  // The selection's rows, each at the same row number once the one before is gone.
  for (long n = 0; e.rowCount < 0 || n < e.rowCount; ++n) {
    if (!positionAt(e.firstRow)) break;
    imDelete();
  }
}

void OdbcSource::imUpdateRecord() {
  dropStaleStatement();
  if (!hstmt_) return;
  if (pdGetBOF() || pdGetEOF()) return;
  // After a delete (or a find that found nothing) the statement has no current row until
  // the next positioning, and a put positions first: nothing can wait to be written.
  if (flags_ & kRefetch) return;
  int16_t state = jxRecState(hstmt_);
  if (state == JXR_CHANGED || state == JXR_NEW_CHANGED) {
    writeCurrentRow([this] { return jxRecUpdate(hstmt_); });
    rowPut_ = false;
    // A new row held back (still changed) is not in the database yet: nothing to find.
    if (state == JXR_NEW_CHANGED && jxRecState(hstmt_) == JXR_UNCHANGED) showWhatTheDatabaseGave();
  }
  clearEditMode();
}

// The library reads a new row back by its key values, so a key the database numbers
// itself (a key column left empty) is never found and the row keeps the empty key. Here
// the row is looked for in the database by the values written, through a statement of
// its own: only when exactly one row holds them is it taken. The record source's statement
// is then executed anew and that row made current, found by every value it holds, so the
// row shows its key and defaults. Several rows holding the same values leave the row as
// it was written: a guess could show another row's key and send the next edit there.
//
// Executing the statement again would drop the changes it holds back for other rows
// (AutoUpdate False), and writing them first would write them early. While it holds any,
// the row shows the values the side statement read, and the statement is executed again
// once UpdateAll has written them.
void OdbcSource::showWhatTheDatabaseGave() {
  std::vector<std::string> written((size_t)dataCount());
  bool unknown = false;
  for (int32_t c = 0; c < dataCount(); ++c) {
    written[(size_t)c] = columnValue(c);
    if (written[(size_t)c].empty()) unknown = true;
  }
  if (!unknown) return;
  std::vector<std::string> whole = written;
  {
    SideStatement side(jxExecSQL(connection(), statementText().c_str()));
    if (!side.h) iOdbcDBase::RaiseLibraryError();
    if (jxFetchSetOptions(side.h, JXF_RANDOM | JXF_LOG)) iOdbcDBase::RaiseLibraryError();
    SetConditions(side.h, written);
    if (jxRecFind(side.h, JXFIND_BEGIN, JXFIND_NEXT) <= 0) {
      if (jxErr()) iOdbcDBase::RaiseLibraryError();
      return;
    }
    for (size_t c = 0; c < whole.size(); ++c)
      if (whole[c].empty()) ReadText(side.h, (int16_t)(c + 1), &whole[c]);
    if (jxRecFind(side.h, JXFIND_CURRENT, JXFIND_SKIP) > 0) return;  // not one row
    if (jxErr()) iOdbcDBase::RaiseLibraryError();
  }
  rowReadAgain_ = true;
  if (!heldBack_) {
    readNewRowAgain(whole, written);
    return;
  }
  owed_ = {whole, written, currentRecord_};
  showOwedRow();
}

void OdbcSource::readNewRowAgain(const std::vector<std::string>& whole, const std::vector<std::string>& written) {
  reopen();
  // By every value; a value the text does not give back exactly (a floating default)
  // finds nothing, and the values written found the row alone.
  int32_t found = 0;
  for (const std::vector<std::string>* texts : {&whole, &written}) {
    SetConditions(hstmt_, *texts);
    found = jxRecFind(hstmt_, JXFIND_BEGIN, JXFIND_NEXT);
    if (found > 0) break;
    if (jxErr()) iOdbcDBase::RaiseLibraryError();
  }
  if (found <= 0) {
    // Gone meanwhile (another connection deleted it): no row is current.
    setCurrent(-1);
    return;
  }
  forgetValues();
  if (rowsRead_ < found) rowsRead_ = found;
  setCurrent(found - 1);
}

void OdbcSource::readOwedRowAgain() {
  if (owed_.row < 0) return;
  OwedRow owed = std::move(owed_);
  owed_ = OwedRow();
  rowReadAgain_ = true;
  if (currentRecord_ == owed.row) {
    readNewRowAgain(owed.whole, owed.written);
    return;
  }
  // Another row is current: the same row number is, in the statement executed again.
  long current = currentRecord_;
  reopen();
  setCurrent(-1);
  positionAt(current);
}

void OdbcSource::imUpdate() {
  dropStaleStatement();
  iOdbcDBase* d = db();
  if (!hstmt_ || (d && d->readOnly())) return;
  // With AutoUpdate every change is written as it is made: nothing is held back.
  if (d && d->pdGetAutoUpdate()) return;
  noteHeldBack();
  if (jxApplyAll(hstmt_)) iOdbcDBase::RaiseLibraryError();
  heldBack_ = false;
  // Writing the rows moved the statement: the current row is fetched again when next
  // needed, its values with it.
  flags_ |= kRefetch;
  forgetValues();
  readOwedRowAgain();
}

void OdbcSource::imLockRecord() {
  dropStaleStatement();
  // The answer is kept for the caller (the record set control), not raised: a driver
  // that cannot lock, or a lock outside a transaction, is no failure of the edit.
  lastLock_ = jxRecLock(hstmt_);
}

void OdbcSource::imEdit() {}
