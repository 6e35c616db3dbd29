// What a rollback gives back on the SQLite DSN: a query without a row log over a static
// scrollable cursor gets back its rows deleted in the transaction (its tree of before
// the first change), in every mode, with rows inserted, changed and deleted around them;
// a commit drops them for good. A second connection checks the database. And a query
// whose changes the journal keeps waits with its close for the end of the transaction,
// even when it was executed again and holds no tree any more.
#include "dbsql/sqlmessages.h"
#include "ram_internal.h"
#include "tran_support.h"

#include <algorithm>

namespace {

// The edits of a case, made inside the transaction on the view "1|one;2|r2;3|r3;4|r4"
// (row 1 written before the start).
enum Edits { DELETE_ONE, INSERT_DELETE_SAME, INSERT_BEFORE_DELETE, UPDATE_DELETE, DELETE_LAST_FIRST, DELETE_WRITTEN };

struct DeleteCase {
  const char* name;
  Edits edits;
  const char* view;  // the view after the edits, in the transaction and after a commit
  const char* committed;
};

const char* const kBefore = "1|one;2|r2;3|r3;4|r4";

const DeleteCase kDeleteCases[] = {
    {"one row", DELETE_ONE, "1|one;3|r3;4|r4", "1|one;3|r3;4|r4"},
    {"a row inserted and deleted", INSERT_DELETE_SAME, kBefore, kBefore},
    {"a row inserted before the deleted one", INSERT_BEFORE_DELETE, "9|nine;1|one;3|r3;4|r4",
     "1|one;3|r3;4|r4;9|nine"},
    {"a changed row and another", UPDATE_DELETE, "2|r2;4|r4", "2|r2;4|r4"},
    {"the last row, then the first", DELETE_LAST_FIRST, "2|r2;3|r3", "2|r2;3|r3"},
    {"the row written before the start", DELETE_WRITTEN, "2|r2;3|r3;4|r4", "2|r2;3|r3;4|r4"},
};

}  // namespace

// Deleting without a row log inside a transaction: the row leaves the view at once; a
// rollback brings every deleted row back where it was, with the values it showed, and the
// database has them again; a commit removes them from both.
TEST_F(TranTest, RowsDeletedWithoutALogComeBackAtRollback) {
  ASSERT_EQ(cmgSetAutoUpdate(con, 2), 0) << errors.lastText();
  if (con->flagsA & (CMG_A_COMMIT_CLOSES | CMG_A_ROLLBACK_CLOSES))
    GTEST_SKIP() << "the driver closes cursors at the end of a transaction";
  for (uint16_t mode : {uint16_t(1), uint16_t(3), uint16_t(6)}) {
    for (const DeleteCase& c : kDeleteCases) {
      for (bool commit : {true, false}) {
        SCOPED_TRACE(std::to_string(mode) + " " + c.name + (commit ? " commit" : " rollback"));
        Table t(con, "tx_deleted", kColumns, 4);
        ASSERT_TRUE(t.ok && peer.ok);
        sql_qry* q = openWithoutLog("SELECT id, name, note FROM tx_deleted ORDER BY id");
        ASSERT_TRUE(q);
        // Written before the start: the cursor does not see it, the tree shows it.
        ASSERT_EQ(update(q, 1, "one"), 0) << errors.lastText();
        ASSERT_EQ(viewWithoutLog(q), kBefore);
        ASSERT_EQ(cmgStartTransaction(con, mode), 0) << errors.lastText();
        switch (c.edits) {
          case DELETE_ONE:
            ASSERT_EQ(remove(q, 2), 0) << errors.lastText();
            break;
          case INSERT_DELETE_SAME:
            ASSERT_EQ(insert(q, 3, 9, "nine"), 0) << errors.lastText();
            ASSERT_EQ(viewWithoutLog(q), "1|one;2|r2;9|nine;3|r3;4|r4");
            ASSERT_EQ(remove(q, 3), 0) << errors.lastText();
            break;
          case INSERT_BEFORE_DELETE:
            ASSERT_EQ(insert(q, 1, 9, "nine"), 0) << errors.lastText();
            ASSERT_EQ(remove(q, 3), 0) << errors.lastText();
            break;
          case UPDATE_DELETE:
            ASSERT_EQ(update(q, 3, "three"), 0) << errors.lastText();
            ASSERT_EQ(remove(q, 3), 0) << errors.lastText();
            ASSERT_EQ(remove(q, 1), 0) << errors.lastText();
            break;
          case DELETE_LAST_FIRST:
            ASSERT_EQ(remove(q, 4), 0) << errors.lastText();
            ASSERT_EQ(remove(q, 1), 0) << errors.lastText();
            break;
          case DELETE_WRITTEN:
            ASSERT_EQ(remove(q, 1), 0) << errors.lastText();
            break;
        }
        EXPECT_EQ(viewWithoutLog(q), c.view);
        // Nothing is seen outside the transaction before its end.
        EXPECT_EQ(stored("tx_deleted"), kBefore);
        ASSERT_EQ(commit ? cmgCommit(con) : cmgRollback(con), 0) << errors.lastText();
        EXPECT_EQ(con->transactionMode, 0);
        EXPECT_EQ(stored("tx_deleted"), commit ? c.committed : kBefore);
        EXPECT_EQ(viewWithoutLog(q), commit ? c.view : kBefore);
        // The view goes on: a later change of its first row finds the row by the keys it
        // shows.
        ASSERT_EQ(update(q, 1, "later"), 0) << errors.lastText();
        ASSERT_EQ(cmgApplyAll(q), 0) << errors.lastText();
        const std::string shown = commit ? c.view : kBefore;
        const std::string after = shown.substr(0, shown.find('|') + 1) + "later" + shown.substr(shown.find(';'));
        EXPECT_EQ(viewWithoutLog(q), after);
        EXPECT_EQ(sqlClose(q), 0) << errors.lastText();
        queries.clear();
      }
    }
  }
}

