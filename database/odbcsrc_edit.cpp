// OdbcSource: new rows, deleting, writing the current row and the held-back changes, and
// locking.
#include "database/odbcsrc.h"

#include "database/iodbcdbase.h"
#include "dbapi/jxedit.h"
#include "dbapi/jxerrors.h"
#include "dbapi/jxstatement.h"
#include "dbapi/jxtransact.h"
#include "store/storeexcept.h"

void OdbcSource::openNewRow(long row) {
  refuseWhenReadOnly();
  dropStaleStatement();
  if (jxRecNew(hstmt_, (int32_t)(row + 1))) iOdbcDBase::RaiseLibraryError();
  // Only the slot: Update writes the row once, with the values put into it.
  flags_ &= (uint8_t)~kRefetch;
  if (rowsRead_ < 0) rowsRead_ = 0;
  ++rowsRead_;
  forgetValues();
  for (Column& c : columns_) {
    c.value.clear();
    c.dataLength = 1;
    c.fetched = true;
  }
  setCurrent(row);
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
  if (jxRecDelete(hstmt_)) iOdbcDBase::RaiseLibraryError();
  if (flags_ & kReadComplete) {
    rowsRead_ = jxFetchNumRecs(hstmt_);
  } else {
    rowsRead_ -= jxNumModRecs(hstmt_);
    if (rowsRead_ < 0) rowsRead_ = 0;
  }
  // The rows after it moved up: the next positioning fetches by number, even for the
  // row number that is current now.
  flags_ |= kRefetch;
  forgetValues();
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
    if (jxRecUpdate(hstmt_)) iOdbcDBase::RaiseLibraryError();
  }
  clearEditMode();
}

void OdbcSource::imUpdate() {
  dropStaleStatement();
  iOdbcDBase* d = db();
  if (!hstmt_ || (d && d->readOnly())) return;
  // With AutoUpdate every change is written as it is made: nothing is held back.
  if (d && d->pdGetAutoUpdate()) return;
  if (jxApplyAll(hstmt_)) iOdbcDBase::RaiseLibraryError();
}

void OdbcSource::imLockRecord() {
  dropStaleStatement();
  // The answer is kept for the caller (the record set control), not raised: a driver
  // that cannot lock, or a lock outside a transaction, is no failure of the edit.
  lastLock_ = jxRecLock(hstmt_);
}

void OdbcSource::imEdit() {}
