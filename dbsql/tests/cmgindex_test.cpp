// The index walk on tables of the SQLite DSN that the test makes (one index of one column,
// one of two columns with the second descending, a unique one, none at all) and on the
// scripted driver (an index of 300 columns, a fetch failing in the middle of a walk),
// with the heap's chunk counts back where they started.
#include "dbsql/cmgindex.h"
#include "dbsql/sqlhstmt.h"
#include "dbsql/sqlmessages.h"
#include "dbutil/jxmemory.h"
#include "fake_driver.h"
#include "pg_support.h"
#include "ram_internal.h"
#include "sql_test_support.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

namespace {

struct Described {
  std::string name, columns;
  uint16_t unique;
};

// Every index of the table, in the driver's order.
std::vector<Described> walk(cmg_capabilities* con, const char* table, ThreadErrors& errors) {
  std::vector<Described> out;
  CmgIndexCursor* cursor = nullptr;
  EXPECT_EQ(cmgIndexesStart(con, table, &cursor), 0) << errors.lastText();
  if (!cursor) return out;
  while (cursor->nonUnique != CMG_NO_INDEX) {
    CmgIndex index;
    if (cmgNextIndex(con, &cursor, &index)) {
      ADD_FAILURE() << errors.lastText();
      return out;
    }
    out.push_back({index.name, index.columns ? index.columns : "(null)", index.unique});
    ramFree(index.columns);
  }
  EXPECT_EQ(cmgIndexesEnd(con, &cursor), 0);
  EXPECT_EQ(cursor, nullptr);
  return out;
}

struct SqliteTables {
  explicit SqliteTables(cmg_capabilities* con) : con(con) {
    const char* kStatements[] = {
        "DROP TABLE IF EXISTS ix_one",
        "DROP TABLE IF EXISTS ix_two",
        "DROP TABLE IF EXISTS ix_unique",
        "DROP TABLE IF EXISTS ix_none",
        "CREATE TABLE ix_one(a INTEGER, b INTEGER)",
        "CREATE INDEX ix_one_a ON ix_one(a)",
        "CREATE TABLE ix_two(a INTEGER, b INTEGER, c INTEGER)",
        "CREATE INDEX ix_two_ab ON ix_two(a, b DESC)",
        "CREATE TABLE ix_unique(a INTEGER, b INTEGER)",
        "CREATE UNIQUE INDEX ix_unique_b ON ix_unique(b)",
        "CREATE TABLE ix_none(a INTEGER)",
    };
    for (const char* s : kStatements) EXPECT_TRUE(exec(con, s)) << s;
  }
  ~SqliteTables() {
    for (const char* t : {"ix_one", "ix_two", "ix_unique", "ix_none"})
      exec(con, (std::string("DROP TABLE IF EXISTS ") + t).c_str());
  }
  cmg_capabilities* con;
};

TEST(CmgIndex, WalkOnSqlite) {
  ThreadErrors errors;
  Logon l("DSN=OrvanelTest");
  ASSERT_TRUE(l.con) << errors.lastText();
  SqliteTables tables(l.con);
  const uint32_t statements = sqlHstmtCount(l.con);
  // A first walk leaves what the connection keeps for later statements.
  walk(l.con, "ix_one", errors);
  const uint32_t before = jxram::chunksInUse();
  std::vector<Described> one = walk(l.con, "ix_one", errors);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].name, "ix_one_a");
  EXPECT_EQ(one[0].columns, "a");
  EXPECT_EQ(one[0].unique, 0);
  // This driver reports every index column as ascending ("A"); the descending column is
  // shown on PostgreSQL and the scripted driver.
  std::vector<Described> two = walk(l.con, "ix_two", errors);
  ASSERT_EQ(two.size(), 1u);
  EXPECT_EQ(two[0].columns, "a, b");
  std::vector<Described> unique = walk(l.con, "ix_unique", errors);
  ASSERT_EQ(unique.size(), 1u);
  EXPECT_EQ(unique[0].name, "ix_unique_b");
  EXPECT_EQ(unique[0].unique, 1);
  // No index: the cursor stands at the end at once; describing there gives nothing.
  CmgIndexCursor* cursor = nullptr;
  ASSERT_EQ(cmgIndexesStart(l.con, "ix_none", &cursor), 0) << errors.lastText();
  ASSERT_TRUE(cursor);
  EXPECT_EQ(cursor->nonUnique, CMG_NO_INDEX);
  CmgIndex index;
  EXPECT_EQ(cmgNextIndex(l.con, &cursor, &index), 0);
  EXPECT_STREQ(index.name, "");
  EXPECT_EQ(index.columns, nullptr);
  EXPECT_EQ(cmgIndexesEnd(l.con, &cursor), 0);
  // The look-ups: found, and not found after the last index (success, found 0).
  uint16_t found = 7;
  EXPECT_EQ(cmgIndexExists(l.con, "ix_two", "ix_two_ab", &found), 0) << errors.lastText();
  EXPECT_EQ(found, 1);
  errors.clear();
  EXPECT_EQ(cmgIndexExists(l.con, "ix_two", "missing", &found), 0) << errors.lastText();
  EXPECT_EQ(found, 0);
  EXPECT_EQ(cmgIndexExists(l.con, "ix_none", "ix_one_a", &found), 0) << errors.lastText();
  EXPECT_EQ(found, 0);
  EXPECT_TRUE(errors.numbers().empty()) << errors.lastText();
  char qualifier[CMG_INDEX_NAME_SIZE] = "x";
  EXPECT_EQ(cmgIndexQualifier(l.con, "ix_unique", "missing", qualifier, sizeof qualifier), 0);
  EXPECT_STREQ(qualifier, "");
  EXPECT_EQ(cmgIndexQualifier(l.con, "ix_unique", "ix_unique_b", qualifier, sizeof qualifier), 0)
      << errors.lastText();
  EXPECT_EQ(jxram::chunksInUse(), before);
  EXPECT_EQ(sqlHstmtCount(l.con), statements);
  // A bad reference starts nothing.
  EXPECT_EQ(cmgIndexesStart(l.con, "\"open", &cursor), 1);
  EXPECT_EQ(cursor, nullptr);
  EXPECT_EQ(cmgIndexExists(l.con, "", "ix", &found), 1);
  EXPECT_EQ(errors.last(), SQLMSG_BAD_REFERENCE);
}

