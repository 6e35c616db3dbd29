// iDynaset: binding to a database, navigation, finds, editing and the sub-dynasets.
#include "database/idynaset.h"

#include <cstring>
#include <exception>
#include <string>

#include "database/dbdll.h"
#include "database/idbase.h"
#include "database/textsrc.h"
#include "store/field_comp.h"
#include "store/objectstore.h"
#include "store/storeexcept.h"
#include "store/valstring.h"
#include "tool/idatabuffer.h"

Faultp<InterObjRep>* iDynaset::PO_Object = nullptr;
const POClassRow& iDynaset::PO_Row() { return DbDll::Row(kOvdbDynaset); }

iDynaset::iDynaset(IUnknown* outer) : POClass(outer) {}

iDynaset::~iDynaset() {
  releaseSource();
  database_.clear();
  parent_.clear();
  made_.clear();
}

// ---- binding ----

iDatabase* iDynaset::databaseNative() const { return iDatabase::Native(database_.get()); }

RecordSourceRep* iDynaset::bound() { return database_.isNull() ? nullptr : recSource(); }

RecordSourceRep* iDynaset::recSource() {
  iDynaset* parent = Native(parent_.get());
  if (!parent || parent == this) return source_.get();
  RecordSourceRep* now = parent->recSource();
  if (now == source_.get()) return now;
  // The parent took another source: carry the selection over, narrowing the new
  // source's whole set the way it narrowed the old one's.
  STextDataRep shape = {};
  bool had = dataIndex_.item() != nullptr;
  if (had) shape = *dataIndex_.item();
  dataIndex_ = TextDataIndex();
  source_ = now;
  if (now && had) {
    if (shape.kind == tdAll)
      dataIndex_ = now->rootView();
    else
      dataIndex_ = TextDataIndex(now->views(), shape.kind, shape.first, shape.second, now->rootView());
  }
  return now;
}

void iDynaset::clearDataIndex() { dataIndex_ = TextDataIndex(); }

void iDynaset::releaseSource() {
  Faultp<RecordSourceRep> old = source_;  // alive until the views on it are gone
  dataIndex_ = TextDataIndex();
  source_.clear();
  // The source holds its CurrentRecord Dynaset, which holds the source: the Dynaset that
  // took the source from its database cuts that loop.
  // (A view whose parent has gone since still had one: raw() tells it apart.)
  if (old && !parent_.raw()) old->setCurrentRecord(nullptr);
}

void iDynaset::unbind() {
  bool was = database_.is() || source_.is() || parent_.is();
  releaseSource();
  database_.clear();
  parent_.clear();
  made_.clear();
  if (was) changed();
}

void iDynaset::pdSetDatabase(InterObjRep* database) {
  if (database == database_.get()) {
    // The same database again reads its rows anew only when they are no longer what it
    // names (a text table pointed at another file).
    RecordSourceRep* s = bound();
    if (s && s->pdGetOutdated()) {
      if (!leaveForNewRows()) return;
      s = bound();
      if (!s) return;
      s->clearUnvisited();
      s->imRefresh();
      sourceReset();
    }
    return;
  }
  if (!leaveForNewRows() || database_.get() == database) return;
  clearDataIndex();
  iDatabase* db = database ? iDatabase::Native(database) : nullptr;
  if (!db) {
    unbind();
    return;
  }
  releaseSource();
  parent_.clear();
  database_ = database;
  RecordSourceRep* made = db->recordSource();
  source_ = made;
  if (made) {
    dataIndex_ = made->rootView();
    ensureCurrentRecord();
    made->imRefresh();  // a new source: no Delete marks its rows
  }
  sourceReset();
  changed();
}

