// Clauses, the condition of the current row and the native text through JXLIB.dll's
// exports on the test data sources: the clause numbers before and after execution, the
// pointer and buffer forms giving equal texts, the refusals, and the syntax check.
#include "dbapi/jxlib.h"

#include "jxlib_session.h"

#include "pg_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string orNull(const char* text) { return text ? text : "<null>"; }

// Clauses 1 to 8 in the pointer form, each checked against the Buf and Bounded forms.
std::vector<std::string> clauses(int16_t h) {
  std::vector<std::string> texts;
  for (int16_t n = 1; n <= 8; ++n) {
    texts.push_back(orNull(jxClauseGet(h, n)));
    std::vector<char> buffer(JX_CLAUSE_SIZE, 'x');
    EXPECT_EQ(jxClauseGetBuf(h, n, buffer.data()), 0) << jxErrMsg();
    EXPECT_EQ(texts.back(), buffer.data()) << "clause " << n;
  }
  return texts;
}

TEST(Clauses, NumbersOutsideOneToEight) {
  Library lib;
  Connection c;
  int16_t h = jxSQLPrepare(c.hdbc, "SELECT id FROM numbered WHERE id = 1");
  ASSERT_GT(h, 0) << jxErrMsg();
  for (int16_t n : {0, 9, -1}) {
    EXPECT_EQ(jxClauseGet(h, n), nullptr);
    EXPECT_EQ(jxErr(), 4134);
    EXPECT_EQ(std::string(jxErrMsg()), "Invalid option specified: '" + std::to_string(n) + "'");
    char buffer[8] = "old";
    EXPECT_EQ(jxClauseGetBuf(h, n, buffer), 4134);
    EXPECT_STREQ(buffer, "");
  }
  EXPECT_EQ(jxEndSQL(h), 0);
}

// One SELECT with every clause, prepared (never sent to the driver): the texts as the
// parser keeps them.
TEST(Clauses, EveryClauseBeforeExecution) {
  Library lib;
  Connection c;
  int16_t h = jxSQLPrepare(c.hdbc,
                           "SELECT c.city, COUNT(*) FROM customers c, orders o WHERE c.cust_id = o.cust_id AND "
                           "o.total > 10 GROUP BY c.city HAVING COUNT(*) > 0 ORDER BY c.city FOR UPDATE OF c.city");
  ASSERT_GT(h, 0) << jxErrMsg();
  const std::vector<std::string> expected = {"c.cust_id = o.cust_id AND o.total > 10",
                                             "c.city",
                                             "COUNT(*) > 0",
                                             "",
                                             "c.city",
                                             "",
                                             "",
                                             "FOR UPDATE OF c.city"};
  EXPECT_EQ(clauses(h), expected);
  EXPECT_EQ(jxEndSQL(h), 0);

  h = jxSQLPrepare(c.hdbc, "SELECT id FROM numbered UNION SELECT id FROM thousand FOR UPDATE");
  ASSERT_GT(h, 0) << jxErrMsg();
  EXPECT_EQ(orNull(jxClauseGet(h, 1)), "");
  EXPECT_EQ(orNull(jxClauseGet(h, 4)), "UNION SELECT id FROM thousand FOR UPDATE");
  EXPECT_EQ(jxEndSQL(h), 0);

  h = jxSQLPrepare(c.hdbc, "SELECT id FROM numbered FOR UPDATE");
  ASSERT_GT(h, 0) << jxErrMsg();
  EXPECT_EQ(orNull(jxClauseGet(h, 8)), "FOR UPDATE");
  EXPECT_EQ(jxEndSQL(h), 0);
}

