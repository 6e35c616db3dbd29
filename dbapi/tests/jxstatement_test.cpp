// Statements through JXLIB.dll's exports on the test data source and the scripted
// driver: the statement text, opening, preparing and executing, column numbers, the
// counts, the passes around statements that change data, and the ends of statements.
#include "dbapi/jxlib.h"

#include "jxlib_session.h"
#include "libstatement.h"

#include "dbsql/sqlfetch.h"
#include "dbsql/sqlhstmt.h"
#include "dbsql/bcvconvert.h"
#include "dbsql/sqlparam.h"

#include "fake_driver.h"
#include "pg_support.h"
#include "sql_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(StatementText, MissingTextIs4119AndStoredTextRuns) {
  Library lib;
  Connection c;
  EXPECT_EQ(jxExecSQL(c.hdbc, ""), 0);
  EXPECT_EQ(jxErr(), 4119);
  EXPECT_EQ(jxExecSQL(c.hdbc, nullptr), 0);
  EXPECT_EQ(jxErr(), 4119);
  EXPECT_EQ(jxSQLPrepare(c.hdbc, ""), 0);
  EXPECT_EQ(jxErr(), 4119);

  EXPECT_EQ(jxSetSQL(c.hdbc, "SELECT label FROM numbered WHERE id = 7"), 0);
  int16_t h = jxExecSQL(c.hdbc, "");
  ASSERT_GT(h, 0) << jxErrMsg();
  EXPECT_EQ(jxFetchNext(h), 0);
  EXPECT_EQ(valueOf(h, 1), "row 7");
  EXPECT_EQ(jxEndSQL(h), 0);
  // The stored text stays for the next statement; a given text goes before it.
  h = jxExecSQL(c.hdbc, "SELECT label FROM numbered WHERE id = 8");
  ASSERT_GT(h, 0) << jxErrMsg();
  EXPECT_EQ(jxFetchNext(h), 0);
  EXPECT_EQ(valueOf(h, 1), "row 8");
  EXPECT_EQ(jxEndSQL(h), 0);

  EXPECT_EQ(jxSetSQL(c.hdbc, nullptr), 0);
  EXPECT_EQ(jxExecSQL(c.hdbc, nullptr), 0);
  EXPECT_EQ(jxErr(), 4119);
  EXPECT_EQ(jxSetSQL(5000, "SELECT 1"), 4101);
  EXPECT_EQ(jxAppendSQL(-1, "SELECT 1"), 4101);
}

