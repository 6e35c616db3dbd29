// Editing the rows of a query: a new value for a column of the current row, a slot for
// a new row, and writing the edited row (UPDATE), the new row (INSERT) or deleting the
// current row (DELETE) through generated statements; the state of a row and the flush
// of the pending edit that every fetch runs first; the current row read again by its
// keys; and the recorder that every edit path tells of its change.
//
// Rows are found again by key columns: the driver's best row identifier where it names
// columns of the query, else columns chosen by their type (never floating point, never
// long or binary). Before an UPDATE or a DELETE of a stored row, the row is read again by
// them and every column of its table compared with its value as first read: a row
// another transaction changed or deleted fails with 4510 and keeps the row's edits. A
// write through type-chosen keys finds its row by the database's row identifier, and is
// refused (4506) when several rows are equal; nothing is lost without a message. Once
// written, the row is read back in the write's transaction (every column of each table
// written where the profile knows the database, cmg_capabilities::readsRowsBack): it then
// holds what the table holds, a trigger's or a generated column's values included, so
// that its next write compares with that; a trigger that changed the row's key refuses
// the write (2132). Text and bytes of any length are kept and written whole.
//
// Every JxStatus answer is 0 on success and 1 on failure with the message in the calling
// thread's error list. On failure the row keeps its changed flags and original values.
#pragma once

#include "dbsql/sqlquery.h"

// Query flags of the edit code besides those of sqlquery.h.
// Changes are recorded and written later: set when the transaction's journal keeps a
// change of the query (its close then waits for the end of the transaction) and cleared
// by the end's notices; a query given it keeps its changes in any open transaction.
const uint32_t SQLQ_CHANGES_PENDING = 0x80000;
const uint32_t SQLQ_DRIVER_DELETED = 0x10000000;  // a row was deleted through the driver

// Modes of sqlInsertRecord.
enum SqlInsertMode : uint16_t {
  SQLINS_AT = 1,      // at the row (the slot)
  SQLINS_AFTER = 2,   // after the row
  SQLINS_PENDING = 4  // a pending insertion applied: nothing new is recorded
};

// Operations and kinds told to cmgRecordChange.
enum SqlChangeOperation : uint16_t { SQLCHG_NEW_ROW = 1, SQLCHG_CHANGED_ROW = 2, SQLCHG_DELETED_ROW = 3 };
enum SqlChangeKind : uint16_t {
  SQLCHG_RECORD = 8,           // keep the change pending
  SQLCHG_WRITTEN = 16,         // the change is written to the database now
  SQLCHG_WAITING = 32,         // a waiting row of the deferred mode
  SQLCHG_FROM_PENDING = 32768  // the values came from a pending change
};

// The driver's private row interface (connections whose flags B 8, 16 and 128 announce
// it): statement options on the query's own cursor instead of SQL text. 1042 starts a
// row with a start record, 1043 gives one column's value record, then 1044 writes the
// changed columns, 1040 inserts the row at a row number, 1041 deletes the row at a
// cursor position.
enum SqlPrivateRowOption : uint16_t {
  SQLPRIV_INSERT = 1040,
  SQLPRIV_DELETE = 1041,
  SQLPRIV_BEGIN = 1042,
  SQLPRIV_VALUE = 1043,
  SQLPRIV_UPDATE = 1044
};
// The records passed by address: which write follows and its first column (from 1); a
// column's value (its buffer type, length or -1 for NULL, bytes, column from 1).
struct SqlPrivateRowStart {
  uint16_t option;
  uint16_t column;
};
struct SqlPrivateRowValue {
  int16_t paramType;
  int32_t length;
  const void* value;
  uint16_t column;
};

// sqlUniqueWhere's view of the current row: bits of the state word.
enum SqlRowKeyState : uint16_t { SQLROW_NEW = 1, SQLROW_STORED = 4 };

extern "C" {

// A new value for column (0-based) of the current row or the open slot; length -1 is
// NULL. 4538 for a value longer than the column, 2104 for a column past the count. Any
// length passes for a column that takes it (sqlTakesAnyLength), and is kept whole.
JXSQL04_API JxStatus sqlUpdateColumn(sql_qry* query, uint16_t column, const void* bytes, int32_t length);
// Whether a text or bytes column of the query takes a value of any length, its reported
// size only the driver's: where the driver reports sizes of its own
// (cmg_capabilities::defaultSizes), a column the database says was declared without
// one (asked once per query), else a long type (SQL_LONGVARCHAR and the like).
// Otherwise its transfer length bounds a value.
JXSQL04_API bool sqlTakesAnyLength(sql_qry* query, const sql_qry_fld* column);
// An empty new row at row (the pending edit is finished first). 4537 for a row a
// cursor without a row log cannot take, 4524 before execution.
JXSQL04_API JxStatus sqlOpenSlot(sql_qry* query, uint32_t row);
// Writes the open slot (INSERT) or the changed current row (UPDATE, one statement per
// table, *count the product of their row counts). 4520 on a read-only query.
JXSQL04_API JxStatus sqlUpdateRecord(sql_qry* query, uint32_t* count);
// Writes the column values as a new row at row (SqlInsertMode). 4516 for a join, 4524
// before execution, 4511 when the driver inserted no row.
JXSQL04_API JxStatus sqlInsertRecord(sql_qry* query, uint32_t row, uint16_t mode);
// Deletes the current row; afterwards there is no current row. 4515 for a join.
JXSQL04_API JxStatus sqlDeleteRecord(sql_qry* query, uint32_t* count);

// Whether row is a new row and whether it carries changes.
JXSQL04_API JxStatus sqlRowState(sql_qry* query, uint32_t row, uint32_t* newRow, uint32_t* changed);
// The pending edit settled: written with auto update, held back under deferred auto
// update (cmgpending.h), dropped in neither mode (a new row leaves the result, an edited
// row gets its values back). The rows written are in query->rowsModified. On failure the
// edit stays waiting.
JXSQL04_API JxStatus sqlFinishEdit(sql_qry* query);
// The current row read again from the database by its keys (4510 when it is gone);
// with a row log, logged as the row's new version; over a scrollable cursor without
// one, kept in the view's tree (a value longer than its column's buffer excepted).
JXSQL04_API JxStatus sqlRereadCurrentRow(sql_qry* query);

// The change recorder: every edit path tells it of a change (operation, row, kind). A
// change written at once keeps nothing; a change kept for the commit of a transaction
// (modes 1 and 6, cmgtran.h) goes into the connection's journal, and is refused (2115)
// outside a transaction.
JXSQL04_API JxStatus cmgRecordChange(cmg_capabilities* con, sql_qry* query, uint16_t operation, uint32_t row,
                                     uint16_t kind);

}  // extern "C"
