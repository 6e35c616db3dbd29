// Column, type and procedure-column catalogues fetched into the caller's buffers on the
// SQLite DSN, on PostgreSQL (skipped without the server) and on the scripted driver: the
// columns in their ODBC order and C types, the length words on this build's SQLLEN, the
// end of the rows, the qualifier switch, failures that leave no statement behind, and the
// driver-call guard.
#include "dbsql/cmgcolumns.h"
#include "dbsql/cmgenv.h"
#include "dbsql/sqlhstmt.h"
#include "dbsql/sqlmessages.h"
#include "fake_driver.h"
#include "pg_support.h"
#include "sql_test_support.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

namespace {

const char* const kSqlite = "DSN=OrvanelTest";

// One catalogue row in the caller's buffers: text columns of 129 bytes, numbers of their
// width followed by guard bytes that the driver must leave alone.
struct Row {
  // Presets each cell so that a missed write shows: every byte is '#' and every length word -77. A
  // 't' column is bound at 129 bytes, an 's' at 2, any other letter at 4. The bindings point into
  // this object's own cells and lengths, so a Row must stay where it is while a statement is bound
  // to it. A copy's bindings still point at the original's buffers; only its bytes and lengths are
  // its own.
  explicit Row(const char* kinds) : kinds(kinds), count(static_cast<uint16_t>(strlen(kinds))) {
    for (uint16_t i = 0; i < count; ++i) {
      memset(cells[i].bytes, '#', sizeof cells[i].bytes);
      lengths[i] = -77;
      const SQLLEN size = kinds[i] == 't' ? 129 : kinds[i] == 's' ? 2 : 4;
      columns[i] = CmgCatalogueColumn{cells[i].bytes, size, &lengths[i]};
    }
  }
  // Columns are numbered from 1 as in ODBC, the arrays from 0. A NULL comes back as the word
  // "NULL", which a test can't tell from that same text in the data. The fill holds no terminator,
  // so read a text column only after a fetch has written it.
  std::string text(int column) const {
    const int i = column - 1;
    return lengths[i] == SQL_NULL_DATA ? "NULL" : std::string(cells[i].bytes);
  }
  // Copies the bytes out because a char array promises no alignment for a number. The length word
  // isn't looked at: on a NULL column this returns whatever bytes the cell holds.
  int16_t shortAt(int column) const {
    int16_t v;
    memcpy(&v, cells[column - 1].bytes, 2);
    return v;
  }
  int32_t longAt(int column) const {
    int32_t v;
    memcpy(&v, cells[column - 1].bytes, 4);
    return v;
  }
  // The number columns: the driver wrote their width and no byte behind it.
  void expectNumbersInPlace() const {
    for (uint16_t i = 0; i < count; ++i) {
      // A NULL number has no width to check, and text columns have no fixed one, so both are
      // passed over.
      if (kinds[i] == 't' || lengths[i] == SQL_NULL_DATA) continue;
      const int width = kinds[i] == 's' ? 2 : 4;
      // The first byte behind the number must still be the constructor's fill: bytes[2] for an
      // 's', bytes[4] for an 'l'.
      EXPECT_EQ(cells[i].bytes[width], '#') << "column " << i + 1;
      // A 4-byte column may also report a length of 2; a 2-byte column has only the one accepted
      // answer.
      EXPECT_TRUE(lengths[i] == width || lengths[i] == 2) << "column " << i + 1 << ": " << lengths[i];
    }
  }
  // Kept as a pointer, not copied: the string has to outlive the Row and its copies, as the
  // constant arrays below do.
  const char* kinds;
  uint16_t count;
  struct Cell {
    // Larger than the widest binding, 129 bytes, so each kind of column has fill left behind it.
    char bytes[136];
  } cells[13];
  // Thirteen entries fit the longest kinds strings below; the constructor doesn't check, so a
  // longer string needs all three arrays enlarged.
  SQLLEN lengths[13];
  CmgCatalogueColumn columns[13];
};

// One letter per catalogue column, in order: the letter at position 7 here is 'l', so column 7 is
// read with longAt(7). The letter must match the width the bind expects, or the column is refused
// as too small.
const char kColumnsKinds[] = "ttttstllssst";
const char kTypeKinds[] = "tsltttsssssst";
const char kProcKinds[] = "ttttsstllssst";

// Fetches every row: each as a copy of the row, until the end.
std::vector<Row> fetchAll(cmg_capabilities* con, SQLHSTMT h, Row& row, ThreadErrors& errors) {
  // The row passed in must be the one bound to h, since each fetch overwrites it in place; the
  // copy pushed here keeps the values of that one fetch. Any code other than the two successes
  // ends the loop, so an error halfway is reported by the end-of-rows check below and not taken
  // for a short result.
  std::vector<Row> rows;
  short rc;
  while ((rc = cmgColumnsFetch(con, h)) == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) {
    row.expectNumbersInPlace();
    rows.push_back(row);
  }
  EXPECT_EQ(rc, SQL_NO_DATA_FOUND) << errors.lastText();
  EXPECT_EQ(errors.last(), SQLMSG_EOF);
  return rows;
}

// Expects a table "numbered" with the columns id, label and amount in that order. expectedOwner
// does two jobs: it is the owner to find in column 2, and null selects the SQLite expectation for
// the type of amount.
void columnsOf(const char* dsn, const char* reference, const char* expectedOwner) {
  ThreadErrors errors;
  Logon l(dsn);
  ASSERT_TRUE(l.con) << errors.lastText();
  // Taken before the bind and compared after the close, so a statement left behind by either
  // shows.
  const uint32_t statements = sqlHstmtCount(l.con);
  Row row(kColumnsKinds);
  SQLHSTMT h = nullptr;
  ASSERT_EQ(cmgColumnsBind(l.con, &h, 0, reference, row.columns, row.count), 0) << errors.lastText();
  ASSERT_TRUE(h);
  std::vector<Row> rows = fetchAll(l.con, h, row, errors);
  ASSERT_EQ(rows.size(), 3u);
  const char* names[] = {"id", "label", "amount"};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(rows[i].text(3), "numbered");
    EXPECT_EQ(rows[i].text(4), names[i]);
    if (expectedOwner) {
      EXPECT_EQ(rows[i].text(2), expectedOwner);
    }
    // Index 3 is column 4, the name. The length word leaves out the terminator: 2 for "id", 6 for
    // "amount".
    EXPECT_EQ(rows[i].lengths[3], static_cast<SQLLEN>(strlen(names[i])));
  }
  EXPECT_EQ(rows[0].shortAt(5), SQL_INTEGER);
  EXPECT_EQ(rows[1].shortAt(5), SQL_VARCHAR);
  EXPECT_EQ(rows[1].longAt(7), 20);  // VARCHAR(20)
  // NUMERIC(10,2): PostgreSQL keeps it; the SQLite driver reports it as a double.
  if (expectedOwner) {
    EXPECT_EQ(rows[2].shortAt(5), SQL_NUMERIC);
    EXPECT_EQ(rows[2].longAt(7), 10);
    EXPECT_EQ(rows[2].shortAt(9), 2);
  } else {
    EXPECT_EQ(rows[2].shortAt(5), SQL_DOUBLE);
  }
  EXPECT_EQ(cmgColumnsClose(l.con, h), 0);
  EXPECT_EQ(sqlHstmtCount(l.con), statements);
}

