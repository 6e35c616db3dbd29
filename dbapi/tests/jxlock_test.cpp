// Record locks, busy connections and one-statement drivers through JXLIB.dll's exports on
// the scripted driver: each lock answer as the program sees it, a lock time-out reported
// once, a write on a connection that stays busy ending after a bounded number of tries
// with its change kept, and a write that first reads the connection's other statements
// to their end; and on PostgreSQL a locked row written in a transaction.
#include "dbapi/jxlib.h"

#include "jxedit_support.h"
#include "libstatement.h"

#include "dbsql/cmgenv.h"
#include "dbsql/sqllock.h"

#include "fake_driver.h"
#include "pg_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The rows of T, the key B (the driver's best row identifier) and the locking SELECT's
// default answer: the row as fetched.
const char kQuery[] =
    "result SELECT A, B FROM T\n"
    "columns A:text B:int\n"
    "row x | 1\n"
    "row y | 2\n";
const char kKeyB[] =
    "result SPECIALCOLUMNS\n"
    "columns SCOPE:short COLUMN_NAME:text DATA_TYPE:short TYPE_NAME:text PRECISION:int LENGTH:int\n"
    "row 2 | B | 4 | INTEGER | 10 | 4\n";
const char kLockRow[] =
    "result SELECT A,B\n"
    "columns A:text B:int\n"
    "row x | 1\n";
const char kWrites[] = "rowcount UPDATE 1\nrowcount DELETE 1\nresult SELECT COUNT(*)\ncolumns N:int\nrow 1\n";
// The row read again by its key, as a write checks it first.
const char kRowByKey[] =
    "result SELECT A,B FROM T WHERE\n"
    "columns A:text B:int\n"
    "keyed B\n"
    "row x | 1\n"
    "row y | 2\n";
const uint16_t kLockConcurrency = 0x80;
const char kBusy[] = "[fake] connection is busy with another statement";

// n rows of U, for a statement that has rows left to read.
std::string manyRows(int n) {
  std::string s = "result SELECT C FROM U\ncolumns C:int\n";
  for (int i = 1; i <= n; ++i) s += "row " + std::to_string(i) + "\n";
  return s;
}

// The driver's lock settings as the lock tests of the engine choose them: no positioned
// locking unless asked for.
void plainLocks(cmg_capabilities* con) {
  con->flagsA &= ~CMG_A_RANDOM_FETCH;
  con->flagsB &= ~(CMG_B_SET_POS | CMG_B_LOCK_DURATION1 | CMG_B_LOCK_DURATION2 | CMG_B_HOLDLOCK);
}
void positioned(cmg_capabilities* con) {
  con->flagsA |= CMG_A_RANDOM_FETCH;
  con->flagsB |= CMG_B_SET_POS;
}

// A connection to the scripted driver with a statement over T on its first row.
struct OnT {
  OnT(const char* name, const std::string& script, uint16_t lockOptions,
      void (*adjust)(cmg_capabilities*) = nullptr)
      : fake(name, script), c(fake.connect(), 0) {
    if (c.hdbc <= 0) return;
    plainLocks(c.engine());
    if (adjust) adjust(c.engine());
    cmgSetLockOptions(c.engine(), lockOptions);
    h = jxExecSQL(c.hdbc, "SELECT A, B FROM T");
    EXPECT_GT(h, 0) << jxErrMsg();
    EXPECT_EQ(jxFetchNext(h), 0) << jxErrMsg();
  }
  ~OnT() {
    if (h > 0) jxEndSQL(h);
  }
  Library lib;
  FakeDriver fake;
  Connection c;
  int16_t h = 0;
};

