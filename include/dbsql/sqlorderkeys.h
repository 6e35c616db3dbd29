// The sort keys of a query's ORDER BY text: per key its text (on request), the 0-based
// index of the result column it names and whether it is descending. A key names a
// column by number (1 upward, within the column count) or by a text equal to a column's
// select text (compared by the connection's identifier case); otherwise it names none.
#pragma once

#include "dbsql/sqlquery.h"

// The column index of a key that names no result column.
const uint16_t SQLKEY_NO_COLUMN = 65535;
// The most keys read: the seek's order word marks no more sort positions.
const uint16_t SQLKEY_MAX_KEYS = 16;

extern "C" {

// Three parallel arrays of *count entries, allocated here and freed by the caller with
// ramFree (each text, then the arrays): the key texts (only with wantTexts; the tokens
// joined without blanks), the column indexes (SQLKEY_NO_COLUMN for none) and the
// descending flags (1 after DESC). A query without ORDER BY gives count 0. On failure
// (30043 when memory fails) every output is null or 0. JxStatus.
JXSQL04_API JxStatus sqlOrderKeys(sql_qry* query, short wantTexts, char*** texts, uint16_t** columns,
                                  uint16_t** descending, uint16_t* count);
// Frees what sqlOrderKeys gave (null entries accepted).
JXSQL04_API void sqlFreeOrderKeys(char** texts, uint16_t* columns, uint16_t* descending, uint16_t count);

}  // extern "C"
