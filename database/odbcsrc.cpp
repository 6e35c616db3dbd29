// OdbcSource: the statement's life (execute, describe, close), positioning and the moves,
// the field properties and the stream.
#include "database/odbcsrc.h"

#include <cctype>

#include "database/idynaset.h"
#include "database/iodbcdbase.h"
#include "dbapi/jxcolumns.h"
#include "dbapi/jxedit.h"
#include "dbapi/jxerrors.h"
#include "dbapi/jxstatement.h"
#include "dbapi/jxtransact.h"
#include "olecls/oclstream.h"
#include "store/storeexcept.h"
#include "store/valstring.h"
#include "utils/xexception.h"

OdbcSource::OdbcSource(InterObjRep* owner) : RecordSourceRep(owner) {
  flags_ |= kReadComplete;
  registerWith(db());
}

OdbcSource::~OdbcSource() {
  registerWith(nullptr);
  dropStaleStatement();
  if (hstmt_) jxEndSQL(hstmt_);
  hstmt_ = 0;
  dropNamesAndFormats();
}

iOdbcDBase* OdbcSource::db() const { return iOdbcDBase::Native(owner()); }

void OdbcSource::dropStaleStatement() {
  if (!hstmt_) return;
  iOdbcDBase* d = db();
  if (d && d->hdbc() && d->serial() == serial_) {
    if (d->rollbacks() != rollbacks_) followRollback();
    return;
  }
  hstmt_ = 0;
  releaseColumns();
  flags_ |= kReadComplete;
  forgetStatementRows();
}

void OdbcSource::registerWith(iOdbcDBase* database) {
  if (registeredWith_ == database) return;
  if (registeredWith_) registeredWith_->removeSource(this);
  registeredWith_ = database;
  if (database) database->addSource(this);
}

void OdbcSource::beforeRollback() {
  dropStaleStatement();
  if (!hstmt_) return;
  onRowAtRollback_ = currentRecord_ >= 0 && !pdGetEOF();
  // An edit set aside goes with the rollback; a new row's slot set aside was counted.
  const bool newRowAside = held_.any && held_.newRow;
  if (newRowAside && rowsRead_ > 0) --rowsRead_;
  held_ = HeldEdit();
  elsewhere_ = newRowAside;
  // The library finds again the row it stands on: it is brought to the current row when
  // a read left it on another, or a Delete before the row that took the deleted one's
  // number was fetched.
  if (newRowAside || !onRowAtRollback_ || !(away_ || (flags_ & kRefetch))) return;
  try {
    elsewhere_ = !positionAt(currentRecord_);
  } catch (const DatabaseError&) {
    elsewhere_ = true;
  }
}

void OdbcSource::afterRollback() {
  if (!hstmt_) return;
  const long before = currentRecord_;
  dropStaleStatement();
  if (hstmt_) tellDynaset(currentRecord_ != before);
}

void OdbcSource::followRollback() {
  rollbacks_ = db()->rollbacks();
  // Nothing of the rows' edits is left: the library dropped the live edit and a new row
  // not yet written, and whatever a read set aside is the transaction's too.
  const long before = currentRecord_;
  // Whether the set stood on a row: as the ODBC object saw it before the rollback, when
  // it did (a new row set aside then no longer counts among the rows).
  const bool onRow = onRowAtRollback_ < 0 ? before >= 0 && !pdGetEOF() : onRowAtRollback_ != 0;
  onRowAtRollback_ = -1;
  held_ = HeldEdit();
  away_ = false;
  refusedRow_ = -1;
  clearUnvisited();
  clearEditMode();
  forgetValues();
  if (flags_ & kReadComplete) {
    const int32_t count = jxFetchNumRecs(hstmt_);
    if (jxErr()) iOdbcDBase::RaiseLibraryError();
    rowsRead_ = count;
  }
  // The library stands on the row it stood on, wherever the rows the transaction added
  // or deleted put it, with the values the database holds.
  const bool elsewhere = elsewhere_;
  elsewhere_ = false;
  if (!elsewhere && jxRecState(hstmt_) != JXR_NO_ROW) {
    const long at = (long)jxRecNum(hstmt_) - 1;
    if (at >= 0) {
      flags_ &= (uint8_t)~kRefetch;
      if (rowsRead_ < at + 1) rowsRead_ = (int32_t)(at + 1);
      setCurrent(at);
      valuesRow_ = at;
      return;
    }
  }
  // That row is gone (added in the transaction, or a new row never written): as after a
  // Delete, the row that now holds its number is current, the last row past the end.
  flags_ |= kRefetch;
  if (positionAt(before) || !onRow) return;
  if (rowsRead_ > 0) positionAt(rowsRead_ - 1);
}

