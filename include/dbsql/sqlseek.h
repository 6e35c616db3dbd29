// Searching the rows of an executed query for the next or previous row, or the first or
// last, that satisfies the find conditions of its columns (sqlcondition.h), without a
// new statement. Rows are read by number through the row log. When the conditions
// constrain the leading columns of the rows' order (the conditions' sort positions or
// the query's ORDER BY), the range is narrowed by bisection before the scan.
#pragma once

#include "dbsql/sqlquery.h"

// Where the search starts.
enum SqlSeekStart : uint16_t { SQLSEEK_FIRST = 1, SQLSEEK_LAST = 2, SQLSEEK_CURRENT = 3 };

// Bits of the direction.
enum SqlSeekDirection : uint16_t {
  SQLSEEK_FORWARDS = 0,
  SQLSEEK_BACKWARDS = 1,
  SQLSEEK_INCLUDE_CURRENT = 2  // with SQLSEEK_CURRENT: the current row is looked at first
};

// The low 16 bits of the order word: how the rows are sorted. With SQLSEEK_SORTED the
// bits 31 down to 16 mark the sort positions 1 to 16 descending.
enum SqlSeekOrder : uint16_t {
  SQLSEEK_BY_POSITIONS = 2,  // by the conditions' sort positions, ascending
  SQLSEEK_SORTED = 3,        // by the ORDER BY when there is one, else by the positions
  SQLSEEK_ORDER_BY = 4       // by the ORDER BY when there is one, else a plain scan
};

// Answers in *found.
enum SqlSeekFound : uint16_t { SQLSEEK_FOUND = 1, SQLSEEK_NOT_FOUND = 2 };

extern "C" {

// The pending edit is settled first. Found: the row is the current row. Not found (or
// failed): the row that was current is read again; when it cannot be (a query that
// cannot read backwards) no row is current (0), so that the next fetch starts afresh.
// JxStatus: 1 only on failure (a read or memory), with *found = SQLSEEK_NOT_FOUND; 2104
// for a start or direction outside its values, 4524 before execution.
JXSQL04_API JxStatus sqlSeek(sql_qry* query, uint16_t start, uint16_t direction, uint32_t order,
                             uint16_t* found);
// Diagnostics: the rows the last search of the process read (not kept per thread).
JXSQL04_API uint32_t sqlSeekRowsRead(void);

}  // extern "C"
