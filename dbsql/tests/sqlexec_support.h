// Shared by the SQL layer's execution and parameter tests: the SQLite DSN, a query
// opened on a connection and freed at the end, a text's length for the calls.
#pragma once

#include "dbsql/sqlquery.h"

#include <gtest/gtest.h>

#include <string.h>

const char* const kSqlite = "DSN=OrvanelTest";

struct Query {
  Query() = default;
  Query(cmg_capabilities* con, const char* text, uint16_t options = SQLOPEN_PARSE) {
    status = sqlOpen(con, nullptr, text, options, 0, 0, &q);
  }
  ~Query() {
    if (q) {
      EXPECT_EQ(sqlFreeQuery(q), 0);
    }
  }
  sql_qry* operator->() const { return q; }
  sql_qry* q = nullptr;
  JxStatus status = 1;
};

inline int32_t len(const char* s) { return static_cast<int32_t>(strlen(s)); }
