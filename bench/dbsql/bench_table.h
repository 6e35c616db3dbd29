// Shared by the row benches: the clock, a statement run once, the table of n rows (id,
// label, amount, note) that both make in a SQLite database of their own (in the ODBC
// folder of the Wine prefix, through the "SQLite3" driver), the logon to it and the
// report line.
#pragma once

#include "dbsql/cmgenv.h"
#include "dbutil/jxerror.h"

#include <windows.h>

#include <sql.h>
#include <sqlext.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

namespace bench {

inline double seconds() {
  LARGE_INTEGER f, t;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) / static_cast<double>(f.QuadPart);
}

const char* const kSelect = "SELECT id, label, amount, note FROM bench ORDER BY id";

inline bool run(SQLHDBC hdbc, const char* text) {
  SQLHSTMT h = nullptr;
  if (SQLAllocStmt(hdbc, &h) != SQL_SUCCESS) return false;
  SQLRETURN rc = SQLExecDirect(h, (SQLCHAR*)text, SQL_NTS);
  SQLFreeStmt(h, SQL_DROP);
  return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO || rc == SQL_NO_DATA_FOUND;
}

inline const char* lastError() {
  JxError* e = JxErrorKeeper::getLastError();
  return e ? e->getText() : "";
}

// A logon to the bench's database file (name in the ODBC folder) holding a fresh table
// of n rows; null with the reason on stderr.
inline cmg_capabilities* logonWithTable(cmgInfo* env, const char* program, const char* file, uint32_t n) {
  const char* dir = getenv("ODBCSYSINI");
  if (!dir) {
    fprintf(stderr, "%s: ODBCSYSINI is not set (run it in the prefix of scripts/setup-prefix.sh)\n", program);
    return nullptr;
  }
  const std::string connect = std::string("DRIVER=SQLite3;Database=") + dir + "/" + file;
  cmg_capabilities* con = env ? cmgLogon(env, nullptr, connect.c_str(), 0) : nullptr;
  if (!con) {
    fprintf(stderr, "%s: no logon (%s)\n", program, lastError());
    return nullptr;
  }
  const std::string fill = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                           std::to_string(n) +
                           ") INSERT INTO bench SELECT i, 'row ' || i, i * 1.25, substr(hex(randomblob(60)), "
                           "1, 20 + i % 100) FROM n";
  if (!run(con->hdbc, "DROP TABLE IF EXISTS bench") ||
      !run(con->hdbc,
           "CREATE TABLE bench(id INTEGER PRIMARY KEY, label VARCHAR(20), amount NUMERIC(10,2), "
           "note VARCHAR(200))") ||
      !run(con->hdbc, fill.c_str())) {
    fprintf(stderr, "%s: the table could not be made\n", program);
    return nullptr;
  }
  return con;
}

// One line: rows, time, rate, and the time against the reference loop's.
inline void report(const char* name, uint32_t rows, double t, double reference, const char* against) {
  const double rate = rows / t;
  printf("%-12s %8u rows %8.3f s %12.0f rows/s  %6.2fx the %s loop's time\n", name, rows, t, rate,
         reference > 0 ? t / reference : 0.0, against);
}

}  // namespace bench