void OdbcSource::tellDynaset(bool moved) {
  // The native parts as they are: a class that embeds the Dynaset (a record set) is not
  // one the store treats as "Dynaset".
  auto dynasetOf = [](InterObjRep* o) {
    return o && !o->isDestroyed() ? dynamic_cast<iDynaset*>(o->ROCDataPtr(0)) : nullptr;
  };
  iDynaset* row = dynasetOf(pdGetCurrentRecord());
  iDynaset* set = row ? dynasetOf(row->parentDynaset()) : nullptr;
  if (!set) return;
  if (moved)
    set->recordMoved();
  else
    set->recordSourceReset();
}

int16_t OdbcSource::connection() const {
  iOdbcDBase* d = db();
  return d ? d->hdbc() : 0;
}

// ---- the statement ----

std::string OdbcSource::statementText() const {
  std::string head = recordSource_.substr(0, 6);
  for (char& c : head) c = (char)std::toupper((unsigned char)c);
  if (head == "SELECT") return recordSource_;
  return "SELECT * FROM " + recordSource_;
}

void OdbcSource::dropNamesAndFormats() {
  names_.clear();
  namePointers_.clear();
  formats_.clear();
  hasFormat_.clear();
  fieldNames_ = nullptr;
  fieldCount_ = 0;
  fieldIndex_ = 0;
}

void OdbcSource::releaseColumns() { columns_.clear(); }

void OdbcSource::setUpColumns() {
  releaseColumns();
  libraryColumn_ = 0;
  if (!hstmt_) return;
  int16_t count = jxNumCols(hstmt_);
  columns_.resize(count > 0 ? (size_t)count : 0);
  for (int16_t i = 0; i < count; ++i) {
    Column& c = columns_[(size_t)i];
    c.type = jxColType(hstmt_, (int16_t)(i + 1));
    int32_t width = jxColWidth(hstmt_, (int16_t)(i + 1));
    c.width = width <= 0 ? 1 : width > kMaxStartWidth ? kMaxStartWidth : width;
    c.dataLength = c.width;
    c.fetched = false;
  }
}

void OdbcSource::describe() {
  if (!connection() && hstmt_) return;
  setUpColumns();
  dropNamesAndFormats();
  if (!hstmt_) return;
  int16_t count = jxNumCols(hstmt_);
  for (int16_t i = 0; i < count; ++i) {
    const char* name = jxColName(hstmt_, (int16_t)(i + 1));
    int16_t status = jxErr();
    if (status && status != JXS_EOF) iOdbcDBase::RaiseLibraryError();
    names_.push_back(name ? name : "");
  }
  for (std::string& n : names_) namePointers_.push_back(&n[0]);
  fieldCount_ = (int32_t)names_.size();
  fieldNames_ = namePointers_.empty() ? nullptr : namePointers_.data();
}

void OdbcSource::close(bool redescribe) {
  dropStaleStatement();
  if (hstmt_) jxEndSQL(hstmt_);
  hstmt_ = 0;
  dropNamesAndFormats();
  releaseColumns();
  rowsRead_ = -1;
  flags_ |= kReadComplete;
  flags_ &= (uint8_t)~kRefetch;
  forgetStatementRows();
  if (redescribe) describe();
}