TEST(StatementText, AppendedPiecesAreKeptWhole) {
  Library lib;
  Connection c;
  // Three pieces to some 70 KB, the middle one blank.
  std::string head = "SELECT label FROM numbered WHERE id >";
  std::string middle(70000, ' ');
  std::string tail = "249 ORDER BY id";
  ASSERT_EQ(jxAppendSQL(c.hdbc, head.c_str()), 0);
  ASSERT_EQ(jxAppendSQL(c.hdbc, middle.c_str()), 0);
  ASSERT_EQ(jxAppendSQL(c.hdbc, tail.c_str()), 0);
  lib_handle* connection = nullptr;
  ASSERT_EQ(blbConvertHdbc(c.hdbc, &connection), 0);
  EXPECT_EQ(std::string(static_cast<const char*>(connection->owned)), head + middle + tail);
  // An appended text runs (the engine's parser refuses texts of 60 KB and more).
  middle.resize(32000);
  ASSERT_EQ(jxSetSQL(c.hdbc, head.c_str()), 0);
  ASSERT_EQ(jxAppendSQL(c.hdbc, middle.c_str()), 0);
  ASSERT_EQ(jxAppendSQL(c.hdbc, tail.c_str()), 0);
  int16_t h = jxExecSQL(c.hdbc, "");
  ASSERT_GT(h, 0) << jxErrMsg();
  EXPECT_EQ(jxFetchNext(h), 0);
  EXPECT_EQ(valueOf(h, 1), "row 250");
  EXPECT_EQ(jxEndSQL(h), 0);

  // Several hundred kilobytes.
  std::string big(400000, 'x');
  EXPECT_EQ(jxSetSQL(c.hdbc, "-"), 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(jxAppendSQL(c.hdbc, big.c_str()), 0);
  EXPECT_EQ(strlen(static_cast<const char*>(connection->owned)), 1u + 4 * big.size());
}

TEST(Statements, ARefusedStatementLeavesNothingBehind) {
  Library lib;
  const char* trace = "dbapi_refused_trace.txt";
  DeleteFileA(trace);
  ASSERT_EQ(jxTraceOn(trace), 0);
  Connection c;
  EXPECT_EQ(jxSQLPrepare(c.hdbc, ""), 0);
  EXPECT_EQ(jxExecSQL(c.hdbc, ""), 0);
  EXPECT_EQ(jxTraceOff(), 0);
  std::string H = std::to_string(c.hdbc);
  EXPECT_NE(readAll(trace).find("jxSQLPrepare (" + H +
                                ", \"\")\r\njxSQLPrepare returns (4119)\r\n"
                                "jxExecSQL (" +
                                H + ", \"\")\r\njxExecSQL returns (0)\r\n"),
            std::string::npos)
      << readAll(trace);
  DeleteFileA(trace);
  cmg_capabilities* con = c.engine();
  uint32_t statements = sqlHstmtCount(con);
  for (const char* text : {"SELECT nothing FROM nowhere", "UPDATE nowhere SET a = 1", "THIS IS NOT SQL"}) {
    EXPECT_EQ(jxExecSQL(c.hdbc, text), 0) << text;
    EXPECT_NE(jxErr(), 0) << text;
    EXPECT_EQ(con->queries, nullptr) << text;
    EXPECT_EQ(sqlHstmtCount(con), statements) << text;
  }
  // The next statement takes the first free handle: no handle was kept.
  int16_t h = jxExecSQL(c.hdbc, "SELECT id FROM numbered");
  EXPECT_EQ(h, c.hdbc + 1) << jxErrMsg();
  EXPECT_EQ(jxEndSQL(h), 0);
  EXPECT_EQ(jxEndSQL(h), 4101);
  EXPECT_EQ(con->queries, nullptr);
}

TEST(Statements, PreparedStatementsRunAgainWithNewValues) {
  Library lib;
  Connection c;
  int16_t h = jxSQLPrepare(c.hdbc, "SELECT label FROM numbered WHERE id = ?");
  ASSERT_GT(h, 0) << jxErrMsg();
  sql_qry* q = queryOf(h);
  EXPECT_FALSE(q->flags & SQLQ_EXECUTED);
  EXPECT_EQ(jxFetchSetOptions(h, 0), 4144);
  for (int32_t id : {12, 250}) {
    {
      ThreadErrors errors;
      if (!(q->flags & SQLQ_PARSED)) {
        ASSERT_EQ(sqlOpenParse(q), 0) << errors.lastText();
      }
      int32_t four = 4;
      ASSERT_EQ(sqlBindSetParam(q, 0, 0, &id, BCV_LONG, &four, 0), 0) << errors.lastText();
    }
    ASSERT_EQ(jxSQLExecute(h), 0) << jxErrMsg();
    EXPECT_EQ(jxRecNum(h), 0);
    EXPECT_EQ(jxFetchNext(h), 0);
    EXPECT_EQ(valueOf(h, 1), "row " + std::to_string(id));
    EXPECT_EQ(jxFetchNext(h), -5);
  }
  EXPECT_EQ(jxEndSQL(h), 0);
}

TEST(Statements, AnInvalidatedStatementRunsAgainFromRowOne) {
  Library lib;
  Connection c;
  int16_t h = jxExecSQL(c.hdbc, "SELECT label FROM numbered WHERE id <= 3 ORDER BY id");
  ASSERT_GT(h, 0) << jxErrMsg();
  ASSERT_EQ(jxFetchNext(h), 0);
  ASSERT_EQ(jxFetchNext(h), 0);
  recordOf(h)->flags |= LIB_H_INVALIDATED;
  EXPECT_EQ(jxFetchNext(h), 4151);
  EXPECT_EQ(jxSQLExecute(h), 0) << jxErrMsg();
  lib_handle* r = recordOf(h);
  ASSERT_NE(r, nullptr);
  EXPECT_FALSE(r->flags & LIB_H_INVALIDATED);
  EXPECT_TRUE(r->flags & LIB_S_NO_ROW);
  EXPECT_TRUE(r->flags & LIB_S_BINDING_OPEN);
  EXPECT_EQ(jxFetchNext(h), 0);
  EXPECT_EQ(jxRecNum(h), 1);
  EXPECT_EQ(valueOf(h, 1), "row 1");
  // An invalidated statement can be ended.
  recordOf(h)->flags |= LIB_H_INVALIDATED;
  EXPECT_EQ(jxEndSQL(h), 0);
}

TEST(Statements, ModifiedRowsAreCounted) {
  Library lib;
  Connection c;
  int16_t u = jxExecSQL(c.hdbc, "UPDATE numbered SET amount = amount");
  ASSERT_GT(u, 0) << jxErrMsg();
  EXPECT_EQ(jxNumModRecs(u), 300);
  EXPECT_EQ(jxEndSQL(u), 0);
  int16_t s = jxExecSQL(c.hdbc, "SELECT id FROM numbered");
  ASSERT_GT(s, 0) << jxErrMsg();
  EXPECT_EQ(jxNumModRecs(s), 0);
  EXPECT_EQ(jxFetchNext(s), 0);
  EXPECT_EQ(jxNumModRecs(s), 0);
  EXPECT_EQ(jxEndSQL(s), 0);
}

// The connection's property bits that choose among the row-log modes, set for one scope.
struct DriverProperties {
  DriverProperties(cmg_capabilities* con, uint32_t set, uint32_t clear) : con(con), saved(con->flagsA) {
    con->flagsA = (con->flagsA & ~clear) | set;
  }
  ~DriverProperties() { con->flagsA = saved; }
  cmg_capabilities* con;
  uint32_t saved;
};

const uint32_t kCursorsClose = CMG_A_ROLLBACK_CLOSES | CMG_A_COMMIT_CLOSES;

TEST(Statements, FetchOptionsFollowTheModeTable) {
  Library lib;
  Connection c("DSN=OrvanelTest", 0);  // forward fetching into the row log
  enum InUse { LOG, SCROLL, NEITHER };
  struct Case {
    InUse inUse;
    uint32_t options;
    uint32_t set, clear;  // property bits
    bool logging;         // afterwards
    bool scrollable;      // afterwards: executed again with a scrollable cursor
  } cases[] = {
      {LOG, JXF_LOG | JXF_RANDOM, 0, 0, true, false},                         // 1 -> 1
      {LOG, 0, CMG_A_RANDOM_FETCH, kCursorsClose, false, false},              // 1 -> 3
      {LOG, JXF_RANDOM, CMG_A_RANDOM_FETCH, kCursorsClose, true, true},       // 1 -> 2
      {SCROLL, JXF_LOG, 0, 0, true, true},                                    // 2 -> 1
      {NEITHER, JXF_LOG, 0, 0, true, false},                                  // 3 -> 1
      {NEITHER, JXF_RANDOM, CMG_A_RANDOM_FETCH, kCursorsClose, false, true},  // 3 -> 2
      {LOG, 0, CMG_A_COMMIT_CLOSES, 0, true, false},                          // static cursor: the log
      {LOG, 0xFF00, CMG_A_RANDOM_FETCH, kCursorsClose, false, false},         // unknown bits ignored
  };
  int i = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(i++);
    int16_t h = jxExecSQL(c.hdbc, "SELECT id, label FROM numbered ORDER BY id");
    ASSERT_GT(h, 0) << jxErrMsg();
    sql_qry* q = queryOf(h);
    ASSERT_TRUE(q->flags & SQLQ_LOGGING);
    EXPECT_EQ(jxFetchGetOptions(h), 0);
    q->flags &= ~(SQLQ_LOGGING | SQLQ_SCROLLABLE);
    if (k.inUse == LOG) q->flags |= SQLQ_LOGGING;
    if (k.inUse == SCROLL) q->flags |= SQLQ_SCROLLABLE;
    {
      DriverProperties properties(c.engine(), k.set, k.clear);
      EXPECT_EQ(jxFetchSetOptions(h, k.options), 0) << jxErrMsg();
    }
    EXPECT_EQ(jxFetchGetOptions(h), static_cast<int32_t>(k.options & (JXF_LOG | JXF_RANDOM)));
    EXPECT_EQ((q->flags & SQLQ_LOGGING) != 0, k.logging);
    EXPECT_EQ((q->flags & SQLQ_SCROLLABLE) != 0, k.scrollable);
    // Fetching goes on from the first row.
    EXPECT_EQ(jxFetchNext(h), 0) << jxErrMsg();
    EXPECT_EQ(valueOf(h, 2), "row 1");
    if (k.options & JXF_RANDOM) {
      EXPECT_EQ(jxFetchRandom(h, 3), 0) << jxErrMsg();
      EXPECT_EQ(jxFetchPrev(h), 0) << jxErrMsg();
      EXPECT_EQ(valueOf(h, 2), "row 2");
    }
    // After the first fetch the options are fixed.
    EXPECT_EQ(jxFetchSetOptions(h, JXF_RANDOM), 4123);
    EXPECT_EQ(jxEndSQL(h), 0);
  }

  // A catalogue result set is refused.
  int16_t h = jxExecSQL(c.hdbc, "SELECT id FROM numbered");
  ASSERT_GT(h, 0);
  recordOf(h)->flags |= LIB_H_CATALOG;
  EXPECT_EQ(jxFetchSetOptions(h, 0), 4133);
  EXPECT_EQ(jxFetchGetOptions(h), -1);
  EXPECT_EQ(jxFetchNumRecs(h), 0);
  EXPECT_EQ(jxErr(), 4133);
  recordOf(h)->flags &= static_cast<uint16_t>(~LIB_H_CATALOG);
  EXPECT_EQ(jxEndSQL(h), 0);
}

