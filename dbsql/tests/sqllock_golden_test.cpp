// Record locks as the scripted driver sees them: the locking SELECT in both syntaxes
// (row identifier last, " IS NULL" keys, literals and markers), every answer with what
// the trees then hold, positioned locks (option 1045, SQLSetPos), the edit statements
// through a held row, letting the locks go, their hand-over to the connection and its
// release (at the end of a transaction and at logoff). Skipped where the scripted driver
// is not built.
#include "dbsql/cmgenv.h"
#include "dbsql/sqledit.h"
#include "dbsql/sqlexec.h"
#include "dbsql/sqlfetch.h"
#include "dbsql/sqllock.h"
#include "dbsql/sqlmessages.h"
#include "fake_driver.h"
#include "sql_query_support.h"
#include "sql_test_support.h"

#include <gtest/gtest.h>

#include <string.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// The query's rows, the key (B, the driver's best row identifier) and the default
// answer of the locking SELECT: the row as fetched.
const char* const kQuery =
    "result SELECT A, B FROM T\n"
    "columns A:text B:int\n"
    "row x | 1\n"
    "row y | \\N\n";
const char* const kKeyB =
    "result SPECIALCOLUMNS\n"
    "columns SCOPE:short COLUMN_NAME:text DATA_TYPE:short TYPE_NAME:text PRECISION:int LENGTH:int\n"
    "row 2 | B | 4 | INTEGER | 10 | 4\n";
// A driver whose best row identifier is a pseudo column of 8 bytes (the keys are then
// chosen by type: A and B).
const char* const kRowId =
    "result SPECIALCOLUMNS\n"
    "columns SCOPE:short COLUMN_NAME:text DATA_TYPE:short TYPE_NAME:text PRECISION:int LENGTH:int\n"
    "row 2 | RID | -2 | BINARY | 8 | 8\n";
const char* const kLockRow =
    "result SELECT A,B\n"
    "columns A:text B:int RID:text\n"
    "row x | 1 | 0000AB12\n";
const char* const kWrites =
    "rowcount UPDATE 1\nrowcount DELETE 1\nresult SELECT COUNT(*)\ncolumns N:int\nrow 1\n";

// The texts after "SQLPrepare stmtN " that begin with word.
std::vector<std::string> prepared(const FakeDriver& fake, const std::string& word) {
  std::vector<std::string> out;
  for (const std::string& line : fake.logLines("SQLPrepare ")) {
    size_t at = line.find(' ', line.find("stmt"));
    if (at != std::string::npos && line.compare(at + 1, word.size(), word) == 0)
      out.push_back(line.substr(at + 1));
  }
  return out;
}

std::vector<std::string> params(const FakeDriver& fake) {
  std::vector<std::string> out;
  for (const std::string& line : fake.logLines("SQLParams "))
    out.push_back(line.substr(line.find(' ', line.find("stmt")) + 1));
  return out;
}

// The statements allocated after the query's own that were not dropped (SQLFreeStmt
// with SQL_DROP), as "stmtN ".
std::string leftOver(const FakeDriver& fake) {
  std::string open;
  bool after = false;
  std::istringstream in(fake.log());
  for (std::string line; std::getline(in, line);) {
    const size_t at = line.find("stmt");
    if (at == std::string::npos) continue;
    const std::string id = line.substr(at, line.find(' ', at) - at) + " ";
    if (line.find("SQLPrepare " + id + "SELECT A, B FROM T") != std::string::npos) after = true;
    if (after && line.find("SQLAllocStmt ") != std::string::npos) open += id;
    const size_t was = open.find(id);
    if (line.find("SQLFreeStmt " + id + "1") != std::string::npos && was != std::string::npos &&
        line.find("scripted") == std::string::npos)
      open.erase(was, id.size());
  }
  return open;
}

// "stmtN" of the statement that prepared text.
std::string statementOf(const FakeDriver& fake, const std::string& text) {
  for (const std::string& line : fake.logLines("SQLPrepare ")) {
    if (line.find(text) == std::string::npos) continue;
    size_t at = line.find("stmt");
    return line.substr(at, line.find(' ', at) - at);
  }
  return "";
}

bool held(sql_qry* q, uint16_t table, uint32_t row, SQLHSTMT* handle = nullptr) {
  unsigned int found = 0;
  SQLHSTMT h = nullptr;
  uint8_t key[4];
  for (int b = 0; b < 4; ++b) key[b] = static_cast<uint8_t>(row >> (8 * b));
  EXPECT_EQ(sqlLockEntry(q, table, key, 4, &h, &found), 0);
  if (handle) *handle = h;
  return found != 0;
}

