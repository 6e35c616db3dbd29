// Changes held back under deferred auto update on the SQLite DSN: the view the row log
// shows (forward, backward, by number), the row state, the tree's mapping of positions
// and counts, undoing one row and all rows, writing them all with cmgApplyAll (a second
// connection sees the rows), a row the database refuses, the flush's key refusal, long
// values, re-execution, and a fixed-seed run against a model of the table and the view.
// Each case makes and drops a table of its own.
#include "dbsql/cmgpending.h"
#include "dbsql/cmgdriver.h"
#include "dbsql/sqledit.h"
#include "dbsql/sqlfetch.h"
#include "dbsql/sqlmessages.h"
#include "dbutil/jxmemory.h"
#include "pending_support.h"
#include "sql_query_support.h"
#include "sql_test_support.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

const char* const kSqlite = "DSN=OrvanelTest";

// Each case runs on this one connection with auto update set to 2, the setting under which edits
// are held back. A case fills its table, calls open(), edits through set(), and then compares two
// sides: view() and state() for what the query shows, and peer for what the database has. The
// Table is a local of the test body, so it goes before TearDown runs, while q is still open.
class HeldTest : public ::testing::Test {
 protected:
  // A failed ASSERT here skips the test body, but TearDown still runs; q is then null, which is
  // why TearDown tests it.
  void SetUp() override {
    logon.reset(new Logon(kSqlite));
    con = logon->con;
    ASSERT_TRUE(con) << errors.lastText();
    ASSERT_EQ(cmgSetAutoUpdate(con, 2), 0) << errors.lastText();
  }
  void TearDown() override {
    if (q) {
      // Changes a case left held back are dropped before the query is closed. The result is not
      // checked, since a case may well have nothing to undo; the close is what has to succeed.
      cmgUndoAll(q);
      EXPECT_EQ(sqlClose(q), 0) << errors.lastText();
    }
  }
  // The query over the table, with a row log, read to its end, on row 1.
  void open(const std::string& text) {
    q = executedQuery(con, text.c_str(), 3);
    ASSERT_TRUE(q) << errors.lastText();
    ASSERT_TRUE(q->flags & SQLQ_DEFERRED_UPDATE);
    // The row number is the largest signed 32-bit value, so the whole result is read. Later counts
    // and view() depend on this, because they go by the rows read so far.
    ASSERT_EQ(sqlReadToRowNum(q, 2147483647u), 0) << errors.lastText();
    ASSERT_EQ(sqlXFetch(q, 1), 0) << errors.lastText();
  }
  std::string text(uint16_t i) const { return columnText(q, i); }
  JxStatus set(uint16_t i, const std::string& v) { return setColumn(q, i, v); }
  JxStatus set(uint16_t i, int32_t v) { return setColumn(q, i, v); }
  // Row r's first two columns as "id|name".
  std::string row(uint32_t r) {
    // The fetch ends an edit of the row the query stands on, so calling row() can itself hold a
    // change back. A failed fetch comes back as text in angle brackets, which makes a comparison
    // fail with the message in it.
    if (sqlXFetch(q, r)) return "<" + errors.lastText() + ">";
    int32_t id = 0;
    if (q->columns[0]->valueLength == 4) memcpy(&id, q->columns[0]->value, 4);
    // A negative length is NULL; it is tested here because the id alone would read as 0.
    return (q->columns[0]->valueLength < 0 ? std::string("NULL") : std::to_string(id)) + "|" + text(1);
  }
  // The view read forward, then backward (which must agree), joined by ";".
  std::string view() {
    // An open slot is counted once it is held back.
    uint32_t n = 0;
    // This moves the current row and holds back an open edit. A case that needs a certain row
    // afterwards fetches it again.
    if (sqlFinishEdit(q) || sqlNumRowsRead(q, &n)) return "<count>";
    return readBothWays(n, [this](uint32_t r) { return row(r); });
  }
  std::pair<uint32_t, uint32_t> state(uint32_t r) { return rowState(q, r, errors); }