// The select options' row-log choice: 0x10 makes every statement log, scrolling or not,
// and jxFetchGetOptions answer 2; under 0x08 the engine logs unless the cursor scrolls.
// A forward statement without a log comes from jxFetchSetOptions.
TEST(Statements, SelectOptionsChooseTheRowLog) {
  Library lib;
  struct Case {
    uint32_t select;
    int32_t fetchOptions;  // jxFetchGetOptions
  } cases[] = {
      {0x01 | 0x10, JXF_LOG},
      {0x02 | 0x10, JXF_LOG | JXF_RANDOM},
      {0x01 | 0x08, 0},
      {0x02 | 0x08, JXF_RANDOM},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.select);
    Connection c("DSN=OrvanelTest", k.select);
    int16_t h = jxExecSQL(c.hdbc, "SELECT id, label FROM numbered ORDER BY id");
    ASSERT_GT(h, 0) << jxErrMsg();
    const sql_qry* q = queryOf(h);
    EXPECT_EQ(jxFetchGetOptions(h), k.fetchOptions);
    const bool logging = (k.select & 0x10) || !(q->flags & SQLQ_SCROLLABLE);
    EXPECT_EQ((q->flags & SQLQ_LOGGING) != 0, logging);
    EXPECT_EQ(jxFetchNext(h), 0) << jxErrMsg();
    EXPECT_EQ(jxFetchNext(h), 0) << jxErrMsg();
    EXPECT_EQ(valueOf(h, 2), "row 2");
    if (k.select & 0x02) {
      EXPECT_EQ(jxFetchPrev(h), 0) << jxErrMsg();
      EXPECT_EQ(valueOf(h, 2), "row 1");
    }
    EXPECT_EQ(jxEndSQL(h), 0);
  }

  // Forward without a log: the fetch options' mode table, on a driver that keeps its
  // cursors over a commit.
  Connection c("DSN=OrvanelTest", 0x01 | 0x10);
  int16_t h = jxExecSQL(c.hdbc, "SELECT id, label FROM numbered ORDER BY id");
  ASSERT_GT(h, 0) << jxErrMsg();
  {
    DriverProperties properties(c.engine(), 0, kCursorsClose);
    EXPECT_EQ(jxFetchSetOptions(h, 0), 0) << jxErrMsg();
  }
  EXPECT_EQ(jxFetchGetOptions(h), 0);
  EXPECT_FALSE(queryOf(h)->flags & SQLQ_LOGGING);
  for (int row = 1; row <= 300; ++row) ASSERT_EQ(jxFetchNext(h), 0) << row << jxErrMsg();
  EXPECT_EQ(valueOf(h, 2), "row 300");
  EXPECT_EQ(jxFetchNext(h), -5);
  EXPECT_EQ(jxEndSQL(h), 0);
}