// A query whose change the journal keeps is marked: its close waits for the end of the
// transaction even when it was executed again (its tree given up), so that the commit
// writes through it and the rollback takes the change back; the end clears the mark and
// closes it for good with every chunk given back. A written change (mode 2) is no kept
// one: that query closes at once.
TEST_F(TranTest, CloseWaitsWhileTheJournalKeepsAChange) {
  const struct {
    uint16_t mode;
    bool commit;
    const char* stored;
  } cases[] = {{1, true, "1|r1;2|two;3|r3;4|r4"},
               {6, true, "1|r1;2|two;3|r3;4|r4"},
               {6, false, kFour},
               {2, true, "1|r1;2|two;3|r3;4|r4"},
               {2, false, kFour}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + (c.commit ? " commit" : " rollback"));
    Table t(con, "tx_close_kept", kColumns, 4);
    ASSERT_TRUE(t.ok && peer.ok);
    const uint32_t before = jxram::chunksInUse();
    sql_qry* other = open("SELECT id, name, note FROM tx_close_kept ORDER BY id");
    sql_qry* q = open("SELECT id, name, note FROM tx_close_kept ORDER BY id");
    ASSERT_TRUE(q && other);
    ASSERT_EQ(cmgStartTransaction(con, c.mode), 0) << errors.lastText();
    ASSERT_EQ(update(q, 2, "two"), 0) << errors.lastText();
    const bool kept = c.mode != 2;
    EXPECT_EQ((q->flags & SQLQ_CHANGES_PENDING) != 0, kept);
    EXPECT_FALSE(other->flags & SQLQ_CHANGES_PENDING);
    uint32_t n = 0;
    ASSERT_EQ(sqlXExecute(q, &n), 0) << errors.lastText();
    EXPECT_EQ(q->pendingTree, nullptr);
    ASSERT_EQ(sqlClose(q), 0) << errors.lastText();
    EXPECT_EQ(linked(con, q), kept);
    queries.erase(std::find(queries.begin(), queries.end(), q));
    ASSERT_EQ(c.commit ? cmgCommit(con) : cmgRollback(con), 0) << errors.lastText();
    EXPECT_FALSE(linked(con, q));
    EXPECT_EQ(stored("tx_close_kept"), c.stored);
    EXPECT_FALSE(other->flags & SQLQ_CHANGES_PENDING);
    EXPECT_EQ(sqlClose(other), 0) << errors.lastText();
    queries.clear();
    EXPECT_EQ(jxram::chunksInUse(), before);
  }
}

// Without a row log the view's values of a row written before the transaction are in
// its written records (a row inserted has no others): a change kept on top of them in
// modes 1 and 6 keeps them, before and after the commit.
TEST_F(TranTest, KeptChangeWithoutALogKeepsTheWrittenValues) {
  ASSERT_EQ(cmgSetAutoUpdate(con, 2), 0) << errors.lastText();
  if (con->flagsA & CMG_A_COMMIT_CLOSES) GTEST_SKIP() << "the driver closes cursors at the end of a transaction";
  for (uint16_t mode : {uint16_t(1), uint16_t(6)}) {
    for (bool inserted : {true, false}) {
      SCOPED_TRACE(std::to_string(mode) + (inserted ? " inserted row" : " updated row"));
      Table t(con, "tx_kept_written", kColumns, 4);
      ASSERT_TRUE(t.ok && peer.ok);
      sql_qry* q = openWithoutLog("SELECT id, name, note FROM tx_kept_written ORDER BY id");
      ASSERT_TRUE(q);
      if (inserted) {
        ASSERT_EQ(sqlOpenSlot(q, 3), 0) << errors.lastText();
        ASSERT_EQ(setColumn(q, 0, 9), 0);
        ASSERT_EQ(setColumn(q, 1, "nine"), 0);
      } else {
        ASSERT_EQ(sqlXFetch(q, 3), 0) << errors.lastText();
        ASSERT_EQ(setColumn(q, 1, "three"), 0);
      }
      ASSERT_EQ(cmgApplyAll(q), 0) << errors.lastText();
      ASSERT_EQ(cmgStartTransaction(con, mode), 0) << errors.lastText();
      ASSERT_EQ(sqlXFetch(q, 3), 0) << errors.lastText();
      ASSERT_EQ(setColumn(q, 2, "noted"), 0);
      uint32_t n = 0;
      ASSERT_EQ(sqlUpdateRecord(q, &n), 0) << errors.lastText();
      const char* const shown = inserted ? "1|r1;2|r2;9|nine;3|r3;4|r4" : "1|r1;2|r2;3|three;4|r4";
      EXPECT_EQ(viewWithoutLog(q), shown);
      ASSERT_EQ(sqlXFetch(q, 3), 0) << errors.lastText();
      EXPECT_EQ(columnText(q, 2), "noted");
      ASSERT_EQ(cmgCommit(con), 0) << errors.lastText();
      EXPECT_EQ(viewWithoutLog(q), shown);
      EXPECT_EQ(peer.rows("SELECT id, name, note FROM tx_kept_written WHERE note IS NOT NULL"),
                inserted ? "9|nine|noted" : "3|three|noted");
      EXPECT_EQ(sqlClose(q), 0) << errors.lastText();
      queries.clear();
    }
  }
}