bool heldByText(sql_qry* q, uint16_t table, const char* key, SQLHSTMT* handle = nullptr) {
  unsigned int found = 0;
  EXPECT_EQ(sqlLockEntry(q, table, key, static_cast<uint16_t>(strlen(key)), handle, &found), 0);
  return found != 0;
}

struct Scripted {
  // options: the connection's lock options before the query opens; adjust: the
  // connection's flags before the query opens.
  Scripted(const char* name, const std::string& script, uint16_t options,
           void (*adjust)(cmg_capabilities*) = nullptr, bool readAll = true)
      : fake(name, script), logon(fake.connect()) {
    if (!logon.con) return;
    // Positioned locking, one statement per lock and "HOLDLOCK" only where a case asks
    // for them.
    logon.con->flagsA &= ~CMG_A_RANDOM_FETCH;
    logon.con->flagsB &= ~(CMG_B_SET_POS | CMG_B_LOCK_DURATION1 | CMG_B_LOCK_DURATION2 | CMG_B_HOLDLOCK |
                           CMG_B_POSITIONED_LOCKS);
    if (adjust) adjust(logon.con);
    cmgSetLockOptions(logon.con, options);
    q = executedQuery(logon.con, "SELECT A, B FROM T", 3);
    if (q) fetched = (!readAll || sqlReadToRowNum(q, 2147483647u) == 0) && sqlXFetch(q, 1) == 0;
  }
  ~Scripted() {
    if (q) sqlClose(q);
  }
  uint16_t lock() {
    uint16_t code = 99;
    const JxStatus st = sqlLockRecord(q, &code);
    EXPECT_EQ(st, code == SQLLOCK_FAILED ? 1 : 0);
    return code;
  }
  ThreadErrors errors;
  FakeDriver fake;
  Logon logon;
  sql_qry* q = nullptr;
  bool fetched = false;
};

void literals(cmg_capabilities* con) { con->flagsA &= ~CMG_A_SET_PARAM; }
void holdlock(cmg_capabilities* con) { con->flagsB |= CMG_B_HOLDLOCK; }
void rowIds(cmg_capabilities* con) { con->flagsA |= CMG_A_FAST_SPECIAL; }
void rowIdsHoldlockLiterals(cmg_capabilities* con) {
  rowIds(con);
  holdlock(con);
  literals(con);
}
void bare(cmg_capabilities* con) { con->flagsB |= CMG_B_FOR_UPDATE; }
// One statement per lock, on a database whose cursors hold positioned locks: a locked
// row is written through its lock's cursor.
void oneStatement(cmg_capabilities* con) { con->flagsB |= CMG_B_LOCK_DURATION1 | CMG_B_POSITIONED_LOCKS; }
// Extended fetch and SQLSetPos (the scripted driver has both).
void setPos(cmg_capabilities* con) {
  con->flagsA |= CMG_A_RANDOM_FETCH;
  con->flagsB |= CMG_B_SET_POS;
}

// --- the locking SELECT