TEST(Statements, ReExecutionNeedsEveryParameter) {
  Library lib;
  Connection c("DSN=OrvanelTest", 0);
  int16_t h = jxSQLPrepare(c.hdbc, "SELECT label FROM numbered WHERE id = ? OR id = ? ORDER BY id");
  ASSERT_GT(h, 0) << jxErrMsg();
  sql_qry* q = queryOf(h);
  int32_t four = 4, first = 4, second = 5;
  {
    ThreadErrors errors;
    ASSERT_EQ(sqlOpenParse(q), 0) << errors.lastText();
    ASSERT_EQ(sqlBindSetParam(q, 0, 0, &first, BCV_LONG, &four, 0), 0) << errors.lastText();
    ASSERT_EQ(sqlBindSetParam(q, 1, 0, &second, BCV_LONG, &four, 0), 0) << errors.lastText();
  }
  ASSERT_EQ(jxSQLExecute(h), 0) << jxErrMsg();
  DriverProperties properties(c.engine(), CMG_A_RANDOM_FETCH, kCursorsClose);
  {
    ThreadErrors errors;
    ASSERT_EQ(sqlClearParam(q, 1), 0) << errors.lastText();
  }
  uint16_t word = q->cursorOptions;
  EXPECT_EQ(jxFetchSetOptions(h, JXF_RANDOM), 4160);
  EXPECT_EQ(q->cursorOptions, word);
  second = 6;
  {
    ThreadErrors errors;
    ASSERT_EQ(sqlBindSetParam(q, 1, 0, &second, BCV_LONG, &four, 0), 0) << errors.lastText();
  }
  EXPECT_EQ(jxFetchSetOptions(h, JXF_RANDOM), 0) << jxErrMsg();
  EXPECT_EQ(jxFetchGetOptions(h), JXF_RANDOM);
  EXPECT_EQ(jxFetchNext(h), 0);
  EXPECT_EQ(valueOf(h, 1), "row 4");
  EXPECT_EQ(jxFetchNext(h), 0);
  EXPECT_EQ(valueOf(h, 1), "row 6");
  EXPECT_EQ(jxFetchPrev(h), 0);
  EXPECT_EQ(valueOf(h, 1), "row 4");
  EXPECT_EQ(jxEndSQL(h), 0);
}