  ThreadErrors errors;
  // con is taken from logon, and TearDown closes q before the members are destroyed, so the query
  // never outlives its connection.
  std::unique_ptr<Logon> logon;
  cmg_capabilities* con = nullptr;
  sql_qry* q = nullptr;
  Peer peer;
};

// The first number says the row is new, the second that its values were changed. A slot just
// opened is {1, 0} and becomes {1, 1} with its first value.
const std::pair<uint32_t, uint32_t> kPlain{0, 0}, kChanged{0, 1}, kNewChanged{1, 1};

}  // namespace

// --- the view and undo

TEST_F(HeldTest, HeldUpdateShowsInTheViewAndUndoRestoresIt) {
  Table t(con, "pc_rows", "id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL, note VARCHAR(300)", 4);
  ASSERT_TRUE(t.ok && peer.ok);
  open("SELECT id, name, note FROM pc_rows ORDER BY id");
  ASSERT_EQ(sqlXFetch(q, 2), 0);
  ASSERT_EQ(set(1, "two"), 0);
  // The edit counts as a change already while the row is current, before any fetch has held it
  // back.
  EXPECT_EQ(state(2), kChanged);
  // The flush of the next fetch holds the row back: the database still has the old one.
  ASSERT_EQ(sqlXFetch(q, 3), 0) << errors.lastText();
  EXPECT_EQ(peer.rows("SELECT name FROM pc_rows WHERE id = 2"), "r2");
  EXPECT_EQ(view(), "1|r1;2|two;3|r3;4|r4");
  EXPECT_EQ(state(2), kChanged);
  EXPECT_EQ(state(3), kPlain);
  EXPECT_EQ(sqlLogRowHasPendingChanges(q, 2), 1);
  // Edited again, the first values before the changes are kept.
  ASSERT_EQ(sqlXFetch(q, 2), 0);
  ASSERT_EQ(set(1, "deux"), 0);
  // The key column is changed as well, so the row now shows 22 while the database still knows it
  // as 2.
  ASSERT_EQ(set(0, 22), 0);
  ASSERT_EQ(sqlXFetch(q, 1), 0) << errors.lastText();
  EXPECT_EQ(view(), "1|r1;22|deux;3|r3;4|r4");
  // A row without changes: nothing happens; positions from 0x80000000 neither.
  ASSERT_EQ(cmgUndoRow(q, 3), 0) << errors.lastText();
  ASSERT_EQ(cmgUndoRow(q, 0x80000000u), 0);
  // Undo goes back past both edits at once: the row was 2|two, then 22|deux, and shows 2|r2 again,
  // not the values in between.
  ASSERT_EQ(cmgUndoRow(q, 2), 0) << errors.lastText();
  EXPECT_EQ(view(), "1|r1;2|r2;3|r3;4|r4");
  EXPECT_EQ(state(2), kPlain);
  // Starting from 9 shows that the call really stores a 0 and does not just leave the variable
  // alone.
  uint32_t n = 9;
  ASSERT_EQ(cmgAppliedRows(q, &n), 0);
  EXPECT_EQ(n, 0u);
  ASSERT_EQ(cmgApplyAll(q), 0) << errors.lastText();
  ASSERT_EQ(cmgAppliedRows(q, &n), 0);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(peer.rows("SELECT id, name FROM pc_rows ORDER BY id"), "1|r1;2|r2;3|r3;4|r4");
}

