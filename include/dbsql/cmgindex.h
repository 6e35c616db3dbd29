// The index walk of a connection: the indexes of a table read through SQLStatistics and
// handed out one index at a time with its qualifier, owner, name, uniqueness and column
// list; and two look-ups built on it.
#pragma once

#include "dbsql/sqlengine.h"

enum CmgIndexWalk : uint16_t {
  CMG_INDEX_NAME_SIZE = 128,  // bytes of each name, terminator included
  CMG_NO_INDEX = 65535        // the cursor's non-unique word when no index is left
};

// Where a walk stands: on the first row of an index that cmgNextIndex describes next.
// Made by cmgIndexesStart and owned by the caller until cmgIndexesEnd (or a failing
// cmgNextIndex, which ends the walk itself).
struct CmgIndexCursor {
  SQLHSTMT hstmt;
  uint16_t nonUnique;  // NON_UNIQUE of that index; CMG_NO_INDEX when no index is left
  char name[CMG_INDEX_NAME_SIZE];
  char qualifier[CMG_INDEX_NAME_SIZE];
  char owner[CMG_INDEX_NAME_SIZE];
};

// One index as cmgNextIndex describes it.
struct CmgIndex {
  char qualifier[CMG_INDEX_NAME_SIZE];
  char owner[CMG_INDEX_NAME_SIZE];
  char name[CMG_INDEX_NAME_SIZE];
  // Its columns in key order, ", " between them and " DESC" after a descending one
  // (ramAlloc: the caller frees it with ramFree); null when no index was left.
  char* columns;
  uint16_t unique;  // 1 when NON_UNIQUE was 0
};

extern "C" {

// Starts the walk over the indexes of the table that reference names (as
// cmgTableNameParse reads it). *out stands on the first index, or has CMG_NO_INDEX
// when the table has none. JxStatus; on failure *out is null and nothing is left.
JXSQL04_API JxStatus cmgIndexesStart(cmg_capabilities* con, const char* reference, CmgIndexCursor** out);
// Describes the index the cursor stands on and moves it to the next. On a cursor at
// CMG_NO_INDEX the description is empty (no name, no columns). A driver failure ends the
// walk: the statement is dropped, the cursor freed and *cursor cleared, with nothing
// handed out. JxStatus.
JXSQL04_API JxStatus cmgNextIndex(cmg_capabilities* con, CmgIndexCursor** cursor, CmgIndex* index);
// Ends a walk: drops its statement, frees the cursor and clears *cursor (a null one is
// no work). JxStatus.
JXSQL04_API JxStatus cmgIndexesEnd(cmg_capabilities* con, CmgIndexCursor** cursor);
// Whether the table has an index of that name (exact compare): *found 1 or 0. JxStatus.
JXSQL04_API JxStatus cmgIndexExists(cmg_capabilities* con, const char* reference, const char* indexName,
                                    uint16_t* found);
// The qualifier of the table's index of that name into qualifier (size bytes); empty
// when there is no such index. JxStatus.
JXSQL04_API JxStatus cmgIndexQualifier(cmg_capabilities* con, const char* reference, const char* indexName,
                                       char* qualifier, uint32_t size);

}  // extern "C"