// A change outside a transaction commits as it is written. Where the driver's cursors
// survive that commit (SQLite), a logged select of the same connection goes on to the
// rows it has not read yet: the write never shortens its walk.
TEST(Passes, AnUpdateLeavesALoggingSelectItsUnreadRows) {
  Library lib;
  Connection c("DSN=OrvanelTest", 0);
  int16_t s = jxExecSQL(c.hdbc, "SELECT id, label FROM numbered ORDER BY id");
  ASSERT_GT(s, 0) << jxErrMsg();
  ASSERT_EQ(jxFetchSetOptions(s, JXF_RANDOM | JXF_LOG), 0) << jxErrMsg();
  ASSERT_TRUE(queryOf(s)->flags & SQLQ_LOGGING);
  for (int i = 0; i < 20; ++i) ASSERT_EQ(jxFetchNext(s), 0);
  int16_t u = jxExecSQL(c.hdbc, "UPDATE numbered SET amount = amount WHERE id = 1");
  ASSERT_GT(u, 0) << jxErrMsg();
  EXPECT_EQ(jxEndSQL(u), 0);
  EXPECT_EQ(jxFetchRandom(s, 20), 0);
  EXPECT_EQ(valueOf(s, 2), "row 20");
  EXPECT_EQ(jxFetchNext(s), 0) << jxErrMsg();
  EXPECT_EQ(valueOf(s, 2), "row 21");
  EXPECT_EQ(jxFetchNumRecs(s), 300);
  EXPECT_EQ(jxEndSQL(s), 0);
}