TEST(Lock, EachAnswerAsTheProgramSeesIt) {
  REQUIRE_FAKE_DRIVER();
  struct Case {
    const char* name;
    std::string script;
    uint16_t options;
    int16_t result;
    int16_t status;   // jxErr afterwards
    int16_t warning;  // jxWarning afterwards
  } cases[] = {
      {"locked", std::string(kQuery) + kKeyB + kLockRow, CMG_LOCK_COMPARE, JXL_LOCKED, 0, 0},
      {"two rows", std::string(kQuery) + kKeyB + kLockRow + "row x | 1\n", CMG_LOCK_COMPARE,
       JXL_SEVERAL_LOCKED, 0, 4137},
      {"no row", std::string(kQuery) + kKeyB + "result SELECT A,B\ncolumns A:text B:int\n", CMG_LOCK_COMPARE,
       JXL_NOT_LOCKED, 4138, 0},
      {"changed", std::string(kQuery) + kKeyB + "result SELECT A,B\ncolumns A:text B:int\nrow changed | 1\n",
       CMG_LOCK_COMPARE, JXL_ROW_CHANGED, 0, 4136},
      {"locking off", std::string(kQuery) + kKeyB + kLockRow, 0, 4162, 4162, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    OnT s("jxlock_answers", k.script, k.options);
    ASSERT_GT(s.h, 0);
    EXPECT_EQ(jxRecLock(s.h), 4145);
    EXPECT_NE(std::string(jxErrMsg())
                  .find("You must call jxBeginTran to begin a transaction before you can call "
                        "jxRecLock."),
              std::string::npos)
        << jxErrMsg();
    ASSERT_EQ(jxBeginTran(s.c.hdbc), 0) << jxErrMsg();
    EXPECT_EQ(jxRecLock(s.h), k.result) << jxErrMsg();
    Outcome o;
    EXPECT_EQ(o.status, k.status) << o.message;
    EXPECT_EQ(o.warning, k.warning) << o.message;
    EXPECT_EQ(jxRollback(s.c.hdbc), 0) << jxErrMsg();
  }
}

// A lock time-out is the database's answer, not a busy connection: reported once, with
// its message, and never tried again.
TEST(Lock, ATimeOutIsReportedOnce) {
  REQUIRE_FAKE_DRIVER();
  OnT s("jxlock_timeout",
        std::string(kQuery) + kKeyB + kLockRow + "return SQLSetPos -1 S1T00 0 [fake] lock wait timed out\n",
        CMG_LOCK_COMPARE, positioned);
  ASSERT_GT(s.h, 0);
  // Another statement with rows left, which a retry would read ahead.
  int16_t other = loggedStatement(s.c.hdbc, "SELECT C FROM U");
  ASSERT_GT(other, 0) << jxErrMsg();
  ASSERT_EQ(jxBeginTran(s.c.hdbc), 0) << jxErrMsg();
  queryOf(s.h)->cursorOptions |= 0x100;
  const int16_t result = jxRecLock(s.h);
  EXPECT_GT(result, 0);
  EXPECT_EQ(jxErr(), result);
  EXPECT_NE(std::string(jxErrMsg()).find("S1T00"), std::string::npos) << jxErrMsg();
  EXPECT_EQ(s.fake.count("SQLSetPos scripted"), 1u) << s.fake.log();
  EXPECT_EQ(queryOf(other)->rowsInLog, 0u);
  EXPECT_EQ(jxRollback(s.c.hdbc), 0) << jxErrMsg();
  EXPECT_EQ(jxEndSQL(other), 0);
}

// A connection that stays busy: the write is tried again only while the other
// statements read rows ahead, at most a bounded number of times, and then ends with the
// busy status; the change stays pending.
TEST(Busy, AWriteEndsAfterBoundedTries) {
  REQUIRE_FAKE_DRIVER();
  struct Case {
    const char* name;
    int otherRows;
    bool zeroConcurrency;  // in a transaction: no retry at all
    size_t writes;
  } cases[] = {
      {"rows without end", 2000, false, 9},
      {"rows that run out", 60, false, 3},
      {"zero concurrency in a transaction", 2000, true, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    OnT s("jxlock_busy",
          std::string(kQuery) + kKeyB + kWrites + manyRows(k.otherRows) + "return SQLRowCount -1 S1000 0 " +
              kBusy + "\n",
          0);
    ASSERT_GT(s.h, 0);
    int16_t other = loggedStatement(s.c.hdbc, "SELECT C FROM U");
    ASSERT_GT(other, 0) << jxErrMsg();
    // In a transaction: outside one the rows the others have not read yet are given up
    // before a write, and nothing is left to read ahead.
    ASSERT_EQ(jxBeginTran(s.c.hdbc), 0) << jxErrMsg();
    queryOf(s.h)->cursorOptions &= ~SQLCUR_CONCURRENCY_MASK;
    if (!k.zeroConcurrency) queryOf(s.h)->cursorOptions |= kLockConcurrency;
    EXPECT_EQ(jxPutChar(s.h, 1, "", "changed"), 0) << jxErrMsg();
    const size_t before = s.fake.count("SQLRowCount scripted");
    const int16_t status = jxRecUpdate(s.h);
    EXPECT_GT(status, 0);
    EXPECT_NE(std::string(jxErrMsg()).find(kBusy), std::string::npos) << jxErrMsg();
    EXPECT_EQ(s.fake.count("SQLRowCount scripted") - before, k.writes) << s.fake.log();
    EXPECT_EQ(jxRecState(s.h), JXR_CHANGED);
    EXPECT_FALSE(s.c.engine()->flagsA & LIB_A_UNCOMMITTED);
    EXPECT_EQ(jxRollback(s.c.hdbc), 0) << jxErrMsg();
    EXPECT_EQ(jxEndSQL(other), 0);
  }
}

// A driver with one active statement: a write first reads the connection's other
// statements to their end into their row logs.
TEST(OneStatement, AWriteFirstReadsTheOthersToTheirEnd) {
  REQUIRE_FAKE_DRIVER();
  OnT s("jxlock_one",
        std::string("info 0 short 1\ninfo 1 short 1\nonestatement\n") + kQuery + kKeyB + kWrites +
            manyRows(120) + kRowByKey,
        0);
  ASSERT_GT(s.h, 0);
  ASSERT_TRUE(s.c.engine()->flagsA & CMG_A_ONE_STATEMENT);
  int16_t other = loggedStatement(s.c.hdbc, "SELECT C FROM U");
  ASSERT_GT(other, 0) << jxErrMsg();
  ASSERT_EQ(jxFetchNext(other), 0) << jxErrMsg();
  EXPECT_LT(queryOf(other)->rowsInLog, 120u);
  // In a transaction (outside one the rows not read yet are given up before a write).
  ASSERT_EQ(jxBeginTran(s.c.hdbc), 0) << jxErrMsg();
  EXPECT_EQ(jxPutChar(s.h, 1, "", "changed"), 0) << jxErrMsg();
  ASSERT_EQ(jxRecUpdate(s.h), 0) << jxErrMsg();
  EXPECT_EQ(queryOf(other)->rowsInLog, 120u);
  EXPECT_TRUE(queryOf(other)->flags & SQLQ_ALL_READ);
  EXPECT_EQ(s.fake.count("UPDATE"), 1u) << s.fake.log();
  EXPECT_EQ(s.fake.count(" refused: "), 0u) << s.fake.log();
  EXPECT_EQ(jxFetchRandom(other, 120), 0) << jxErrMsg();
  EXPECT_EQ(jxValLong(other, 1), 120);
  EXPECT_EQ(jxRollback(s.c.hdbc), 0) << jxErrMsg();
  EXPECT_EQ(jxEndSQL(other), 0);
}

}  // namespace

// A program's steps on PostgreSQL with the data source's own lock settings: lock options
// 1, a transaction, row 3 fetched and locked, a value put and the row updated, the
// commit: the value is in the table (the write goes by the row's keys, in the
// transaction that holds the lock). With the cursor's rows and with the row log.
TEST(Lock, AWriteThroughALockOnPostgresLands) {
  REQUIRE_POSTGRES();
  for (uint32_t options : {uint32_t(0), uint32_t(JXF_RANDOM | JXF_LOG)}) {
    SCOPED_TRACE(options ? "row log" : "no row log");
    Library lib;
    Connection c(POSTGRES_DSN);
    ASSERT_GT(c.hdbc, 0);
    Table t(c.engine(), "jxlock_pg", kRowColumns, 4);
    ASSERT_TRUE(t.ok) << jxErrMsg();
    ASSERT_EQ(jxSetLockOptions(c.hdbc, 1), 0) << jxErrMsg();
    ASSERT_EQ(jxBeginTran(c.hdbc), 0) << jxErrMsg();
    const int16_t h = jxExecSQL(c.hdbc, "SELECT id, label FROM jxlock_pg ORDER BY id");
    ASSERT_GT(h, 0) << jxErrMsg();
    if (options) {
      ASSERT_EQ(jxFetchSetOptions(h, options), 0) << jxErrMsg();
    }
    ASSERT_EQ(jxFetchRandom(h, 3), 0) << jxErrMsg();
    EXPECT_EQ(jxRecLock(h), 0) << jxErrMsg();
    ASSERT_EQ(jxPutChar(h, 2, "", "locked"), 0) << jxErrMsg();
    EXPECT_EQ(jxRecUpdate(h), 0) << jxErrMsg();
    EXPECT_EQ(jxCommit(c.hdbc), 0) << jxErrMsg();
    EXPECT_EQ(jxEndSQL(h), 0) << jxErrMsg();
    Peer peer(POSTGRES_DSN);
    ASSERT_TRUE(peer.ok);
    EXPECT_EQ(peer.rows("SELECT id, label FROM jxlock_pg ORDER BY id"), "1|r1;2|r2;3|locked;4|r4");
  }
}
