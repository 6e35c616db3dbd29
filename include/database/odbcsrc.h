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
// After a Rollback of the connection the current row's values and the row count are read
// from the library again: the set shows the rows as the database holds them.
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

  // ---- for the ODBC object and the tests ----
  int16_t hstmt() const { return hstmt_; }
  int32_t dataCount() const { return (int32_t)columns_.size(); }
  // The text of column c (from 0) of the current row, read when not read yet.
  const std::string& columnValue(int32_t c);
  // Writes text into column c (from 0) of the current row through the field's format.
  void put(int32_t c, const char* text);
  // LockRecord's answer: the library's lock status (JxLockResult, or the status of a
  // refused lock: outside a transaction, or where the driver cannot lock).
  int16_t lastLock() const { return lastLock_; }

 private:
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
  // After a Rollback of the connection: the current row's values and the count of rows
  // are read from the library again, which shows the rows as the database holds them.
  void followRollback();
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
  void forgetValues();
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
};