void OdbcSource::execute() {
  if (recordSource_.empty()) {
    close(true);
    return;
  }
  // A database loaded with a Connect text it could not connect with then connects now.
  if (!connection() && db()) db()->connectKept();
  // Without a connection there is nothing to run the text on; the library would only
  // name an invalid handle.
  if (!connection()) throw DatabaseError("The ODBC database is not connected.");
  int16_t h = jxExecSQL(connection(), statementText().c_str());
  if (!h) iOdbcDBase::RaiseLibraryError();
  // Random fetching for the moves, and a row log: rows written, added and deleted are
  // seen as the program left them, and AutoUpdate can write new rows and deletions at
  // once (a scrollable cursor without a log can only hold them back).
  if (jxFetchSetOptions(h, JXF_RANDOM | JXF_LOG)) {
    char text[JX_ERRMSG_SIZE] = "";
    jxErrMsgBuf(text);
    jxEndSQL(h);
    iOdbcDBase::RaiseError(text);
  }
  hstmt_ = h;
  serial_ = db()->serial();
  rollbacks_ = db()->rollbacks();
  defers_ = !db()->pdGetAutoUpdate();
  flags_ &= (uint8_t)~kReadComplete;
  rowsRead_ = 0;
  describe();
  formats_.assign((size_t)fieldCount_, std::string());
  hasFormat_.assign((size_t)fieldCount_, false);
  applyPendingFormats();
  applyKeptFields();
  changed();
}

void OdbcSource::reopen() {
  if (fieldCount_ > 0) {
    // Nothing described (a Refresh that failed): what was kept before still stands.
    keptFields_ = KeptFields();
    for (int32_t i = 0; i < fieldCount_; ++i) {
      bool has = (size_t)i < formats_.size() && hasFormat_[(size_t)i];
      keptFields_.formats.push_back({names_[(size_t)i], has ? formats_[(size_t)i] : std::string(), has});
    }
    keptFields_.current = fieldIndex_;
    keptFields_.any = true;
  }
  close(false);
  execute();
}

long OdbcSource::keptFieldAt(size_t kept) {
  const std::string& name = keptFields_.formats[kept].field;
  if (kept < names_.size() && names_[kept] == name) return (long)kept;  // where it was
  return imFieldIndex(name.c_str());
}

void OdbcSource::applyKeptFields() {
  if (!keptFields_.any) return;
  for (size_t k = 0; k < keptFields_.formats.size(); ++k) {
    long i = keptFieldAt(k);
    if (i < 0 || (size_t)i >= formats_.size()) continue;
    hasFormat_[(size_t)i] = keptFields_.formats[k].has;
    formats_[(size_t)i] = keptFields_.formats[k].format;
  }
  size_t current = (size_t)keptFields_.current;
  long now = current < keptFields_.formats.size() ? keptFieldAt(current) : -1;
  if (now >= 0) fieldIndex_ = (int32_t)now;
  keptFields_ = KeptFields();
}

void OdbcSource::applyPendingFormats() {
  if (pendingFormats_.empty()) return;
  for (size_t i = 0; i < pendingFormats_.size() && i < formats_.size(); ++i) {
    hasFormat_[i] = pendingFormats_[i].first;
    formats_[i] = pendingFormats_[i].second;
  }
  pendingFormats_.clear();
}

void OdbcSource::imDisconnect() {
  close(false);
  releaseColumns();
  describe();
}

// ---- positioning ----

void OdbcSource::setCurrent(long n) {
  moveCurrentRecord(n);
  currentRecord_ = (int32_t)n;
  away_ = false;  // whatever the statement stands on now goes with the current row
}

void OdbcSource::forgetValues() {
  for (Column& c : columns_) {
    c.fetched = false;
    c.putText.clear();
  }
  libraryColumn_ = 0;
  valuesRow_ = -1;
  puts_.clear();
}

void OdbcSource::forgetStatementRows() {
  away_ = false;
  held_ = HeldEdit();
  puts_.clear();
  refusedRow_ = -1;
}