// The same on the scripted driver, whose commits keep its cursors or close them: where
// they close, the logged select keeps the rows it has read and ends there.
TEST(Passes, AnUpdateCutsALoggingSelectToTheRowsReadWhereCommitsCloseCursors) {
  REQUIRE_FAKE_DRIVER();
  for (bool closes : {false, true}) {
    SCOPED_TRACE(closes ? "cursors close" : "cursors kept");
    Library lib;
    std::string script = "result SELECT\ncolumns ID:int LABEL:text\nrow 1 | one\nrow 2 | two\nrow 3 | three\n";
    if (closes) script += "info 23 short 0\ninfo 24 short 0\n";
    FakeDriver fake(closes ? "jxstatement_pass_closes" : "jxstatement_pass_keeps", script);
    Connection c(fake.connect(), 0);
    EXPECT_EQ((c.engine()->flagsA & CMG_A_COMMIT_CLOSES) != 0, closes);
    int16_t s = jxExecSQL(c.hdbc, "SELECT ID, LABEL FROM T");
    ASSERT_GT(s, 0) << jxErrMsg();
    ASSERT_EQ(jxFetchSetOptions(s, JXF_RANDOM | JXF_LOG), 0) << jxErrMsg();
    ASSERT_EQ(jxFetchNext(s), 0) << jxErrMsg();
    ASSERT_EQ(jxFetchNext(s), 0) << jxErrMsg();
    int16_t u = jxExecSQL(c.hdbc, "UPDATE T SET LABEL = LABEL");
    ASSERT_GT(u, 0) << jxErrMsg();
    EXPECT_EQ(jxEndSQL(u), 0);
    EXPECT_EQ(jxFetchRandom(s, 1), 0) << jxErrMsg();
    EXPECT_EQ(valueOf(s, 2), "one");
    EXPECT_EQ(jxFetchNext(s), 0) << jxErrMsg();
    EXPECT_EQ(valueOf(s, 2), "two");
    if (closes) {
      EXPECT_EQ(jxFetchNext(s), -5);
      EXPECT_EQ(jxFetchNumRecs(s), 2);
    } else {
      EXPECT_EQ(jxFetchNext(s), 0) << jxErrMsg();
      EXPECT_EQ(valueOf(s, 2), "three");
      EXPECT_EQ(jxFetchNumRecs(s), 3);
    }
    EXPECT_EQ(jxEndSQL(s), 0);
  }
}

