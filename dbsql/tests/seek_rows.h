// Shared by the find-condition, seek and sort-key tests: a table of the SQLite DSN (in a
// file of the process's own) with a value of every layer type per row (text without and
// with mixed case and NULLs, fixed-width text, negative decimals, integers, small
// integers, floats, doubles and dates), made afresh for each test.
#pragma once

#include "sql_test_support.h"
#include "testkit/owndatabase.h"

#include <string.h>

#include <string>

// A copy of the fixture of the process's own: making the table again for each test
// holds the file's write lock for a while (half a second in the emulated lane), which
// every other program writing the shared file would have to wait out.
const char* const kSeekDsn = testkit::OwnFixtureDsn();
const unsigned kSeekRows = 400;

// name: two upper-case letters and the row number ("AB026"); label: "x<id>" but for
// every fiftieth row "abc", "ABC", "Abc" and NULL; price (i - 200) * 1.25; qty, small,
// ratio and dbl spread over negative and positive values with repeats.
inline bool makeSeekRows(cmg_capabilities* con) {
  exec(con, "DROP TABLE IF EXISTS seek_rows");
  return exec(con,
              "CREATE TABLE seek_rows(id INTEGER PRIMARY KEY, name VARCHAR(20), label VARCHAR(20), "
              "price NUMERIC(10,2), qty INTEGER, small SMALLINT, ratio REAL, dbl DOUBLE, stamp TIMESTAMP, "
              "code CHAR(6))") &&
         exec(con,
              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
              "INSERT INTO seek_rows SELECT i, char(65 + i % 26) || char(65 + (i / 26) % 26) || "
              "printf('%03d', i), CASE i % 50 WHEN 0 THEN 'abc' WHEN 1 THEN 'ABC' WHEN 2 THEN 'Abc' "
              "WHEN 3 THEN NULL ELSE 'x' || i END, (i - 200) * 1.25, (i * 37) % 101 - 50, i % 7 - 3, "
              "(i % 40) / 8.0 - 2, ((i * 13) % 17) - 8.5, datetime('2020-01-01', '+' || (i * 7 % 90) || "
              "' days'), char(65 + i % 3) FROM n");
}

// Column indexes of "SELECT id, name, label, price, qty, small, ratio, dbl, stamp, code".
enum SeekColumn : uint16_t { C_ID, C_NAME, C_LABEL, C_PRICE, C_QTY, C_SMALL, C_RATIO, C_DBL, C_STAMP, C_CODE };
const char* const kSeekSelect = "SELECT id, name, label, price, qty, small, ratio, dbl, stamp, code FROM seek_rows";
