// The row search through JXLIB.dll's exports on the SQLite test data source: every start
// and direction over "numbered" with the bound columns filled at each hit, a miss with
// and without the insert slot taken, binding closed by a search, a pending change settled
// before the search, a long search without a hit, and the trace lines against their
// golden file.
#include "dbapi/jxlib.h"

#include "jxfind_support.h"
#include "libstatement.h"
#include "testkit/owndatabase.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#ifndef DBAPI_TEST_DATA
#error DBAPI_TEST_DATA names the folder of the golden files
#endif

namespace {

// "numbered" with every column bound and label LIKE 'row 1%' set.
struct BoundSearch {
  BoundSearch() {
    h = loggedStatement(c.hdbc, kNumbered);
    EXPECT_GT(h, 0) << jxErrMsg();
    EXPECT_EQ(jxBindColLong(h, 1, &id, &idLength), 0) << jxErrMsg();
    EXPECT_EQ(jxBindColChar(h, 2, label, &labelLength, ""), 0) << jxErrMsg();
    EXPECT_EQ(jxBindColDouble(h, 3, &amount, &amountLength), 0) << jxErrMsg();
    EXPECT_EQ(jxRecSetConditionChar(h, 2, JXOP_LIKE, "row 1%", "", 1), 0) << jxErrMsg();
  }
  ~BoundSearch() { jxEndSQL(h); }
  // The bound variables hold row's values.
  void expectFilled(int32_t row) {
    EXPECT_EQ(id, row);
    EXPECT_EQ(std::string(label), "row " + std::to_string(row));
    EXPECT_EQ(amount, row * 1.25);
  }
  Library lib;
  Connection c;
  int16_t h = 0;
  int32_t id = 0, idLength = 4;
  char label[21] = "";
  int32_t labelLength = sizeof label;
  double amount = 0;
  int32_t amountLength = 8;
};

// Forwards from the first row and backwards from the last, each next hit searched from
// the row found: the rows LIKE 'row 1%' in order, the bound columns filled at each.
TEST(Search, WalksEveryMatchingRowBothWays) {
  BoundSearch s;
  std::vector<int32_t> forward;
  for (int32_t row = jxRecFind(s.h, JXFIND_BEGIN, JXFIND_NEXT); row > 0;
       row = jxRecFind(s.h, JXFIND_CURRENT, JXFIND_SKIP)) {
    forward.push_back(row);
    s.expectFilled(row);
    EXPECT_EQ(jxRecNum(s.h), row);
    if (forward.size() > 200) break;
  }
  EXPECT_EQ(jxErr(), 0);
  EXPECT_EQ(forward, rowOneIds());
  // The highest row fetched rose to the last row the search read as a hit.
  EXPECT_EQ(libStateOf(queryOf(s.h))->highestRow, 199u);

  std::vector<int32_t> backward;
  for (int32_t row = jxRecFind(s.h, JXFIND_END, JXFIND_BACK); row > 0;
       row = jxRecFind(s.h, JXFIND_CURRENT, JXFIND_BACK | JXFIND_SKIP)) {
    backward.push_back(row);
    s.expectFilled(row);
    if (backward.size() > 200) break;
  }
  std::reverse(backward.begin(), backward.end());
  EXPECT_EQ(backward, rowOneIds());
  // The rows read past the last hit do not count as fetched.
  EXPECT_EQ(libStateOf(queryOf(s.h))->highestRow, 199u);
}

// Each start and direction from a row reached by a fetch: the row found (0 for none).
TEST(Search, EveryStartAndDirection) {
  BoundSearch s;
  struct Case {
    int32_t at;  // the row fetched first
    int16_t start, direction;
    int32_t found;
  } const cases[] = {
      {15, JXFIND_BEGIN, JXFIND_NEXT, 1},
      {15, JXFIND_BEGIN, JXFIND_SKIP, 1},
      {15, JXFIND_BEGIN, JXFIND_BACK, 0},
      {15, JXFIND_BEGIN, JXFIND_BACK | JXFIND_SKIP, 0},
      {15, JXFIND_END, JXFIND_NEXT, 0},
      {15, JXFIND_END, JXFIND_SKIP, 0},
      {15, JXFIND_END, JXFIND_BACK, 199},
      {15, JXFIND_END, JXFIND_BACK | JXFIND_SKIP, 199},
      {15, JXFIND_CURRENT, JXFIND_NEXT, 15},
      {15, JXFIND_CURRENT, JXFIND_SKIP, 16},
      {15, JXFIND_CURRENT, JXFIND_BACK, 15},
      {15, JXFIND_CURRENT, JXFIND_BACK | JXFIND_SKIP, 14},
      {19, JXFIND_CURRENT, JXFIND_SKIP, 100},
      {20, JXFIND_CURRENT, JXFIND_NEXT, 100},
      {100, JXFIND_CURRENT, JXFIND_BACK | JXFIND_SKIP, 19},
      {50, JXFIND_CURRENT, JXFIND_BACK, 19},
      {10, JXFIND_CURRENT, JXFIND_BACK | JXFIND_SKIP, 1},
      {1, JXFIND_CURRENT, JXFIND_BACK | JXFIND_SKIP, 0},
      {199, JXFIND_CURRENT, JXFIND_SKIP, 0},
      {300, JXFIND_CURRENT, JXFIND_NEXT, 0},
  };
  for (const Case& k : cases) {
    ASSERT_EQ(jxFetchRandom(s.h, k.at), 0) << k.at << jxErrMsg();
    const int32_t found = jxRecFind(s.h, k.start, k.direction);
    EXPECT_EQ(found, k.found) << k.at << " " << k.start << " " << k.direction;
    EXPECT_EQ(jxErr(), 0) << jxErrMsg();
    if (k.found) {
      s.expectFilled(k.found);
      EXPECT_EQ(jxRecState(s.h), JXR_UNCHANGED);
    } else {
      EXPECT_EQ(jxRecState(s.h), JXR_NO_ROW);
    }
  }
}

// Starts outside 1 to 3 and directions above 3 are refused with their value; the
// statement stays on its row.
TEST(Search, BadStartsAndDirectionsAreRefused) {
  BoundSearch s;
  ASSERT_EQ(jxFetchRandom(s.h, 12), 0) << jxErrMsg();
  struct Case {
    int16_t start, direction;
    const char* value;
  } const cases[] = {{0, 0, "0"}, {4, 0, "4"}, {-1, 0, "-1"}, {1, 4, "4"}, {3, -1, "-1"}, {2, 32767, "32767"}};
  for (const Case& k : cases) {
    EXPECT_EQ(jxRecFind(s.h, k.start, k.direction), 0);
    EXPECT_EQ(jxErr(), 4134);
    EXPECT_EQ(std::string(jxErrMsg()), std::string("Invalid option specified: '") + k.value + "'");
    EXPECT_EQ(jxRecNum(s.h), 12);
    EXPECT_EQ(jxRecState(s.h), JXR_UNCHANGED);
  }
}

// A miss leaves no current row; with the insert slot taken after a delete the slot
// stays, and the next fetch lands where it would have.
TEST(Search, AMissLeavesNoCurrentRowUnlessTheSlotIsTaken) {
  Library lib;
  Connection c;
  Table t(c.engine(), "jxfind_rows", kRowColumns, 5);
  ASSERT_TRUE(t.ok);
  int16_t h = loggedStatement(c.hdbc, "SELECT id, label, extra FROM jxfind_rows ORDER BY id");
  ASSERT_GT(h, 0) << jxErrMsg();
  for (int i = 0; i < 5; ++i) ASSERT_EQ(jxFetchNext(h), 0) << jxErrMsg();
  ASSERT_EQ(jxRecSetConditionChar(h, 2, JXOP_EQUAL, "none", "", 1), 0);
  ASSERT_EQ(jxFetchRandom(h, 2), 0);
  EXPECT_EQ(jxRecFind(h, JXFIND_BEGIN, JXFIND_NEXT), 0);
  EXPECT_EQ(jxErr(), 0);
  EXPECT_TRUE(recordOf(h)->flags & LIB_S_NO_ROW);
  EXPECT_EQ(jxRecState(h), JXR_NO_ROW);
  EXPECT_EQ(jxPutChar(h, 2, "", "x"), 4152);

  ASSERT_EQ(jxFetchRandom(h, 3), 0) << jxErrMsg();
  ASSERT_EQ(jxRecDelete(h), 0) << jxErrMsg();
  ASSERT_TRUE(recordOf(h)->flags & LIB_S_INSERT_SLOT);
  EXPECT_EQ(jxRecFind(h, JXFIND_CURRENT, JXFIND_NEXT), 0);
  EXPECT_EQ(jxErr(), 0);
  EXPECT_TRUE(recordOf(h)->flags & LIB_S_INSERT_SLOT);
  EXPECT_FALSE(recordOf(h)->flags & LIB_S_NO_ROW);
  ASSERT_EQ(jxFetchNext(h), 0) << jxErrMsg();
  EXPECT_EQ(valueOf(h, 2), "r4");
  // A hit clears the slot.
  ASSERT_EQ(jxRecDelete(h), 0) << jxErrMsg();
  ASSERT_EQ(jxRecClearConditions(h), 0);
  ASSERT_EQ(jxRecSetConditionChar(h, 2, JXOP_EQUAL, "r5", "", 1), 0);
  EXPECT_EQ(jxRecFind(h, JXFIND_BEGIN, JXFIND_NEXT), 3) << jxErrMsg();
  EXPECT_FALSE(recordOf(h)->flags & (LIB_S_INSERT_SLOT | LIB_S_NO_ROW));
  EXPECT_EQ(jxRecState(h), JXR_UNCHANGED);
  EXPECT_EQ(jxEndSQL(h), 0);
}

// A search while binding is still open: refused while only some columns are bound,
// otherwise binding is closed by it.
TEST(Search, ASearchClosesBinding) {
  Library lib;
  Connection c;
  int16_t h = loggedStatement(c.hdbc, kNumbered);
  ASSERT_GT(h, 0) << jxErrMsg();
  int32_t id = 0, idLength = 4;
  ASSERT_EQ(jxBindColLong(h, 1, &id, &idLength), 0);
  ASSERT_EQ(jxRecSetConditionLong(h, 1, JXOP_EQUAL, 7), 0);
  EXPECT_EQ(jxRecFind(h, JXFIND_BEGIN, JXFIND_NEXT), 0);
  EXPECT_EQ(jxErr(), 4112);
  EXPECT_TRUE(recordOf(h)->flags & LIB_S_NO_ROW);
  EXPECT_EQ(jxEndSQL(h), 0);

  h = loggedStatement(c.hdbc, kNumbered);
  ASSERT_GT(h, 0) << jxErrMsg();
  ASSERT_EQ(jxRecSetConditionLong(h, 1, JXOP_EQUAL, 7), 0);
  EXPECT_EQ(jxRecFind(h, JXFIND_BEGIN, JXFIND_NEXT), 7) << jxErrMsg();
  EXPECT_EQ(jxBindColLong(h, 1, &id, &idLength), 4111);
  // Without bound columns the values are read from column 1 again.
  EXPECT_STREQ(jxValChar(h, 2, "", 0), "row 7");
  EXPECT_EQ(jxRecFind(h, JXFIND_CURRENT, JXFIND_NEXT), 7);
  EXPECT_STREQ(jxValChar(h, 2, "", 0), "row 7");
  EXPECT_EQ(jxEndSQL(h), 0);
}

// A hit whose value does not go into its bound variable leaves no current row and
// reports the conversion's message.
TEST(Search, AFailedFillLeavesNoCurrentRow) {
  Library lib;
  Connection c;
  int16_t h = loggedStatement(c.hdbc, kNumbered);
  ASSERT_GT(h, 0) << jxErrMsg();
  int32_t id = 0, idLength = 4, label = 0, labelLength = 4;
  double amount = 0;
  int32_t amountLength = 8;
  ASSERT_EQ(jxBindColLong(h, 1, &id, &idLength), 0);
  ASSERT_EQ(jxBindColLong(h, 2, &label, &labelLength), 0);
  ASSERT_EQ(jxBindColDouble(h, 3, &amount, &amountLength), 0);
  ASSERT_EQ(jxRecSetConditionLong(h, 1, JXOP_EQUAL, 7), 0);
  EXPECT_EQ(jxRecFind(h, JXFIND_BEGIN, JXFIND_NEXT), 0);
  EXPECT_EQ(jxErr(), 3525) << jxErrMsg();
  EXPECT_EQ(id, 7);
  EXPECT_TRUE(recordOf(h)->flags & LIB_S_NO_ROW);
  EXPECT_EQ(jxRecState(h), JXR_NO_ROW);
  EXPECT_EQ(jxEndSQL(h), 0);
}

// A changed current row is settled before the search: written at once where changes
// are written as the statement moves on, held back under deferred auto update and
// written when the changes are applied.
TEST(Search, APendingChangeIsSettledFirst) {
  struct Mode {
    int16_t autoUpdate;
    const char* afterSearch;
  } const modes[] = {{JXA_MODE_3, "r1;two;r3;r4;r5"}, {JXA_MODE_2, "r1;r2;r3;r4;r5"}};
  for (const Mode& m : modes) {
    Library lib;
    Connection c;
    Table t(c.engine(), "jxfind_rows", kRowColumns, 5);
    ASSERT_TRUE(t.ok);
    Peer peer;
    const char* labels = "SELECT label FROM jxfind_rows ORDER BY id";
    ASSERT_EQ(jxSetAutoUpdate(c.hdbc, m.autoUpdate), 0) << jxErrMsg();
    int16_t h = loggedStatement(c.hdbc, "SELECT id, label, extra FROM jxfind_rows ORDER BY id");
    ASSERT_GT(h, 0) << jxErrMsg();
    ASSERT_EQ(jxFetchRandom(h, 2), 0) << jxErrMsg();
    ASSERT_EQ(jxPutChar(h, 2, "", "two"), 0) << jxErrMsg();
    ASSERT_EQ(jxRecSetConditionChar(h, 2, JXOP_EQUAL, "r4", "", 1), 0);
    EXPECT_EQ(jxRecFind(h, JXFIND_BEGIN, JXFIND_NEXT), 4) << m.autoUpdate << jxErrMsg();
    EXPECT_EQ(peer.rows(labels), m.afterSearch) << m.autoUpdate;
    // The search sees the changed value.
    ASSERT_EQ(jxRecClearConditions(h), 0);
    ASSERT_EQ(jxRecSetConditionChar(h, 2, JXOP_EQUAL, "two", "", 1), 0);
    EXPECT_EQ(jxRecFind(h, JXFIND_CURRENT, JXFIND_BACK), 2) << m.autoUpdate << jxErrMsg();
    EXPECT_EQ(jxRecState(h), m.autoUpdate == JXA_MODE_2 ? JXR_CHANGED : JXR_UNCHANGED);
    if (m.autoUpdate == JXA_MODE_2) {
      EXPECT_EQ(jxApplyAll(h), 0) << jxErrMsg();
    }
    EXPECT_EQ(peer.rows(labels), "r1;two;r3;r4;r5") << m.autoUpdate;
    EXPECT_EQ(jxEndSQL(h), 0);
  }
}

// In a transaction the change the search settled leaves the transaction with changes to
// commit; the commit writes them.
TEST(Search, APendingChangeInATransaction) {
  Library lib;
  Connection c;
  Table t(c.engine(), "jxfind_rows", kRowColumns, 5);
  ASSERT_TRUE(t.ok);
  ASSERT_EQ(jxSetAutoUpdate(c.hdbc, JXA_MODE_3), 0) << jxErrMsg();
  int16_t h = loggedStatement(c.hdbc, "SELECT id, label, extra FROM jxfind_rows ORDER BY id");
  ASSERT_GT(h, 0) << jxErrMsg();
  ASSERT_EQ(jxBeginTran(c.hdbc), 0) << jxErrMsg();
  ASSERT_EQ(jxFetchRandom(h, 2), 0) << jxErrMsg();
  ASSERT_EQ(jxPutChar(h, 2, "", "two"), 0) << jxErrMsg();
  ASSERT_EQ(jxRecSetConditionChar(h, 2, JXOP_EQUAL, "r4", "", 1), 0);
  EXPECT_EQ(jxRecFind(h, JXFIND_BEGIN, JXFIND_NEXT), 4) << jxErrMsg();
  EXPECT_TRUE(c.engine()->flagsA & LIB_A_UNCOMMITTED);
  EXPECT_EQ(jxCommit(c.hdbc), 0) << jxErrMsg();
  EXPECT_EQ(jxEndSQL(h), 0);
  Peer peer;
  EXPECT_EQ(peer.rows("SELECT label FROM jxfind_rows ORDER BY id"), "r1;two;r3;r4;r5");
}

// A search over 100,000 rows without a hit ends with 0 and no current row; the last row
// is reached when it is the hit. The rows go into a file of the process's own: writing
// them holds the file's write lock for a fifth of a second on x86_64 and many times that
// in the emulated lane, and on the shared file every other program's write waits it out.
TEST(Search, ALongSearchWithoutAHitEnds) {
  Library lib;
  Connection c(testkit::OwnFixtureDsn());
  cmg_capabilities* con = c.engine();
  exec(con, "DROP TABLE IF EXISTS jxfind_many");
  ASSERT_TRUE(exec(con, "CREATE TABLE jxfind_many(id INTEGER PRIMARY KEY, label VARCHAR(20))"));
  ASSERT_TRUE(exec(con,
                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
                   "INSERT INTO jxfind_many SELECT i, 'row ' || i FROM n"));
  int16_t h = loggedStatement(c.hdbc, "SELECT id, label FROM jxfind_many");
  ASSERT_GT(h, 0) << jxErrMsg();
  ASSERT_EQ(jxRecSetConditionChar(h, 2, JXOP_EQUAL, "none", "", 1), 0);
  EXPECT_EQ(jxRecFind(h, JXFIND_BEGIN, JXFIND_NEXT), 0);
  EXPECT_EQ(jxErr(), 0) << jxErrMsg();
  EXPECT_EQ(jxRecState(h), JXR_NO_ROW);
  EXPECT_EQ(jxRecFind(h, JXFIND_END, JXFIND_BACK), 0);
  ASSERT_EQ(jxRecClearConditions(h), 0);
  ASSERT_EQ(jxRecSetConditionChar(h, 2, JXOP_EQUAL, "row 100000", "", 1), 0);
  EXPECT_EQ(jxRecFind(h, JXFIND_BEGIN, JXFIND_NEXT), 100000) << jxErrMsg();
  EXPECT_EQ(jxEndSQL(h), 0);
  exec(con, "DROP TABLE IF EXISTS jxfind_many");
}

// The call lines of the setters and of every start and direction, one of them unknown.
TEST(Search, TraceLines) {
  Library lib;
  const char* trace = "dbapi_find_trace.txt";
  DeleteFileA(trace);
  Connection c;
  int16_t h = loggedStatement(c.hdbc, kNumbered);
  ASSERT_GT(h, 0) << jxErrMsg();
  unsigned char decimal[4];
  ASSERT_EQ(jxCharToDecimalBuf(decimal, 5, 2, "187.50", ""), 0);
  const unsigned char bytes[] = {'r', 'o', 'w', 0x01};
  ASSERT_EQ(jxTraceOn(trace), 0);
  EXPECT_EQ(jxRecSetConditionChar(h, 2, JXOP_LIKE, "row 1%", "", JXFIND_EXACT), 0);
  EXPECT_EQ(jxRecSetConditionBinary(h, 2, JXOP_NOT_EQUAL, bytes, 4), 0);
  EXPECT_EQ(jxRecSetConditionDecimal(h, 3, JXOP_GREATER_EQUAL, decimal, 5, 2), 0);
  EXPECT_EQ(jxRecSetConditionDouble(h, 3, JXOP_LESS_EQUAL, 250.5), 0);
  EXPECT_EQ(jxRecSetConditionFloat(h, 3, JXOP_NOT_EQUAL, 0.25f), 0);
  EXPECT_EQ(jxRecSetConditionLong(h, 1, JXOP_GREATER, 149), 0);
  EXPECT_EQ(jxRecSetConditionInt(h, 1, JXOP_LESS, 200), 0);
  EXPECT_EQ(jxRecSetConditionNull(h, 2, JXOP_NOT_EQUAL), 0);
  EXPECT_EQ(jxRecSetConditionLong(h, 1, 0, 1), 4134);
  for (int16_t start = JXFIND_BEGIN; start <= JXFIND_CURRENT; ++start)
    for (int16_t direction = 0; direction <= 3; ++direction) jxRecFind(h, start, direction);
  EXPECT_EQ(jxRecFind(h, 4, JXFIND_NEXT), 0);
  EXPECT_EQ(jxErr(), 4134);
  EXPECT_EQ(jxRecClearConditions(h), 0);
  EXPECT_EQ(jxTraceOff(), 0);
  EXPECT_EQ(jxEndSQL(h), 0);
  std::string golden = readAll(std::string(DBAPI_TEST_DATA) + "\\golden\\find_trace.txt");
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(readAll(trace), golden);
  DeleteFileA(trace);
}

}  // namespace
