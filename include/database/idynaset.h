// iDynaset: the published "Dynaset", a Basic program's view of a set of rows.
//
// A Dynaset binds to a Database object (anything that can be treated as "Database"),
// takes the record source that database makes (iDatabase::recordSource) and offers
// navigation, field access, finds, editing and writing to a file. Row(), Rows(),
// Column(), Columns() and Fields() answer narrower views of it: sub-dynasets that share
// the record source and differ only in their selection (data index). The source's
// current row is itself such a view, the CurrentRecord Dynaset, which the moves answer.
//
// Unbound (no database, or a database without record source) a Dynaset is inert and
// never throws: getters answer 0, -1 for BOF and EOF, "" for strings; moves and Fields
// answer Nothing; setters do nothing. Operations the bound source does not supply throw
// the source's "Method '<name>' is unavailable".
//
// Hooks for a class that embeds the Dynaset (the record set control), in slot order
// after the 32 slots every published object has:
//   32 evalValidateEvent(action): asked before an action (ValidateAction): every move
//      (CurrentRecordNumber too), find, AddNew, AddAt, Delete, UpdateAll, and a new
//      RecordSource, Database or Connect of a bound Dynaset (its rows read anew). The base
//      commits the pending row edit (imUpdateRecord), except before a Delete, and
//      answers 1; 0 cancels. A row whose write the database refused because another
//      program changed it since it was read is not written again: its edit is dropped
//      and the row read afresh (dropRefusedEdit), so that the set can leave it and shows
//      the other program's values; before a Delete the row keeps the values the set read,
//      so that the Delete is refused in turn rather than take a row nobody was shown.
//      Before UpdateAll, the current row's write failing (such a refusal, or a new row
//      the database refuses) still lets UpdateAll write the edits held back for the
//      other rows; it is raised after them, with their own failures.
//   33 recordMoved(): after every move of the current record and after a Delete; the
//      record set's "evalReposition".
//   34 recordSourceReset(): after the database was bound or the RecordSource text
//      changed and the rows were read again, once at the end of a stream block (not
//      while it is read), and after an Update or UpdateAll that read the written row
//      back with values the program did not write (a key the database gave a new row:
//      slot 33 instead when the row's number changed), and after a refused Delete that
//      read the row afresh; the record set's "dataReloaded".
// Refresh and the other plain forwards ask no hook.
//
// Reading a view (Row, Rows, Column, Fields and their Value or ValueData) never moves the
// current row: Update, Delete and a record set's windows go on acting on the row they
// acted on before the read, with its pending edit.
//
// A Delete the database refuses because another program changed or deleted the row
// since it was read reads the row afresh (slot 34 tells a record set) before it raises:
// the set then shows what a second Delete would take.
//
// Delete keeps the current record number: the row that followed now holds it and is
// current (past the end when the last row went; before the first, BOF, when none is
// left). That row has not been visited: the first MoveNext or FindNext after a Delete
// starts at it, so "If ... Then ds.Delete" followed by "ds.MoveNext" meets every row.
// Any other move, find, AddNew, AddAt, Refresh, CurrentRecordNumber, and rows read anew
// (RecordSource or Database set) forget this (RecordSourceRep::markFollowingUnvisited).
//
// Stream block (revision 1), after the revision byte:
//   the database: its reference when the store can find it again (a module object or
//     a named one); otherwise a null reference, the database kind (ULONG) and that
//     kind's settings inline (kind 0 and unknown kinds: nothing more);
//   USHORT 1 and the record source's state (RecordSourceRep::write) when a source is
//     bound to a database saved by reference, else USHORT 0;
//   the parent reference.
// A newer revision, a cut or damaged block, a database reference to something that is
// no "Database" or a parent that is no "Dynaset" fail with ObjectLoadFailed("Dynaset")
// and leave the Dynaset unbound.
#pragma once

#include <cstdint>

#include "database/ovdb_api.h"
#include "database/recrdsrc.h"
#include "database/textdata.h"
#include "store/faultp.h"
#include "store/interobj.h"
#include "store/poclass.h"

class ValString;
class ValStringRep;
class iDatabase;

