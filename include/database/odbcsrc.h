// OdbcSource: the record source of a Dynaset whose Database is an "ODBC" object. It fills
// the record source interface from one statement of the database access library:
// executes the record source text, describes the columns, fetches rows as the Dynaset
// moves, reads column values lazily as text, writes values back and runs finds through
// the library's find conditions.
//
// The record source text is a table name (executed as "SELECT * FROM " and the name) or
// a statement beginning with SELECT in any case, which runs as it stands.
//
// Positioning fetches sequentially for the next and previous rows and by row number
// otherwise; after a Delete (or a find that found nothing) the next positioning fetches
// by row number, so that the rows that moved up are seen. A column's value is read once
// per row and only when asked for, together with the unread columns before it (the
// library reads the columns of a row in ascending order).
//
// Reading a view (Value, ValueData of Row, Rows, Column, Fields) fetches its rows without
// making them current: the current row, and with it Update, Delete and a record set's
// windows, stays where it was. The statement then stands on another row until the next
// operation on the current row (a move, Modify, Update, UpdateAll, Delete, AddNew, a
// find) brings it back. A live edit of the current row is set aside meanwhile, so that
// leaving the row for a read neither writes it (a statement that writes a row as it
// leaves it, AutoUpdate True) nor changes it: the changes put are taken back from the
// statement and put again when it comes back, a new row not yet written is opened again
// at its place. A statement that holds back changes (AutoUpdate False) holds the changed
// row's edit back as it leaves, and shows it again when it comes back.
//
// A write the database refuses because another program changed or deleted the row since
// it was read marks the row: the next action that leaves it (a move, AddNew, a find,
// UpdateAll) drops its edit instead of writing it again and reads the row afresh
// (jxRecReread): the row shows the other program's values, and its next edit is checked
// against them. Update of the row tries the write again, refused again as long as the
// row differs from what the set read. Before a Delete the edit is dropped alone: the
// Delete is then refused in turn, and a refused Delete reads the row afresh, so that the
// set shows what a second Delete would take. UpdateAll writes the held-back edits of
// every other row when some are refused so (jxApplyAll), reports the refusal and keeps
// those edits; the next UpdateAll drops them and reads their rows afresh. A refused row
// that is the current one is marked as above. A new row whose write failed as UpdateAll
// began (the Dynaset raises that failure with the held-back rows' own) is set aside
// while they are written, and stays the set's new row with its values.
//
// Editing: Put converts every type through the field's format mask in the library
// (jxPutChar), and a text that does not convert raises DatabaseError with the row left
// as it was; a column put is read again from the row when its value is next asked for.
// AddNew and AddAt open a slot for a new row; Update writes the current row once, and
// only when it holds changes, so moves over unchanged rows write nothing. Edit needs no
// library call.
//
// Finds: conditions joined by AND must all hold; "=" conditions on one column joined by
// OR become a set of values (any of them holds). OR between other operators or across
// columns is refused with "Invalid operation in Find".
//
// A written row is read again from the library's row: a new row then shows the key the
// database gave it (the library reads it back and finds the row by it from then on) and
// its defaults.
//
// The statement keeps the AutoUpdate it was executed with: deferring (AutoUpdate False),
// it holds back the changes of rows it leaves until UpdateAll, even when AutoUpdate has
// been switched on since; UpdateAll writes them, and when AutoUpdate changed since the
// statement was executed, executes it again under the new setting on the same row.
//
// Refresh executes the statement again and keeps the fields' formats and the current
// field, each found again by its field name; setting the record source text starts the
// new statement's fields without formats.
//
// Stream (inside the Dynaset's block): the field count (32-bit), each field's format (a
// string), the record source text. The formats are applied again once the statement has
// been described anew.
//
// A Rollback of the connection (the ODBC object's) leaves the set on the row it stood on,
// found again by the library by its key or values, with its values as the database holds
// them and the row count read again; when that row went with the transaction (a row
// added in it, a new row not yet written), the set stands on the row that now holds its
// number, or on the last row when none does. Every edit goes with the rollback: the
// live one, one set aside by a read of another row, a new row not yet written. The
// set's Dynaset is told (a record set's windows show the row: slot 33 when its number
// changed, else slot 34).
//
// Library failures raise DatabaseError with the cleaned message (iOdbcDBase::RaiseError).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "database/recrdsrc.h"

class iOdbcDBase;

class OVDB_API OdbcSource : public RecordSourceRep {
 public:
  // Flags besides the base's.
  enum : uint8_t { kReadOnly = 0x01, kRefetch = 0x08 };
  // Column buffers start at most this wide.
  static const int32_t kMaxStartWidth = 1024;