void iDynaset::pdSetDatabaseType(long type) {
  iDatabase* db = databaseNative();
  if (db && db->pdGetDatabaseType() == type) return;
  const char* className = type == kDatabaseOdbc        ? "ODBC"
                          : type == kDatabaseDelimited ? "DelimitedAscii"
                          : type == kDatabaseFixed     ? "FixedAscii"
                                                       : nullptr;
  if (!className) {  // no kind: unbound, with the source released
    pdSetDatabase(nullptr);
    return;
  }
  InterObjRep* proto = ObjectStore::find(className);
  if (!proto || !proto->isPrototype())
    throw StoreException(std::string("The database class '") + className + "' is not available.");
  PrimInterObj made(proto, ObjectStore::kTempModule, (tInterObjType)1);
  pdSetDatabase(made.get());
}

long iDynaset::pdGetDatabaseType() {
  iDatabase* db = databaseNative();
  long type = db ? db->pdGetDatabaseType() : 0;
  return type >= kDatabaseOdbc && type <= kDatabaseFixed ? type : 0;
}

ValStringRep* iDynaset::pdGetConnect() {
  iDatabase* db = databaseNative();
  return db ? db->pdGetConnect() : new ValStringRep("");
}

void iDynaset::pdSetConnect(const char* text) {
  if (database_.isNull()) pdSetDatabaseType(kDatabaseOdbc);
  if (!leaveForNewRows()) return;
  if (iDatabase* db = databaseNative()) db->pdSetConnect(text);
  setRecordSourceText("");
  changed();
}

ValStringRep* iDynaset::pdGetRecordSource() {
  RecordSourceRep* s = bound();
  return s ? s->pdGetRecordSource() : new ValStringRep("");
}

bool iDynaset::leaveForNewRows() {
  RecordSourceRep* s = reading_ ? nullptr : bound();
  if (!s) return true;
  // Without a current row there is no row to leave, nor an edit of it. (Edits held back
  // for UpdateAll are written as the statement closes.)
  return s->pdGetBOF() || s->pdGetEOF() || evalValidateEvent(kValidateNewSource) != 0;
}

void iDynaset::pdSetRecordSource(const char* text) {
  if (!leaveForNewRows()) return;
  setRecordSourceText(text);
}

void iDynaset::setRecordSourceText(const char* text) {
  RecordSourceRep* s = bound();
  if (!s) return;
  Faultp<RecordSourceRep> hold(s);
  s->pdSetRecordSource(text);
  // Rows read anew: a Delete's mark on the old ones goes (the walk starts at the first).
  s->clearUnvisited();
  s->imRefresh();
  sourceReset();
  changed();
}

long iDynaset::pdGetReadOnly() {
  RecordSourceRep* s = bound();
  return s ? s->pdGetReadOnly() : 0;
}

void iDynaset::pdSetReadOnly(long on) {
  iDatabase* db = databaseNative();
  if (!db) return;
  db->pdSetReadOnly(on);
  changed();
}

void iDynaset::recSourceChanged() {
  InterObjRep* target = parent_.is() ? parent_.get() : storeObj();
  DescribedObjectNoDescriptor<InterObjRep>::changed(target);
}

void iDynaset::ensureCurrentRecord() {
  RecordSourceRep* s = bound();
  if (!s || s->pdGetCurrentRecord()) return;
  InterObj row = makeView(tdParagraphs, 0, 1);
  iDynaset* n = Native(row.get());
  if (!n) return;
  // The current row counts from the start of the whole set, whatever this view is.
  n->dataIndex_ =
      TextDataIndex(s->views(), tdParagraphs, (int32_t)s->pdGetCurrentRecordNumber(), 1, s->rootView());
  s->setCurrentRecord(row.get());
}

// ---- hooks ----

int iDynaset::evalValidateEvent(int action) {
  // A row another program changed since it was read can never be written as it stands:
  // leaving it drops its edit. A row about to be deleted is not written first: a row the
  // database refuses could never be deleted otherwise.
  if (!dropRefusedEdit(action != kValidateDelete) && action != kValidateDelete) imUpdateRecord();
  return 1;
}

bool iDynaset::dropRefusedEdit(bool readAfresh) {
  RecordSourceRep* s = bound();
  if (!s || !s->dropRefusedEdit(readAfresh)) return false;
  s->clearEditMode();
  return true;
}

