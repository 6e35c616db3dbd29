// Two processes writing one SQLite database: each reads every row through a statement
// and writes each back one higher, in transactions. Neither waits without end for the
// other: both finish, every write the database refused comes back as the driver's
// error, and the rows hold exactly the increments of the transactions committed.
#include "dbsql/cmgenv.h"
#include "dbsql/cmgtran.h"
#include "dbsql/sqledit.h"
#include "dbsql/sqlfetch.h"
#include "dbsql/sqlhstmt.h"
#include "pending_support.h"
#include "pg_support.h"
#include "sql_query_support.h"
#include "sql_test_support.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

const int kRounds = 6;
const int kRows = 4;
const char kConnectVariable[] = "OV_BUSY_CONNECT";
const char kResultVariable[] = "OV_BUSY_RESULT";

struct Tally {
  int committed = 0;
  int refused = 0;  // the database was held by the other writer
  int other = 0;    // anything else: a fault
  std::string firstOther;
};

bool isBusyRefusal(const std::string& text) {
  return text.find("locked") != std::string::npos || text.find("busy") != std::string::npos;
}

// One transaction: every row read, then written back one higher, then committed. A
// failure's messages go to *text; the transaction is rolled back before the query
// closes, which drops its edit.
JxStatus oneRound(cmg_capabilities* con, const ThreadErrors& errors, std::string* text) {
  if (cmgStartTransaction(con, 3)) {
    *text = errors.text();
    return 1;
  }
  sql_qry* q = executedQuery(con, "SELECT id, n FROM busy_rows ORDER BY id", 3);
  if (!q) {
    *text = errors.text();
    cmgRollback(con);
    return 1;
  }
  JxStatus st = sqlReadToRowNum(q, 2147483647u);
  for (uint32_t r = 1; r <= static_cast<uint32_t>(kRows) && !st; ++r) {
    st = sqlXFetch(q, r);
    int32_t n = 0;
    if (!st) memcpy(&n, q->columns[1]->value, 4);
    uint32_t count = 0;
    if (!st) st = setColumn(q, 1, n + 1) || sqlUpdateRecord(q, &count);
  }
  if (!st) st = cmgCommit(con);
  if (st) {
    *text = errors.text();
    if (con->transactionMode) cmgRollback(con);
  }
  sqlClose(q);
  return st;
}

Tally writeRounds(const std::string& connect) {
  ThreadErrors errors;
  Tally t;
  Logon l(connect);
  if (!l.con) {
    t.other = kRounds;
    t.firstOther = "logon: " + errors.lastText();
    return t;
  }
  for (int i = 0; i < kRounds; ++i) {
    errors.clear();
    std::string text;
    if (!oneRound(l.con, errors, &text)) {
      ++t.committed;
      continue;
    }
    if (isBusyRefusal(text)) {
      ++t.refused;
    } else {
      if (!t.other) t.firstOther = text;
      ++t.other;
    }
  }
  return t;
}

std::string ownPath() {
  char path[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, path, sizeof path);
  return path;
}

}  // namespace

// The engine bounds SQLite's busy waits; a data source that waits less keeps its own.
TEST(BusyWriters, TheDataSourceWaitsABoundedTime) {
  ThreadErrors errors;
  Logon l("DSN=OrvanelTest");
  ASSERT_TRUE(l.con) << errors.lastText();
  const long wait = atol(scalar(l.con, "PRAGMA busy_timeout").c_str());
  EXPECT_GT(wait, 0);
  EXPECT_LE(wait, 5000);
}

namespace {

// What the driver answers a statement run on the statement handle h: "" when it
// succeeds; *first gets the first column of its first row when asked for.
std::string failureOn(SQLHSTMT h, const char* text, std::string* first = nullptr) {
  std::string out;
  if (SQL_SUCCEEDED(SQLExecDirect(h, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)), SQL_NTS))) {
    char value[128] = "";
    SQLLEN got = 0;
    if (first && SQL_SUCCEEDED(SQLFetch(h)) && SQL_SUCCEEDED(SQLGetData(h, 1, SQL_C_CHAR, value, sizeof value, &got)))
      *first = value;
    SQLFreeStmt(h, SQL_CLOSE);
  } else {
    char state[6] = "", message[512] = "";
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    SQLError(nullptr, nullptr, h, reinterpret_cast<SQLCHAR*>(state), &native, reinterpret_cast<SQLCHAR*>(message),
             sizeof message, &length);
    out = std::string("[") + state + "] " + message;
  }
  return out;
}

// The same on a statement of the connection's own.
std::string failureOf(cmg_capabilities* con, const char* text) {
  SQLHSTMT h = nullptr;
  if (SQLAllocStmt(con->hdbc, &h) != SQL_SUCCESS) return "<no statement>";
  const std::string out = failureOn(h, text);
  SQLFreeStmt(h, SQL_DROP);
  return out;
}