TEST(CmgIndex, DescendingColumnOnPostgres) {
  REQUIRE_POSTGRES();
  ThreadErrors errors;
  Logon l(POSTGRES_DSN);
  ASSERT_TRUE(l.con) << errors.lastText();
  ASSERT_TRUE(exec(l.con, "DROP TABLE IF EXISTS ix_pg"));
  ASSERT_TRUE(exec(l.con, "CREATE TABLE ix_pg(a INTEGER, b INTEGER)"));
  ASSERT_TRUE(exec(l.con, "CREATE INDEX ix_pg_ab ON ix_pg(a, b DESC)"));
  ASSERT_TRUE(exec(l.con, "CREATE UNIQUE INDEX ix_pg_b ON ix_pg(b)"));
  std::vector<Described> all = walk(l.con, "public.ix_pg", errors);
  ASSERT_EQ(all.size(), 2u);
  const bool abFirst = all[0].name == "ix_pg_ab";
  const Described& ab = all[abFirst ? 0 : 1];
  const Described& b = all[abFirst ? 1 : 0];
  EXPECT_EQ(ab.name, "ix_pg_ab");
  EXPECT_EQ(ab.columns, "a, b DESC");
  EXPECT_EQ(ab.unique, 0);
  EXPECT_EQ(b.name, "ix_pg_b");
  EXPECT_EQ(b.columns, "b");
  EXPECT_EQ(b.unique, 1);
  uint16_t found = 0;
  EXPECT_EQ(cmgIndexExists(l.con, "public.ix_pg", "ix_pg_ab", &found), 0) << errors.lastText();
  EXPECT_EQ(found, 1);
  exec(l.con, "DROP TABLE ix_pg");
}

// The canned SQLStatistics result: the table's statistics row first, then one row per
// column of each index.
std::string statistics(const std::vector<std::string>& rows) {
  std::string s =
      "result STATISTICS\n"
      "columns Q O T NU:short IQ IN TY:short OP:short CN AD CA:int PA:int FI\n"
      "row \\N | dbo | orders | \\N | \\N | \\N | 0 | \\N | \\N | \\N | 10 | 1 | \\N\n";
  for (const std::string& r : rows) s += "row " + r + "\n";
  return s;
}

std::string indexRow(const char* nonUnique, const char* qualifier, const char* name, int ordinal,
                     const std::string& column, const char* order) {
  return std::string("\\N | dbo | orders | ") + nonUnique + " | " + qualifier + " | " + name + " | 3 | " +
         std::to_string(ordinal) + " | " + column + " | " + order + " | \\N | \\N | \\N";
}

