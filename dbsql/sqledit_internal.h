// Inside the edit code: the statement an edit writes (its text, its parameter values and
// the run on the driver), the key condition of a table's current row, and the helpers
// that the column, write and key sources share.
#pragma once

#include "dbsql/sqledit.h"
#include "dbsql/sqlexec.h"
#include "dbsql/sqltypemap.h"
#include "sqlquery_internal.h"

// One generated statement of an edit: the text grows piece by piece; values go in as
// literals, or as markers whose values are bound when the statement runs (the values
// must stay where they are until then). Owns its text, its converted values and the
// whole long values it had to read from the row log.
class SqlEditStatement {
 public:
  explicit SqlEditStatement(sql_qry* query);
  ~SqlEditStatement();
  SqlEditStatement(const SqlEditStatement&) = delete;
  SqlEditStatement& operator=(const SqlEditStatement&) = delete;

  JxStatus append(const char* text);
  JxStatus append(const char* text, uint32_t n);
  // text as an SQL string literal (quotes doubled), whatever the markers.
  JxStatus appendText(const char* text);
  // The column's name without its qualifier.
  JxStatus appendName(const sql_qry_fld* column);
  // "NULL" for NULL (a marker with nullAsMarker), a marker, or the literal.
  JxStatus appendValue(const sql_qry_fld* column, int32_t length, const uint8_t* data,
                       bool nullAsMarker = false);
  // The column's current value, read whole from the row log when only its first bytes
  // are at hand.
  JxStatus appendCurrentValue(const sql_qry_fld* column, bool nullAsMarker = false);
  // A marker whose value is bound as it stands (SQL_C_BINARY, the SQL type given): a row
  // identifier. The bytes must stay where they are until the statement has run.
  JxStatus appendBinaryMarker(const uint8_t* data, int32_t length, int16_t sqlType);
  // The key value of a column: its original value when it has one, else its current one.
  static void keyValue(const sql_qry_fld* column, int32_t* length, const uint8_t** data);

  bool markers() const { return markers_; }
  uint16_t paramCount() const { return count_; }
  const char* text() const { return text_.start ? text_.start : ""; }

  // A new statement handle with the query's database and time-out, the text prepared.
  JxStatus prepare(SQLHSTMT* out);
  // Binds the values (SQLSetParam in text order) and executes; *rows gets SQLRowCount.
  JxStatus execute(SQLHSTMT handle, SQLLEN* rows);
  // Only the binding, for a caller that executes and reads the answer itself.
  JxStatus bind(SQLHSTMT handle);

 private:
  struct Param {
    const sql_qry_fld* column;  // null: bytes bound as they stand (binarySqlType)
    int16_t binarySqlType;
    int32_t length;
    const uint8_t* data;
    SQLLEN indicator;
  };
  JxStatus addParam(const Param& param);
  sql_qry* q_;
  cmg_capabilities* con_;
  SqlTextBuffer text_;
  bool markers_;
  Param* params_;
  uint16_t count_, capacity_;
  SqlConvChain chain_;
  uint8_t** owned_;
  uint16_t ownedCount_;
};

// The name of table t (from 1) of the query's FROM clause.
JxStatus sqlEditTableName(sql_qry* query, uint16_t table, JxString* name);
// Table t as the catalogue functions take it: for a file driver the file's directory is
// the qualifier (empty when none) and its base name the table. Buffers of 260 bytes.
JxStatus sqlEditCatalogueName(sql_qry* query, uint16_t table, char* qualifier, char* tableName);
// The key values a key condition compares: as the row was read (a changed column's
// original value, else its current one), or as the columns hold them now (a new row
// just written, whose columns may keep a stored row's originals).
enum SqlKeyValues { SQLKEY_AS_READ, SQLKEY_CURRENT };
// lead (" WHERE ") and the key condition of table t's current row: every key column's
// value of the kind asked for; the keys are chosen first when none qualifies (4506 when
// none can be). *fallback: a key chosen by type alone took part.
JxStatus sqlEditKeyCondition(SqlEditStatement* statement, sql_qry* query, uint16_t table, bool* fallback,
                             const char* lead = " WHERE ", SqlKeyValues values = SQLKEY_AS_READ);