// The databases of the held writes: SQLite reached by its driver with no data source (no
// wait of the driver's own set anywhere), and PostgreSQL where the session runs it.
struct HeldCase {
  const char* name;
  std::string connect;
  const char* wait;     // asks what the connection waits
  const char* waits;    // its answer
  const char* refusal;  // in the driver's text
};
std::vector<HeldCase> heldCases(const testkit::OwnDatabase& database) {
  std::vector<HeldCase> cases = {{"SQLite", "DRIVER=SQLite3;Database=" + database.HostPath(),
                                  "PRAGMA busy_timeout", "2500", "database is locked"}};
  if (PostgresServer::available())
    cases.push_back({"PostgreSQL", POSTGRES_DSN, "SHOW lock_timeout", "5s", "lock timeout"});
  return cases;
}

}  // namespace

// A write held out by another connection's transaction fails within the bound (5 s: no
// "JxBusyTimeout" here) with the driver's text, and its transaction, rolled back, goes
// through when tried again. SQLite's driver named with no data source would try the
// held database again for 100 s, whatever busy_timeout says; PostgreSQL would wait for
// the row until the other transaction ends.
TEST(BusyWriters, AHeldWriteFailsWithinTheBound) {
  ThreadErrors errors;
  testkit::OwnDatabase database("held");
  const std::string table = "held_" + std::to_string(GetCurrentProcessId());
  for (const HeldCase& c : heldCases(database)) {
    SCOPED_TRACE(c.name);
    Logon holder(c.connect), waiter(c.connect);
    ASSERT_TRUE(holder.con && waiter.con) << errors.lastText();
    EXPECT_EQ(scalar(waiter.con, c.wait), c.waits);
    ASSERT_TRUE(exec(holder.con, ("DROP TABLE IF EXISTS " + table).c_str()));
    ASSERT_TRUE(exec(holder.con, ("CREATE TABLE " + table + "(n INTEGER)").c_str()));
    ASSERT_TRUE(exec(holder.con, ("INSERT INTO " + table + " VALUES(0)").c_str()));
    ASSERT_EQ(cmgStartTransaction(holder.con, 3), 0) << errors.text();
    ASSERT_EQ(failureOf(holder.con, ("UPDATE " + table + " SET n = 1").c_str()), "");
    ASSERT_EQ(cmgStartTransaction(waiter.con, 3), 0) << errors.text();
    const DWORD start = GetTickCount();
    const std::string refusal = failureOf(waiter.con, ("UPDATE " + table + " SET n = 2").c_str());
    const DWORD waited = GetTickCount() - start;
    EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal;
    EXPECT_LT(waited, 6000u);
    EXPECT_EQ(cmgRollback(waiter.con), 0) << errors.text();
    EXPECT_EQ(cmgCommit(holder.con), 0) << errors.text();
    ASSERT_EQ(cmgStartTransaction(waiter.con, 3), 0) << errors.text();
    EXPECT_EQ(failureOf(waiter.con, ("UPDATE " + table + " SET n = n + 2").c_str()), "");
    EXPECT_EQ(cmgCommit(waiter.con), 0) << errors.text();
    EXPECT_EQ(scalar(holder.con, ("SELECT n FROM " + table).c_str()), "3");
    exec(holder.con, ("DROP TABLE " + table).c_str());
  }
}

// A driver that allows one active statement per connection gets a connection of its
// own for each further statement that runs at once. Those connections wait no longer
// than the bound either: the same wait as the first (SQLite's driver tries a statement
// twice, each try half the bound; PostgreSQL's lock_timeout), and a write held out by
// another transaction fails within the bound. Both databases allow several statements:
// the connection is set to one statement each for the test.
TEST(BusyWriters, ExtraConnectionsWaitNoLongerThanTheBound) {
  ThreadErrors errors;
  testkit::OwnDatabase database("extra");
  const std::string table = "extra_" + std::to_string(GetCurrentProcessId());
  for (const HeldCase& c : heldCases(database)) {
    SCOPED_TRACE(c.name);
    Logon holder(c.connect), waiter(c.connect);
    ASSERT_TRUE(holder.con && waiter.con) << errors.lastText();
    waiter.con->flagsA = (waiter.con->flagsA | CMG_A_ONE_STATEMENT) & ~static_cast<uint32_t>(CMG_A_ONE_CONNECTION);
    ASSERT_TRUE(sqlSingleStatementMode(waiter.con));
    ASSERT_TRUE(exec(holder.con, ("DROP TABLE IF EXISTS " + table).c_str()));
    ASSERT_TRUE(exec(holder.con, ("CREATE TABLE " + table + "(n INTEGER)").c_str()));
    ASSERT_TRUE(exec(holder.con, ("INSERT INTO " + table + " VALUES(0)").c_str()));
    // The first statement holds the primary connection with an open result; the second
    // gets a connection of its own.
    SQLHSTMT first = nullptr, second = nullptr;
    ASSERT_EQ(sqlAllocHstmt(waiter.con, &first, SQL_HSTMT_ANY), 0) << errors.lastText();
    ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirect(first, (SQLCHAR*)("SELECT n FROM " + table).c_str(), SQL_NTS)));
    ASSERT_EQ(sqlAllocHstmt(waiter.con, &second, SQL_HSTMT_ANY), 0) << errors.lastText();
    SQLHDBC extra = nullptr;
    ASSERT_EQ(sqlLookupHdbc(waiter.con, &extra, second), 0);
    ASSERT_NE(extra, waiter.con->hdbc);
    std::string waits;
    EXPECT_EQ(failureOn(second, c.wait, &waits), "");
    EXPECT_EQ(waits, c.waits);
    ASSERT_EQ(cmgStartTransaction(holder.con, 3), 0) << errors.text();
    ASSERT_EQ(failureOf(holder.con, ("UPDATE " + table + " SET n = 1").c_str()), "");
    // A guard: the holder lets go after a time well past the bound, so that a wait
    // without end is seen as a long one.
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread guard([&] {
      if (WaitForSingleObject(release, 15000) == WAIT_TIMEOUT) cmgRollback(holder.con);
    });
    const DWORD start = GetTickCount();
    const std::string refusal = failureOn(second, ("UPDATE " + table + " SET n = 2").c_str());
    const DWORD waited = GetTickCount() - start;
    SetEvent(release);
    guard.join();
    CloseHandle(release);
    EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal;
    EXPECT_LT(waited, 6000u);
    if (holder.con->transactionMode) {
      EXPECT_EQ(cmgRollback(holder.con), 0) << errors.text();
    }
    EXPECT_EQ(sqlDropHstmt(waiter.con, second, SQL_DROP), 0);
    EXPECT_EQ(sqlDropHstmt(waiter.con, first, SQL_DROP), 0);
    exec(holder.con, ("DROP TABLE " + table).c_str());
  }
}