// The action codes evalValidateEvent is asked with.
enum ValidateAction {
  kValidateMoveFirst = 1,
  kValidateMovePrev = 2,
  kValidateMoveNext = 3,
  kValidateMoveLast = 4,
  kValidateAdd = 5,
  kValidateUpdateAll = 6,
  kValidateDelete = 7,
  kValidateFind = 8,
  // Setting CurrentRecordNumber (a move to a row by its number).
  kValidateMoveTo = 9,
  // Setting RecordSource, Database or Connect of a bound Dynaset: its rows are read anew,
  // so the current row is left as by a move.
  kValidateNewSource = 10,
};

// "EditMode" values.
enum EditModeValue { kEditNone = 0, kEditModify = 1, kEditAddNew = 2 };

class OVDB_API iDynaset : public POClass<iDynaset>, public CurrentRowView {
 public:
  explicit iDynaset(IUnknown* outer);
  ~iDynaset() override;

  static Faultp<InterObjRep>* PO_Object;
  static const POClassRow& PO_Row();
  void PO_DeclareFields(SignatureRep& sig);
  // "FieldType", declared by every class that describes fields (also "ODBC").
  static void PO_EnsureFieldTypeEnum(const IInterObj& cls);
  void PO_Read(OCLStream& s, unsigned revision);
  void PO_Write(OCLStream& s);
  // A block that fails to load (a newer revision too) leaves the Dynaset unbound.
  void PO_Load(IStream* stream) override;
  // A copy of a top-level Dynaset is bound to the same database (a source of its own);
  // a copy of a view is the same view.
  void clone(const IInterObj& source) override;

  // Hooks (slots 32-34).
  virtual int evalValidateEvent(int action);
  virtual void recordMoved();
  virtual void recordSourceReset();

  // Properties, in registration order.
  long pdGetCurrentRecordNumber();
  void pdSetCurrentRecordNumber(long n);
  long pdGetEOF();
  long pdGetBOF();
  long pdGetNoMatch();
  long pdGetRowsRead();
  InterObjRep* pdGetDatabase() { return database_.get(); }
  void pdSetDatabase(InterObjRep* database);
  void pdSetDatabase(const InterObj& database) { pdSetDatabase(database.get()); }
  InterObjRep* pdGetCurrentRecord();
  ValStringRep* pdGetConnect();
  void pdSetConnect(const char* text);
  ValStringRep* pdGetRecordSource();
  void pdSetRecordSource(const char* text);
  long pdGetFieldCount();
  ValStringRep* pdGetFieldList();
  ValStringRep* pdGetFieldName();
  ValStringRep* pdGetFieldFormat();
  void pdSetFieldFormat(const char* format);
  long pdGetFieldMaxLength();
  long pdGetFieldIndex();
  void pdSetFieldIndex(long i);
  long pdGetFieldType();
  long pdGetEditMode();
  long pdGetDatabaseType();
  void pdSetDatabaseType(long type);
  long pdGetReadComplete();

  // Methods, in registration order. The object results are borrowed: a new view is
  // kept by this Dynaset until its next view is made, so the caller takes its own
  // reference in time.
  ValStringRep* pdGetValue();
  long imValueData(InterObj* buffer);
  void imModifyData(InterObj* buffer);
  void pdSetValue(const char* text);
  InterObjRep* imMovePrev();
  InterObjRep* imMoveNext();
  InterObjRep* imMoveFirst();
  InterObjRep* imMoveLast();
  InterObjRep* imField(const char* name);
  InterObjRep* imColumn(long position);
  InterObjRep* imColumnRange(long position, long number);
  InterObjRep* imRow(long position);
  InterObjRep* imRowRange(long start, long number);
  void imFindNext(const char* target);
  void imFindFirst(const char* target);
  void imFindPrev(const char* target);
  void imFindLast(const char* target);
  void imAddColumn();
  void imAddNew();
  void imAddAt(long pos);
  void imRefresh();
  void imDelete();
  void imDeleteAll();
  void imUpdateRecord();
  void imUpdate();
  void imWriteFile(const char* filename);
  short imTextUnload(const char* indent, ValString* cmds);