TEST(CmgColumns, ColumnsFetchedRowByRowOnSqlite) { columnsOf(kSqlite, "numbered", nullptr); }

TEST(CmgColumns, ColumnsWithAnOwnerOnPostgres) {
  REQUIRE_POSTGRES();
  columnsOf(POSTGRES_DSN, "public.numbered", "public");
}

void typesOf(const char* dsn) {
  ThreadErrors errors;
  Logon l(dsn);
  ASSERT_TRUE(l.con) << errors.lastText();
  Row row(kTypeKinds);
  SQLHSTMT h = nullptr;
  ASSERT_EQ(cmgTypeInfoBind(l.con, &h, row.columns, row.count), 0) << errors.lastText();
  std::vector<Row> rows = fetchAll(l.con, h, row, errors);
  EXPECT_GT(rows.size(), 5u);
  // Without these two flags the checks inside the loop would pass on a result that holds neither
  // type. The loop doesn't stop at a match, because a driver may list several types under one ODBC
  // code.
  bool integer = false, varchar = false;
  for (const Row& r : rows) {
    if (r.shortAt(2) == SQL_INTEGER) {
      integer = true;
      EXPECT_GE(r.longAt(3), 9);  // precision
      EXPECT_NE(r.text(1), "");
    }
    if (r.shortAt(2) == SQL_VARCHAR) {
      varchar = true;
      EXPECT_EQ(r.text(4), "'");  // literal prefix
      EXPECT_EQ(r.shortAt(9), SQL_SEARCHABLE);
    }
  }
  EXPECT_TRUE(integer);
  EXPECT_TRUE(varchar);
  EXPECT_EQ(cmgColumnsClose(l.con, h), 0);
}