TEST_F(HeldTest, InsertedRowMovesTheLaterChangeAndTheCounts) {
  Table t(con, "pc_rows", "id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL, note VARCHAR(300)", 10);
  ASSERT_TRUE(t.ok && peer.ok);
  open("SELECT id, name, note FROM pc_rows ORDER BY id");
  ASSERT_EQ(sqlXFetch(q, 7), 0);
  ASSERT_EQ(set(1, "seven"), 0);
  // Opening the slot leaves row 7 in the middle of its edit, so that edit is held back first. The
  // new row then takes place 5 and the rows from 5 on move up by one.
  ASSERT_EQ(sqlOpenSlot(q, 5), 0) << errors.lastText();
  EXPECT_EQ(state(5), std::make_pair(1u, 0u));
  ASSERT_EQ(set(0, 50), 0);
  ASSERT_EQ(set(1, "new"), 0);
  EXPECT_EQ(state(5), kNewChanged);
  ASSERT_EQ(sqlXFetch(q, 1), 0) << errors.lastText();
  EXPECT_EQ(peer.rows("SELECT COUNT(*) FROM pc_rows"), "10");
  EXPECT_EQ(view(), "1|r1;2|r2;3|r3;4|r4;50|new;5|r5;6|r6;7|seven;8|r8;9|r9;10|r10");
  EXPECT_EQ(state(5), kNewChanged);
  // The change made at row 7 is now at row 8; row 7 shows r6, which was never edited.
  EXPECT_EQ(state(8), kChanged);
  EXPECT_EQ(state(7), kPlain);
  uint32_t n = 0;
  ASSERT_EQ(sqlNumRowsRead(q, &n), 0);
  EXPECT_EQ(n, 11u);
  uint32_t count = 11;
  // With 1 the count goes from the view to the database, 11 rows less the one new row giving 10;
  // with 0 it goes the other way, from 10 back to 11.
  ASSERT_EQ(cmgMapNumRecs(q, 1, &count), 0);
  EXPECT_EQ(count, 10u);
  ASSERT_EQ(cmgMapNumRecs(q, 0, &count), 0);
  EXPECT_EQ(count, 11u);
  // Undo of the new row: it leaves the view and the counts; the change moves back.
  ASSERT_EQ(sqlXFetch(q, 9), 0);
  ASSERT_EQ(cmgUndoRow(q, 5), 0) << errors.lastText();
  // Row 9 was r8. With the new row 5 gone the same row is number 8, so the query stays on its row
  // and not on its number.
  EXPECT_EQ(q->currentRow, 8u);
  EXPECT_EQ(text(1), "r8");
  ASSERT_EQ(sqlNumRowsRead(q, &n), 0);
  EXPECT_EQ(n, 10u);
  EXPECT_EQ(state(7), kChanged);
  EXPECT_EQ(view(), "1|r1;2|r2;3|r3;4|r4;5|r5;6|r6;7|seven;8|r8;9|r9;10|r10");
  ASSERT_EQ(cmgUndoAll(q), 0) << errors.lastText();
  EXPECT_EQ(view(), "1|r1;2|r2;3|r3;4|r4;5|r5;6|r6;7|r7;8|r8;9|r9;10|r10");
  EXPECT_EQ(peer.rows("SELECT COUNT(*) FROM pc_rows"), "10");
}

TEST_F(HeldTest, UndoAllDropsNewRowsAndTheCurrentEdit) {
  Table t(con, "pc_rows", "id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL, note VARCHAR(300)", 3);
  ASSERT_TRUE(t.ok && peer.ok);
  open("SELECT id, name, note FROM pc_rows ORDER BY id");
  ASSERT_EQ(sqlOpenSlot(q, 2), 0);
  ASSERT_EQ(set(0, 20), 0);
  ASSERT_EQ(set(1, "a"), 0);
  // Position 4 counts the first new row: the view is 1, 20, 2, 3 by now, so this row lands between
  // 2 and 3.
  ASSERT_EQ(sqlOpenSlot(q, 4), 0) << errors.lastText();
  ASSERT_EQ(set(0, 40), 0);
  ASSERT_EQ(set(1, "b"), 0);
  ASSERT_EQ(sqlXFetch(q, 1), 0) << errors.lastText();
  EXPECT_EQ(view(), "1|r1;20|a;2|r2;40|b;3|r3");
  ASSERT_EQ(sqlXFetch(q, 5), 0);
  // This edit is not followed by a fetch, so undoing everything has to drop an open edit as well
  // as the two rows held back.
  ASSERT_EQ(set(1, "edited"), 0);
  ASSERT_EQ(cmgUndoAll(q), 0) << errors.lastText();
  EXPECT_FALSE(q->flags & SQLQ_ROW_CHANGED);
  EXPECT_EQ(view(), "1|r1;2|r2;3|r3");
  uint32_t n = 0;
  ASSERT_EQ(sqlNumRowsRead(q, &n), 0);
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(q->rowCount, 3u);
  EXPECT_EQ(peer.rows("SELECT id, name FROM pc_rows ORDER BY id"), "1|r1;2|r2;3|r3");
}

