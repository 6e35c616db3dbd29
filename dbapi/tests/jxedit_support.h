// Shared by the tests of record editing: tables of the test's own (a keyed one of labelled
// rows, a copy of "alltypes", a copy of "unkeyed"), a statement over one with a row log,
// and the call's status, warning and message read at once.
#pragma once

#include "dbapi/jxlib.h"

#include "jxlib_session.h"

#include "pending_support.h"

#include <string>

// The labelled rows: id INTEGER PRIMARY KEY, label, extra; rows 1..n labelled "r<i>".
inline const char kRowColumns[] = "id INTEGER PRIMARY KEY, label TEXT, extra TEXT";

// A copy of the fixture's "alltypes", with its declared types, dropped before and after.
struct TypesTable {
  explicit TypesTable(cmg_capabilities* con) : con(con) {
    exec(con, "DROP TABLE IF EXISTS jxedit_types");
    ok = exec(con,
              "CREATE TABLE jxedit_types(id INTEGER PRIMARY KEY, c_char CHAR(10), c_varchar VARCHAR(40), "
              "c_text TEXT, c_smallint SMALLINT, c_integer INTEGER, c_bigint BIGINT, c_tinyint TINYINT, "
              "c_bit BIT, c_real REAL, c_float FLOAT, c_double DOUBLE, c_numeric NUMERIC(12,3), "
              "c_decimal DECIMAL(18,4), c_date DATE, c_time TIME, c_timestamp TIMESTAMP, c_blob BLOB, "
              "c_varbinary VARBINARY(16))") &&
         exec(con, "INSERT INTO jxedit_types SELECT * FROM alltypes");
  }
  ~TypesTable() { exec(con, "DROP TABLE IF EXISTS jxedit_types"); }
  cmg_capabilities* con;
  bool ok = false;
};

// A statement over text with random fetching and a row log.
inline int16_t loggedStatement(int16_t hdbc, const std::string& text) {
  int16_t h = jxExecSQL(hdbc, text.c_str());
  if (h > 0 && jxFetchSetOptions(h, JXF_RANDOM | JXF_LOG) != 0) {
    jxEndSQL(h);
    return 0;
  }
  return h;
}

// What a call left behind: its status, its warning and the message.
struct Outcome {
  Outcome() : status(jxErr()), warning(jxWarning()), message(jxErrMsg() ? jxErrMsg() : "") {}
  int16_t status;
  int16_t warning;
  std::string message;
};