  explicit OdbcSource(InterObjRep* owner);
  ~OdbcSource() override;

  void clone(const RecordSourceRep& other) override;
  void write(OCLStream& s) override;
  void read(OCLStream& s, unsigned char revision) override;
  void pdSetFieldIndex(long i) override;
  long pdGetFieldIndex() override;
  long pdGetFieldType() override;
  long pdGetFieldMaxLength() override;
  ValStringRep* pdGetFieldFormat() override;
  void pdSetFieldFormat(const char* format) override;
  ValStringRep* pdGetRecordSource() override;
  void pdSetRecordSource(const char* text) override;
  long pdGetReadOnly() override;
  void imFindNext(const char* target, const TextDataIndex& index) override;
  void imFindFirst(const char* target, const TextDataIndex& index) override;
  void imFindPrev(const char* target, const TextDataIndex& index) override;
  void imFindLast(const char* target, const TextDataIndex& index) override;
  void imRefresh() override;
  void imMoveNext() override;
  void imMoveFirst() override;
  void imMovePrev() override;
  void imMoveLast() override;
  void imMoveRandom(long row) override;
  ValStringRep* pdGetValue(const TextDataIndex& index) override;
  void pdSetValue(const char* text, const TextDataIndex& index) override;
  void imAddNew() override;
  void imAddAt(long row) override;
  void imDelete() override;
  void imDeleteAll(const TextDataIndex& index) override;
  // UpdateAll: the statement's held-back changes written.
  void imUpdate() override;
  // Update: the current row written when it holds changes.
  void imUpdateRecord() override;
  void imLockRecord() override;
  void imEdit() override;
  // Closes the statement and describes again (no columns).
  void imDisconnect() override;
  void imModifyData(const TextDataIndex& index, iDataBuffer* buffer) override;
  long imValueData(const TextDataIndex& index, iDataBuffer* buffer) override;
  void settleCurrentRow() override;
  void noteRowWrite(bool refused) override;
  bool dropRefusedEdit(bool readAfresh) override;
  bool refusedCurrentRow() override;

  // ---- for the ODBC object and the tests ----
  // The ODBC object that brings the source to its row at a Rollback (null: none); the
  // source takes itself out of the one it was with.
  void registerWith(iOdbcDBase* database);
  // Around the connection's Rollback: before it, the statement back on the current row
  // (a read of another row left it elsewhere) with no edit set aside; after it, the
  // rollback followed and the Dynaset told.
  void beforeRollback();
  void afterRollback();
  int16_t hstmt() const { return hstmt_; }
  int32_t dataCount() const { return (int32_t)columns_.size(); }
  // The text of column c (from 0) of the current row, read when not read yet.
  const std::string& columnValue(int32_t c);
  // Writes text into column c (from 0) of the current row through the field's format.
  void put(int32_t c, const char* text);
  // A text longer than a character column holds, where the library would cut it to the
  // column's width, refused (the row keeps its value): the database keeps any length
  // whole or refuses it itself elsewhere (SQLite, PostgreSQL, long types).
  void refuseCutText(int32_t c, const char* text);
  // LockRecord's answer: the library's lock status (JxLockResult, or the status of a
  // refused lock: outside a transaction, or where the driver cannot lock).
  int16_t lastLock() const { return lastLock_; }

 private:
  // A value put into the row the statement stands on: text through the field's format,
  // or bytes (ModifyData).
  struct Put {
    int32_t column;
    bool binary;
    std::string bytes;
  };
  // The current row's live edit set aside while a read stands on other rows: the puts to
  // make again, on the row opened again when it is a new row not yet written.
  struct HeldEdit {
    bool any = false;
    bool newRow = false;
    long row = -1;
    std::vector<Put> puts;
  };
  struct Column {
    int16_t type = 0;
    int32_t width = 1;
    int32_t dataLength = 1;  // of the cached value, terminator included
    std::string value;
    bool fetched = false;
    std::string putText;  // the text of the last put since the row was fetched
  };
  iOdbcDBase* db() const;
  // Forgets a statement whose connection has closed since it was executed; after a
  // rollback, what the source held of the rows (followRollback).
  void dropStaleStatement();
  // After a Rollback of the connection: no edit is left, the count of rows is read again
  // and the set stands where the library found its row again (see the class comment).
  void followRollback();
  // The Dynaset that took this source (the CurrentRecord Dynaset's parent): slot 33 when
  // moved, else slot 34.
  void tellDynaset(bool moved);
  int16_t connection() const;
  std::string statementText() const;