bool OdbcSource::positionAt(long r) {
  dropStaleStatement();
  // Back on the current row with its edit first: a move then leaves that row as it would
  // have had no read gone elsewhere meanwhile.
  if (held_.any) restoreHeldEdit();
  if (!hstmt_ || r == -1) {
    setCurrent(hstmt_ ? r : -1);
    return false;
  }
  bool complete = (flags_ & kReadComplete) != 0;
  if (complete && r >= rowsRead_) {
    setCurrent(r);
    return false;
  }
  if (complete && rowsRead_ == 0) {
    setCurrent(-1);
    return false;
  }
  bool refetch = (flags_ & kRefetch) != 0;
  if (!refetch && r == currentRecord_ && !away_) return true;
  // The row the library stands on (from 0): a move past the end or a write may leave it
  // elsewhere than the current record.
  const long at = (long)jxRecNum(hstmt_) - 1;
  // Standing on r with r's values at hand: nothing to fetch. Values forgotten since
  // (a move past the end) are fetched again, which starts the library's columns again.
  if (!refetch && at == r && valuesRow_ == r) {
    setCurrent(r);
    return true;
  }
  int16_t status;
  if (refetch) {
    flags_ &= (uint8_t)~kRefetch;
    status = jxFetchRandom(hstmt_, r + 1);
  } else if (at == currentRecord_ && r == at + 1) {
    status = jxFetchNext(hstmt_);
  } else if (at == currentRecord_ && r == at - 1) {
    status = jxFetchPrev(hstmt_);
  } else {
    status = jxFetchRandom(hstmt_, r + 1);
  }
  if (status) {
    if (status != JXS_EOF) iOdbcDBase::RaiseLibraryError();
    flags_ |= kReadComplete;
    rowsRead_ = jxRecNum(hstmt_);
    // A move past the end leaves the statement after its last row.
    if (rowsRead_ < 0) rowsRead_ = 0;
    forgetValues();
    setCurrent(rowsRead_ ? r : -1);
    return false;
  }
  forgetValues();
  setCurrent(r);
  valuesRow_ = r;
  if (rowsRead_ < r + 1) rowsRead_ = (int32_t)(r + 1);
  return true;
}

void OdbcSource::imRefresh() {
  reopen();
  setCurrent(-1);
  positionAt(0);
}

void OdbcSource::imMoveNext() {
  if (takeUnvisited() && currentRecord_ >= 0) {
    positionAt(currentRecord_);  // the row that took the deleted one's place
    return;
  }
  if (pdGetEOF()) return;
  positionAt(currentRecord_ + 1);
}

void OdbcSource::imMovePrev() {
  if (pdGetBOF()) return;
  positionAt(currentRecord_ - 1);
}

void OdbcSource::imMoveFirst() {
  if (currentRecord_ != 0 || (flags_ & kRefetch)) positionAt(0);
}

void OdbcSource::imMoveLast() {
  if (!hstmt_) return;
  if (held_.any) restoreHeldEdit();  // a new row set aside counts among the rows again
  if (!(flags_ & kReadComplete)) {
    rowsRead_ = jxFetchNumRecs(hstmt_);
    if (jxErr()) iOdbcDBase::RaiseLibraryError();
    flags_ |= kReadComplete;
  }
  if (rowsRead_ - 1 != currentRecord_ || (flags_ & kRefetch)) positionAt(rowsRead_ - 1);
}

void OdbcSource::imMoveRandom(long row) { positionAt(row); }

// ---- reading rows that are not current ----

int32_t OdbcSource::libraryRow(long r) const {
  // A new row's slot set aside is not among the library's rows: those after it moved up.
  return (int32_t)(held_.any && held_.newRow && r > held_.row ? r : r + 1);
}