TEST(CmgColumns, TypesOnSqlite) { typesOf(kSqlite); }

TEST(CmgColumns, TypesOnPostgres) {
  REQUIRE_POSTGRES();
  typesOf(POSTGRES_DSN);
}

TEST(CmgColumns, ProcedureColumnsOnPostgres) {
  REQUIRE_POSTGRES();
  ThreadErrors errors;
  Logon l(POSTGRES_DSN);
  ASSERT_TRUE(l.con) << errors.lastText();
  // The schema and the function stay on the server after the test; IF NOT EXISTS and OR REPLACE
  // let it run again over them.
  ASSERT_TRUE(exec(l.con, "CREATE SCHEMA IF NOT EXISTS catalog_s"));
  ASSERT_TRUE(exec(l.con,
                   "CREATE OR REPLACE FUNCTION catalog_s.add_two(first_value integer, second_value varchar(12)) "
                   "RETURNS integer AS 'SELECT $1 + 2' LANGUAGE sql"));
  Row row(kProcKinds);
  SQLHSTMT h = nullptr;
  ASSERT_EQ(cmgProcColBind(l.con, &h, "catalog_s.add_two", row.columns, row.count), 0) << errors.lastText();
  std::vector<Row> rows = fetchAll(l.con, h, row, errors);
  std::vector<std::string> inputs;
  for (const Row& r : rows) {
    EXPECT_EQ(r.text(2), "catalog_s");
    EXPECT_EQ(r.text(3), "add_two");
    // Only input parameters are collected, so a row describing the return value doesn't disturb
    // the list. The number is the ODBC type code: 4 is SQL_INTEGER, 12 is SQL_VARCHAR.
    if (r.shortAt(5) == SQL_PARAM_INPUT) inputs.push_back(r.text(4) + ":" + std::to_string(r.shortAt(6)));
  }
  EXPECT_EQ(inputs, (std::vector<std::string>{"first_value:4", "second_value:12"}));
  EXPECT_EQ(cmgColumnsClose(l.con, h), 0);
}