void iDynaset::recordMoved() {}
void iDynaset::recordSourceReset() {}

// ---- queries ----

long iDynaset::pdGetCurrentRecordNumber() {
  RecordSourceRep* s = bound();
  return s ? s->pdGetCurrentRecordNumber() : 0;
}

long iDynaset::pdGetEOF() {
  RecordSourceRep* s = bound();
  return s ? s->pdGetEOF() : -1;
}

long iDynaset::pdGetBOF() {
  RecordSourceRep* s = bound();
  return s ? s->pdGetBOF() : -1;
}

long iDynaset::pdGetNoMatch() {
  RecordSourceRep* s = bound();
  return s ? s->pdGetNoMatch() : 0;
}

long iDynaset::pdGetRowsRead() {
  RecordSourceRep* s = bound();
  return s ? s->pdGetRowsRead() : 0;
}

InterObjRep* iDynaset::pdGetCurrentRecord() {
  RecordSourceRep* s = bound();
  return s ? s->pdGetCurrentRecord() : nullptr;
}

iDynaset* iDynaset::currentRecord() { return Native(pdGetCurrentRecord()); }

long iDynaset::pdGetFieldCount() {
  RecordSourceRep* s = bound();
  return s ? s->pdGetFieldCount() : 0;
}

ValStringRep* iDynaset::pdGetFieldList() {
  RecordSourceRep* s = bound();
  return s ? s->pdGetFieldList() : new ValStringRep("");
}

ValStringRep* iDynaset::pdGetFieldName() {
  RecordSourceRep* s = bound();
  return s ? s->pdGetFieldName() : new ValStringRep("");
}

ValStringRep* iDynaset::pdGetFieldFormat() {
  RecordSourceRep* s = bound();
  return s ? s->pdGetFieldFormat() : new ValStringRep("");
}

void iDynaset::pdSetFieldFormat(const char* format) {
  if (RecordSourceRep* s = bound()) s->pdSetFieldFormat(format);
}

long iDynaset::pdGetFieldMaxLength() {
  RecordSourceRep* s = bound();
  return s ? s->pdGetFieldMaxLength() : 0;
}

long iDynaset::pdGetFieldIndex() {
  RecordSourceRep* s = bound();
  return s ? s->pdGetFieldIndex() : 0;
}

void iDynaset::pdSetFieldIndex(long i) {
  if (RecordSourceRep* s = bound()) s->pdSetFieldIndex(i);
}

long iDynaset::pdGetFieldType() {
  RecordSourceRep* s = bound();
  return s ? s->pdGetFieldType() : 0;
}

long iDynaset::pdGetEditMode() {
  RecordSourceRep* s = bound();
  if (!s) return kEditNone;
  if (s->flags() & RecordSourceRep::Modify) return kEditModify;
  if (s->flags() & RecordSourceRep::AddNew) return kEditAddNew;
  return kEditNone;
}

long iDynaset::pdGetReadComplete() {
  RecordSourceRep* s = bound();
  return s ? s->pdGetReadComplete() : 0;
}

long iDynaset::pdGetLockEdits() {
  RecordSourceRep* s = bound();
  return s ? s->pdGetLockEdits() : 0;
}

// ---- navigation ----

InterObjRep* iDynaset::move(int action, void (RecordSourceRep::*step)()) {
  if (!bound() || !evalValidateEvent(action)) return nullptr;
  RecordSourceRep* s = bound();  // the hook may have unbound this Dynaset
  if (!s) return nullptr;
  Faultp<RecordSourceRep> hold(s);
  ensureCurrentRecord();
  if (step != &RecordSourceRep::imMoveNext) s->clearUnvisited();
  (s->*step)();
  recordMoved();
  return pdGetCurrentRecord();
}