// --- writing them

TEST_F(HeldTest, ApplyWritesEveryHeldChange) {
  Table t(con, "pc_rows", "id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL, note VARCHAR(300)", 5);
  ASSERT_TRUE(t.ok && peer.ok);
  open("SELECT id, name, note FROM pc_rows ORDER BY id");
  ASSERT_EQ(sqlXFetch(q, 2), 0);
  ASSERT_EQ(set(0, 200), 0);  // a key changed: found by its old value
  ASSERT_EQ(set(1, "two"), 0);
  ASSERT_EQ(sqlXFetch(q, 4), 0);
  ASSERT_EQ(set(1, "four"), 0);
  ASSERT_EQ(sqlOpenSlot(q, 6), 0);
  ASSERT_EQ(set(0, 6), 0);
  ASSERT_EQ(set(1, "six"), 0);
  // The current row's edit is held back first.
  ASSERT_EQ(cmgApplyAll(q), 0) << errors.lastText();
  EXPECT_EQ(peer.rows("SELECT id, name FROM pc_rows ORDER BY id"), "1|r1;3|r3;4|four;5|r5;6|six;200|two");
  uint32_t n = 0;
  ASSERT_EQ(cmgAppliedRows(q, &n), 0);
  // Two updates and one insert. The edit of the new row 6 was still open when the call was made
  // and is counted too.
  EXPECT_EQ(n, 3u);
  for (uint32_t r = 1; r <= 6; ++r) EXPECT_EQ(state(r), kPlain) << r;
  // The view keeps its order after the write: 200 stays at place 2, although a query sorted by id
  // would now put it last.
  EXPECT_EQ(view(), "1|r1;200|two;3|r3;4|four;5|r5;6|six");
  EXPECT_EQ(sqlLogRowHasPendingChanges(q, 2), 0);
  // Nothing held: nothing written, the count 0.
  ASSERT_EQ(cmgApplyAll(q), 0);
  ASSERT_EQ(cmgAppliedRows(q, &n), 0);
  EXPECT_EQ(n, 0u);
  // Written rows are edited and written again like any other.
  ASSERT_EQ(sqlXFetch(q, 6), 0);
  ASSERT_EQ(set(1, "sechs"), 0);
  ASSERT_EQ(cmgApplyAll(q), 0) << errors.lastText();
  EXPECT_EQ(peer.rows("SELECT name FROM pc_rows WHERE id = 6"), "sechs");
}