TEST(LockGolden, TheLockingSelectInBothSyntaxes) {
  REQUIRE_FAKE_DRIVER();
  struct Case {
    const char* name;
    const char* keys;
    void (*adjust)(cmg_capabilities*);
    uint32_t row;
    const char* text;
    const char* values;  // "" for literals
  } cases[] = {
      {"markers", kKeyB, nullptr, 1, "SELECT A,B FROM T WHERE B = ? FOR UPDATE OF A,B", "1"},
      {"literals", kKeyB, literals, 1, "SELECT A,B FROM T WHERE B = 1 FOR UPDATE OF A,B", ""},
      {"holdlock", kKeyB, holdlock, 1, "SELECT A,B FROM T HOLDLOCK WHERE B = ?", "1"},
      {"bare", kKeyB, bare, 1, "SELECT A,B FROM T WHERE B = ? FOR UPDATE", "1"},
      {"null key", kKeyB, nullptr, 2, "SELECT A,B FROM T WHERE B IS NULL FOR UPDATE OF A,B", ""},
      {"row ids", kRowId, rowIds, 1, "SELECT A,B,RID FROM T WHERE A = ? AND B = ? FOR UPDATE OF A,B",
       "'x' 1"},
      {"row ids, holdlock, literals", kRowId, rowIdsHoldlockLiterals, 1,
       "SELECT A,B,RID FROM T HOLDLOCK WHERE A = 'x' AND B = 1", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scripted s("lock_select", std::string(kQuery) + c.keys + kLockRow, CMG_LOCK_REREAD, c.adjust);
    ASSERT_TRUE(s.fetched) << s.errors.lastText();
    if (c.row != 1) {
      ASSERT_EQ(sqlXFetch(s.q, c.row), 0);
    }
    EXPECT_EQ(s.lock(), SQLLOCK_LOCKED) << s.errors.lastText();
    const std::vector<std::string> texts = prepared(s.fake, "SELECT A,B");
    ASSERT_GE(texts.size(), 1u);
    EXPECT_EQ(texts[0], c.text);
    const std::vector<std::string> values = params(s.fake);
    if (c.values[0]) {
      ASSERT_GE(values.size(), 1u);
      EXPECT_EQ(values[0], c.values);
      EXPECT_GE(s.fake.count("SQLBindParameter "), 1u);
    } else {
      EXPECT_TRUE(values.empty() || values[0].empty()) << values[0];
    }
    // What the tree holds: the row number, or the row identifier read as binary.
    EXPECT_EQ(sqlLockCount(s.q, 1), 1u);
    if (c.keys == kRowId) {
      EXPECT_TRUE(heldByText(s.q, 1, "0000AB12"));
    } else {
      EXPECT_TRUE(held(s.q, 1, c.row));
    }
  }
}

// The locking syntax "NONE": locking is off whatever the options say; nothing is sent.
TEST(LockGolden, NoneLocksNothing) {
  REQUIRE_FAKE_DRIVER();
  Scripted s("lock_none", std::string(kQuery) + kKeyB + kLockRow, CMG_LOCK_REREAD,
             [](cmg_capabilities* con) { con->flagsB |= CMG_B_NO_ROW_LOCKS; });
  ASSERT_TRUE(s.fetched) << s.errors.lastText();
  EXPECT_EQ(s.lock(), SQLLOCK_OFF);
  EXPECT_TRUE(prepared(s.fake, "SELECT A,B").empty()) << s.fake.log();
  EXPECT_EQ(s.q->lockTree, nullptr);
}

// One tree per table of a two-table query, each with its own locking SELECT.
TEST(LockGolden, OneTreePerTable) {
  REQUIRE_FAKE_DRIVER();
  const std::string script = std::string(kKeyB) +
                             "result SELECT T.A, T.B, U.C, U.D FROM T, U\n"
                             "columns A:text B:int C:text D:int\nrow x | 1 | c | 4\n"
                             "result SELECT * FROM T\ncolumns A:text B:int\n"
                             "result SELECT * FROM U\ncolumns C:text D:int\n"
                             "result SELECT A,B\ncolumns A:text B:int\nrow x | 1\n"
                             "result SELECT C,D\ncolumns C:text D:int\nrow c | 4\n";
  ThreadErrors errors;
  FakeDriver fake("lock_two_tables", script);
  Logon logon(fake.connect());
  ASSERT_TRUE(logon.con) << errors.lastText();
  cmgSetLockOptions(logon.con, CMG_LOCK_COMPARE);
  sql_qry* q = executedQuery(logon.con, "SELECT T.A, T.B, U.C, U.D FROM T, U", 3);
  ASSERT_TRUE(q) << errors.lastText();
  ASSERT_EQ(sqlXFetch(q, 1), 0);
  uint16_t code = 0;
  ASSERT_EQ(sqlLockRecord(q, &code), 0) << errors.lastText();
  EXPECT_EQ(code, SQLLOCK_LOCKED);
  EXPECT_EQ(prepared(fake, "SELECT A,B"),
            std::vector<std::string>{"SELECT A,B FROM T WHERE B = ? FOR UPDATE OF A,B"});
  EXPECT_EQ(prepared(fake, "SELECT C,D"),
            std::vector<std::string>{"SELECT C,D FROM U WHERE C = ? AND D = ? FOR UPDATE OF C,D"});
  EXPECT_EQ(sqlLockCount(q, 1), 1u);
  EXPECT_EQ(sqlLockCount(q, 2), 1u);
  EXPECT_EQ(sqlClose(q), 0);
}

// --- the answers

TEST(LockGolden, AnswersAndWhatTheTreeHolds) {
  REQUIRE_FAKE_DRIVER();
  struct Case {
    const char* name;
    std::string script;
    uint16_t options;
    void (*adjust)(cmg_capabilities*);
    uint16_t answer;
    uint32_t held;  // rows in the tree afterwards
    unsigned short message;
  } cases[] = {
      {"locked", std::string(kQuery) + kKeyB + kLockRow, CMG_LOCK_COMPARE, nullptr, SQLLOCK_LOCKED, 1, 0},
      {"two rows", std::string(kQuery) + kKeyB + kLockRow + "row x | 1 | 0000AB13\n", CMG_LOCK_COMPARE,
       nullptr, SQLLOCK_SEVERAL, 1, 0},
      {"no row", std::string(kQuery) + kKeyB + "result SELECT A,B\ncolumns A:text B:int\n", CMG_LOCK_COMPARE,
       nullptr, SQLLOCK_NO_ROW, 0, 0},
      {"driver error",
       std::string(kQuery) + kKeyB + kLockRow + "return SQLSetPos -1 42000 0 [fake] no FOR UPDATE here\n",
       CMG_LOCK_COMPARE, setPos, SQLLOCK_FAILED, 0, 4535},
      {"time-out",
       std::string(kQuery) + kKeyB + kLockRow + "return SQLSetPos -1 S1T00 0 [fake] lock wait timed out\n",
       CMG_LOCK_COMPARE, setPos, SQLLOCK_TIMED_OUT, 0, 0},
      {"locking off", std::string(kQuery) + kKeyB + kLockRow, 0, nullptr, SQLLOCK_OFF, 0, 0},
      {"changed", std::string(kQuery) + kKeyB + "result SELECT A,B\ncolumns A:text B:int\nrow changed | 1\n",
       CMG_LOCK_COMPARE, nullptr, SQLLOCK_CHANGED, 0, 0},
      {"changed, not compared",
       std::string(kQuery) + kKeyB + "result SELECT A,B\ncolumns A:text B:int\nrow changed | 1\n",
       CMG_LOCK_KEEP_POSITION | CMG_LOCK_REREAD, nullptr, SQLLOCK_LOCKED, 1, 0},
      {"identifier too long",
       std::string(kQuery) +
           "result SPECIALCOLUMNS\ncolumns SCOPE:short COLUMN_NAME:text DATA_TYPE:short "
           "TYPE_NAME:text PRECISION:int LENGTH:int\nrow 2 | RID | -2 | BINARY | 4 | 4\n" +
           kLockRow,
       CMG_LOCK_COMPARE, rowIds, SQLLOCK_FAILED, 0, 2114},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scripted s("lock_answers", c.script, c.options, c.adjust);
    ASSERT_TRUE(s.fetched) << s.errors.lastText();
    s.errors.clear();
    EXPECT_EQ(s.lock(), c.answer) << s.errors.lastText();
    EXPECT_EQ(sqlLockCount(s.q, 1), c.held);
    if (c.message) {
      EXPECT_EQ(s.errors.last(), c.message);
    } else {
      EXPECT_TRUE(s.errors.numbers().empty()) << s.errors.lastText();
    }
    // Every statement the attempt made is gone again (none kept without one statement
    // per lock): all but the query's own are dropped.
    EXPECT_TRUE(leftOver(s.fake).empty()) << leftOver(s.fake) << s.fake.log();
  }
}

TEST(LockGolden, AlreadyLockedAndNewRowsAskNothing) {
  REQUIRE_FAKE_DRIVER();
  Scripted s("lock_again", std::string(kQuery) + kKeyB + kLockRow, CMG_LOCK_COMPARE);
  ASSERT_TRUE(s.fetched) << s.errors.lastText();
  EXPECT_EQ(s.lock(), SQLLOCK_LOCKED);
  EXPECT_EQ(s.lock(), SQLLOCK_LOCKED);
  EXPECT_EQ(prepared(s.fake, "SELECT A,B").size(), 1u);
  // Away and back: the tree holds the row.
  ASSERT_EQ(sqlXFetch(s.q, 2), 0);
  ASSERT_EQ(sqlXFetch(s.q, 1), 0);
  EXPECT_EQ(s.lock(), SQLLOCK_LOCKED);
  EXPECT_EQ(prepared(s.fake, "SELECT A,B").size(), 1u);
  ASSERT_EQ(sqlOpenSlot(s.q, 3), 0) << s.errors.lastText();
  EXPECT_EQ(s.lock(), SQLLOCK_LOCKED);
  EXPECT_EQ(prepared(s.fake, "SELECT A,B").size(), 1u);
  EXPECT_EQ(sqlLockCount(s.q, 1), 1u);
  // The slot dropped again: no current row.
  uint32_t count = 0;
  ASSERT_EQ(sqlDeleteRecord(s.q, &count), 0);
  EXPECT_EQ(s.lock(), SQLLOCK_NO_ROW);
}

// --- positioned locks

TEST(LockGolden, PositionedLocks) {
  REQUIRE_FAKE_DRIVER();
  for (bool option : {true, false}) {
    SCOPED_TRACE(option ? "option 1045" : "SQLSetPos");
    // The capability byte's bit 2 announces option 1045.
    Scripted s("lock_position", std::string(kQuery) + kKeyB + (option ? "info 1025 int 0x04000000\n" : ""),
               CMG_LOCK_COMPARE, option ? nullptr : setPos, false);
    ASSERT_TRUE(s.fetched) << s.errors.lastText();
    ASSERT_EQ(s.q->rowsInLog, 1u);  // the cursor stands on row 1
    EXPECT_EQ(s.lock(), SQLLOCK_LOCKED) << s.errors.lastText();
    const std::string own = statementOf(s.fake, "SELECT A, B FROM T");
    ASSERT_FALSE(own.empty());
    if (option) {
      EXPECT_EQ(s.fake.count("SQLSetStmtOption " + own + " 1045 1"), 1u) << s.fake.log();
    } else {
      EXPECT_EQ(s.fake.count("SQLSetPos " + own + " 1 0 1"), 1u) << s.fake.log();
    }
    EXPECT_TRUE(prepared(s.fake, "SELECT A,B").empty());
    // The all-zero key, no handle of its own.
    SQLHSTMT h = reinterpret_cast<SQLHSTMT>(1);
    EXPECT_TRUE(held(s.q, 1, 0, &h));
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(sqlLockCount(s.q, 1), 1u);
  }
}

// A scrollable cursor read past the row is brought back to it for the lock; the row's
// values stay as they were.
void scrollable(cmg_capabilities* con) {
  setPos(con);
  con->cursorOptions = static_cast<uint16_t>((con->cursorOptions & ~SQLCUR_MOTION_MASK) | SQLCUR_RANDOM);
}

TEST(LockGolden, PositionedLockOnAScrollableCursor) {
  REQUIRE_FAKE_DRIVER();
  // Not read to the end: the cursor is still open (the end of data lets it go).
  Scripted s("lock_scroll", std::string(kQuery) + kKeyB, CMG_LOCK_COMPARE, scrollable, false);
  ASSERT_TRUE(s.fetched) << s.errors.lastText();
  ASSERT_TRUE(s.q->flags & SQLQ_SCROLLABLE);
  ASSERT_EQ(sqlXFetch(s.q, 2), 0);
  ASSERT_EQ(sqlXFetch(s.q, 1), 0);
  EXPECT_EQ(s.lock(), SQLLOCK_LOCKED) << s.errors.lastText();
  const std::string own = statementOf(s.fake, "SELECT A, B FROM T");
  const std::string log = s.fake.log();
  const size_t fetch = log.rfind("SQLExtendedFetch " + own + " 5 1");
  const size_t position = log.find("SQLSetPos " + own + " 1 0 1");
  ASSERT_NE(fetch, std::string::npos) << log;
  ASSERT_NE(position, std::string::npos) << log;
  EXPECT_LT(fetch, position);
  EXPECT_TRUE(prepared(s.fake, "SELECT A,B").empty());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.q->columns[0]->value), 1), "x");
  EXPECT_TRUE(held(s.q, 1, 0));
}

