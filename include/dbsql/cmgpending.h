// Changes held back under deferred auto update: a query whose connection's auto update
// is 2 records each edited or new row when the edit ends (the next fetch, a new slot)
// instead of writing it, and writes them all with cmgApplyAll or drops them with
// cmgUndoRow and cmgUndoAll.
//
// The row log shows the view: a held-back row's new values are logged as the row's new
// version and a held-back new row is logged at its place, so that fetching forward,
// backward and by number, sqlGetMemo and sqlNumRowsRead see the rows as the program
// left them. The change records keep what the database still has (the values before the
// changes, the key values that find the row), and the tree of the query (CmgTree) maps
// view positions to the rows of the fetched result.
//
// Without a row log a scrollable cursor shows the view: the tree maps each view row to
// the cursor's row, rows held only in the tree become current without a fetch, and the
// values of the chain (held back, and written ones, which the cursor does not see) are
// put into the buffers. A forward-only query without a log shows its current row: the
// tree maps the rows behind a held-back new or deleted row onto the cursor's, and
// cmgApplyAll writes each held-back row by the key values its records keep. Changes held
// in a transaction come with the transaction code.
//
// Every JxStatus answer is 0 on success and 1 with the message in the thread's error
// list.
#pragma once

#include "dbsql/cmgtree.h"
#include "dbsql/sqlquery.h"

// The view of one row: the row of the fetched result and of the row log it stands for,
// its entry's state, and values of the columns (one per column that has one, ascending),
// pointing into the change records.
struct CmgRowMap {
  uint32_t baseRow;
  uint32_t logRow;
  uint16_t state;  // CmgRowState; 0 without an entry
  bool held;       // the newest record is held back (not yet written)
  uint16_t valueCount;
  const CmgColumnValue** values;  // owned by the map (cmgFreeRowMap)
};

// Which values cmgMapRow gathers.
enum CmgMapForm : uint16_t {
  CMGMAP_NONE = 0,
  CMGMAP_NEWEST = 1,  // each column's newest held-back value
  CMGMAP_PRIOR = 2,   // each column's value before the held-back changes
  CMGMAP_VIEW = 3     // each column's newest value over the whole chain, written ones too
};

extern "C" {

// Drops the held-back changes of one row (a held-back new row leaves the view); the
// current row's unwritten edit is dropped first when row is the current row, else it is
// recorded first. A row without held-back changes, or from 0x80000000, is left alone.
JXSQL04_API JxStatus cmgUndoRow(void* query, uint32_t row);
// The current row's edit, then every row's held-back changes; stops at the first failure.
JXSQL04_API JxStatus cmgUndoAll(void* query);
// Writes every held-back change (the current row's edit is recorded first). A stored row
// another program changed or deleted since it was read is refused (4510) and the others
// are written: its change stays held back and shows, marked, and the refusal is reported
// once, however many rows it refused. The next cmgApplyAll gives a marked change up
// (cmgUndoRow) and reads the row afresh (sqlRereadCurrentRow; a row gone keeps the
// values read), then writes the rest. A row the database refuses otherwise (a held-back
// new row's insert, a constraint) stays held back as it was, its messages reported with
// the others and tried again next time, and the rows after it are written all the same:
// every row that could not be written is named by its messages, the first refusal's last
// (the status is 4510 when a row was refused so). Only a failure of the apply itself
// (memory, the tree) stops it; the refusals of that apply are then taken back (tried and
// reported again next time). The rows written are in query->rowsModified, and counted in
// cmgAppliedRows unless the apply itself failed.
JXSQL04_API JxStatus cmgApplyAll(void* query);
// The rows the last cmgApplyAll wrote, unless the apply itself failed.
JXSQL04_API JxStatus cmgAppliedRows(void* query, uint32_t* count);
// A row count turned from the view into the fetched result (direction non-zero) or back.
JXSQL04_API JxStatus cmgMapNumRecs(void* query, uint16_t direction, uint32_t* count);
// The receiver of a query's tree when the query is executed again: refused (2116) while
// changes are held back, else the tree is freed; changes kept for a transaction's commit
// stay in the connection's journal, which writes them at commit.
JXSQL04_API JxStatus cmgReceivePending(cmg_capabilities* con, sql_qry* query, void* pending);

// The view of row; form says which values (CmgMapForm). Free with cmgFreeRowMap.
JXSQL04_API JxStatus cmgMapRow(sql_qry* query, uint32_t row, uint16_t form, CmgRowMap* map);
JXSQL04_API void cmgFreeRowMap(CmgRowMap* map);

}  // extern "C"