// A row the database refuses keeps its change, held back, and is reported; the rows
// after it are written all the same.
TEST_F(HeldTest, ApplyGoesOnPastARowTheDatabaseRefuses) {
  Table t(con, "pc_rows", "id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL, note VARCHAR(300)", 6);
  ASSERT_TRUE(t.ok && peer.ok);
  open("SELECT id, name, note FROM pc_rows ORDER BY id");
  for (uint32_t r : {2u, 4u, 6u}) {
    ASSERT_EQ(sqlXFetch(q, r), 0);
    // A null pointer with length -1 sets NULL, which the NOT NULL column name does not accept.
    // Holding the row back does not bring this up; the refusal comes when the row is written.
    ASSERT_EQ(r == 4 ? sqlUpdateColumn(q, 1, nullptr, -1) : set(1, "x" + std::to_string(r)), 0);
  }
  ASSERT_EQ(sqlXFetch(q, 1), 0) << errors.lastText();
  // A wrong count is planted so that the 2 expected below can only come from a run that starts
  // counting anew; adding to the old value would give 79.
  static_cast<CmgTree*>(q->pendingTree)->appliedRows = 77;
  errors.clear();
  EXPECT_EQ(cmgApplyAll(q), 1);
  EXPECT_FALSE(errors.lastText().empty());
  uint32_t written = 9;
  ASSERT_EQ(cmgAppliedRows(q, &written), 0);
  EXPECT_EQ(written, 2u);
  EXPECT_EQ(peer.rows("SELECT id, name FROM pc_rows ORDER BY id"), "1|r1;2|x2;3|r3;4|r4;5|r5;6|x6");
  EXPECT_EQ(state(2), kPlain);
  EXPECT_EQ(state(4), kChanged);
  EXPECT_EQ(state(6), kPlain);
  EXPECT_EQ(view(), "1|r1;2|x2;3|r3;4|NULL;5|r5;6|x6");
  // Mended, it is written.
  ASSERT_EQ(sqlXFetch(q, 4), 0);
  ASSERT_EQ(set(1, "x4"), 0);
  ASSERT_EQ(cmgApplyAll(q), 0) << errors.lastText();
  EXPECT_EQ(peer.rows("SELECT id, name FROM pc_rows ORDER BY id"), "1|r1;2|x2;3|r3;4|x4;5|r5;6|x6");
  uint32_t n = 0;
  ASSERT_EQ(cmgAppliedRows(q, &n), 0);
  // Only row 4 was still waiting. Rows 2 and 6 were written by the first call and are not written
  // again.
  EXPECT_EQ(n, 1u);
}

TEST_F(HeldTest, DeletesOfHeldRows) {
  Table t(con, "pc_rows", "id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL, note VARCHAR(300)", 5);
  ASSERT_TRUE(t.ok && peer.ok);
  open("SELECT id, name, note FROM pc_rows ORDER BY id");
  ASSERT_EQ(sqlXFetch(q, 3), 0);
  ASSERT_EQ(set(0, 33), 0);
  ASSERT_EQ(set(1, "three"), 0);
  ASSERT_EQ(sqlOpenSlot(q, 2), 0);
  ASSERT_EQ(set(0, 9), 0);
  ASSERT_EQ(set(1, "nine"), 0);
  ASSERT_EQ(sqlXFetch(q, 5), 0) << errors.lastText();
  EXPECT_EQ(view(), "1|r1;9|nine;2|r2;33|three;4|r4;5|r5");
  // The held-back row is deleted by the key the database has.
  uint32_t count = 0;
  // 33|three was row 3 and is row 4 since the new row took place 2. The database has it under id
  // 3, and that is the row that must go.
  ASSERT_EQ(sqlXFetch(q, 4), 0);
  ASSERT_EQ(sqlDeleteRecord(q, &count), 0) << errors.lastText();
  EXPECT_EQ(peer.rows("SELECT id FROM pc_rows ORDER BY id"), "1;2;4;5");
  // The held-back new row only leaves the view.
  ASSERT_EQ(sqlXFetch(q, 2), 0);
  ASSERT_EQ(sqlDeleteRecord(q, &count), 0) << errors.lastText();
  EXPECT_EQ(view(), "1|r1;2|r2;4|r4;5|r5");
  // A row deleted at once behind a held-back change keeps the change in its place.
  ASSERT_EQ(sqlXFetch(q, 4), 0);
  ASSERT_EQ(set(1, "five"), 0);
  // Leaving row 4 holds its edit back before row 1 is deleted. The delete then moves 5|five from
  // place 4 to place 3, and its change has to move along.
  ASSERT_EQ(sqlXFetch(q, 1), 0);
  ASSERT_EQ(sqlDeleteRecord(q, &count), 0) << errors.lastText();
  EXPECT_EQ(state(3), kChanged);
  EXPECT_EQ(view(), "2|r2;4|r4;5|five");
  ASSERT_EQ(cmgApplyAll(q), 0) << errors.lastText();
  EXPECT_EQ(peer.rows("SELECT id, name FROM pc_rows ORDER BY id"), "2|r2;4|r4;5|five");
}

// --- the flush, long values and re-execution