// --- writes through a held row

TEST(LockGolden, WritesThroughTheLock) {
  REQUIRE_FAKE_DRIVER();
  {
    SCOPED_TRACE("CURRENT OF");
    // The row read by the lock and the write's check, then as the write left it for the
    // next write's check.
    Scripted s("lock_current_of",
               std::string(kQuery) + kKeyB + kLockRow + kWrites +
                   "result SELECT A,B FROM T WHERE\ncolumns A:text B:int\nkeyed B\nrow z | 1\n"
                   "result SELECT A,B FROM T WHERE\ncolumns A:text B:int\nkeyed B\ntimes 2\nrow x | 1\n",
               CMG_LOCK_COMPARE, oneStatement);
    ASSERT_TRUE(s.fetched) << s.errors.lastText();
    ASSERT_EQ(s.lock(), SQLLOCK_LOCKED) << s.errors.lastText();
    SQLHSTMT h = nullptr;
    ASSERT_TRUE(held(s.q, 1, 1, &h));
    EXPECT_NE(h, nullptr);
    const std::string lockStatement = statementOf(s.fake, "SELECT A,B FROM T");
    ASSERT_EQ(sqlUpdateColumn(s.q, 0, "z", 1), 0);
    uint32_t count = 0;
    ASSERT_EQ(sqlUpdateRecord(s.q, &count), 0) << s.errors.lastText();
    const std::string cursor = "SQL_CUR" + lockStatement.substr(4);
    EXPECT_EQ(prepared(s.fake, "UPDATE"),
              std::vector<std::string>{"UPDATE T SET A = ? WHERE CURRENT OF " + cursor});
    EXPECT_EQ(s.fake.count("SQLGetCursorName " + lockStatement), 1u);
    EXPECT_EQ(s.fake.count("SQLFreeStmt " + lockStatement + " 1"), 1u) << s.fake.log();
    // Stored again without identifier and handle.
    EXPECT_FALSE(held(s.q, 1, 1));
    EXPECT_TRUE(held(s.q, 1, 0, &h));
    EXPECT_EQ(h, nullptr);
    // The next write goes by the keys, once the row read again by them is as written.
    ASSERT_EQ(sqlUpdateColumn(s.q, 0, "w", 1), 0);
    ASSERT_EQ(sqlUpdateRecord(s.q, &count), 0) << s.errors.lastText();
    EXPECT_EQ(prepared(s.fake, "UPDATE").back(), "UPDATE T SET A = ? WHERE B = ?");
  }
  {
    SCOPED_TRACE("row identifier");
    Scripted s("lock_rowid_write", std::string(kQuery) + kRowId + kLockRow + kWrites, CMG_LOCK_COMPARE,
               rowIds);
    ASSERT_TRUE(s.fetched) << s.errors.lastText();
    ASSERT_EQ(s.lock(), SQLLOCK_LOCKED) << s.errors.lastText();
    ASSERT_EQ(sqlUpdateColumn(s.q, 0, "z", 1), 0);
    uint32_t count = 0;
    ASSERT_EQ(sqlUpdateRecord(s.q, &count), 0) << s.errors.lastText();
    EXPECT_EQ(prepared(s.fake, "UPDATE"), std::vector<std::string>{"UPDATE T SET A = ? WHERE RID = ?"});
    const std::vector<std::string> bound = s.fake.logLines("SQLBindParameter ");
    ASSERT_FALSE(bound.empty());
    // Number 2, SQL_C_BINARY (-2) as SQL_BINARY (-2), 8 bytes.
    EXPECT_NE(bound.back().find(" 2 -2 -2 8 0"), std::string::npos) << bound.back();
    EXPECT_EQ(params(s.fake).back(), "'z' x3030303041423132");
    EXPECT_FALSE(heldByText(s.q, 1, "0000AB12"));
    EXPECT_TRUE(held(s.q, 1, 0));
    EXPECT_EQ(sqlLockCount(s.q, 1), 1u);
  }
}