// Where the check of a stored row (sqlEditCheckRow) found table t's row, for the
// write that follows it: by the key condition, or by the driver's row identifier of the
// one row whose values matched (keys chosen by type may not find their row exactly).
struct SqlFoundRow {
  bool byIdentifier = false;
  char name[129] = "";  // the identifier column
  char value[260] = ""; // its value as a literal
};
// Before a stored row of table t is written or deleted: the row read again by its keys
// (in the driver's locking syntax where it has one, so that the database holds it until
// the write's transaction ends) and every column of the table the query reads compared,
// as the fetch reads it, with the value first read (a changed column's saved prior value,
// the others' values now). A row another transaction changed in any of them since, or
// deleted, refuses the write with 4510; keys chosen by type that match several equal rows
// refuse it with 4506. *found tells the write how to find the row.
JxStatus sqlEditCheckRow(sql_qry* query, uint16_t table, SqlFoundRow* found);
// lead (" WHERE ") and the condition that finds the row found: the key condition, or
// the row identifier's. *fallback as for sqlEditKeyCondition.
JxStatus sqlEditFoundCondition(SqlEditStatement* statement, sql_qry* query, uint16_t table,
                               const SqlFoundRow& found, bool* fallback, const char* lead = " WHERE ");
// After the UPDATE of a row went through, in its transaction: every column of each table
// written (found[t - 1]: where the check found table t's row) read again from the row,
// found by its key values as written or by the identifier the check found (where it stays
// the row's), as the fetch reads it (a long value whole), in place of the values put, and
// marked changed: the row holds what the table holds (values kept in another form, a
// trigger's changes, generated columns), and the next write of it compares with that.
// Keys chosen by type that find no row, or several, leave the values put. JxStatus:
// 2132 when the table's own keys find no row (the database changed the key as it wrote
// the row: a trigger), the columns as they were.
JxStatus sqlEditSettleWritten(sql_qry* query, const SqlFoundRow* found);
// After the INSERT of a new row went through: every column of it read again in the same
// way from the row its keys find (their values now, the database's number among them),
// so that defaults, triggers and generated columns show. Keys chosen by type, which may
// not find the row exactly, read nothing. Nothing here fails.
void sqlEditSettleInserted(sql_qry* query);
// The messages added to the thread's list while it lives are dropped at its end: for a
// step that fails nothing.
class SqlDropMessages {
 public:
  SqlDropMessages();
  ~SqlDropMessages();
  SqlDropMessages(const SqlDropMessages&) = delete;
  SqlDropMessages& operator=(const SqlDropMessages&) = delete;

 private:
  JxErrorList* list_;
  uint32_t mark_;
};
// Table t's columns of the row statement h stands on (its result columns in the query's
// order of them) against the values first read; keys left out with skipKeys. *differs.
JxStatus sqlEditCompareRow(sql_qry* query, SQLHSTMT h, uint16_t table, bool skipKeys, bool* differs);
// The next piece of a value the driver cut, read as cType into to (room for piece bytes
// and a terminator): *added the bytes it gave, *ended when the value ends with it.
JxStatus sqlEditNextPiece(sql_qry* query, SQLHSTMT h, SQLUSMALLINT n, SQLSMALLINT cType, uint8_t* to, uint32_t piece,
                          uint32_t* added, bool* ended);
// The columns of table t the check and the locking SELECT read: not computed.
inline bool sqlEditReadsColumn(const sql_qry_fld* column, uint16_t table) {
  return column->tableNumber == table && !(column->flags & SQLC_EXPRESSION);
}
// Table t's columns for a select list: names without qualifier, separated by ",".
JxStatus sqlEditAppendColumns(SqlEditStatement* statement, const sql_qry* query, uint16_t table);

// A database that locks itself whole rather than its rows (the profile's "no row locks":
// SQLite) is held for the transaction that is open before the row is checked: a write
// of nothing takes its write lock, so that no one commits between the check and the
// write (SQLite would refuse the write of a transaction whose reads another connection's
// commit has overtaken). Nothing on another database. JxStatus: the database's refusal.
JxStatus sqlEditHoldDatabase(sql_qry* query);