  // For the embedding record set control; not published to Basic.
  void imEdit();
  void imLockRecord();
  void imClearText();
  // Writes the other Dynaset's rows into this one's selection; anything that is no
  // "Dynaset" is ignored.
  void imModifyTable(InterObjRep* dynaset);
  // The one-column view of the named field of the current row, or Nothing.
  InterObj imCurrentField(const char* name);
  long pdGetLockEdits();
  long pdGetReadOnly();
  void pdSetReadOnly(long on);
  // The native object of the CurrentRecord Dynaset, or null.
  iDynaset* currentRecord();
  // Drops the current row's edit when the database refused its write because another
  // program changed or deleted the row since it was read (RecordSourceRep::
  // dropRefusedEdit: read afresh, or as read before a Delete); true when it did. The
  // validation hooks call it before an action leaves the row.
  bool dropRefusedEdit(bool readAfresh);
  // The record source: the parent's (followed when it changed) or this Dynaset's own.
  RecordSourceRep* recSource();
  void clearDataIndex();
  // Makes the source's CurrentRecord Dynaset when it has none.
  void ensureCurrentRecord();
  // Marks the parent changed (or this Dynaset without parent); called by the source.
  void recSourceChanged();
  // Same database, same record source and same selection.
  bool operator==(iDynaset& other);
  // The Value text equals text (case-sensitive; null is "").
  bool operator==(const char* text);
  bool operator!=(const char* text) { return !(*this == text); }

  // The selection (CurrentRowView): the row the CurrentRecord Dynaset stands for.
  TextDataIndex& rowView() override { return dataIndex_; }
  const TextDataIndex& dataIndex() const { return dataIndex_; }
  InterObjRep* parentDynaset() const { return parent_.get(); }

  static iDynaset* Native(InterObjRep* obj) { return POClass<iDynaset>::Native(obj); }

 private:
  // The source when bound (a database and a reachable source), else null.
  RecordSourceRep* bound();
  iDatabase* databaseNative() const;
  // Releases the source: the selection first, then the CurrentRecord Dynaset (which
  // holds the source in turn) when this Dynaset is the one that took it.
  void releaseSource();
  void unbind();
  InterObjRep* move(int action, void (RecordSourceRep::*step)());
  // CurrentRecordNumber's move once validated (a find's and AddAt's too).
  void moveTo(long n);
  // The source's operation, then out of edit mode (no hook).
  void forwardLeavingEdit(void (RecordSourceRep::*op)());
  // After a write: when the source read the current row again (values the program did
  // not write), slot 33 if its number is no longer before, else slot 34.
  void tellRowReadAgain(RecordSourceRep* s, long before);
  void find(const char* target, void (RecordSourceRep::*step)(const char*, const TextDataIndex&));
  // A new view of kind over this Dynaset's selection.
  InterObj makeView(int32_t kind, long position, long number);
  InterObjRep* keep(const InterObj& made);
  // The stream block's parts.
  void writeInlineDatabase(OCLStream& s, uint32_t kind);
  void readInlineDatabase(OCLStream& s, uint32_t kind);
  void readBlock(OCLStream& s, unsigned revision);
  unsigned char streamModule() const;
  // Slot 34, held back while a block is read: the windows of a record set would see the
  // database made before its settings and file (and refuse their fields there); the
  // block's end runs it once.
  void sourceReset() {
    if (!reading_) recordSourceReset();
  }
  // Before the rows are read anew (a new RecordSource, Database or Connect): the current
  // row left as by a move, validated with kValidateNewSource (its edit written, a record
  // set's windows' too); false when the hook refused. Nothing is asked while a stream
  // block is read or while unbound, nor without a current row (no rows, before the first
  // row or past the last).
  bool leaveForNewRows();
  // RecordSource's text set and the rows read anew, without validation.
  void setRecordSourceText(const char* text);

  Faultp<InterObjRep> parent_{nullptr, tUncountedIndirectReference};
  TextDataIndex dataIndex_;
  Faultp<InterObjRep> database_{nullptr, tIndirectReference};
  Faultp<RecordSourceRep> source_{nullptr, tIndirectReference};
  Faultp<InterObjRep> made_{nullptr, tIndirectReference};  // the last view answered to Basic
  bool reading_ = false;  // a stream block is being read
};