TEST(CmgColumns, ProcedureColumnsAndTheSwitchOnTheScriptedDriver) {
  REQUIRE_FAKE_DRIVER();
  ThreadErrors errors;
  OdbcIniKeys keys("OrvanelFake");
  keys.set("JxDatabaseDriver", "5");
  FakeDriver fake("catalogswitch",
                  "info 34 short 128\n"
                  "result PROCEDURECOLUMNS\n"
                  "columns Q O P C CT:short DT:short TN PR:int LE:int SC:short RA:short NU:short RE\n"
                  "row ARCHIVE | dbo | sp_fill | @count | 1 | 4 | int | 10 | 4 | 0 | 10 | 1 | \\N\n"
                  "row ARCHIVE | dbo | sp_fill | @name | 1 | 12 | varchar | 30 | 30 | \\N | \\N | 1 | a name\n");
  Logon l(fake.connect());
  ASSERT_TRUE(l.con) << errors.lastText();
  ASSERT_EQ(l.con->databaseKind, CMG_DB_SS);
  // The qualifier switch: "USE" once for two binds of the same qualifier, none without one.
  for (int i = 0; i < 2; ++i) {
    Row row(kColumnsKinds);
    SQLHSTMT h = nullptr;
    ASSERT_EQ(cmgColumnsBind(l.con, &h, 1, "ARCHIVE.dbo.orders", row.columns, row.count), 0) << errors.lastText();
    EXPECT_EQ(cmgColumnsClose(l.con, h), 0);
  }
  std::vector<std::string> use = fake.logLines("SQLExecDirect");
  ASSERT_EQ(use.size(), 1u);
  // 11 is the length of "USE ARCHIVE". Only the tail is compared, as the log line begins with
  // other text; a changed expectation needs its count changed with it.
  EXPECT_EQ(use[0].substr(use[0].size() - 11), "USE ARCHIVE");
  EXPECT_STREQ(l.con->databaseName, "ARCHIVE");
  std::vector<std::string> columns = fake.logLines("SQLColumns");
  ASSERT_EQ(columns.size(), 2u);
  // The second bind sends no USE, yet still passes the qualifier to SQLColumns. The "-" stands for
  // an argument not given, here the column name.
  EXPECT_EQ(columns[1].substr(columns[1].size() - 20), "ARCHIVE dbo orders -");
  // Without the switch flag nothing is sent, whatever the qualifier.
  {
    Row row(kColumnsKinds);
    SQLHSTMT h = nullptr;
    ASSERT_EQ(cmgColumnsBind(l.con, &h, 0, "OTHER.dbo.orders", row.columns, row.count), 0) << errors.lastText();
    EXPECT_EQ(cmgColumnsClose(l.con, h), 0);
    EXPECT_EQ(fake.count("SQLExecDirect"), 1u);
  }
  // A file-based connection: the table out of its quotes and without its extension.
  {
    l.con->flagsA |= CMG_A_FILE_DRIVER;
    Row row(kColumnsKinds);
    SQLHSTMT h = nullptr;
    ASSERT_EQ(cmgColumnsBind(l.con, &h, 0, "\"orders.v2.csv\"", row.columns, row.count), 0) << errors.lastText();
    EXPECT_EQ(cmgColumnsClose(l.con, h), 0);
    l.con->flagsA &= ~CMG_A_FILE_DRIVER;
    std::vector<std::string> lines = fake.logLines("SQLColumns");
    ASSERT_FALSE(lines.empty());
    // Only the last extension goes: orders.v2.csv is sent as orders.v2.
    EXPECT_EQ(lines.back().substr(lines.back().size() - 16), " - - orders.v2 -");
  }
  // A driver that keeps extensions in its table names (its data files "*.*"): the name
  // whole; the same driver with data files of one extension cuts it.
  struct FileCase {
    const char* pattern;
    const char* sent;
  } fileCases[] = {{"*.*", " - - orders.v2.csv -"}, {" *.* ; *.txt", " - - orders.v2.csv -"}, {"*.csv", " - - orders.v2 -"}};
  for (const FileCase& c : fileCases) {
    SCOPED_TRACE(c.pattern);
    // The pattern lives in a local string, so the connection's own pointer is saved and put back
    // before the status is asserted: a failed ASSERT leaves the function at once, and the
    // connection would be logged off still pointing at a dead string.
    char* saved = l.con->filePattern;
    std::string pattern = c.pattern;
    l.con->filePattern = &pattern[0];
    l.con->flagsA |= CMG_A_FILE_DRIVER;
    Row row(kColumnsKinds);
    SQLHSTMT h = nullptr;
    const JxStatus st = cmgColumnsBind(l.con, &h, 0, "\"orders.v2.csv\"", row.columns, row.count);
    l.con->flagsA &= ~CMG_A_FILE_DRIVER;
    l.con->filePattern = saved;
    ASSERT_EQ(st, 0) << errors.lastText();
    EXPECT_EQ(cmgColumnsClose(l.con, h), 0);
    std::vector<std::string> lines = fake.logLines("SQLColumns");
    ASSERT_FALSE(lines.empty());
    const std::string sent = c.sent;
    EXPECT_EQ(lines.back().substr(lines.back().size() - sent.size()), sent);
  }
  // Procedure columns from the canned result, a NULL scale with its length word.
  Row row(kProcKinds);
  SQLHSTMT h = nullptr;
  ASSERT_EQ(cmgProcColBind(l.con, &h, "ARCHIVE.dbo.sp_fill", row.columns, row.count), 0) << errors.lastText();
  std::vector<std::string> calls = fake.logLines("SQLProcedureColumns");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].substr(calls[0].size() - 21), "ARCHIVE dbo sp_fill -");
  std::vector<Row> rows = fetchAll(l.con, h, row, errors);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].text(4), "@count");
  EXPECT_EQ(rows[0].shortAt(6), SQL_INTEGER);
  EXPECT_EQ(rows[0].longAt(9), 4);
  EXPECT_EQ(rows[0].text(13), "NULL");
  // Index 9 is column 10, the scale, given as \N in the second scripted row.
  EXPECT_EQ(rows[1].lengths[9], SQL_NULL_DATA);
  EXPECT_EQ(rows[1].text(13), "a name");
  EXPECT_EQ(cmgColumnsClose(l.con, h), 0);
}