InterObjRep* iDynaset::imMovePrev() { return move(kValidateMovePrev, &RecordSourceRep::imMovePrev); }
InterObjRep* iDynaset::imMoveNext() { return move(kValidateMoveNext, &RecordSourceRep::imMoveNext); }
InterObjRep* iDynaset::imMoveFirst() { return move(kValidateMoveFirst, &RecordSourceRep::imMoveFirst); }
InterObjRep* iDynaset::imMoveLast() { return move(kValidateMoveLast, &RecordSourceRep::imMoveLast); }

// A move like the others: validated first, so that the row left is written (a record
// set's windows hand in their edits) and a handler can refuse the move.
void iDynaset::pdSetCurrentRecordNumber(long n) {
  if (!bound() || !evalValidateEvent(kValidateMoveTo)) return;
  moveTo(n);
}

void iDynaset::moveTo(long n) {
  RecordSourceRep* s = bound();  // the hook may have unbound this Dynaset
  if (!s) return;
  Faultp<RecordSourceRep> hold(s);
  if (n < 0) n = 0;
  ensureCurrentRecord();
  s->clearUnvisited();
  s->imMoveRandom(n);
  recordMoved();
  s->clearEditMode();
}

void iDynaset::find(const char* target, void (RecordSourceRep::*step)(const char*, const TextDataIndex&)) {
  if (!bound() || !evalValidateEvent(kValidateFind)) return;
  RecordSourceRep* s = bound();
  if (!s) return;
  Faultp<RecordSourceRep> hold(s);
  if (!target || !*target) {
    s->setNoMatch(true);
    return;
  }
  if (step != &RecordSourceRep::imFindNext) s->clearUnvisited();
  (s->*step)(target, dataIndex_);
  if (!s->pdGetNoMatch()) moveTo(s->pdGetCurrentRecordNumber());
}

void iDynaset::imFindNext(const char* target) { find(target, &RecordSourceRep::imFindNext); }
void iDynaset::imFindFirst(const char* target) { find(target, &RecordSourceRep::imFindFirst); }
void iDynaset::imFindPrev(const char* target) { find(target, &RecordSourceRep::imFindPrev); }
void iDynaset::imFindLast(const char* target) { find(target, &RecordSourceRep::imFindLast); }

// ---- values and editing ----

ValStringRep* iDynaset::pdGetValue() {
  RecordSourceRep* s = bound();
  return s ? s->pdGetValue(dataIndex_) : new ValStringRep("");
}

void iDynaset::pdSetValue(const char* text) {
  RecordSourceRep* s = bound();
  if (!s) return;
  // Modify's text from Basic may hold a Chr(0), where the C string ends: a text table
  // refuses it rather than keep what came before it.
  const ValString* whole = CppProcField::CallArgumentText(0);
  TextSource* table = dynamic_cast<TextSource*>(s);
  if (table && whole && text && whole->c_str() == text && whole->length() > std::strlen(text))
    table->setValueBytes(text, whole->length(), dataIndex_);
  else
    s->pdSetValue(text, dataIndex_);
  s->setEditMode(RecordSourceRep::Modify);
}

long iDynaset::imValueData(InterObj* buffer) {
  RecordSourceRep* s = bound();
  InterObjRep* b = buffer ? buffer->get() : nullptr;
  if (!s || !iDataBuffer::Native(b)) return 0;
  return s->imValueDataObj(dataIndex_, b);
}

void iDynaset::imModifyData(InterObj* buffer) {
  RecordSourceRep* s = bound();
  InterObjRep* b = buffer ? buffer->get() : nullptr;
  if (!s || !iDataBuffer::Native(b)) return;
  s->imModifyDataObj(dataIndex_, b);
  s->setEditMode(RecordSourceRep::Modify);
}

void iDynaset::imModifyTable(InterObjRep* dynaset) {
  RecordSourceRep* s = bound();
  iDynaset* other = Native(dynaset);
  if (!s || !other) return;
  s->imSetValueTable(*other, dataIndex_);
  s->setEditMode(RecordSourceRep::Modify);
}

void iDynaset::imWriteFile(const char* filename) {
  if (RecordSourceRep* s = bound()) s->imWriteFile(filename, dataIndex_);
}

