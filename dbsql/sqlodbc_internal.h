// Small helpers every part of the SQL layer shares.
#pragma once

#include <windows.h>
#include <sql.h>

#include <cstdint>

// Whether an ODBC call succeeded (with or without information to read).
inline bool succeeded(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

// A row number that stands for no row.
const uint32_t kNoRow = 0xFFFFFFFFu;
