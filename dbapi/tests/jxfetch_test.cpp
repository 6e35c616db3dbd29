// Walking results through JXLIB.dll's exports on the test data source: the main road
// against its golden trace, the fetch state table, the fetch options, the row count and
// the row log's file. Row values are read from the engine's column records.
#include "dbapi/jxlib.h"

#include "jxlib_session.h"
#include "libstatement.h"

#include "dbsql/sqlparam.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

#ifndef DBAPI_TEST_DATA
#error DBAPI_TEST_DATA names the folder of the golden files
#endif

namespace {

const char kSelect[] = "SELECT id, label FROM numbered ORDER BY id";

// The current row's label, as the engine's column record holds it.
std::string label(int16_t hstmt) { return valueOf(hstmt, 2); }

uint16_t flagsOf(int16_t hstmt) {
  lib_handle* r = recordOf(hstmt);
  return r ? r->flags : 0;
}

const uint32_t kRandom = kRandomSelect;
const uint32_t kForward = kForwardSelect;

TEST(Fetch, TheMainRoad) {
  Library lib;
  const char* trace = "dbapi_fetch_trace.txt";
  DeleteFileA(trace);
  ASSERT_EQ(jxTraceOn(trace), 0);
  int16_t hdbc = jxConnect("DSN=OrvanelTest");
  ASSERT_GT(hdbc, 0) << jxErrMsg();
  ASSERT_EQ(jxSetSelectOptions(hdbc, kRandom), 0);
  int16_t h = jxExecSQL(hdbc, kSelect);
  ASSERT_GT(h, 0) << jxErrMsg();
  for (int32_t row = 1; row <= 300; ++row) {
    ASSERT_EQ(jxFetchNext(h), 0) << row << " " << jxErrMsg();
    ASSERT_EQ(jxRecNum(h), row);
    ASSERT_EQ(label(h), "row " + std::to_string(row));
  }
  EXPECT_EQ(jxFetchNext(h), -5);
  EXPECT_EQ(jxRecNum(h), 300);
  EXPECT_EQ(jxFetchRandom(h, 10), 0);
  EXPECT_EQ(label(h), "row 10");
  EXPECT_EQ(jxFetchPrev(h), 0);
  EXPECT_EQ(jxRecNum(h), 9);
  EXPECT_EQ(label(h), "row 9");
  EXPECT_EQ(jxFetchNumRecs(h), 300);
  EXPECT_EQ(jxEndSQL(h), 0);
  EXPECT_EQ(jxDisconnect(hdbc), 0);
  EXPECT_EQ(jxTraceOff(), 0);

  // The trace names the handles, which are the first of a fresh table.
  ASSERT_EQ(hdbc, 1);
  ASSERT_EQ(h, 2);
  std::string golden = readAll(std::string(DBAPI_TEST_DATA) + "\\golden\\fetch_trace.txt");
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(readAll(trace), golden);
  DeleteFileA(trace);
}

TEST(Fetch, TheStateTable) {
  Library lib;
  Connection c("DSN=OrvanelTest", kRandom);
  int16_t h = jxExecSQL(c.hdbc, kSelect);
  ASSERT_GT(h, 0) << jxErrMsg();
  EXPECT_TRUE(flagsOf(h) & LIB_S_NO_ROW);
  EXPECT_TRUE(flagsOf(h) & LIB_S_BINDING_OPEN);

  // Previous from row 1: end of data, the row stays 1.
  ASSERT_EQ(jxFetchNext(h), 0);
  EXPECT_FALSE(flagsOf(h) & (LIB_S_NO_ROW | LIB_S_BINDING_OPEN));
  EXPECT_EQ(jxFetchPrev(h), -5);
  EXPECT_EQ(jxErr(), -5);
  EXPECT_EQ(jxRecNum(h), 1);
  EXPECT_EQ(label(h), "row 1");

  // Next past the last row: end of data, the row stays at the last one.
  ASSERT_EQ(jxFetchRandom(h, 300), 0);
  EXPECT_EQ(jxFetchNext(h), -5);
  EXPECT_EQ(jxRecNum(h), 300);
  EXPECT_EQ(label(h), "row 300");
  // Beyond the end by number: the last row is reached, which is not the one asked for.
  EXPECT_EQ(jxFetchRandom(h, 400), -5);
  EXPECT_EQ(jxRecNum(h), 300);

  // Random 0 and a negative row: end of data and no current row (never row 4294967295).
  for (int32_t row : {0, -1, -2147483647 - 1}) {
    ASSERT_EQ(jxFetchRandom(h, 5), 0);
    EXPECT_EQ(jxFetchRandom(h, row), -5) << row;
    EXPECT_TRUE(flagsOf(h) & LIB_S_NO_ROW) << row;
    EXPECT_EQ(jxRecNum(h), 5) << row;
  }
  // A fetch that reaches a row clears no-current-row.
  EXPECT_EQ(jxFetchNext(h), 0);
  EXPECT_EQ(jxRecNum(h), 6);
  EXPECT_FALSE(flagsOf(h) & LIB_S_NO_ROW);
  EXPECT_EQ(jxEndSQL(h), 0);
}

TEST(Fetch, MovesThatAreRefused) {
  Library lib;
  Connection c("DSN=OrvanelTest", kForward);
  int16_t h = jxExecSQL(c.hdbc, kSelect);
  ASSERT_GT(h, 0) << jxErrMsg();
  ASSERT_EQ(jxFetchNext(h), 0);
  // Previous and random moves without random fetching: 4125, no flag changed.
  uint16_t before = flagsOf(h);
  EXPECT_EQ(jxFetchPrev(h), 4125);
  EXPECT_EQ(flagsOf(h), before);
  EXPECT_EQ(jxFetchRandom(h, 2), 4125);
  EXPECT_EQ(flagsOf(h), before);
  EXPECT_EQ(jxFetchNumRecs(h), 0);
  EXPECT_EQ(jxErr(), 4125);
  EXPECT_EQ(jxRecNum(h), 1);
  EXPECT_EQ(jxFetchNext(h), 0);
  EXPECT_EQ(label(h), "row 2");

  // Uncommitted changes with both concurrency bits: 4153 and no current row.
  sql_qry* q = queryOf(h);
  cmg_capabilities* con = engineOf(c.hdbc);
  q->cursorOptions |= SQLCUR_CONCURRENCY_MASK;
  con->flagsA |= LIB_A_UNCOMMITTED;
  EXPECT_EQ(jxFetchNext(h), 4153);
  EXPECT_TRUE(flagsOf(h) & LIB_S_NO_ROW);
  con->flagsA &= ~LIB_A_UNCOMMITTED;
  EXPECT_EQ(jxFetchNext(h), 0);
  EXPECT_EQ(jxEndSQL(h), 0);

  // A statement that returns no rows: 4127 for fetches and the row count.
  int16_t u = jxExecSQL(c.hdbc, "UPDATE numbered SET amount = amount WHERE id = 0");
  ASSERT_GT(u, 0) << jxErrMsg();
  EXPECT_EQ(jxFetchNext(u), 4127);
  EXPECT_TRUE(flagsOf(u) & LIB_S_NO_ROW);
  EXPECT_EQ(jxFetchNumRecs(u), 0);
  EXPECT_EQ(jxErr(), 4127);
  EXPECT_EQ(jxEndSQL(u), 0);

  // A connection handle is no statement.
  EXPECT_EQ(jxFetchNext(c.hdbc), 4101);
  EXPECT_EQ(jxRecNum(c.hdbc), 0);
  EXPECT_EQ(jxErr(), 4101);
}

TEST(Fetch, TheRowCountReadsToTheEnd) {
  Library lib;
  Connection c("DSN=OrvanelTest", kRandom);
  int16_t h = jxExecSQL(c.hdbc, "SELECT id FROM numbered WHERE id <= 42");
  ASSERT_GT(h, 0) << jxErrMsg();
  EXPECT_EQ(jxFetchNumRecs(h), 42);
  EXPECT_EQ(jxRecNum(h), 0);  // the current row is kept
  EXPECT_EQ(jxFetchNext(h), 0);
  EXPECT_EQ(jxRecNum(h), 1);
  EXPECT_EQ(jxFetchRandom(h, 42), 0);
  EXPECT_EQ(jxFetchNext(h), -5);
  EXPECT_EQ(jxFetchNumRecs(h), 42);
  EXPECT_EQ(jxEndSQL(h), 0);

  int16_t empty = jxExecSQL(c.hdbc, "SELECT id FROM numbered WHERE id < 0");
  ASSERT_GT(empty, 0) << jxErrMsg();
  EXPECT_EQ(jxFetchNext(empty), -5);
  EXPECT_TRUE(flagsOf(empty) & LIB_S_NO_ROW);
  EXPECT_EQ(jxRecNum(empty), 0);
  EXPECT_EQ(jxFetchNumRecs(empty), 0);
  EXPECT_EQ(jxErr(), 0);
  EXPECT_EQ(jxEndSQL(empty), 0);
}

// Whether the file can be opened with no sharing: nobody else holds it open.
bool openAlone(const std::string& file) {
  HANDLE f = CreateFileA(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  CloseHandle(f);
  return true;
}

TEST(Fetch, TheRowLogsFileIsReleased) {
  Library lib;
  Connection c("DSN=OrvanelTest", 0);  // the connection's default: forward fetching into the row log
  // Four padding columns of 240 characters: 300 rows of about 1 KiB are more than the
  // log's page cache holds.
  const std::string pad = "substr(hex(zeroblob(120)), 1, 240)";
  const std::string select =
      "SELECT id, label, amount, " + pad + ", " + pad + ", " + pad + ", " + pad + " FROM numbered ORDER BY id";
  int16_t h = jxExecSQL(c.hdbc, select.c_str());
  ASSERT_GT(h, 0) << jxErrMsg();
  ASSERT_EQ(jxFetchSetOptions(h, JXF_RANDOM | JXF_LOG), 0) << jxErrMsg();
  ASSERT_EQ(jxFetchRandom(h, 300), 0);
  sql_qry* q = queryOf(h);
  ASSERT_TRUE(q->flags & SQLQ_LOGGING);
  ASSERT_GT(q->rowLog.getEndOffset(), SQL_ROW_LOG_CACHE);
  std::string file = q->rowLog.getFirstFileName() ? q->rowLog.getFirstFileName() : "";
  ASSERT_FALSE(file.empty()) << "300 rows leave the log's cache";
  EXPECT_FALSE(openAlone(file)) << "the log holds its file open";
  EXPECT_EQ(jxFetchLogClose(h), 0);
  EXPECT_TRUE(openAlone(file)) << file;
  // The log opens its file again by name when it is needed: every row is still there.
  for (int32_t row : {2, 299, 150, 1}) {
    EXPECT_EQ(jxFetchRandom(h, row), 0) << jxErrMsg();
    EXPECT_EQ(label(h), "row " + std::to_string(row));
  }
  EXPECT_EQ(jxFetchLogClose(h), 0);
  EXPECT_EQ(jxFetchNext(h), 0);
  EXPECT_EQ(label(h), "row 2");
  EXPECT_EQ(jxEndSQL(h), 0);
}

TEST(Fetch, TwoThreadsOnOneStatement) {
  Library lib;
  Connection c("DSN=OrvanelTest", kRandom);
  int16_t h = jxExecSQL(c.hdbc, kSelect);
  ASSERT_GT(h, 0) << jxErrMsg();
  std::atomic<int> busy{0};
  std::string text;
  auto walk = [&](bool keepText) {
    for (int i = 0; i < 400 && busy == 0; ++i) {
      int16_t st = jxFetchRandom(h, 1 + i % 300);
      if (st == 4165) {
        if (keepText) text = jxErrMsg();
        ++busy;
      }
    }
  };
  // While the statement is held by this thread, the other thread's fetch is refused.
  lib_handle* r = recordOf(h);
  libSetUse(r, 1);
  std::thread other([&] {
    walk(true);
    jxLibTerm();
  });
  other.join();
  libSetUse(r, 0);
  EXPECT_GT(busy.load(), 0);
  EXPECT_EQ(text, "The handle ('" + std::to_string(h) + "') is being used by another task.");
  EXPECT_EQ(jxFetchNext(h), 0);
  EXPECT_EQ(jxEndSQL(h), 0);
}

}  // namespace
