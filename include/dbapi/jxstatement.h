// Statements of the database access API: the statement text a connection keeps, opening
// and executing statements, walking their result rows forward, backward or by row number,
// and ending them. A statement is a small positive handle; 0 is never one.
//
// Statuses: 0 success, -5 no row to return (end of data), -3 out of memory, positive
// numbers errors (jxErr and jxErrMsg tell which).
#pragma once

#include "dbapi/jxlib_api.h"

#include <stdint.h>

// Options of jxFetchSetOptions and jxFetchGetOptions; other bits are ignored.
enum JxFetchOptions { JXF_RANDOM = 1, JXF_LOG = 2 };

#ifdef __cplusplus
extern "C" {
#endif

// The connection's statement text: replaced by a copy of text, or extended by it.
JXLIB_API int16_t jxSetSQL(int16_t hdbc, const char* text);
JXLIB_API int16_t jxAppendSQL(int16_t hdbc, const char* text);

// Opens and executes text (null or empty: the connection's statement text). The new
// statement, or 0 (4119 without any text; the driver's status when it refuses).
JXLIB_API int16_t jxExecSQL(int16_t hdbc, const char* text);
// Opens text as jxExecSQL does, without executing it.
JXLIB_API int16_t jxSQLPrepare(int16_t hdbc, const char* text);
// Executes a prepared statement (again); the statement goes back to before its first row.
JXLIB_API int16_t jxSQLExecute(int16_t hstmt);

// Move to the next, previous or given row (1-based). -5 when there is no such row.
// Previous and random moves need random fetching (jxSetSelectOptions), else 4125.
JXLIB_API int16_t jxFetchNext(int16_t hstmt);
JXLIB_API int16_t jxFetchPrev(int16_t hstmt);
JXLIB_API int16_t jxFetchRandom(int16_t hstmt, int32_t row);

// Random fetching and the row log (JxFetchOptions), chosen before the first fetch.
JXLIB_API int16_t jxFetchSetOptions(int16_t hstmt, uint32_t options);
// The statement's JxFetchOptions, -1 on failure.
JXLIB_API int32_t jxFetchGetOptions(int16_t hstmt);
// The number of result rows (reading the result to its end), 0 on failure.
JXLIB_API int32_t jxFetchNumRecs(int16_t hstmt);
// Releases the operating-system file of the statement's row log; the log reopens it
// when it is needed again.
JXLIB_API int16_t jxFetchLogClose(int16_t hstmt);
// Rows changed by the last execution or write.
JXLIB_API int32_t jxNumModRecs(int16_t hstmt);
// The current row number; 0 before the first row.
JXLIB_API int32_t jxRecNum(int16_t hstmt);
// Closes the statement and frees its handle.
JXLIB_API int16_t jxEndSQL(int16_t hstmt);

#ifdef __cplusplus
}
#endif