bool OdbcSource::readRowAt(long r) {
  dropStaleStatement();
  if (!hstmt_ || r < 0) return false;
  if (r == currentRecord_) return positionAt(r);
  bool complete = (flags_ & kReadComplete) != 0;
  if (complete && r >= rowsRead_) return false;
  bool refetch = (flags_ & kRefetch) != 0;
  // Read there already, the values at hand.
  if (away_ && !refetch && valuesRow_ == r) return true;
  setAsideEdit();
  // The row the library stands on, in this set's numbering (sequential reads of a
  // view's rows fetch the next row; after a Delete or a failed find, by number).
  const bool slotAside = held_.any && held_.newRow;
  const long at = (long)jxRecNum(hstmt_) - 1;
  const bool onRow = !refetch && !slotAside && at >= 0 && valuesRow_ == at;
  int16_t status;
  if (onRow && r == at + 1)
    status = jxFetchNext(hstmt_);
  else if (onRow && r == at - 1)
    status = jxFetchPrev(hstmt_);
  else
    status = jxFetchRandom(hstmt_, libraryRow(r));
  forgetValues();
  away_ = true;
  if (status) {
    if (status != JXS_EOF) iOdbcDBase::RaiseLibraryError();
    flags_ |= kReadComplete;
    rowsRead_ = jxRecNum(hstmt_);
    if (rowsRead_ < 0) rowsRead_ = 0;
    if (slotAside) ++rowsRead_;
    return false;
  }
  valuesRow_ = r;
  if (rowsRead_ < r + 1) rowsRead_ = (int32_t)(r + 1);
  return true;
}

void OdbcSource::setAsideEdit() {
  if (away_ || held_.any || currentRecord_ < 0) return;
  int16_t state = jxRecState(hstmt_);
  bool newRow = state == JXR_NEW || state == JXR_NEW_CHANGED;
  // Nothing live; or a changed row the statement holds back as it leaves and shows again.
  if (!newRow && (state != JXR_CHANGED || defers_)) return;
  HeldEdit held;
  held.any = true;
  held.newRow = newRow;
  held.row = currentRecord_;
  if (state != JXR_NEW) held.puts = puts_;
  if (jxRecUndo(hstmt_)) iOdbcDBase::RaiseLibraryError();
  held_ = std::move(held);
}

void OdbcSource::restoreHeldEdit() {
  HeldEdit held = std::move(held_);
  held_ = HeldEdit();
  if (!hstmt_ || !held.any) return;
  if (held.newRow) {
    --rowsRead_;  // counted again as its slot opens
    openNewRow(held.row);
  } else {
    flags_ |= kRefetch;
    away_ = true;
    if (!positionAt(held.row))
      throw DatabaseError("The current row could not be read again: its edit is lost.");
  }
  for (const Put& p : held.puts) {
    if (p.binary)
      putBinary(p.column, p.bytes);
    else
      put(p.column, p.bytes.c_str());
  }
}

void OdbcSource::settleCurrentRow() {
  dropStaleStatement();
  if (held_.any || (away_ && hstmt_ && currentRecord_ >= 0)) positionAt(currentRecord_);
}

// ---- a write refused as changed by another ----

void OdbcSource::noteRowWrite(bool refused) {
  refusedRow_ = refused && hstmt_ && jxErr() == kChangedSinceRead ? currentRecord_ : -1;
}

bool OdbcSource::dropRefusedEdit(bool readAfresh) {
  const long row = refusedRow_;
  if (row < 0) return false;
  refusedRow_ = -1;
  dropStaleStatement();
  if (!hstmt_ || row != currentRecord_) return false;
  settleCurrentRow();
  if (jxRecState(hstmt_) != JXR_CHANGED) return false;
  if (!readAfresh) {
    if (jxRecUndo(hstmt_)) iOdbcDBase::RaiseLibraryError();
    flags_ |= kRefetch;
    forgetValues();
    return true;
  }
  readRowAfresh();
  return true;
}

void OdbcSource::readRowAfresh() {
  // The edit goes and the row is read from the database: the set shows what the other
  // program left, and the row's next write is checked against that. A row the other
  // program deleted keeps the values the set read (its writes are refused in turn, until
  // Refresh).
  if (jxRecReread(hstmt_) && jxErr() != kChangedSinceRead) iOdbcDBase::RaiseLibraryError();
  flags_ |= kRefetch;
  forgetValues();
}