// Run by TwoProcessesBothFinish as the second process.
TEST(BusyWriters, SecondProcess) {
  const char* connect = getenv(kConnectVariable);
  const char* result = getenv(kResultVariable);
  if (!connect || !result) GTEST_SKIP() << "the second writer of TwoProcessesBothFinish";
  const Tally t = writeRounds(connect);
  std::ofstream out(result);
  out << t.committed << " " << t.refused << " " << t.other << "\n" << t.firstOther << "\n";
}

TEST(BusyWriters, TwoProcessesBothFinish) {
  if (getenv(kConnectVariable)) GTEST_SKIP() << "this is the second process";
  ThreadErrors errors;
  testkit::OwnDatabase database("busy");
  {
    Logon l(database.Connect());
    ASSERT_TRUE(l.con) << errors.lastText();
    ASSERT_TRUE(exec(l.con, "CREATE TABLE busy_rows(id INTEGER PRIMARY KEY, n INTEGER NOT NULL)"));
    for (int i = 1; i <= kRows; ++i)
      ASSERT_TRUE(exec(l.con, ("INSERT INTO busy_rows VALUES(" + std::to_string(i) + ", 0)").c_str()));
  }
  char resultFile[MAX_PATH] = "";
  char tempDir[MAX_PATH] = "";
  GetTempPathA(sizeof tempDir, tempDir);
  GetTempFileNameA(tempDir, "bsy", 0, resultFile);
  SetEnvironmentVariableA(kConnectVariable, database.Connect());
  SetEnvironmentVariableA(kResultVariable, resultFile);
  std::string command = "\"" + ownPath() + "\" --gtest_filter=BusyWriters.SecondProcess";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  const BOOL started =
      CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
  SetEnvironmentVariableA(kConnectVariable, nullptr);
  SetEnvironmentVariableA(kResultVariable, nullptr);
  ASSERT_TRUE(started) << GetLastError();

  const Tally mine = writeRounds(database.Connect());
  // A guard against a hang, far beyond what the rounds need when waits are bounded.
  const DWORD waited = WaitForSingleObject(pi.hProcess, 300000);
  if (waited != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  ASSERT_EQ(waited, WAIT_OBJECT_0) << "the second writer never finished";

  Tally theirs;
  {
    std::ifstream in(resultFile);
    ASSERT_TRUE(in >> theirs.committed >> theirs.refused >> theirs.other)
        << "no result from the second writer";
    std::getline(in, theirs.firstOther);
    std::getline(in, theirs.firstOther);
  }
  DeleteFileA(resultFile);
  for (const Tally* t : {&mine, static_cast<const Tally*>(&theirs)}) {
    EXPECT_EQ(t->other, 0) << t->firstOther;
    EXPECT_EQ(t->committed + t->refused + t->other, kRounds);
  }
  EXPECT_GT(mine.committed + theirs.committed, 0);
  // Nothing lost: every row went up once per committed transaction.
  Logon l(database.Connect());
  ASSERT_TRUE(l.con) << errors.lastText();
  const int total = mine.committed + theirs.committed;
  const std::string count = "SELECT COUNT(*) FROM busy_rows WHERE n = " + std::to_string(total);
  EXPECT_EQ(scalar(l.con, count.c_str()), std::to_string(kRows))
      << "committed " << mine.committed << " + " << theirs.committed;
}