// Row 3 locked by its own cursor, row 1 deleted: the lock is row 2's now. An edit of the
// new row 3 goes by its keys and changes only it; the locked row still writes through
// its cursor. Executing again lets go of what was kept by row number.
TEST(LockGolden, LockRenumbered) {
  REQUIRE_FAKE_DRIVER();
  Scripted s("lock_renumbered",
             "result SELECT A, B FROM T\ncolumns A:text B:int\nrow a | 1\nrow b | 2\nrow c | 3\nrow d | 4\n" +
                 std::string(kKeyB) +
                 "result SELECT A,B\ncolumns A:text B:int\nkeyed B\nrow a | 1\nrow b | 2\nrow c | 3\nrow d | 4\n" +
                 kWrites,
             CMG_LOCK_REREAD, oneStatement);
  ASSERT_TRUE(s.fetched) << s.errors.lastText();
  ASSERT_EQ(sqlXFetch(s.q, 3), 0);
  ASSERT_EQ(s.lock(), SQLLOCK_LOCKED) << s.errors.lastText();
  ASSERT_TRUE(held(s.q, 1, 3));
  const std::string cursor = "SQL_CUR" + statementOf(s.fake, "SELECT A,B FROM T").substr(4);
  uint32_t count = 0;
  ASSERT_EQ(sqlXFetch(s.q, 1), 0);
  ASSERT_EQ(sqlDeleteRecord(s.q, &count), 0) << s.errors.lastText();
  EXPECT_TRUE(held(s.q, 1, 2));
  EXPECT_FALSE(held(s.q, 1, 3));
  ASSERT_EQ(sqlXFetch(s.q, 3), 0);
  ASSERT_EQ(std::string(reinterpret_cast<const char*>(s.q->columns[0]->value), 1), "d");
  ASSERT_EQ(sqlUpdateColumn(s.q, 0, "z", 1), 0);
  ASSERT_EQ(sqlUpdateRecord(s.q, &count), 0) << s.errors.lastText();
  EXPECT_EQ(prepared(s.fake, "UPDATE").back(), "UPDATE T SET A = ? WHERE B = ?");
  EXPECT_EQ(params(s.fake).back(), "'z' 4");
  ASSERT_EQ(sqlXFetch(s.q, 2), 0);
  ASSERT_EQ(std::string(reinterpret_cast<const char*>(s.q->columns[0]->value), 1), "c");
  ASSERT_EQ(sqlUpdateColumn(s.q, 0, "w", 1), 0);
  ASSERT_EQ(sqlUpdateRecord(s.q, &count), 0) << s.errors.lastText();
  EXPECT_EQ(prepared(s.fake, "UPDATE").back(), "UPDATE T SET A = ? WHERE CURRENT OF " + cursor);
  // Locked again and executed again: nothing stays under a row number.
  ASSERT_EQ(sqlXFetch(s.q, 1), 0);
  ASSERT_EQ(s.lock(), SQLLOCK_LOCKED) << s.errors.lastText();
  ASSERT_TRUE(held(s.q, 1, 1));
  uint32_t rows = 0;
  ASSERT_EQ(sqlXExecute(s.q, &rows), 0) << s.errors.lastText();
  EXPECT_FALSE(held(s.q, 1, 1));
  // Row 2's lock, written through, stays held under no number.
  EXPECT_TRUE(held(s.q, 1, 0));
  EXPECT_EQ(sqlLockCount(s.q, 1), 1u);
}