TEST(CmgColumns, RefusalsAndFailuresLeaveNoStatement) {
  ThreadErrors errors;
  Logon l(kSqlite);
  ASSERT_TRUE(l.con) << errors.lastText();
  const uint32_t statements = sqlHstmtCount(l.con);
  Row row(kColumnsKinds);
  // Starts as a non-null value, so the null check after the first refusal proves that the bind
  // cleared it.
  SQLHSTMT h = reinterpret_cast<SQLHSTMT>(1);
  // A bad reference, too many columns, a number column narrower than its type.
  EXPECT_EQ(cmgColumnsBind(l.con, &h, 0, "\"open", row.columns, row.count), 1);
  EXPECT_EQ(errors.last(), SQLMSG_BAD_REFERENCE);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(cmgColumnsBind(l.con, &h, 0, "numbered, unkeyed", row.columns, row.count), 1);
  EXPECT_EQ(errors.last(), SQLMSG_BAD_REFERENCE);
  // One more than the 12 columns this catalogue takes here. The array does have a thirteenth
  // entry, but the Row never filled it in.
  EXPECT_EQ(cmgColumnsBind(l.con, &h, 0, "numbered", row.columns, 13), 1);
  row.columns[6].size = 2;  // precision is a long
  EXPECT_EQ(cmgColumnsBind(l.con, &h, 0, "numbered", row.columns, row.count), 1);
  EXPECT_EQ(errors.last(), SQLMSG_BUFFER_TOO_SMALL);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(sqlHstmtCount(l.con), statements);
  // Fewer columns are bound as asked: only the first four.
  Row four(kColumnsKinds);
  ASSERT_EQ(cmgColumnsBind(l.con, &h, 0, "numbered", four.columns, 4), 0) << errors.lastText();
  ASSERT_EQ(cmgColumnsFetch(l.con, h), SQL_SUCCESS);
  EXPECT_EQ(four.text(4), "id");
  // Column 5 wasn't bound, so its length word still holds the constructor's -77.
  EXPECT_EQ(four.lengths[4], -77);
  EXPECT_EQ(cmgColumnsClose(l.con, h), 0);
  // No statement: -1 to fetch, no work to close.
  EXPECT_EQ(cmgColumnsFetch(l.con, nullptr), -1);
  EXPECT_EQ(errors.last(), SQLMSG_MISSING_ARGUMENT);
  EXPECT_EQ(cmgColumnsFetch(nullptr, nullptr), -1);
  EXPECT_EQ(cmgColumnsClose(l.con, nullptr), 0);
  EXPECT_EQ(cmgColumnsClose(nullptr, nullptr), 0);
  EXPECT_EQ(sqlHstmtCount(l.con), statements);
}