TEST_F(HeldTest, FlushWithoutAUsableKeyIsRefusedAndTheRowWaits) {
  Table t(con, "pc_nokey", "a REAL, b REAL, c REAL", 0);
  ASSERT_TRUE(t.ok);
  ASSERT_TRUE(exec(con, "INSERT INTO pc_nokey VALUES(1.5, 2.5, 3.5)"));
  ASSERT_TRUE(exec(con, "INSERT INTO pc_nokey VALUES(4.5, 5.5, 6.5)"));
  // The table declares no key, and column c is not in the select list, so the query has nothing to
  // find the row by later.
  open("SELECT a, b FROM pc_nokey");
  double v = 9.25;
  ASSERT_EQ(sqlUpdateColumn(q, 1, &v, 8), 0);
  errors.clear();
  EXPECT_EQ(sqlXFetch(q, 2), 1);
  EXPECT_EQ(errors.last(), 4506);
  // The refused fetch leaves everything as it was: the query stays on row 1 with the edit still
  // open, and no tree has been made for it.
  EXPECT_TRUE(q->flags & SQLQ_ROW_CHANGED);
  EXPECT_EQ(q->currentRow, 1u);
  EXPECT_EQ(q->pendingTree, nullptr);
  // An open edit of the current row can be undone even though pendingTree is null.
  EXPECT_EQ(cmgUndoRow(q, 1), 0);
  EXPECT_FALSE(q->flags & SQLQ_ROW_CHANGED);
}

TEST_F(HeldTest, ForwardOnlyQueryWithoutARowLogHoldsBack) {
  Table t(con, "pc_rows", "id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL, note VARCHAR(300)", 3);
  ASSERT_TRUE(t.ok && peer.ok);
  // open() does not fit here: it asks for a row log, reads to the end and goes back to row 1,
  // which a forward-only cursor cannot do.
  q = executedQuery(con, "SELECT id, name FROM pc_rows ORDER BY id", 1);
  ASSERT_TRUE(q) << errors.lastText();
  ASSERT_EQ(sqlXFetch(q, 1), 0) << errors.lastText();
  ASSERT_EQ(set(1, "one"), 0);
  ASSERT_EQ(sqlXFetch(q, 2), 0) << errors.lastText();
  EXPECT_FALSE(q->flags & SQLQ_ROW_CHANGED);
  EXPECT_EQ(peer.rows("SELECT name FROM pc_rows WHERE id = 1"), "r1");
  // Written by its key values: the cursor cannot go back to row 1.
  ASSERT_EQ(cmgApplyAll(q), 0) << errors.lastText();
  EXPECT_EQ(peer.rows("SELECT name FROM pc_rows WHERE id = 1"), "one");
  // Writing row 1 must leave the query on row 2 with the values of row 2 in its columns.
  EXPECT_EQ(q->currentRow, 2u);
  EXPECT_EQ(text(1), "r2");
}

TEST_F(HeldTest, LongValuesAndCountsOfHeldRows) {
  Table t(con, "pc_rows", "id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL, note VARCHAR(300)", 3);
  ASSERT_TRUE(t.ok && peer.ok);
  open("SELECT id, name, note FROM pc_rows ORDER BY id");
  // The lengths are 300, the full width of note, and 283. The different ending of the second text
  // would show a value cut short.
  const std::string longText(300, 'L'), other = std::string(280, 'o') + "end";
  ASSERT_EQ(sqlXFetch(q, 2), 0);
  ASSERT_EQ(set(2, longText), 0);
  ASSERT_EQ(sqlOpenSlot(q, 4), 0);
  ASSERT_EQ(set(0, 4), 0);
  ASSERT_EQ(set(1, "four"), 0);
  ASSERT_EQ(set(2, other), 0);
  ASSERT_EQ(sqlXFetch(q, 1), 0);
  uint32_t n = 0;
  ASSERT_EQ(sqlNumRowsRead(q, &n), 0);
  EXPECT_EQ(n, 4u);
  for (uint32_t r : {2u, 4u}) {
    ASSERT_EQ(sqlXFetch(q, r), 0);
    char* memo = nullptr;
    uint16_t length = 0;
    // Columns count from 1 here but from 0 in set(), so 3 is the same note column as set(2, ...).
    // The buffer is the caller's to release, with ramFree.
    ASSERT_EQ(sqlGetMemo(q, 3, &memo, &length), 0) << errors.lastText();
    EXPECT_EQ(std::string(memo, length), r == 2 ? longText : other);
    ramFree(memo);
  }
  ASSERT_EQ(cmgUndoRow(q, 2), 0) << errors.lastText();
  ASSERT_EQ(sqlXFetch(q, 2), 0);
  EXPECT_EQ(text(2), "NULL");
  ASSERT_EQ(cmgApplyAll(q), 0) << errors.lastText();
  EXPECT_EQ(peer.rows("SELECT note FROM pc_rows WHERE id = 4"), other);
  EXPECT_EQ(peer.rows("SELECT note FROM pc_rows WHERE id = 2"), "NULL");
}