// A mark whose row number now shows another row (here the row's key is changed under
// it, as rows moved in front of it that the mark did not follow would): the write
// through it is refused with 2131 and sends nothing; the next lock of the row takes it
// anew, and its write goes through the new lock.
TEST(LockGolden, AMarkThatLostItsRowWritesNothing) {
  REQUIRE_FAKE_DRIVER();
  Scripted s("lock_lost",
             std::string(kQuery) + kKeyB + "result SELECT A,B\ncolumns A:text B:int\nkeyed B\nrow x | 1\nrow x | 7\n" +
                 kWrites,
             CMG_LOCK_COMPARE, oneStatement);
  ASSERT_TRUE(s.fetched) << s.errors.lastText();
  ASSERT_EQ(s.lock(), SQLLOCK_LOCKED) << s.errors.lastText();
  sql_qry_fld* b = s.q->columns[1];
  ASSERT_EQ(b->valueLength, 4);
  const int32_t other = 7;
  memcpy(b->value, &other, sizeof other);
  ASSERT_EQ(sqlUpdateColumn(s.q, 0, "z", 1), 0);
  uint32_t count = 0;
  s.errors.clear();
  EXPECT_EQ(sqlUpdateRecord(s.q, &count), 1);
  EXPECT_EQ(s.errors.numbers(), std::vector<unsigned short>{SQLMSG_LOCK_LOST});
  EXPECT_TRUE(prepared(s.fake, "UPDATE").empty()) << s.fake.log();
  // Locked anew by its own keys, and written through that lock.
  const size_t locks = prepared(s.fake, "SELECT A,B").size();
  ASSERT_EQ(s.lock(), SQLLOCK_LOCKED) << s.errors.lastText();
  ASSERT_EQ(prepared(s.fake, "SELECT A,B").size(), locks + 1);
  EXPECT_EQ(params(s.fake).back(), "7");
  ASSERT_EQ(sqlUpdateRecord(s.q, &count), 0) << s.errors.lastText();
  ASSERT_EQ(prepared(s.fake, "UPDATE").size(), 1u) << s.fake.log();
  EXPECT_EQ(prepared(s.fake, "UPDATE")[0].rfind("UPDATE T SET A = ? WHERE CURRENT OF SQL_CUR", 0), 0u);
}