TEST(Passes, ACommitThatClosesCursorsReadsTheSelectFirst) {
  Library lib;
  Connection c;
  cmg_capabilities* con = c.engine();
  int16_t s = jxExecSQL(c.hdbc, "SELECT id, label FROM numbered ORDER BY id");
  ASSERT_GT(s, 0) << jxErrMsg();
  ASSERT_EQ(jxFetchNext(s), 0);
  // Without the row log, the before-transaction pass reads it to its end when commits
  // close cursors on this driver.
  sql_qry* q = queryOf(s);
  q->flags &= ~SQLQ_LOGGING;
  uint32_t flagsA = con->flagsA;
  con->flagsA |= CMG_A_COMMIT_CLOSES;
  int16_t u = jxExecSQL(c.hdbc, "UPDATE numbered SET amount = amount WHERE id = 1");
  con->flagsA = flagsA;
  ASSERT_GT(u, 0) << jxErrMsg();
  EXPECT_TRUE(q->flags & SQLQ_ALL_READ);
  EXPECT_EQ(jxEndSQL(u), 0);
  EXPECT_EQ(jxEndSQL(s), 0);
}

TEST(Ends, DisconnectEndsTheStatements) {
  Library lib;
  int16_t hdbc = jxConnect("DSN=OrvanelTest");
  ASSERT_GT(hdbc, 0) << jxErrMsg();
  std::vector<int16_t> handles;
  for (int i = 0; i < 100; ++i) {
    int16_t h = jxExecSQL(hdbc, "SELECT id FROM numbered WHERE id < 5");
    ASSERT_GT(h, 0) << i << " " << jxErrMsg();
    if (i % 2) {
      ASSERT_EQ(jxFetchNext(h), 0);
    }
    handles.push_back(h);
  }
  cmg_capabilities* con = engineOf(hdbc);
  ASSERT_NE(con->queries, nullptr);
  EXPECT_EQ(jxDisconnect(hdbc), 0);
  for (int16_t h : handles) {
    EXPECT_EQ(jxFetchNext(h), 4101) << h;
    EXPECT_EQ(jxEndSQL(h), 4101) << h;
  }
  // The handles are free again: a new connection takes the first one.
  int16_t again = jxConnect("DSN=OrvanelTest");
  EXPECT_EQ(again, hdbc);
  EXPECT_EQ(jxDisconnect(again), 0);
}

TEST(Ends, TheLibrarysEndEndsOpenStatements) {
  {
    Library lib;
    int16_t hdbc = jxConnect("DSN=OrvanelTest");
    ASSERT_GT(hdbc, 0) << jxErrMsg();
    for (int i = 0; i < 12; ++i) {
      int16_t h = jxExecSQL(hdbc, "SELECT id, label FROM numbered");
      ASSERT_GT(h, 0) << jxErrMsg();
      ASSERT_EQ(jxFetchNext(h), 0);
    }
    EXPECT_EQ(jxSetSQL(hdbc, "SELECT 1"), 0);
    EXPECT_EQ(jxLibTerm(), 0);
  }
  EXPECT_EQ(mdsGetPerTaskData(PTD_API_TASK), nullptr);
  EXPECT_EQ(mdsGetPerTaskData(PTD_HEAP), nullptr);
}

// The scripted driver with one active statement on its one connection: a second
// statement fails while another result is open.
const char kOneStatement[] =
    "info 0 short 1\ninfo 1 short 1\nonestatement\nresult SELECT\ncolumns ID:int LABEL:text\n"
    "row 1 | one\nrow 2 | two\nrow 3 | three\n";