TEST(CmgColumns, DriverFailuresDropTheStatement) {
  REQUIRE_FAKE_DRIVER();
  ThreadErrors errors;
  FakeDriver fake("catalogfail",
                  "return SQLColumns -1 S1000 0 columns refused\n"
                  "return SQLProcedureColumns -1 S1000 0 procedures refused\n");
  Logon l(fake.connect());
  ASSERT_TRUE(l.con) << errors.lastText();
  const uint32_t statements = sqlHstmtCount(l.con);
  // Counted after the logon, so that only the statements freed by the two failing binds make up
  // the difference of 2.
  const size_t drops = fake.count("SQLFreeStmt");
  Row columns(kColumnsKinds), procs(kProcKinds);
  SQLHSTMT h = nullptr;
  EXPECT_EQ(cmgColumnsBind(l.con, &h, 0, "orders", columns.columns, columns.count), 1);
  EXPECT_NE(errors.lastText().find("columns refused"), std::string::npos) << errors.lastText();
  EXPECT_EQ(cmgProcColBind(l.con, &h, "sp", procs.columns, procs.count), 1);
  EXPECT_NE(errors.lastText().find("procedures refused"), std::string::npos) << errors.lastText();
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(fake.count("SQLFreeStmt"), drops + 2);
  EXPECT_EQ(sqlHstmtCount(l.con), statements);
}

// The shape of call the guard runs: the statement and one untyped pointer, which here carries the
// table name. SQL_NTS means the name must be null-terminated.
SQLRETURN primaryKeys(SQLHSTMT h, void* context) {
  return SQLPrimaryKeys(h, nullptr, 0, nullptr, 0, static_cast<SQLCHAR*>(context), SQL_NTS);
}

TEST(CmgColumns, DriverCallGuard) {
  ThreadErrors errors;
  {
    Logon l(kSqlite);
    ASSERT_TRUE(l.con) << errors.lastText();
    SQLHSTMT h = nullptr;
    // Unlike the binds, the guard gets a statement the caller has allocated. No column is bound
    // here; the fetch only shows that the call left a readable result on it.
    ASSERT_EQ(sqlAllocHstmt(l.con, &h, 0), 0);
    char table[] = "numbered";
    EXPECT_EQ(cmgDriverCallGuard(l.con, h, primaryKeys, table), 0) << errors.lastText();
    EXPECT_EQ(cmgColumnsFetch(l.con, h), SQL_SUCCESS);
    EXPECT_EQ(cmgColumnsClose(l.con, h), 0);
    EXPECT_EQ(cmgDriverCallGuard(l.con, nullptr, primaryKeys, table), 1);
    EXPECT_EQ(errors.last(), SQLMSG_MISSING_ARGUMENT);
  }
  // Returns instead of skipping, so the SQLite half above still counts as a passed test without
  // the scripted driver.
  if (!FakeDriver::available()) return;
  FakeDriver fake("catalogguard", "return SQLPrimaryKeys -1 S1000 0 keys refused\n");
  Logon l(fake.connect());
  ASSERT_TRUE(l.con) << errors.lastText();
  SQLHSTMT h = nullptr;
  ASSERT_EQ(sqlAllocHstmt(l.con, &h, 0), 0);
  char table[] = "orders";
  // A refused call leaves h with the caller, who still closes it below, whereas a failed bind
  // drops its own statement.
  EXPECT_EQ(cmgDriverCallGuard(l.con, h, primaryKeys, table), 1);
  EXPECT_NE(errors.lastText().find("keys refused"), std::string::npos) << errors.lastText();
  // Both locks were given back: the connection goes on.
  EXPECT_EQ(cmgColumnsClose(l.con, h), 0);
}

}  // namespace