// ---- fields ----

void OdbcSource::pdSetFieldIndex(long i) {
  if (i >= 0 && i < fieldCount_) fieldIndex_ = (int32_t)i;
}

long OdbcSource::pdGetFieldIndex() { return fieldIndex_; }

long OdbcSource::pdGetFieldType() {
  if (fieldCount_ == 0 || fieldIndex_ >= dataCount()) return 0;
  return columns_[(size_t)fieldIndex_].type;
}

long OdbcSource::pdGetFieldMaxLength() {
  if (fieldCount_ == 0 || fieldIndex_ >= dataCount()) return 0;
  return columns_[(size_t)fieldIndex_].width;
}

ValStringRep* OdbcSource::pdGetFieldFormat() {
  size_t i = (size_t)fieldIndex_;
  if (fieldCount_ == 0 || i >= formats_.size() || !hasFormat_[i]) return new ValStringRep("");
  return new ValStringRep(formats_[i]);
}

void OdbcSource::pdSetFieldFormat(const char* format) {
  if (fieldCount_ == 0) return;
  UTILS_ASSERT(fieldIndex_ < fieldCount_);
  size_t i = (size_t)fieldIndex_;
  if (formats_.size() < (size_t)fieldCount_) {
    formats_.resize((size_t)fieldCount_);
    hasFormat_.resize((size_t)fieldCount_, false);
  }
  hasFormat_[i] = format != nullptr;
  formats_[i] = format ? format : "";
  changed();
}

ValStringRep* OdbcSource::pdGetRecordSource() { return new ValStringRep(recordSource_); }

void OdbcSource::pdSetRecordSource(const char* text) {
  const char* p = text ? text : "";
  while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == '\v' || *p == '\f') ++p;
  pendingFormats_.clear();
  keptFields_ = KeptFields();  // another statement: its fields start without formats
  if (*p) {
    close(false);
    recordSource_ = p;
    changed();
  } else {
    recordSource_.clear();
    flags_ |= kReadComplete;
  }
}

long OdbcSource::pdGetReadOnly() {
  iOdbcDBase* d = db();
  return d && d->readOnly() ? -1 : 0;
}

// ---- copy and stream ----

void OdbcSource::clone(const RecordSourceRep& other) {
  RecordSourceRep::clone(other);
  registerWith(db());
  const OdbcSource* o = dynamic_cast<const OdbcSource*>(&other);
  if (!o || o == this) return;
  recordSource_ = o->recordSource_;
  pendingFormats_.clear();
  for (size_t i = 0; i < o->formats_.size(); ++i) pendingFormats_.emplace_back(o->hasFormat_[i], o->formats_[i]);
  // The other source's formats, not the fields this one described before.
  keptFields_ = KeptFields();
  close(false);
  imRefresh();
}

void OdbcSource::write(OCLStream& s) {
  s.write((ULONG)(uint32_t)fieldCount_);
  for (int32_t i = 0; i < fieldCount_; ++i) {
    bool has = (size_t)i < formats_.size() && hasFormat_[(size_t)i];
    s.write(has ? formats_[(size_t)i].c_str() : nullptr);
  }
  s.write(recordSource_.c_str());
}

void OdbcSource::read(OCLStream& s, unsigned char) {
  ULONG count = 0;
  s.read(&count);
  s.checkCount(count, 4, "a field format count");  // a string takes its length word at least
  std::vector<std::pair<bool, std::string>> formats;
  for (ULONG i = 0; i < count; ++i) {
    char* raw = nullptr;
    s.read(&raw);
    formats.emplace_back(raw != nullptr, raw ? raw : "");
    delete[] raw;
  }
  char* raw = nullptr;
  s.read(&raw);
  std::string text = raw ? raw : "";
  delete[] raw;
  pdSetRecordSource(text.c_str());
  // Applied once the statement is described again (the Dynaset refreshes the source).
  pendingFormats_ = std::move(formats);
}
