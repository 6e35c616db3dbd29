// The transfer of a column's current value to what a caller asked for: copied in its
// stored form (a long value in pieces from the read offset on), or converted through the
// column's compiled mask; and the filling of the bound columns after a fetch.
#pragma once

#include "libstatement.h"

#include <stdint.h>

// A column's stored type (variable-length text counts as text) and its length word.
uint16_t libColumnType(const sql_qry_fld* f);
int32_t libColumnWord(const sql_qry_fld* f);
// The most bytes of a value of the column's own type a put keeps, a longer one cut to
// them with the warning -1: the transfer length (the storage size of a type without
// one); 0 for text or bytes whose length the driver did not know. A text or bytes
// column that takes any length (libPutCuts) keeps a longer value whole.
int32_t libPutBound(const sql_qry_fld* f);
// Whether a put of length bytes into the column is cut to libPutBound: not for text or
// bytes of a column that takes any length (sqlTakesAnyLength), which go to the
// database whole.
bool libPutCuts(sql_qry* q, const sql_qry_fld* f, int32_t length);
inline bool libValueIsNull(const sql_qry_fld* f) { return f->valueLength < 0; }
inline lib_column_state* libColumnState(sql_qry* q, uint16_t column) {
  return libColumnStateOf(q->columns[column - 1], q->columnCallerSize);
}
// The mask text a conversion uses: "G" for none.
inline const char* libMaskText(const char* mask) { return mask && mask[0] ? mask : "G"; }

// Transfers column (1-based) of the current row as its lib_column_state asks, with mask
// (null: none) and, with warnings, the warning -1 for a value cut to the maximum length
// (the rest is read by the next transfer of the same column; the read offset keeps the
// place). A NULL value is the caller's to handle. The length (bytes; -1 cut; -2 no
// value) becomes the statement's last value length and goes to the caller's length
// variable. True when a value was given; false with the errors on the thread's list.
bool libTransfer(sql_qry* q, uint16_t column, const char* mask, bool warnings);

// The conversion of a value (n bytes of type t and word L) to (r, R) into the request's
// destination (maxLength bytes and a terminator for a text) through its compiled mask;
// *length gets the converted length. 1 on failure, the errors on the list.
JxStatus libConvertValue(lib_column_state* c, const void* value, uint32_t n, uint16_t t, int32_t L, uint16_t r,
                         int32_t R, const char* mask, int32_t* length);

// The text of a value of type and word (of length bytes) through the column's mask, for
// a trace line: at most 80 characters; empty when the conversion fails (its errors are
// taken back).
void libValueTraceText(lib_column_state* c, const void* value, int32_t length, uint16_t type, int32_t word,
                       char out[81]);

// Fills every bound column of the statement after a fetch reached a row, and traces each
// value when value tracing is on. A failed transfer stops the filling and flags the
// statement no-current-row.
void libFillBoundColumns(lib_task* task, lib_handle* r);
// The statement's row values start again, as after a fetch: read from column 1 again, or
// transferred to the bound columns (libFillBoundColumns). After every move to a row and
// after a write, whose row holds the values as written.
void libStartRowValues(lib_task* task, lib_handle* r);