TEST(OneStatement, ASecondStatementReadsTheFirstIntoItsLog) {
  REQUIRE_FAKE_DRIVER();
  Library lib;
  FakeDriver fake("jxstatement_one", kOneStatement);
  Connection c(fake.connect());
  ASSERT_TRUE(c.engine()->flagsA & CMG_A_ONE_STATEMENT);
  int16_t first = jxExecSQL(c.hdbc, "SELECT ID, LABEL FROM T");
  ASSERT_GT(first, 0) << jxErrMsg();
  ASSERT_EQ(jxFetchNext(first), 0);
  int16_t second = jxExecSQL(c.hdbc, "SELECT ID, LABEL FROM T");
  ASSERT_GT(second, 0) << jxErrMsg();
  EXPECT_EQ(fake.count(" refused: "), 0u);
  for (const char* label : {"one", "two", "three"}) {
    EXPECT_EQ(jxFetchNext(second), 0) << jxErrMsg();
    EXPECT_EQ(valueOf(second, 2), label);
  }
  EXPECT_EQ(jxFetchNext(second), -5);
  // The first statement still has every row.
  for (const char* label : {"two", "three"}) {
    EXPECT_EQ(jxFetchNext(first), 0) << jxErrMsg();
    EXPECT_EQ(valueOf(first, 2), label);
  }
  EXPECT_EQ(jxFetchNext(first), -5);
  EXPECT_EQ(jxFetchRandom(first, 1), 0);
  EXPECT_EQ(valueOf(first, 2), "one");
  EXPECT_EQ(jxEndSQL(second), 0);
  EXPECT_EQ(jxEndSQL(first), 0);
}

TEST(OneStatement, AFirstStatementWithoutALogSaysItsRowsAreGone) {
  REQUIRE_FAKE_DRIVER();
  Library lib;
  FakeDriver fake("jxstatement_one_nolog", kOneStatement);
  Connection c(fake.connect(), kForwardSelect);
  int16_t first = jxExecSQL(c.hdbc, "SELECT ID, LABEL FROM T");
  ASSERT_GT(first, 0) << jxErrMsg();
  // Forward fetching without a row log: the engine's choice for the query (the fetch
  // options keep the log on a driver with one active statement).
  ASSERT_EQ(sqlLogOptions(queryOf(first), 1), 0);
  ASSERT_FALSE(queryOf(first)->flags & SQLQ_LOGGING);
  ASSERT_EQ(jxFetchNext(first), 0);
  int16_t second = jxExecSQL(c.hdbc, "SELECT ID, LABEL FROM T");
  ASSERT_GT(second, 0) << jxErrMsg();
  EXPECT_EQ(jxFetchNext(second), 0);
  // Never a silent end of data: the engine's status, with its text.
  EXPECT_EQ(jxFetchNext(first), 4532);
  EXPECT_EQ(jxErr(), 4532);
  EXPECT_STRNE(jxErrMsg(), "");
  EXPECT_EQ(jxEndSQL(second), 0);
  EXPECT_EQ(jxEndSQL(first), 0);
}

TEST(Passes, PostgresKeepsEveryRowOfTheSelect) {
  REQUIRE_POSTGRES();
  Library lib;
  Connection c(POSTGRES_DSN, kForwardSelect);
  int16_t s = jxExecSQL(c.hdbc, "SELECT id, label FROM numbered ORDER BY id");
  ASSERT_GT(s, 0) << jxErrMsg();
  // Forward fetching without a row log, through the fetch options' mode table.
  {
    DriverProperties properties(c.engine(), 0, kCursorsClose);
    ASSERT_EQ(jxFetchSetOptions(s, 0), 0) << jxErrMsg();
  }
  ASSERT_FALSE(queryOf(s)->flags & SQLQ_LOGGING);
  ASSERT_EQ(jxFetchNext(s), 0);
  int16_t u = jxExecSQL(c.hdbc, "UPDATE numbered SET amount = amount WHERE id = 1");
  ASSERT_GT(u, 0) << jxErrMsg();
  EXPECT_EQ(jxNumModRecs(u), 1);
  EXPECT_EQ(jxEndSQL(u), 0);
  int32_t rows = 1;
  while (jxFetchNext(s) == 0) ++rows;
  EXPECT_EQ(jxErr(), -5);
  EXPECT_EQ(rows, 300);
  EXPECT_EQ(valueOf(s, 2), "row 300");
  EXPECT_EQ(jxEndSQL(s), 0);
}

}  // namespace