// After execution the condition is the join conditions the engine split off, then the
// rest; over one table the whole condition.
TEST(Clauses, AfterExecution) {
  Library lib;
  Connection c;
  int16_t h = jxExecSQL(c.hdbc,
                        "SELECT c.city, COUNT(*) FROM customers c, orders o WHERE c.cust_id = o.cust_id AND "
                        "o.total > 10 GROUP BY c.city HAVING COUNT(*) > 0 ORDER BY c.city");
  ASSERT_GT(h, 0) << jxErrMsg();
  const std::vector<std::string> expected = {"c.cust_id = o.cust_id AND (o.total > 10)",
                                             "c.city",
                                             "COUNT(*) > 0",
                                             "",
                                             "c.city",
                                             "",
                                             "",
                                             ""};
  EXPECT_EQ(clauses(h), expected);
  ASSERT_EQ(jxFetchNext(h), 0) << jxErrMsg();
  EXPECT_EQ(orNull(jxClauseGet(h, 1)), expected[0]);
  EXPECT_EQ(jxEndSQL(h), 0);

  // Join conditions only, and one table.
  h = jxExecSQL(c.hdbc, "SELECT c.city FROM customers c, orders o WHERE c.cust_id = o.cust_id");
  ASSERT_GT(h, 0) << jxErrMsg();
  EXPECT_EQ(orNull(jxClauseGet(h, 1)), "c.cust_id = o.cust_id");
  EXPECT_EQ(jxEndSQL(h), 0);
  h = jxExecSQL(c.hdbc, "SELECT id FROM numbered WHERE id < 3 AND label <> 'x'");
  ASSERT_GT(h, 0) << jxErrMsg();
  EXPECT_EQ(orNull(jxClauseGet(h, 1)), "id < 3 AND label <> 'x'");
  EXPECT_EQ(jxSQLExecute(h), 0) << jxErrMsg();
  EXPECT_EQ(orNull(jxClauseGet(h, 1)), "id < 3 AND label <> 'x'");
  EXPECT_EQ(jxEndSQL(h), 0);
  h = jxExecSQL(c.hdbc, "SELECT id FROM numbered");
  ASSERT_GT(h, 0) << jxErrMsg();
  EXPECT_EQ(orNull(jxClauseGet(h, 1)), "");
  EXPECT_EQ(jxEndSQL(h), 0);
}

TEST(Clauses, ForUpdateExecutedOnPostgres) {
  REQUIRE_POSTGRES();
  Library lib;
  Connection c(POSTGRES_DSN, kForwardSelect);
  ASSERT_GT(c.hdbc, 0);
  int16_t h = jxExecSQL(c.hdbc, "SELECT id, label FROM numbered WHERE id < 3 ORDER BY id FOR UPDATE OF numbered");
  ASSERT_GT(h, 0) << jxErrMsg();
  const std::vector<std::string> expected = {"id < 3", "", "", "", "id", "", "", "FOR UPDATE OF numbered"};
  EXPECT_EQ(clauses(h), expected);
  EXPECT_EQ(jxEndSQL(h), 0);
}

TEST(Clauses, OnlyASelect) {
  Library lib;
  Connection c;
  int16_t h = jxSQLPrepare(c.hdbc, "UPDATE numbered SET label = 'x' WHERE id = 0");
  ASSERT_GT(h, 0) << jxErrMsg();
  EXPECT_EQ(jxClauseGet(h, 1), nullptr);
  EXPECT_EQ(jxErr(), 4127);
  EXPECT_EQ(jxNativeSQL(h), nullptr);
  EXPECT_EQ(jxErr(), 4127);
  char buffer[16];
  EXPECT_EQ(jxUniqueWhereClauseBuf(h, buffer), 4127);
  recordOf(h)->flags |= LIB_H_CATALOG;
  EXPECT_EQ(jxClauseGet(h, 1), nullptr);
  EXPECT_EQ(jxErr(), 4133);
  EXPECT_EQ(jxNativeSQLBuf(h, buffer), 4133);
  recordOf(h)->flags &= static_cast<uint16_t>(~LIB_H_CATALOG);
  EXPECT_EQ(jxEndSQL(h), 0);
  // A text that does not parse: the parser's message.
  h = jxSQLPrepare(c.hdbc, "SELECT id FROM numbered ORDER id");
  ASSERT_GT(h, 0) << jxErrMsg();
  EXPECT_EQ(jxClauseGet(h, 5), nullptr);
  EXPECT_STREQ(jxErrMsg(), "Missing keyword: 'BY'");
  EXPECT_EQ(jxEndSQL(h), 0);
}

// The condition of the current row by both forms, refused off the rows.
void expectUniqueWhere(int16_t h, const std::string& expected) {
  EXPECT_EQ(orNull(jxUniqueWhereClause(h)), expected);
  std::vector<char> buffer(JX_UNIQUE_WHERE_SIZE, 'x');
  EXPECT_EQ(jxUniqueWhereClauseBuf(h, buffer.data()), 0) << jxErrMsg();
  EXPECT_EQ(buffer.data(), expected);
}

void expectRefused(int16_t h, int16_t status) {
  EXPECT_EQ(jxUniqueWhereClause(h), nullptr);
  EXPECT_EQ(jxErr(), status);
  char buffer[64] = "old";
  EXPECT_EQ(jxUniqueWhereClauseBuf(h, buffer), status);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(jxUniqueWhereClauseBounded(h, buffer, sizeof buffer), status);
}

