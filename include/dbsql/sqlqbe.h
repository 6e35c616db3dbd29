// Query by example: a query that was executed and narrowed with find conditions
// (sqlcondition.h) turned into SQL text that carries those conditions, and a new query
// opened on that text.
//
// The text (sql_qry::generateSql): "SELECT [DISTINCT] " items " FROM " from, then a
// WHERE of the query's join conditions and the rest of its WHERE, enclosed as
// "(" joins " AND(" rest "))AND " when conditions follow; the conditions column by column
// in the order set, joined by " AND " (NULL as " IS NULL" and " IS NOT NULL", a
// case-insensitive one around "{fn UCASE(" column ")}", the set members of a column as one
// " IN (...)" list after the others); then GROUP BY, HAVING, the set operation, ORDER BY
// and FOR UPDATE [OF].
//
// Failures: 4500 (no FROM text), 4540 (a case-insensitive condition on a driver without
// an upper-case function), 1503 (65535 bytes or more), 2104 (a condition value the
// column's type cannot take), a decimal that does not validate; the partial text is freed.
#pragma once

#include "dbsql/sqlquery.h"

extern "C" {

// The text with the conditions, opened as a new query on the same connection with the
// query's open options and caller-area sizes. JxStatus; *out is null on failure.
JXSQL04_API JxStatus sqlQBEPrepare(sql_qry* query, sql_qry** out);

}  // extern "C"