// --- letting go

TEST(LockGolden, FreeingDropsTheKeptStatements) {
  REQUIRE_FAKE_DRIVER();
  if (!RefusedDropKeepsTheHandle()) GTEST_SKIP() << "SQLFreeStmt(SQL_DROP) refused frees the handle here";
  Scripted s("lock_free",
             std::string(kQuery) + kKeyB + kLockRow +
                 "once SQLFreeStmt:1:UPDATE -1 S1000 0 [fake] the statement cannot be dropped\n",
             CMG_LOCK_REREAD, oneStatement);
  ASSERT_TRUE(s.fetched) << s.errors.lastText();
  ASSERT_EQ(s.lock(), SQLLOCK_LOCKED) << s.errors.lastText();
  ASSERT_EQ(sqlXFetch(s.q, 2), 0);
  ASSERT_EQ(s.lock(), SQLLOCK_LOCKED) << s.errors.lastText();
  EXPECT_EQ(sqlLockCount(s.q, 1), 2u);
  const std::string first = statementOf(s.fake, "WHERE B = ? FOR UPDATE");
  const std::string second = statementOf(s.fake, "WHERE B IS NULL FOR UPDATE");
  ASSERT_FALSE(first.empty() || second.empty());
  EXPECT_EQ(s.fake.count("SQLFreeStmt " + first + " 1") + s.fake.count("SQLFreeStmt " + second + " 1"), 0u);
  // The first drop fails: the trees stay for a second try, which drops the rest.
  EXPECT_EQ(sqlFreeLockTree(s.q), 1);
  EXPECT_EQ(sqlLockCount(s.q, 1), 2u);
  EXPECT_EQ(sqlFreeLockTree(s.q), 0) << s.errors.lastText();
  EXPECT_EQ(sqlLockCount(s.q, 1), 0u);
  // The refused one twice, the other once; nothing else.
  EXPECT_EQ(s.fake.count("SQLFreeStmt " + first + " 1"), 2u) << s.fake.log();
  EXPECT_EQ(s.fake.count("SQLFreeStmt " + second + " 1"), 1u);
  EXPECT_TRUE(leftOver(s.fake).empty()) << leftOver(s.fake);
}