TEST_F(HeldTest, ReExecutionIsRefusedWhileRowsWait) {
  Table t(con, "pc_rows", "id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL, note VARCHAR(300)", 3);
  ASSERT_TRUE(t.ok && peer.ok);
  open("SELECT id, name, note FROM pc_rows ORDER BY id");
  ASSERT_EQ(sqlXFetch(q, 2), 0);
  ASSERT_EQ(set(1, "two"), 0);
  ASSERT_EQ(sqlXFetch(q, 1), 0);
  uint32_t rows = 0;
  errors.clear();
  EXPECT_EQ(sqlXExecute(q, &rows), 1);
  EXPECT_EQ(errors.last(), SQLMSG_HELD_BACK);
  EXPECT_NE(errors.lastText().find("cmgApplyAll"), std::string::npos) << errors.lastText();
  EXPECT_NE(errors.lastText().find("cmgUndoAll"), std::string::npos);
  // The refusal comes before anything is discarded: the tree and the edited row are still there,
  // and the case can go on to write them.
  EXPECT_TRUE(q->pendingTree);
  EXPECT_EQ(row(2), "2|two");
  ASSERT_EQ(cmgApplyAll(q), 0) << errors.lastText();
  ASSERT_EQ(sqlXExecute(q, &rows), 0) << errors.lastText();
  EXPECT_EQ(q->pendingTree, nullptr);
  // The new execution starts with no rows read, and view() covers only rows read, so the result is
  // read to its end again.
  ASSERT_EQ(sqlReadToRowNum(q, 2147483647u), 0);
  EXPECT_EQ(view(), "1|r1;2|two;3|r3");
}

// --- a fixed-seed run against a model