  void execute();
  void describe();
  void setUpColumns();
  void releaseColumns();
  void dropNamesAndFormats();
  // Ends the statement; with redescribe the columns are described again (none).
  void close(bool redescribe);
  void setCurrent(long n);
  // Makes row r current; true when it is. Sequential fetches go from the row the library
  // stands on; any other move fetches by number.
  bool positionAt(long r);
  // Makes the statement stand on row r for a read, with r's values at hand, and leaves
  // the current row as it is; true when r is there.
  bool readRowAt(long r);
  // Before a read leaves the current row: its live edit taken out of the statement, kept
  // in held_ (see the class comment).
  void setAsideEdit();
  // The edit set aside put back: the statement on the current row again, the edit live.
  void restoreHeldEdit();
  // The library's row number (from 1) of row r while a new row's slot is set aside.
  int32_t libraryRow(long r) const;
  // Remembers a put into the row the statement stands on (forgotten with its values).
  void recordPut(int32_t c, bool binary, const std::string& bytes);
  void putBinary(int32_t c, const std::string& bytes);
  void forgetValues();
  // The statement's rows start again (executed anew, or gone): nothing stands elsewhere,
  // no edit is set aside, no row is marked refused.
  void forgetStatementRows();
  void readColumn(int32_t c);
  void readOneColumn(int32_t c);
  // The text of the column's last put as the library shows a stored value.
  std::string storedText(int32_t c);
  const char* maskOf(int32_t c) const;
  void refuseWhenReadOnly() const;
  // Opens the slot of a new row at row (from 0) and makes it current.
  void openNewRow(long row);
  // After the current row was written (newRow: a new row): its values read again from
  // the library's row, which holds what the database gave it.
  void readWrittenRow(bool newRow);
  // The current row's edit dropped and the row read again from the database after a
  // write refused as changed by another.
  void readRowAfresh();
  // UpdateAll's writes failed (the library's status and message, taken at once): the
  // message raised, the current row marked when it is one the database refused as
  // changed by another.
  void refuseUpdateAll(int16_t status, const char* message);
  // The library's status of a write that found its row changed or deleted since it was
  // read ("Unable to lock this record.  It has been modified or deleted by another user.").
  static const int16_t kChangedSinceRead = 4510;
  // Columns are bounded by the result's columns.
  Extent extentOf(const TextDataIndex& index) const {
    return RecordSourceRep::extentOf(index, {dataCount(), true});
  }
  // The formats read from a stream, applied once the statement is described.
  void applyPendingFormats();
  // Executes the statement again (Refresh, a new row read back) keeping the fields'
  // formats and the current field, found again by field name once described.
  void reopen();
  void applyKeptFields();
  // Where the kept field k is now: at its place when its name is still there, else the
  // first field of its name; -1 when gone.
  long keptFieldAt(size_t k);
  void find(const char* target, int16_t start, int16_t direction);
  void setConditions(char* target);

  int16_t hstmt_ = 0;
  uint32_t serial_ = 0;  // the connection's serial when hstmt_ was executed
  uint32_t rollbacks_ = 0;  // the connection's rollbacks the source has followed
  iOdbcDBase* registeredWith_ = nullptr;
  // Before a Rollback: the library could not be brought back on the current row, so the
  // row it stands on is not the set's.
  bool elsewhere_ = false;
  // Before a Rollback: whether the set stood on a row (1) or not (0); -1 when not noted.
  int8_t onRowAtRollback_ = -1;
  std::string recordSource_;
  std::vector<std::string> names_;
  std::vector<char*> namePointers_;
  std::vector<std::string> formats_;
  std::vector<bool> hasFormat_;
  std::vector<Column> columns_;
  std::vector<std::pair<bool, std::string>> pendingFormats_;
  // What reopen keeps of the fields while the statement is executed again.
  struct KeptFields {
    struct Format {
      std::string field, format;
      bool has;
    };
    std::vector<Format> formats;
    int32_t current = 0;  // the field index
    bool any = false;
  };
  KeptFields keptFields_;
  int16_t lastLock_ = 0;
  int16_t libraryColumn_ = 0;  // the highest column the library gave for this row
  long valuesRow_ = -1;        // the row whose values the columns (and libraryColumn_) hold
  bool defers_ = false;        // executed under AutoUpdate False: changes are held back
  bool away_ = false;          // a read left the statement on another row than the current one
  std::vector<Put> puts_;      // the live puts into the row the statement stands on
  HeldEdit held_;              // the current row's edit while a read stands elsewhere
  long refusedRow_ = -1;       // the row whose write was refused as changed by another
  long unwrittenNewRow_ = -1;  // the new row whose write just failed (Update, or UpdateAll's start)
};