// The hand-over: a connection that keeps position locks takes the trees when the query
// closes and drops their statements when released; one that keeps none lets them go at
// the close; a failing drop keeps the list for a second try; a logoff releases them.
TEST(LockGolden, HandOverAndRelease) {
  REQUIRE_FAKE_DRIVER();
  for (int mode = 0; mode < 4; ++mode) {
    SCOPED_TRACE(mode);
    if (mode == 2 && !RefusedDropKeepsTheHandle()) continue;
    const bool keeps = mode != 1;
    std::string script = std::string(kQuery) + kKeyB + kLockRow;
    if (mode == 2) script += "once SQLFreeStmt:1:UPDATE -1 S1000 0 [fake] the statement cannot be dropped\n";
    Scripted s("lock_hand_over", script,
               static_cast<uint16_t>(CMG_LOCK_COMPARE | (keeps ? CMG_LOCK_KEEP_POSITION : 0)), oneStatement);
    ASSERT_TRUE(s.fetched) << s.errors.lastText();
    s.logon.con->transactionMode = 2;  // a transaction that writes at once
    ASSERT_EQ(s.lock(), SQLLOCK_LOCKED) << s.errors.lastText();
    const std::string lockStatement = statementOf(s.fake, "SELECT A,B FROM T");
    ASSERT_EQ(sqlClose(s.q), 0) << s.errors.lastText();
    s.q = nullptr;
    const size_t dropsAtClose = s.fake.count("SQLFreeStmt " + lockStatement + " 1");
    if (!keeps) {
      EXPECT_EQ(dropsAtClose, 1u);
      EXPECT_EQ(s.logon.con->positionLocks, nullptr);
      EXPECT_EQ(cmgReleasePositionLocks(s.logon.con), 0);
      continue;
    }
    EXPECT_EQ(dropsAtClose, 0u);
    ASSERT_NE(s.logon.con->positionLocks, nullptr);
    if (mode == 3) {
      // The logoff drops them before the connection goes.
      EXPECT_EQ(cmgLogoff(s.logon.con), 0) << s.errors.lastText();
      const std::string log = s.fake.log();
      const size_t drop = log.find("SQLFreeStmt " + lockStatement + " 1");
      ASSERT_NE(drop, std::string::npos);
      EXPECT_LT(drop, log.find("SQLDisconnect"));
      continue;
    }
    if (mode == 2) {
      EXPECT_EQ(cmgReleasePositionLocks(s.logon.con), 1) << s.fake.log();
      EXPECT_NE(s.logon.con->positionLocks, nullptr);
    }
    EXPECT_EQ(cmgReleasePositionLocks(s.logon.con), 0) << s.errors.lastText();
    EXPECT_EQ(s.logon.con->positionLocks, nullptr);
    EXPECT_EQ(s.fake.count("SQLFreeStmt " + lockStatement + " 1"), mode == 2 ? 2u : 1u);
  }
}

}  // namespace