TEST_F(HeldTest, RandomRunAgreesWithTheModel) {
  Table t(con, "pc_rows", "id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL, note VARCHAR(300)", 12);
  ASSERT_TRUE(t.ok && peer.ok);
  open("SELECT id, name, note FROM pc_rows ORDER BY id");
  // The model: the database's rows, and the view as (id, name, held) in order.
  struct Row {
    int id;
    std::string name;
    int storedId;  // 0: a new row the database does not have
    std::string storedName;
  };
  std::vector<Row> viewModel;
  for (int i = 1; i <= 12; ++i) viewModel.push_back({i, "r" + std::to_string(i), i, "r" + std::to_string(i)});
  auto database = [&]() {
    std::vector<std::pair<int, std::string>> rows;
    for (const Row& r : viewModel)
      if (r.storedId) rows.push_back({r.storedId, r.storedName});
    // The peer reads by id, while the model is in view order. A new row with id 100 opened at
    // place 3 stays third in the view but comes after ids 1 to 12 in the database.
    std::sort(rows.begin(), rows.end());
    std::string out;
    for (auto& r : rows) out += (out.empty() ? "" : ";") + std::to_string(r.first) + "|" + r.second;
    return out;
  };
  auto expectedView = [&]() {
    std::string out;
    for (const Row& r : viewModel) out += (out.empty() ? "" : ";") + std::to_string(r.id) + "|" + r.name;
    return out;
  };
  // The seed is fixed and the generator's sequence is set by the C++ standard, so a failing step
  // number can be reproduced. Adding or removing a draw changes every step after it.
  std::mt19937 rng(114);
  // New ids start above the 12 the table is filled with and are never used twice, so no insert can
  // meet an existing key.
  int nextId = 100;
  for (int step = 0; step < 60; ++step) {
    const uint32_t n = static_cast<uint32_t>(viewModel.size());
    const int op = rng() % 10;
    // Rows count from 1, the model's vector from 0, hence r - 1 below. With an empty view r is 0,
    // and the branches that use r are guarded by n.
    const uint32_t r = n ? 1 + rng() % n : 0;
    SCOPED_TRACE("step " + std::to_string(step) + " op " + std::to_string(op) + " row " + std::to_string(r));
    // When the view is empty, ops 0 to 3 fail this test and fall into the next branch, which opens
    // a new row, so the run cannot get stuck without rows.
    if (op < 4 && n) {
      ASSERT_EQ(sqlXFetch(q, r), 0) << errors.lastText();
      const std::string name = "u" + std::to_string(step);
      ASSERT_EQ(set(1, name), 0);
      viewModel[r - 1].name = name;
    } else if (op < 6) {
      // One more place than there are rows, so a new row can also go behind the last one; in an
      // empty view that leaves place 1.
      const uint32_t at = 1 + rng() % (n + 1);
      ASSERT_EQ(sqlOpenSlot(q, at), 0) << errors.lastText();
      const int id = nextId++;
      ASSERT_EQ(set(0, id), 0);
      ASSERT_EQ(set(1, "n" + std::to_string(step)), 0);
      viewModel.insert(viewModel.begin() + (at - 1), Row{id, "n" + std::to_string(step), 0, ""});
    } else if (op == 6 && n) {
      ASSERT_EQ(sqlXFetch(q, r), 0) << errors.lastText();
      uint32_t count = 0;
      ASSERT_EQ(sqlDeleteRecord(q, &count), 0) << errors.lastText();
      // One erase serves both sides: a stored row is deleted from the database at once, and a new
      // row with storedId 0 was not counted there anyway.
      viewModel.erase(viewModel.begin() + (r - 1));
    } else if (op == 7 && n) {
      // The query stands on row 1 while row r is undone, so for any other r the undone row is not
      // the current one.
      ASSERT_EQ(sqlXFetch(q, 1), 0) << errors.lastText();
      ASSERT_EQ(cmgUndoRow(q, r), 0) << errors.lastText();
      Row& m = viewModel[r - 1];
      if (!m.storedId)
        viewModel.erase(viewModel.begin() + (r - 1));
      else
        m.name = m.storedName;
    } else if (op == 8) {
      ASSERT_EQ(cmgApplyAll(q), 0) << errors.lastText();
      for (Row& m : viewModel) {
        m.storedId = m.id;
        m.storedName = m.name;
      }
    } else if (op == 9 && step % 3 == 0) {
      ASSERT_EQ(cmgUndoAll(q), 0) << errors.lastText();
      std::vector<Row> kept;
      for (Row& m : viewModel)
        if (m.storedId) kept.push_back({m.storedId, m.storedName, m.storedId, m.storedName});
      viewModel = kept;
    }
    // view() comes first because it also holds back the edit or slot this step left open; the peer
    // check after it then shows that holding back wrote nothing. ASSERT stops at the first
    // difference, since the steps after it would only repeat it.
    ASSERT_EQ(view(), expectedView());
    ASSERT_EQ(peer.rows("SELECT id, name FROM pc_rows ORDER BY id"), database());
  }
  // Whatever the last steps left held back is written too, so the run ends with the view and the
  // table holding the same rows.
  ASSERT_EQ(cmgApplyAll(q), 0) << errors.lastText();
  for (Row& m : viewModel) {
    m.storedId = m.id;
    m.storedName = m.name;
  }
  EXPECT_EQ(peer.rows("SELECT id, name FROM pc_rows ORDER BY id"), database());
}