// The check and the write of a stored row held together in one transaction: the
// program's when it has one open; else one of their own, opened by switching the driver
// to manual commit and ended by end() (committed, or rolled back when part of the write
// went through and the rest failed), the driver back in auto-commit afterwards. None of
// their own on a driver without transactions, in single-statement mode (the primary
// connection may hold another statement's cursor) or where a commit or a rollback
// closes the cursors: there the check and the write run one after the other.
class SqlWriteTransaction {
 public:
  explicit SqlWriteTransaction(sql_qry* query) : q_(query) {}
  ~SqlWriteTransaction();
  SqlWriteTransaction(const SqlWriteTransaction&) = delete;
  SqlWriteTransaction& operator=(const SqlWriteTransaction&) = delete;
  // Opens the write's own transaction where it has one, and holds a database that locks
  // itself whole (sqlEditHoldDatabase) for whichever transaction is open.
  JxStatus begin();
  // Committed, or rolled back (takeBack) when a write statement failed or only part of
  // the write went through. A refused check is committed too: it only read, and a
  // rollback may end the open cursors' reads on some drivers.
  JxStatus end(bool takeBack);
  // The transaction is the write's own (begun and not yet ended).
  bool own() const { return open_; }

 private:
  sql_qry* q_;
  bool open_ = false;
};
// The column's value as it is now becomes its saved prior value: the database holds it
// (a join's table written before another failed), so the row is found by it. JxStatus.
JxStatus sqlEditTakeAsOriginal(sql_qry* query, uint16_t column);
// The rows the key condition of table t matches now.
JxStatus sqlEditCountRows(sql_qry* query, uint16_t table, const char* tableName, int32_t* count);
// A statement handle of an edit given back.
void sqlEditDrop(sql_qry* query, SQLHSTMT* handle);

// What the driver does not say of the query's columns asked of the database, once per
// query, by the query its profile names (cmg_capabilities::columnFacts): which ones it
// computes itself (SQLC_GENERATED) and which were declared with a size (SQLC_SIZED).
// Nothing here fails: a column that cannot be asked about is taken as it is reported.
void sqlEditAskColumnFacts(sql_qry* query);

// Read-only: the query's flag, its open option or no column that may be written.
bool sqlEditReadOnly(const sql_qry* query);
// The journal is being written: nothing is recorded again.
bool sqlEditApplying(const sql_qry* query);
// Changes are only recorded: the transaction keeps them (modes 1 and 6) or the query
// does (SQLQ_CHANGES_PENDING), and no journal is being written.
bool sqlEditKeepsPending(const sql_qry* query);
// Every column loses its changed flag and original value; changed columns also their
// separate long value.
void sqlEditClearColumns(sql_qry* query);

// The refusals of cmgRecordChange alone, asked before a write so that a refused change
// changes nothing in the database.
JxStatus cmgCheckChange(cmg_capabilities* con, sql_qry* query, uint16_t operation, uint32_t row,
                        uint16_t kind);

// The current row read again by its keys and logged as its new version (4510 when the
// database has no such row).
JxStatus sqlRereadRow(sql_qry* query);

// After a change written at once outside a transaction: the row log's journal of it is
// forgotten (nothing will take the change back), so that it does not fill up.
void sqlEditForgetJournal(sql_qry* query);

// A new row, current at row of the row log, taken into the break levels and the
// aggregates. The levels go to the groups of the row it was put in front of (behind the
// last row, the last groups), and the nearest level's group counts the row (each level
// starts a first group when it holds none yet): left where the last fetch put them, the
// levels would add the row's values to another group, or start a group with it, and
// the groups would end one row early or late.
JxStatus sqlEditTakeInNewRow(sql_qry* query, uint32_t row);

// The current row's edited columns in the aggregates: their original values back in place
// of the edit (toOriginals), or the edit in again. sqlUpdateColumn puts an edit of a
// stored row into the aggregates at once; inserted as a new row instead, the edit leaves
// the stored row as it was.
JxStatus sqlEditSwapRowSums(sql_qry* query, bool toOriginals);

// Row n of the row log is not in the break levels' groups or the aggregates yet.
bool sqlEditNotTakenIn(const sql_qry* query, uint32_t n);

// The writes without the entry and leave hooks, for the flush and the slot.
JxStatus sqlEditUpdate(sql_qry* query, uint32_t* count);
JxStatus sqlEditInsert(sql_qry* query, uint32_t row, uint16_t mode);
// Only the statement of a change (SqlChangeOperation) from the columns as they stand:
// the INSERT of every writable column, the UPDATE of the changed ones, or the DELETE,
// found by the key columns' original (or current) values. No row log, count or
// aggregate is touched. 4510 when the row is not found. The columns written then hold
// the values as the database keeps them (sqlEditSettleWritten, sqlEditSettleInserted).
JxStatus sqlEditWriteOnly(sql_qry* query, uint16_t operation, uint32_t* count);