void iDynaset::imAddNew() {
  if (!bound() || !evalValidateEvent(kValidateAdd)) return;
  RecordSourceRep* s = bound();
  if (!s) return;
  Faultp<RecordSourceRep> hold(s);
  s->settleCurrentRow();
  s->clearUnvisited();
  s->imMoveLast();
  s->imAddNew();
  imMoveLast();
  s->setEditMode(RecordSourceRep::AddNew);
}

void iDynaset::imAddAt(long pos) {
  if (!bound() || !evalValidateEvent(kValidateAdd)) return;
  RecordSourceRep* s = bound();
  if (!s) return;
  Faultp<RecordSourceRep> hold(s);
  s->settleCurrentRow();
  s->clearUnvisited();
  s->imAddAt(pos);
  moveTo(pos);
}

void iDynaset::imUpdate() {
  if (!bound()) return;
  // The current row's write failing (refused because another program changed the row
  // since it was read, or refused by the database: a new row without a value it
  // requires) keeps no other row from being written: the edits held back for them are
  // written, then the failure is raised, with theirs when some of them failed too (an
  // edited row that failed is held back with them and tried again there, so it is
  // named by theirs; a new row stays the set's, edited, and is named apart).
  std::exception_ptr refused;
  try {
    if (!evalValidateEvent(kValidateUpdateAll)) return;
  } catch (const DatabaseError&) {
    if (!bound()) throw;
    refused = std::current_exception();
  }
  RecordSourceRep* s = bound();
  if (!s && refused) std::rethrow_exception(refused);
  if (!s) return;
  Faultp<RecordSourceRep> hold(s);
  long before = s->pdGetCurrentRecordNumber();
  s->settleCurrentRow();
  try {
    s->imUpdate();
  } catch (const DatabaseError& held) {
    if (!refused) throw;
    try {
      std::rethrow_exception(refused);
    } catch (const DatabaseError& current) {
      if (held.text().find(current.text()) != std::string::npos) throw held;
      throw DatabaseError((held.text() + "\n" + current.text()).c_str());
    }
  }
  if (refused) std::rethrow_exception(refused);
  s->clearEditMode();
  tellRowReadAgain(s, before);
}

void iDynaset::imDelete() {
  if (!bound() || !evalValidateEvent(kValidateDelete)) return;
  RecordSourceRep* s = bound();
  if (!s) return;
  Faultp<RecordSourceRep> hold(s);
  ensureCurrentRecord();
  s->settleCurrentRow();
  const long before = s->pdGetCurrentRecordNumber();
  try {
    s->imDelete();
  } catch (const DatabaseError&) {
    // A row refused as changed by another is shown as the database holds it now.
    tellRowReadAgain(s, before);
    throw;
  }
  s->markFollowingUnvisited();
  if (s->pdGetRowsRead() == 0) {
    s->clearUnvisited();
    s->imMoveRandom(-1);
  }
  recordMoved();  // a record set shows the row that now holds the number
}

void iDynaset::imDeleteAll() {
  if (RecordSourceRep* s = bound()) s->imDeleteAll(dataIndex_);
}

void iDynaset::imAddColumn() {
  if (RecordSourceRep* s = bound()) s->imAddColumn(dataIndex_);
}

void iDynaset::forwardLeavingEdit(void (RecordSourceRep::*op)()) {
  if (RecordSourceRep* s = bound()) {
    (s->*op)();
    s->clearEditMode();
  }
}

void iDynaset::imUpdateRecord() {
  RecordSourceRep* s = bound();
  if (!s) return;
  Faultp<RecordSourceRep> hold(s);
  long before = s->pdGetCurrentRecordNumber();
  s->settleCurrentRow();
  try {
    forwardLeavingEdit(&RecordSourceRep::imUpdateRecord);
  } catch (const DatabaseError&) {
    s->noteRowWrite(true);
    throw;
  }
  s->noteRowWrite(false);
  tellRowReadAgain(s, before);
}