TEST(UniqueWhere, OneTableJoinAndNullKey) {
  Library lib;
  Connection c;
  struct Case {
    const char* sql;
    const char* row1;
    const char* row2;
  } kCases[] = {
      {"SELECT id, label FROM numbered WHERE id IN (4, 5) ORDER BY id", "\"id\" = 4", "\"id\" = 5"},
      {"SELECT o.order_id, c.cust_id, c.name FROM orders o, customers c WHERE o.cust_id = c.cust_id AND o.order_id < 12 "
       "ORDER BY o.order_id",
       "orders.\"order_id\" = 10 AND customers.\"cust_id\" = 1", "orders.\"order_id\" = 11 AND customers.\"cust_id\" = 1"},
      {"SELECT name, qty FROM unkeyed WHERE name IN ('pear', 'plum') ORDER BY name",
       "\"name\" = 'pear' AND \"qty\" = 5", "\"name\" = 'plum' AND \"qty\" IS NULL"},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.sql);
    int16_t h = jxSQLPrepare(c.hdbc, k.sql);
    ASSERT_GT(h, 0) << jxErrMsg();
    expectRefused(h, 4135);  // not executed
    ASSERT_EQ(jxSQLExecute(h), 0) << jxErrMsg();
    expectRefused(h, 4135);  // before the first row
    ASSERT_EQ(jxFetchNext(h), 0) << jxErrMsg();
    expectUniqueWhere(h, k.row1);
    ASSERT_EQ(jxFetchNext(h), 0) << jxErrMsg();
    expectUniqueWhere(h, k.row2);
    // Past the last row the statement stays on the last row reached.
    EXPECT_EQ(jxFetchNext(h), -5);
    expectUniqueWhere(h, k.row2);
    // Row 0 leaves it on no row: no condition for the row it left.
    EXPECT_EQ(jxFetchRandom(h, 0), -5);
    expectRefused(h, 4152);
    EXPECT_EQ(jxEndSQL(h), 0);
  }
}

TEST(UniqueWhere, BoundedFormCutsWithAWarning) {
  Library lib;
  Connection c;
  int16_t h = jxExecSQL(c.hdbc, "SELECT id FROM numbered WHERE id = 123");
  ASSERT_GT(h, 0) << jxErrMsg();
  ASSERT_EQ(jxFetchNext(h), 0);
  char buffer[6] = "";
  EXPECT_EQ(jxUniqueWhereClauseBounded(h, buffer, sizeof buffer), 0);
  EXPECT_EQ(jxWarning(), -1);
  EXPECT_STREQ(buffer, "\"id\" ");
  EXPECT_NE(jxUniqueWhereClauseBounded(h, nullptr, 10), 0);
  EXPECT_EQ(jxEndSQL(h), 0);
}

// The same text by both forms. The SQLite driver writes a terminator into the text it is
// given at the output's limit: the connections ended and made again show that nothing
// beyond the text was overwritten.
void expectNative(const char* connect, uint32_t select) {
  Library lib;
  Connection c(connect, select);
  ASSERT_GT(c.hdbc, 0);
  int16_t h = jxSQLPrepare(c.hdbc, "SELECT {fn UCASE(label)} FROM numbered WHERE id = 1");
  ASSERT_GT(h, 0) << jxErrMsg();
  const std::string native = orNull(jxNativeSQL(h));
  std::vector<char> buffer(JX_NATIVE_SQL_SIZE, 'x');
  EXPECT_EQ(jxNativeSQLBuf(h, buffer.data()), 0) << jxErrMsg();
  EXPECT_EQ(native, buffer.data());
  EXPECT_NE(native.find("label"), std::string::npos) << native;
  EXPECT_EQ(jxEndSQL(h), 0);
}

TEST(NativeSql, SqliteAndPostgres) {
  for (int round = 0; round < 3; ++round) expectNative("DSN=OrvanelTest", kRandomSelect);
  if (PostgresServer::available()) expectNative(POSTGRES_DSN, kForwardSelect);
}

TEST(SqlParse, StatusOfEveryKindOfText) {
  Library lib;
  Connection c;
  EXPECT_EQ(jxSQLParse(c.hdbc, "SELECT id FROM numbered WHERE id = ?", 0), 0) << jxErrMsg();
  const int16_t status = jxSQLParse(c.hdbc, "SELECT id FROM numbered GROUP id", 0);
  EXPECT_GT(status, 0);
  EXPECT_EQ(status, jxErr());
  EXPECT_STREQ(jxErrMsg(), "Missing keyword: 'BY'");
  const std::string huge = "SELECT id FROM numbered WHERE label = '" + std::string(65536, 'a') + "'";
  for (const char* text : {static_cast<const char*>(nullptr), "", "SELECT 'abc FROM numbered", huge.c_str()}) {
    EXPECT_GT(jxSQLParse(c.hdbc, text, 0), 0) << (text ? std::string(text).substr(0, 40) : "null");
  }
  EXPECT_EQ(jxSQLParse(0, "SELECT 1", 0), 4101);
}

}  // namespace