TEST(CmgIndex, WideIndexAndNamesOnTheScriptedDriver) {
  REQUIRE_FAKE_DRIVER();
  ThreadErrors errors;
  std::vector<std::string> rows;
  std::string expected;
  for (int i = 1; i <= 300; ++i) {
    const std::string column = "column_with_a_long_name_" + std::to_string(i);
    rows.push_back(indexRow("1", "orders", "wide", i, column, i % 2 ? "A" : "D"));
    expected += (i > 1 ? ", " : "") + column + (i % 2 ? "" : " DESC");
  }
  rows.push_back(indexRow("0", "other", "pk", 1, "id", "A"));
  FakeDriver fake("indexwide", statistics(rows));
  Logon l(fake.connect());
  ASSERT_TRUE(l.con) << errors.lastText();
  std::vector<Described> all = walk(l.con, "dbo.orders", errors);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].name, "wide");
  EXPECT_GT(all[0].columns.size(), 4096u);
  EXPECT_EQ(all[0].columns, expected);
  EXPECT_EQ(all[1].name, "pk");
  EXPECT_EQ(all[1].unique, 1);
  std::vector<std::string> calls = fake.logLines("SQLStatistics");
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().substr(calls.back().size() - 16), "- dbo orders 1 0");
  char qualifier[CMG_INDEX_NAME_SIZE];
  EXPECT_EQ(cmgIndexQualifier(l.con, "dbo.orders", "pk", qualifier, sizeof qualifier), 0) << errors.lastText();
  EXPECT_STREQ(qualifier, "other");
  // Too small a buffer for the qualifier found.
  EXPECT_EQ(cmgIndexQualifier(l.con, "dbo.orders", "pk", qualifier, 3), 1);
  EXPECT_EQ(errors.last(), SQLMSG_BUFFER_TOO_SMALL);
  // After the last index the walk stops: no fetch past the end of the rows.
  const size_t statementsBefore = fake.count("SQLFreeStmt");
  uint16_t found = 1;
  EXPECT_EQ(cmgIndexExists(l.con, "dbo.orders", "nothing", &found), 0) << errors.lastText();
  EXPECT_EQ(found, 0);
  EXPECT_EQ(fake.count("SQLFreeStmt"), statementsBefore + 1);
}

TEST(CmgIndex, FailingFetchEndsTheWalk) {
  REQUIRE_FAKE_DRIVER();
  ThreadErrors errors;
  std::vector<std::string> rows;
  for (int i = 1; i <= 5; ++i) rows.push_back(indexRow("1", "orders", "ix", i, "c" + std::to_string(i), "A"));
  // Fetch 1 is the statistics row, 2 the first index row: the 4th fails mid-index.
  FakeDriver fake("indexfail", statistics(rows) + "return SQLFetch:4 -1 HY000 0 fetch refused\n");
  Logon l(fake.connect());
  ASSERT_TRUE(l.con) << errors.lastText();
  const uint32_t statements = sqlHstmtCount(l.con);
  // Started and ended at once (two fetches): warms what the connection keeps.
  CmgIndexCursor* cursor = nullptr;
  ASSERT_EQ(cmgIndexesStart(l.con, "orders", &cursor), 0) << errors.lastText();
  ASSERT_EQ(cmgIndexesEnd(l.con, &cursor), 0);
  errors.clear();
  const uint32_t before = jxram::chunksInUse();
  const size_t drops = fake.count("SQLFreeStmt");
  ASSERT_EQ(cmgIndexesStart(l.con, "orders", &cursor), 0) << errors.lastText();
  CmgIndex index;
  EXPECT_EQ(cmgNextIndex(l.con, &cursor, &index), 1);
  EXPECT_NE(errors.lastText().find("fetch refused"), std::string::npos) << errors.lastText();
  EXPECT_EQ(cursor, nullptr);
  EXPECT_EQ(index.columns, nullptr);
  EXPECT_EQ(fake.count("SQLFreeStmt"), drops + 1);
  errors.clear();
  EXPECT_EQ(jxram::chunksInUse(), before);
  EXPECT_EQ(sqlHstmtCount(l.con), statements);
  // The look-ups fail the same way and leave nothing.
  uint16_t found = 1;
  EXPECT_EQ(cmgIndexExists(l.con, "orders", "ix", &found), 1);
  EXPECT_EQ(found, 0);
  errors.clear();
  EXPECT_EQ(jxram::chunksInUse(), before);
  EXPECT_EQ(sqlHstmtCount(l.con), statements);
}

}  // namespace
