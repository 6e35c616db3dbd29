// Inside the find conditions: what the seek and the closes share of them.
#pragma once

#include "dbsql/sqlcondition.h"

// The type a column's values are compared as: API_BINARY for a binary column (whose
// layer type is a character one), else its layer type.
uint16_t sqlConditionType(const sql_qry_fld* column);
// The value of a column of the current row as the conditions see it: its bytes (the
// separate long value of an edited column when it has one) and length, negative for NULL.
const uint8_t* sqlConditionRowValue(const sql_qry_fld* column, int32_t* length);
// "The <what> '<value>' is not valid." (2104); answers 1.
JxStatus sqlConditionInvalid(const char* what, unsigned long value);

// sqlOrderKeys without the entry and leave hooks, for the seek (texts not wanted).
JxStatus sqlReadOrderKeys(sql_qry* query, bool wantTexts, char*** texts, uint16_t** columns,
                          uint16_t** descending, uint16_t* count);
