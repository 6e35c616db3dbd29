// Shared by the tests of find conditions and the row search: statements over "numbered"
// with a row log, a table of words of the test's own, the engine's condition list of a
// column read white-box, and the rows a search walks.
#pragma once

#include "dbapi/jxlib.h"

#include "jxedit_support.h"

#include "dbsql/sqlcondition.h"

#include <string>
#include <vector>

const char kNumbered[] = "SELECT id, label, amount FROM numbered ORDER BY id";

// The ids whose label is LIKE 'row 1%' among "numbered"'s 300 rows, in order.
inline std::vector<int32_t> rowOneIds() {
  std::vector<int32_t> ids{1};
  for (int32_t i = 10; i <= 19; ++i) ids.push_back(i);
  for (int32_t i = 100; i <= 199; ++i) ids.push_back(i);
  return ids;
}

// A table of the test's own: dropped first, made and filled, dropped at the end.
struct OwnTable {
  OwnTable(cmg_capabilities* con, const std::string& name, const std::string& columns,
           const std::string& rows)
      : con(con), drop("DROP TABLE IF EXISTS " + name) {
    exec(con, drop.c_str());
    ok = exec(con, ("CREATE TABLE " + name + "(" + columns + ")").c_str()) &&
         exec(con, ("INSERT INTO " + name + " VALUES" + rows).c_str());
  }
  ~OwnTable() { exec(con, drop.c_str()); }
  OwnTable(const OwnTable&) = delete;
  OwnTable& operator=(const OwnTable&) = delete;
  cmg_capabilities* con;
  std::string drop;
  bool ok = false;
};

// Words: word VARCHAR(5) and code CHAR(5) hold the same word, note a text that reads as
// a number or in capitals.
struct Words : OwnTable {
  explicit Words(cmg_capabilities* con)
      : OwnTable(con, "jxfind_words",
                 "id INTEGER PRIMARY KEY, word VARCHAR(5), code CHAR(5), note VARCHAR(20)",
                 "(1, 'apple', 'apple', '150'), (2, 'apply', 'apply', 'ROW 1'), (3, 'plum', 'plum', NULL)") {}
};
const char kWords[] = "SELECT id, word, code, note FROM jxfind_words ORDER BY id";

// The engine's conditions on column (from 1) of a statement's query.
inline std::vector<SqlCondition> conditionsOf(int16_t hstmt, uint16_t column) {
  std::vector<SqlCondition> out;
  const SqlColumnConditions* list = sqlColumnConditions(queryOf(hstmt), static_cast<uint16_t>(column - 1));
  for (uint16_t i = 0; list && i < list->count; ++i) out.push_back(list->entries[i]);
  return out;
}

// A condition's value as bytes ("<null>" for a NULL condition).
inline std::string valueText(const SqlCondition& c) {
  if (!c.value || c.length <= 0) return "<null>";
  return std::string(reinterpret_cast<const char*>(c.value), static_cast<size_t>(c.length));
}

// The rows a search finds: the first from start with direction, then each next one from
// the row found (Current) with step, until none is found.
inline std::vector<int32_t> walk(int16_t hstmt, int16_t start, int16_t direction, int16_t step) {
  std::vector<int32_t> rows;
  for (int32_t row = jxRecFind(hstmt, start, direction); row > 0 && rows.size() < 400;
       row = jxRecFind(hstmt, JXFIND_CURRENT, step))
    rows.push_back(row);
  return rows;
}
