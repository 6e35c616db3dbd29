// OdbcSource: new rows, deleting, writing the current row and the held-back changes, and
// locking.
#include "database/odbcsrc.h"

#include "database/iodbcdbase.h"
#include "dbapi/jxedit.h"
#include "dbapi/jxerrors.h"
#include "dbapi/jxstatement.h"
#include "dbapi/jxtransact.h"

void OdbcSource::openNewRow(long row) {
  refuseWhenReadOnly();
  dropStaleStatement();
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
  valuesRow_ = row;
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

void OdbcSource::imAddAt(long row) { openNewRow(row); }

void OdbcSource::imDelete() {
  refuseWhenReadOnly();
  dropStaleStatement();
  if (jxRecDelete(hstmt_)) {
    // Another program changed or deleted the row since it was read: nothing is deleted
    // that the set did not show. The row is read afresh, so that what a second Delete
    // would take is shown first, and the refusal raised.
    const bool changed = jxErr() == kChangedSinceRead;
    char refusal[JX_ERRMSG_SIZE] = "";
    jxErrMsgBuf(refusal);
    if (changed) {
      readRowAfresh();
      rowReadAgain_ = true;  // a record set's windows show it
    }
    iOdbcDBase::RaiseError(refusal);
  }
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
  unwrittenNewRow_ = -1;
  if (state == JXR_CHANGED || state == JXR_NEW_CHANGED) {
    if (jxRecUpdate(hstmt_)) {
      if (state == JXR_NEW_CHANGED) unwrittenNewRow_ = currentRecord_;
      iOdbcDBase::RaiseLibraryError();
    }
    readWrittenRow(state == JXR_NEW_CHANGED);
  }
  clearEditMode();
}

// The row as the library holds it once written: a new row with the key and the defaults
// the database gave it (the library reads a numbered key back and keeps it with the
// row, which is then found by that key alone), an edited row with the values written.
// Read from the library's row again, so that every column shows what the row holds.
void OdbcSource::readWrittenRow(bool newRow) {
  flags_ |= kRefetch;
  forgetValues();
  positionAt(currentRecord_);
  // A record set's windows show the key and the defaults.
  if (newRow) rowReadAgain_ = true;
}

void OdbcSource::imUpdate() {
  dropStaleStatement();
  iOdbcDBase* d = db();
  if (!hstmt_ || (d && d->readOnly())) return;
  // A new row whose write failed as UpdateAll began (the database refused it: a value it
  // requires is missing) stays the set's new row, its values kept to be mended, while
  // the rows held back are written: set aside, the library would hold it back with them.
  const bool newRowAside = defers_ && unwrittenNewRow_ >= 0 && unwrittenNewRow_ == currentRecord_;
  unwrittenNewRow_ = -1;
  if (newRowAside) setAsideEdit();
  // The statement keeps the AutoUpdate it was executed with. Deferring, it holds back
  // the changes of the rows it left, whatever AutoUpdate reads now: UpdateAll writes
  // them.
  const int16_t status = defers_ ? jxApplyAll(hstmt_) : 0;
  char message[JX_ERRMSG_SIZE] = "";
  if (status) jxErrMsgBuf(message);
  // Writing the rows moved the statement: the current row is fetched again when next
  // needed, its values with it (a new row set aside is opened again, its values put).
  flags_ |= kRefetch;
  forgetValues();
  if (held_.any) restoreHeldEdit();
  if (status) refuseUpdateAll(status, message);
  // AutoUpdate switched since the statement was executed: from here the set follows it,
  // executed again and standing on the same row.
  if (d && (d->pdGetAutoUpdate() == 0) != defers_) {
    long current = currentRecord_;
    reopen();
    setCurrent(-1);
    if (current >= 0) positionAt(current);
    rowReadAgain_ = true;
  }
}

void OdbcSource::refuseUpdateAll(int16_t status, const char* refusal) {
  const bool changed = status == kChangedSinceRead;
  // Another failure stopped the writes: a refusal of the current row met on the way was
  // not reported, so its edit is tried again rather than dropped.
  if (!changed) refusedRow_ = -1;
  // Rows another program changed since they were read keep their held-back edits, the
  // other rows are written; the next UpdateAll drops those edits. When the current row
  // is one, leaving it drops its edit as after a refused Update.
  if (changed && currentRecord_ >= 0) {
    try {
      if (positionAt(currentRecord_) && jxRecState(hstmt_) == JXR_CHANGED) refusedRow_ = currentRecord_;
    } catch (const DatabaseError&) {
      // The refusal is what UpdateAll says; the row is fetched again when next needed.
      flags_ |= kRefetch;
    }
  }
  iOdbcDBase::RaiseError(refusal);
}

bool OdbcSource::refusedCurrentRow() { return refusedRow_ >= 0 && refusedRow_ == currentRecord_; }

void OdbcSource::imLockRecord() {
  dropStaleStatement();
  // The answer is kept for the caller (the record set control), not raised: a driver
  // that cannot lock, or a lock outside a transaction, is no failure of the edit.
  lastLock_ = jxRecLock(hstmt_);
}

void OdbcSource::imEdit() {}