void iDynaset::tellRowReadAgain(RecordSourceRep* s, long before) {
  if (!s->takeRowReadAgain()) return;
  // The written row holds what the database gave it: a record set shows it, and says
  // so as for a move when the row's number changed.
  if (s->pdGetCurrentRecordNumber() != before)
    recordMoved();
  else
    recordSourceReset();
}
void iDynaset::imLockRecord() {
  if (RecordSourceRep* s = bound()) s->settleCurrentRow();
  forwardLeavingEdit(&RecordSourceRep::imLockRecord);
}
void iDynaset::imRefresh() {
  if (RecordSourceRep* s = bound()) s->clearUnvisited();
  forwardLeavingEdit(&RecordSourceRep::imRefresh);
}
void iDynaset::imClearText() { forwardLeavingEdit(&RecordSourceRep::imClearText); }

// Edit puts the current row into edit mode: EditMode reads Modify afterwards.
void iDynaset::imEdit() {
  if (RecordSourceRep* s = bound()) {
    s->imEdit();
    s->setEditMode(RecordSourceRep::Modify);
  }
}

// ---- sub-dynasets ----

InterObj iDynaset::makeView(int32_t kind, long position, long number) {
  if (position < 0) throw StoreException("Illegal position, must not be negative.");
  if (number < 0) throw StoreException("Illegal number, must not be negative.");
  RecordSourceRep* s = database_.is() ? recSource() : nullptr;
  // The selection first: a selection held too often is refused before anything is made.
  TextDataIndex view;
  if (s) view = TextDataIndex(s->views(), kind, (int32_t)position, (int32_t)number, dataIndex_);
  PrimInterObj made(PO_GetObject(), ObjectStore::kTempModule, (tInterObjType)1);
  iDynaset* n = Native(made.get());
  if (!n) throw StoreException("A Dynaset could not be made.");
  n->database_ = database_.get();
  n->parent_ = parent_.is() ? parent_.get() : storeObj();
  n->source_ = s;
  n->dataIndex_ = view;
  return InterObj(made.get());
}

InterObjRep* iDynaset::keep(const InterObj& made) {
  made_ = made.get();
  return made_.get();
}

InterObjRep* iDynaset::imRow(long position) { return keep(makeView(tdParagraphs, position, 1)); }
InterObjRep* iDynaset::imRowRange(long start, long number) { return keep(makeView(tdRows, start, number)); }
InterObjRep* iDynaset::imColumn(long position) {
  // A column past the fields would answer "" on every row and take no edit: refused,
  // naming the call, as a write with no current row is. AddColumn makes one more field.
  if (RecordSourceRep* s = bound()) {
    long fields = s->fieldsCovered(dataIndex_);
    if (position >= fields)
      throw DatabaseError(("Column: There is no field " + std::to_string(position) + " (FieldCount is " +
                           std::to_string(fields) + ").")
                              .c_str());
  }
  return keep(makeView(tdColumn, position, 1));
}

InterObjRep* iDynaset::imColumnRange(long position, long number) {
  return keep(makeView(tdColumns, position, number));
}

InterObjRep* iDynaset::imField(const char* name) {
  RecordSourceRep* s = bound();
  long i = s ? s->imFieldIndex(name) : -1;
  return i >= 0 ? imColumn(i) : nullptr;
}

InterObj iDynaset::imCurrentField(const char* name) {
  iDynaset* row = currentRecord();
  RecordSourceRep* s = bound();
  long i = row && s ? s->imFieldIndex(name) : -1;
  return i >= 0 ? row->makeView(tdColumn, i, 1) : InterObj();
}

// ---- comparisons ----

bool iDynaset::operator==(iDynaset& other) {
  return database_.get() == other.database_.get() && recSource() == other.recSource() &&
         dataIndex_.array() == other.dataIndex_.array() && dataIndex_.index() == other.dataIndex_.index();
}

bool iDynaset::operator==(const char* text) {
  ValString value(pdGetValue());
  return value.str() == (text ? text : "");
}
