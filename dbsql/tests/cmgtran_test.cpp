// Transactions on the SQLite DSN: starting in each mode and the refusals, changes
// written at once (mode 2) or kept and written at commit (modes 1 and 6), a second
// connection that sees them only after the commit, rollbacks that take back what every
// query shows, the close deferred to the end of the transaction, and a commit whose
// kept changes cannot be written. Each case makes and drops a table of its own.
#include "dbsql/sqlmessages.h"
#include "ram_internal.h"
#include "tran_support.h"

#include <algorithm>
#include <random>

// --- starting and the refusals

TEST_F(TranTest, StartStoresTheModeAndRefusesBadInput) {
  struct Case {
    uint16_t asked, stored;
  } cases[] = {{1, 1}, {2, 2}, {3, 2}, {6, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    ASSERT_EQ(cmgStartTransaction(con, c.asked), 0) << errors.lastText();
    EXPECT_EQ(con->transactionMode, c.stored);
    // A second start is refused and the first transaction stays.
    errors.clear();
    EXPECT_EQ(cmgStartTransaction(con, 1), 1);
    EXPECT_EQ(errors.last(), SQLMSG_TRANSACTION_OPEN);
    EXPECT_EQ(con->transactionMode, c.stored);
    ASSERT_EQ(c.asked % 2 ? cmgCommit(con) : cmgRollback(con), 0) << errors.lastText();
    EXPECT_EQ(con->transactionMode, 0);
  }
  for (uint16_t bad : {uint16_t(0), uint16_t(4), uint16_t(5), uint16_t(7), uint16_t(12292)}) {
    errors.clear();
    EXPECT_EQ(cmgStartTransaction(con, bad), 1);
    EXPECT_EQ(errors.last(), SQLMSG_INVALID_VALUE);
    EXPECT_EQ(con->transactionMode, 0);
  }
  // Nothing to end: a clear message, nothing changes.
  for (auto end : {cmgCommit, cmgRollback}) {
    errors.clear();
    EXPECT_EQ(end(con), 1);
    EXPECT_EQ(errors.last(), SQLMSG_NO_TRANSACTION);
    EXPECT_EQ(con->transactionMode, 0);
  }
  EXPECT_EQ(cmgStartTransaction(nullptr, 1), 1);
  EXPECT_EQ(cmgCommit(nullptr), 1);
  EXPECT_EQ(cmgRollback(nullptr), 1);
}

// A delete kept for the commit counts the one row it will delete; the commit deletes
// it.
TEST_F(TranTest, AKeptDeleteCountsItsRow) {
  for (uint16_t mode : {uint16_t(1), uint16_t(6)}) {
    {
      SCOPED_TRACE(mode);
      Table t(con, "tx_count", kColumns, 4);
      ASSERT_TRUE(t.ok && peer.ok);
      sql_qry* q = open("SELECT id, name, note FROM tx_count ORDER BY id");
      ASSERT_TRUE(q);
      ASSERT_EQ(cmgStartTransaction(con, mode), 0) << errors.lastText();
      ASSERT_EQ(sqlXFetch(q, 2), 0) << errors.lastText();
      uint32_t n = 0;
      ASSERT_EQ(sqlDeleteRecord(q, &n), 0) << errors.lastText();
      EXPECT_EQ(n, 1u);
      EXPECT_EQ(stored("tx_count"), kFour);
      ASSERT_EQ(cmgCommit(con), 0) << errors.lastText();
      EXPECT_EQ(stored("tx_count"), "1|r1;3|r3;4|r4");
      EXPECT_EQ(sqlClose(q), 0) << errors.lastText();
      queries.erase(std::find(queries.begin(), queries.end(), q));
    }
  }
}

// --- mode 2: written at once

TEST_F(TranTest, WrittenChangesAreSeenOnlyAfterTheCommit) {
  Table t(con, "tx_written", kColumns, 4);
  ASSERT_TRUE(t.ok && peer.ok);
  sql_qry* q = open("SELECT id, name, note FROM tx_written ORDER BY id");
  ASSERT_TRUE(q);
  ASSERT_EQ(cmgStartTransaction(con, 3), 0) << errors.lastText();
  ASSERT_EQ(update(q, 2, "two"), 0) << errors.lastText();
  ASSERT_EQ(insert(q, 5, 5, "five"), 0) << errors.lastText();
  ASSERT_EQ(remove(q, 1), 0) << errors.lastText();
  EXPECT_EQ(view(q), "2|two;3|r3;4|r4;5|five");
  EXPECT_EQ(stored("tx_written"), kFour);
  ASSERT_EQ(cmgCommit(con), 0) << errors.lastText();
  EXPECT_EQ(con->transactionMode, 0);
  EXPECT_EQ(stored("tx_written"), "2|two;3|r3;4|r4;5|five");
  EXPECT_EQ(view(q), "2|two;3|r3;4|r4;5|five");
  // Autocommit is on again: the next change is in at once.
  ASSERT_EQ(update(q, 1, "deux"), 0) << errors.lastText();
  EXPECT_EQ(stored("tx_written"), "2|deux;3|r3;4|r4;5|five");
}

TEST_F(TranTest, RollbackTakesBackWrittenChangesOfEveryQuery) {
  Table t(con, "tx_back", kColumns, 4);
  ASSERT_TRUE(t.ok && peer.ok);
  sql_qry* a = open("SELECT id, name, note FROM tx_back ORDER BY id");
  sql_qry* b = open("SELECT id, name, note FROM tx_back ORDER BY id");
  ASSERT_TRUE(a && b);
  ASSERT_EQ(cmgStartTransaction(con, 2), 0) << errors.lastText();
  ASSERT_EQ(update(a, 3, "three"), 0) << errors.lastText();
  ASSERT_EQ(remove(b, 4), 0) << errors.lastText();
  ASSERT_EQ(insert(b, 1, 7, "seven"), 0) << errors.lastText();
  EXPECT_EQ(view(a), "1|r1;2|r2;3|three;4|r4");
  EXPECT_EQ(view(b), "7|seven;1|r1;2|r2;3|r3");  // b read its rows before a's change
  ASSERT_EQ(cmgRollback(con), 0) << errors.lastText();
  EXPECT_EQ(con->transactionMode, 0);
  EXPECT_EQ(stored("tx_back"), kFour);
  EXPECT_EQ(view(a), kFour);
  EXPECT_EQ(view(b), kFour);
}

// A row inserted and deleted again in the same transaction, in every mode: the rollback
// leaves the view as it was before the transaction, the commit leaves the row out, and
// the database never has it.
TEST_F(TranTest, RowInsertedAndDeletedInTheTransaction) {
  for (uint16_t mode : {uint16_t(3), uint16_t(1), uint16_t(6)}) {
    for (bool commit : {false, true}) {
      SCOPED_TRACE(std::to_string(mode) + (commit ? " commit" : " rollback"));
      Table t(con, "tx_in_out", kColumns, 4);
      ASSERT_TRUE(t.ok && peer.ok);
      sql_qry* q = open("SELECT id, name, note FROM tx_in_out ORDER BY id");
      ASSERT_TRUE(q);
      ASSERT_EQ(cmgStartTransaction(con, mode), 0) << errors.lastText();
      ASSERT_EQ(update(q, 3, "three"), 0) << errors.lastText();
      ASSERT_EQ(insert(q, 2, 7, "seven"), 0) << errors.lastText();
      EXPECT_EQ(view(q), "1|r1;7|seven;2|r2;3|three;4|r4");
      ASSERT_EQ(remove(q, 2), 0) << errors.lastText();
      EXPECT_EQ(view(q), "1|r1;2|r2;3|three;4|r4");
      ASSERT_EQ(commit ? cmgCommit(con) : cmgRollback(con), 0) << errors.lastText();
      EXPECT_EQ(con->transactionMode, 0);
      const char* const after = commit ? "1|r1;2|r2;3|three;4|r4" : kFour;
      EXPECT_EQ(view(q), after);
      EXPECT_EQ(stored("tx_in_out"), after);
      EXPECT_EQ(sqlClose(q), 0) << errors.lastText();
      queries.clear();
    }
  }
}

// --- modes 1 and 6: kept and written at commit

TEST_F(TranTest, KeptChangesAreWrittenAtCommit) {
  for (uint16_t mode : {uint16_t(1), uint16_t(6)}) {
    SCOPED_TRACE(mode);
    Table t(con, "tx_kept", kColumns, 4);
    ASSERT_TRUE(t.ok && peer.ok);
    sql_qry* q = open("SELECT id, name, note FROM tx_kept ORDER BY id");
    ASSERT_TRUE(q);
    ASSERT_EQ(cmgStartTransaction(con, mode), 0) << errors.lastText();
    // A row changed twice (its key too), a new row, a row deleted, a new row changed
    // and a new row deleted again.
    ASSERT_EQ(update(q, 2, "two"), 0) << errors.lastText();
    uint32_t n = 0;
    ASSERT_EQ(sqlXFetch(q, 2), 0);
    ASSERT_EQ(setColumn(q, 0, 20), 0);
    ASSERT_EQ(setColumn(q, 1, "twenty"), 0);
    ASSERT_EQ(sqlUpdateRecord(q, &n), 0) << errors.lastText();
    ASSERT_EQ(insert(q, 5, 9, "nine"), 0) << errors.lastText();
    ASSERT_EQ(remove(q, 3), 0) << errors.lastText();
    ASSERT_EQ(insert(q, 1, 8, "eight"), 0) << errors.lastText();
    ASSERT_EQ(update(q, 1, "huit"), 0) << errors.lastText();
    ASSERT_EQ(insert(q, 2, 6, "six"), 0) << errors.lastText();
    ASSERT_EQ(remove(q, 2), 0) << errors.lastText();
    const char* const after = "8|huit;1|r1;20|twenty;4|r4;9|nine";
    EXPECT_EQ(view(q), after);
    // Nothing was sent yet.
    EXPECT_EQ(stored("tx_kept"), kFour);
    ASSERT_EQ(cmgCommit(con), 0) << errors.lastText();
    EXPECT_EQ(con->transactionMode, 0);
    EXPECT_EQ(stored("tx_kept"), "1|r1;4|r4;8|huit;9|nine;20|twenty");
    EXPECT_EQ(view(q), after);
    // The rows are the database's now: a later change finds them.
    ASSERT_EQ(update(q, 3, "vingt"), 0) << errors.lastText();
    EXPECT_EQ(stored("tx_kept"), "1|r1;4|r4;8|huit;9|nine;20|vingt");
    EXPECT_EQ(sqlClose(q), 0) << errors.lastText();
    queries.clear();
  }
}

TEST_F(TranTest, RollbackTakesBackKeptChanges) {
  for (uint16_t mode : {uint16_t(1), uint16_t(6)}) {
    SCOPED_TRACE(mode);
    Table t(con, "tx_kept_back", kColumns, 4);
    ASSERT_TRUE(t.ok && peer.ok);
    sql_qry* a = open("SELECT id, name, note FROM tx_kept_back ORDER BY id");
    sql_qry* b = open("SELECT id, name, note FROM tx_kept_back ORDER BY id DESC");
    ASSERT_TRUE(a && b);
    ASSERT_EQ(cmgStartTransaction(con, mode), 0) << errors.lastText();
    ASSERT_EQ(update(a, 1, "one"), 0) << errors.lastText();
    ASSERT_EQ(insert(a, 3, 5, "five"), 0) << errors.lastText();
    ASSERT_EQ(remove(b, 1), 0) << errors.lastText();
    // A row inserted and deleted in the same transaction.
    ASSERT_EQ(insert(b, 2, 6, "six"), 0) << errors.lastText();
    ASSERT_EQ(remove(b, 2), 0) << errors.lastText();
    EXPECT_EQ(view(a), "1|one;2|r2;5|five;3|r3;4|r4");
    EXPECT_EQ(view(b), "3|r3;2|r2;1|r1");
    ASSERT_EQ(cmgRollback(con), 0) << errors.lastText();
    EXPECT_EQ(view(a), kFour);
    EXPECT_EQ(view(b), "4|r4;3|r3;2|r2;1|r1");
    EXPECT_EQ(stored("tx_kept_back"), kFour);
    // The next transaction starts from a clean state.
    ASSERT_EQ(cmgStartTransaction(con, mode), 0) << errors.lastText();
    ASSERT_EQ(update(a, 4, "four"), 0) << errors.lastText();
    ASSERT_EQ(cmgCommit(con), 0) << errors.lastText();
    EXPECT_EQ(stored("tx_kept_back"), "1|r1;2|r2;3|r3;4|four");
    for (sql_qry* q : queries) EXPECT_EQ(sqlClose(q), 0) << errors.lastText();
    queries.clear();
  }
}

// A kept change the database refuses at commit: nothing is committed, the transaction
// stays open with its changes until the rollback takes them back.
TEST_F(TranTest, CommitWhoseWriteFailsCommitsNothing) {
  Table t(con, "tx_refused", kColumns, 4);
  ASSERT_TRUE(t.ok && peer.ok);
  sql_qry* q = open("SELECT id, name, note FROM tx_refused ORDER BY id");
  ASSERT_TRUE(q);
  ASSERT_EQ(cmgStartTransaction(con, 1), 0) << errors.lastText();
  ASSERT_EQ(update(q, 1, "one"), 0) << errors.lastText();
  ASSERT_EQ(insert(q, 5, 2, "two again"), 0) << errors.lastText();  // a key the table has
  errors.clear();
  EXPECT_EQ(cmgCommit(con), 1);
  const std::vector<unsigned short> got = errors.numbers();
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got.back(), SQLMSG_NOTHING_COMMITTED);
  EXPECT_TRUE(std::count(got.begin(), got.end(), SQLMSG_DRIVER_ERROR) ||
              std::count(got.begin(), got.end(), SQLMSG_DRIVER_NATIVE))
      << errors.lastText();
  EXPECT_EQ(con->transactionMode, 1);
  EXPECT_EQ(stored("tx_refused"), kFour);
  EXPECT_EQ(view(q), "1|one;2|r2;3|r3;4|r4;2|two again");
  ASSERT_EQ(cmgRollback(con), 0) << errors.lastText();
  EXPECT_EQ(con->transactionMode, 0);
  EXPECT_EQ(view(q), kFour);
  EXPECT_EQ(stored("tx_refused"), kFour);
}

// --- the close deferred to the end of the transaction

TEST_F(TranTest, CloseWaitsForTheEndOfTheTransaction) {
  Table t(con, "tx_close", kColumns, 4);
  ASSERT_TRUE(t.ok && peer.ok);
  for (bool commit : {true, false}) {
    SCOPED_TRACE(commit ? "commit" : "rollback");
    const uint32_t before = jxram::chunksInUse();
    sql_qry* q = open("SELECT id, name, note FROM tx_close ORDER BY id");
    ASSERT_TRUE(q);
    ASSERT_EQ(cmgStartTransaction(con, 6), 0) << errors.lastText();
    ASSERT_EQ(update(q, 2, commit ? "two" : "deux"), 0) << errors.lastText();
    ASSERT_EQ(sqlClose(q), 0) << errors.lastText();
    EXPECT_TRUE(linked(con, q));
    EXPECT_TRUE(q->flags & SQLQ_CLOSE_DEFERRED);
    EXPECT_EQ(q->hstmt, nullptr);
    for (auto close : {sqlClose, sqlCloseForReExecute, sqlCloseQuery}) {
      EXPECT_EQ(close(q), 0);
      EXPECT_TRUE(linked(con, q));
    }
    ASSERT_EQ(commit ? cmgCommit(con) : cmgRollback(con), 0) << errors.lastText();
    EXPECT_FALSE(linked(con, q));
    queries.clear();
    EXPECT_EQ(stored("tx_close"), "1|r1;2|two;3|r3;4|r4");
    EXPECT_EQ(jxram::chunksInUse(), before);
  }
}

// The journal's blocks hold 1024 records each: a transaction that fills more than one.
TEST_F(TranTest, KeptChangesFillSeveralBlocks) {
  Table t(con, "tx_many", kColumns, 0);
  ASSERT_TRUE(t.ok && peer.ok);
  sql_qry* q = executedQuery(con, "SELECT id, name, note FROM tx_many ORDER BY id", 3);
  ASSERT_TRUE(q) << errors.lastText();
  queries.push_back(q);
  ASSERT_EQ(cmgStartTransaction(con, 6), 0) << errors.lastText();
  const int32_t rows = 2100;
  for (int32_t i = 1; i <= rows; ++i) ASSERT_EQ(insert(q, i, i, "n" + std::to_string(i)), 0) << errors.lastText();
  EXPECT_EQ(peer.rows("SELECT COUNT(*) FROM tx_many"), "0");
  ASSERT_EQ(cmgCommit(con), 0) << errors.lastText();
  EXPECT_EQ(peer.rows("SELECT COUNT(*), MIN(id), MAX(id) FROM tx_many"), "2100|1|2100");
}

// --- allocation failures

// Keeping a change and committing with every allocation failing in turn: a failed keep
// leaves the row as it was and nothing allocated; a failed commit leaves the database
// without any of the changes and the transaction open, and the next commit writes them.
TEST_F(TranTest, AllocationFailuresLeaveNothingHalfDone) {
  Table t(con, "tx_alloc", kColumns, 4);
  ASSERT_TRUE(t.ok && peer.ok);
  sql_qry* q = open("SELECT id, name, note FROM tx_alloc ORDER BY id");
  ASSERT_TRUE(q);
  ASSERT_EQ(sqlChooseKeyColumns(q, 1), 0) << errors.lastText();
  ASSERT_EQ(cmgStartTransaction(con, 6), 0) << errors.lastText();
  // The first kept change makes the journal and the tree, which stay.
  ASSERT_EQ(update(q, 1, "one"), 0) << errors.lastText();
  int failures = 0;
  bool kept = false;
  for (int skip = 0; skip < 200 && !kept; ++skip) {
    ASSERT_EQ(sqlXFetch(q, 2), 0) << errors.lastText();
    ASSERT_EQ(setColumn(q, 1, "two"), 0);
    ASSERT_EQ(setColumn(q, 2, std::string(280, 'n')), 0);
    const uint32_t before = jxram::chunksInUse();
    uint32_t n = 0;
    jxram::failHeapAllocs(skip, 1);
    const JxStatus st = sqlUpdateRecord(q, &n);
    jxram::failHeapAllocs(0, 0);
    if (!st) {
      kept = true;
      break;
    }
    ++failures;
    errors.clear();
    ASSERT_LE(jxram::chunksInUse(), before) << "skip " << skip;
    ASSERT_EQ(cmgUndoRow(q, 2), 0) << errors.lastText();
    ASSERT_EQ(view(q), "1|one;2|r2;3|r3;4|r4") << "skip " << skip;
  }
  ASSERT_TRUE(kept) << errors.lastText();
  EXPECT_GE(failures, 2);
  ASSERT_EQ(view(q), "1|one;2|two;3|r3;4|r4");

  failures = 0;
  bool committed = false;
  for (int skip = 0; skip < 400 && !committed; ++skip) {
    jxram::failHeapAllocs(skip, 1);
    const JxStatus st = cmgCommit(con);
    jxram::failHeapAllocs(0, 0);
    // A failure after the database committed (a query not told) ends the transaction.
    if (!st || con->transactionMode == 0) {
      committed = true;
      break;
    }
    ++failures;
    errors.clear();
    ASSERT_EQ(con->transactionMode, 6) << "skip " << skip;
    ASSERT_EQ(stored("tx_alloc"), kFour) << "skip " << skip;
  }
  ASSERT_TRUE(committed) << errors.lastText();
  EXPECT_GE(failures, 1);
  EXPECT_EQ(con->transactionMode, 0);
  EXPECT_EQ(stored("tx_alloc"), "1|one;2|two;3|r3;4|r4");
  EXPECT_EQ(view(q), "1|one;2|two;3|r3;4|r4");
}

// --- rows held back under deferred auto update, inside a transaction

// Held-back rows written by cmgApplyAll in a transaction that keeps its changes go into
// the journal (a held-back new row keeps its one place in the view) and reach the
// database at commit; a rollback takes them back.
TEST_F(TranTest, HeldRowsAppliedInAKeepingTransactionAreKept) {
  ASSERT_EQ(cmgSetAutoUpdate(con, 2), 0) << errors.lastText();
  for (uint16_t mode : {uint16_t(1), uint16_t(6)}) {
    for (bool commit : {true, false}) {
      SCOPED_TRACE(std::to_string(mode) + (commit ? " commit" : " rollback"));
      Table t(con, "tx_held", kColumns, 4);
      ASSERT_TRUE(t.ok && peer.ok);
      sql_qry* q = open("SELECT id, name, note FROM tx_held ORDER BY id");
      ASSERT_TRUE(q);
      ASSERT_TRUE(q->flags & SQLQ_DEFERRED_UPDATE);
      ASSERT_EQ(cmgStartTransaction(con, mode), 0) << errors.lastText();
      ASSERT_EQ(sqlXFetch(q, 2), 0) << errors.lastText();
      ASSERT_EQ(setColumn(q, 1, "two"), 0);
      ASSERT_EQ(sqlOpenSlot(q, 4), 0) << errors.lastText();
      ASSERT_EQ(setColumn(q, 0, 7), 0);
      ASSERT_EQ(setColumn(q, 1, "seven"), 0);
      ASSERT_EQ(sqlFinishEdit(q), 0) << errors.lastText();
      EXPECT_EQ(con->journal, nullptr);
      ASSERT_EQ(cmgApplyAll(q), 0) << errors.lastText();
      // Kept, not written: the journal has them and the mode is as it was.
      EXPECT_NE(con->journal, nullptr);
      EXPECT_EQ(con->transactionMode, mode);
      EXPECT_EQ(view(q), "1|r1;2|two;3|r3;7|seven;4|r4");
      uint32_t newRow = 0, changed = 0;
      ASSERT_EQ(sqlRowState(q, 2, &newRow, &changed), 0);
      EXPECT_EQ(changed, 0u);  // no longer held back
      ASSERT_EQ(remove(q, 5), 0) << errors.lastText();
      const char* const after = "1|r1;2|two;3|r3;7|seven";
      EXPECT_EQ(view(q), after);
      EXPECT_EQ(stored("tx_held"), kFour);
      ASSERT_EQ(commit ? cmgCommit(con) : cmgRollback(con), 0) << errors.lastText();
      EXPECT_EQ(con->transactionMode, 0);
      EXPECT_EQ(view(q), commit ? after : kFour);
      EXPECT_EQ(stored("tx_held"), commit ? "1|r1;2|two;3|r3;7|seven" : kFour);
      EXPECT_EQ(sqlClose(q), 0) << errors.lastText();
      queries.clear();
    }
  }
}

// A row that cannot be held back (memory) takes back its own change to the view only:
// a row held back earlier in the transaction stays as it is shown.
TEST_F(TranTest, FailedHoldLeavesTheTransactionsEarlierRows) {
  ASSERT_EQ(cmgSetAutoUpdate(con, 2), 0) << errors.lastText();
  Table t(con, "tx_hold_fail", kColumns, 4);
  ASSERT_TRUE(t.ok && peer.ok);
  sql_qry* q = open("SELECT id, name, note FROM tx_hold_fail ORDER BY id");
  ASSERT_TRUE(q);
  ASSERT_EQ(sqlChooseKeyColumns(q, 1), 0) << errors.lastText();
  ASSERT_EQ(cmgStartTransaction(con, 2), 0) << errors.lastText();
  ASSERT_EQ(setColumn(q, 1, "one"), 0);
  ASSERT_EQ(sqlXFetch(q, 3), 0) << errors.lastText();  // row 1 held back
  int failures = 0;
  bool held = false;
  for (int skip = 0; skip < 200 && !held; ++skip) {
    ASSERT_EQ(sqlXFetch(q, 3), 0) << errors.lastText();
    ASSERT_EQ(setColumn(q, 1, "three"), 0);
    jxram::failHeapAllocs(skip, 1);
    const JxStatus st = sqlFinishEdit(q);
    jxram::failHeapAllocs(0, 0);
    if (!st) {
      held = true;
      break;
    }
    ++failures;
    errors.clear();
    // The edit waits and is held back by the next try; row 1 is as the program left it.
    ASSERT_EQ(sqlFinishEdit(q), 0) << errors.lastText() << " skip " << skip;
    ASSERT_EQ(view(q), "1|one;2|r2;3|three;4|r4") << "skip " << skip;
    ASSERT_EQ(cmgUndoRow(q, 3), 0) << errors.lastText();
    ASSERT_EQ(view(q), "1|one;2|r2;3|r3;4|r4") << "skip " << skip;
  }
  ASSERT_TRUE(held) << errors.lastText();
  EXPECT_GE(failures, 1);
  EXPECT_EQ(view(q), "1|one;2|r2;3|three;4|r4");
  ASSERT_EQ(cmgRollback(con), 0) << errors.lastText();
  EXPECT_EQ(view(q), kFour);
  EXPECT_EQ(stored("tx_hold_fail"), kFour);
}

// A fixed-seed run of held-back edits, applies and undos, with transactions of every
// mode started, committed and rolled back, against a model of the view, of what the
// transaction has and of what is committed (a second connection reads it). Held-back
// rows are written before half the starts; the others start with rows held back. A
// second query reads the table at each start and shows the same rows at the end. The
// run is made on a query with a row log and on one without, over a static scrollable
// cursor, whose rows deleted in a transaction come back at its rollback.
class TranRandomTest : public TranTest {
 protected:
  void run(bool withLog);
};

TEST_F(TranRandomTest, RandomRunWithTransactionsAgreesWithTheModel) {
  const struct {
    const char* name;
    bool withLog;
  } cases[] = {{"with a row log", true}, {"without a row log", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.withLog && (con->flagsA & CMG_A_COMMIT_CLOSES)) {
      // The run reads the view after each end, which such a driver takes away.
      Table t(con, "tx_random_closed", kColumns, 4);
      ASSERT_TRUE(t.ok && peer.ok);
      sql_qry* q = openWithoutLog("SELECT id, name, note FROM tx_random_closed ORDER BY id");
      ASSERT_TRUE(q);
      ASSERT_EQ(cmgStartTransaction(con, 1), 0) << errors.lastText();
      ASSERT_EQ(cmgCommit(con), 0) << errors.lastText();
      expectCursorClosed(q);
      continue;
    }
    run(c.withLog);
    if (HasFatalFailure()) return;
  }
}

void TranRandomTest::run(bool withLog) {
  ASSERT_EQ(cmgSetAutoUpdate(con, 2), 0) << errors.lastText();
  Table t(con, "tx_random", kColumns, 10);
  ASSERT_TRUE(t.ok && peer.ok);
  const char* const text = "SELECT id, name, note FROM tx_random ORDER BY id";
  sql_qry* q = withLog ? open(text) : openWithoutLog(text);
  ASSERT_TRUE(q);
  auto viewOfQ = [&]() { return withLog ? view(q) : viewWithoutLog(q); };
  // A row of the model: as the view shows it (or deleted in the open transaction), as
  // the transaction has it (id 0: not there) and as committed (id 0: not there).
  struct Row {
    int id;
    std::string name;
    bool inView;
    int txId;
    std::string txName;
    int stId;
    std::string stName;
  };
  std::vector<Row> model;
  for (int i = 1; i <= 10; ++i) {
    const std::string name = "r" + std::to_string(i);
    model.push_back({i, name, true, i, name, i, name});
  }
  auto committed = [&]() {
    std::vector<std::pair<int, std::string>> rows;
    for (const Row& r : model)
      if (r.stId) rows.push_back({r.stId, r.stName});
    std::sort(rows.begin(), rows.end());
    std::string out;
    for (auto& r : rows) out += (out.empty() ? "" : ";") + std::to_string(r.first) + "|" + r.second;
    return out;
  };
  auto expectedView = [&]() {
    std::string out;
    for (const Row& r : model)
      if (r.inView) out += (out.empty() ? "" : ";") + std::to_string(r.id) + "|" + r.name;
    return out;
  };
  // The model's index of view row r (1-based); model.size() for the place behind the last.
  auto at = [&](uint32_t r) {
    uint32_t seen = 0;
    for (size_t i = 0; i < model.size(); ++i)
      if (model[i].inView && ++seen == r) return i;
    return model.size();
  };
  auto applyAll = [&](bool open) {
    for (Row& m : model) {
      if (!m.inView) continue;
      m.txId = m.id;
      m.txName = m.name;
      if (open) continue;
      m.stId = m.id;
      m.stName = m.name;
    }
  };
  sql_qry* reader = nullptr;
  std::string readerRows;
  auto closeReader = [&]() {
    EXPECT_EQ(sqlClose(reader), 0) << errors.lastText();
    queries.erase(std::find(queries.begin(), queries.end(), reader));
    reader = nullptr;
  };
  std::mt19937 rng(127);
  int nextId = 100;
  int starts = 0, commits = 0, rollbacks = 0;
  for (int step = 0; step < 150; ++step) {
    const bool open = con->transactionMode != 0;
    uint32_t n = 0;
    for (const Row& m : model) n += m.inView;
    // Edits 0 to 9; start, commit and rollback twice as likely as one edit each.
    const int pick = rng() % 16;
    const int op = pick < 10 ? pick : 10 + (pick - 10) / 2;
    const uint32_t r = n ? 1 + rng() % n : 0;
    SCOPED_TRACE("step " + std::to_string(step) + " op " + std::to_string(op) + " row " + std::to_string(r) +
                 " mode " + std::to_string(con->transactionMode));
    if (op < 4 && n) {
      ASSERT_EQ(sqlXFetch(q, r), 0) << errors.lastText();
      const std::string name = "u" + std::to_string(step);
      ASSERT_EQ(setColumn(q, 1, name), 0);
      model[at(r)].name = name;
    } else if (op < 6) {
      const uint32_t place = 1 + rng() % (n + 1);
      ASSERT_EQ(sqlOpenSlot(q, place), 0) << errors.lastText();
      const int id = nextId++;
      const std::string name = "n" + std::to_string(step);
      ASSERT_EQ(setColumn(q, 0, id), 0);
      ASSERT_EQ(setColumn(q, 1, name), 0);
      model.insert(model.begin() + at(place), Row{id, name, true, 0, "", 0, ""});
    } else if (op == 6 && n) {
      ASSERT_EQ(remove(q, r), 0) << errors.lastText();
      const size_t i = at(r);
      if (!model[i].txId || !open) {
        model.erase(model.begin() + i);
      } else {
        model[i].inView = false;
        model[i].txId = 0;
      }
    } else if (op == 7 && n) {
      ASSERT_EQ(sqlXFetch(q, 1), 0) << errors.lastText();
      ASSERT_EQ(cmgUndoRow(q, r), 0) << errors.lastText();
      const size_t i = at(r);
      if (!model[i].txId)
        model.erase(model.begin() + i);
      else
        model[i].name = model[i].txName;
    } else if (op == 8) {
      ASSERT_EQ(cmgApplyAll(q), 0) << errors.lastText();
      applyAll(open);
    } else if (op == 9 && step % 3 == 0) {
      ASSERT_EQ(cmgUndoAll(q), 0) << errors.lastText();
      std::vector<Row> kept;
      for (Row& m : model) {
        if (m.inView && !m.txId) continue;
        m.name = m.txName;
        kept.push_back(m);
      }
      model = kept;
    } else if (op == 10 && !open) {
      // Half the starts leave the rows held back so far as they are.
      if (rng() % 2) {
        ASSERT_EQ(cmgApplyAll(q), 0) << errors.lastText();
        applyAll(false);
      }
      const uint16_t modes[] = {1, 3, 6};
      const uint16_t mode = modes[rng() % 3];
      ASSERT_EQ(cmgStartTransaction(con, mode), 0) << errors.lastText();
      ASSERT_EQ(con->transactionMode, mode == 3 ? 2 : mode);
      ++starts;
      // A second query of the connection, reading the table as the transaction starts:
      // it changes nothing and keeps its rows through the end.
      reader = this->open("SELECT id, name, note FROM tx_random ORDER BY id");
      ASSERT_TRUE(reader);
      readerRows = view(reader);
      ASSERT_EQ(readerRows, committed());
    } else if (op == 11 && open) {
      ASSERT_EQ(cmgCommit(con), 0) << errors.lastText();
      ++commits;
      ASSERT_EQ(view(reader), readerRows);
      closeReader();
      std::vector<Row> kept;
      for (Row& m : model) {
        m.stId = m.txId;
        m.stName = m.txName;
        if (m.inView || m.txId) kept.push_back(m);
      }
      model = kept;
    } else if (op == 12 && open) {
      ASSERT_EQ(cmgRollback(con), 0) << errors.lastText();
      ++rollbacks;
      ASSERT_EQ(view(reader), readerRows);
      closeReader();
      std::vector<Row> kept;
      for (Row& m : model) {
        if (!m.stId) continue;
        kept.push_back({m.stId, m.stName, true, m.stId, m.stName, m.stId, m.stName});
      }
      model = kept;
    }
    ASSERT_EQ(viewOfQ(), expectedView());
    ASSERT_EQ(stored("tx_random"), committed());
  }
  if (con->transactionMode) {
    ASSERT_EQ(cmgCommit(con), 0) << errors.lastText();
    ++commits;
    for (Row& m : model) {
      m.stId = m.txId;
      m.stName = m.txName;
    }
  }
  EXPECT_EQ(stored("tx_random"), committed());
  EXPECT_GE(commits, 3);
  EXPECT_GE(rollbacks, 3);
  EXPECT_EQ(starts, commits + rollbacks);
  EXPECT_EQ(sqlClose(q), 0) << errors.lastText();
  queries.erase(std::find(queries.begin(), queries.end(), q));
}

// In mode 6 a row's kept changes are written at commit as one; a change held back on
// top of them waits for cmgApplyAll and is not written by the commit.
TEST_F(TranTest, MergedCommitLeavesLaterHeldChangesWaiting) {
  ASSERT_EQ(cmgSetAutoUpdate(con, 2), 0) << errors.lastText();
  Table t(con, "tx_held_top", kColumns, 4);
  ASSERT_TRUE(t.ok && peer.ok);
  sql_qry* q = open("SELECT id, name, note FROM tx_held_top ORDER BY id");
  ASSERT_TRUE(q);
  ASSERT_EQ(cmgStartTransaction(con, 6), 0) << errors.lastText();
  ASSERT_EQ(sqlXFetch(q, 2), 0) << errors.lastText();
  ASSERT_EQ(setColumn(q, 1, "two"), 0);
  ASSERT_EQ(cmgApplyAll(q), 0) << errors.lastText();
  ASSERT_EQ(sqlXFetch(q, 2), 0) << errors.lastText();
  ASSERT_EQ(setColumn(q, 1, "deux"), 0);
  ASSERT_EQ(sqlXFetch(q, 1), 0) << errors.lastText();  // held back over the kept change
  ASSERT_EQ(cmgCommit(con), 0) << errors.lastText();
  EXPECT_EQ(stored("tx_held_top"), "1|r1;2|two;3|r3;4|r4");
  EXPECT_EQ(view(q), "1|r1;2|deux;3|r3;4|r4");
  uint32_t newRow = 0, changed = 0;
  ASSERT_EQ(sqlRowState(q, 2, &newRow, &changed), 0);
  EXPECT_EQ(changed, 1u);
  ASSERT_EQ(cmgApplyAll(q), 0) << errors.lastText();
  EXPECT_EQ(stored("tx_held_top"), "1|r1;2|deux;3|r3;4|r4");
}

// A query executed again inside a transaction: the changes it kept stay in the journal
// (the commit writes them, a rollback drops them), and the old rows' log journal is not
// replayed on the new rows.
TEST_F(TranTest, ReExecutedQueryLeavesItsKeptChangesToTheJournal) {
  for (uint16_t mode : {uint16_t(6), uint16_t(1), uint16_t(2)}) {
    for (bool commit : {true, false}) {
      SCOPED_TRACE(std::to_string(mode) + (commit ? " commit" : " rollback"));
      Table t(con, "tx_reexec", kColumns, 4);
      ASSERT_TRUE(t.ok && peer.ok);
      sql_qry* q = open("SELECT id, name, note FROM tx_reexec ORDER BY id");
      ASSERT_TRUE(q);
      ASSERT_EQ(cmgStartTransaction(con, mode), 0) << errors.lastText();
      ASSERT_EQ(update(q, 2, "two"), 0) << errors.lastText();
      ASSERT_EQ(insert(q, 5, 5, "five"), 0) << errors.lastText();
      ASSERT_EQ(remove(q, 1), 0) << errors.lastText();
      uint32_t n = 0;
      ASSERT_EQ(sqlXExecute(q, &n), 0) << errors.lastText();
      ASSERT_EQ(sqlReadToRowNum(q, 2147483647u), 0) << errors.lastText();
      EXPECT_EQ(q->pendingTree, nullptr);
      // The rows as the database has them in the transaction.
      EXPECT_EQ(view(q), mode == 2 ? "2|two;3|r3;4|r4;5|five" : kFour);
      ASSERT_EQ(commit ? cmgCommit(con) : cmgRollback(con), 0) << errors.lastText();
      const char* const written = "2|two;3|r3;4|r4;5|five";
      EXPECT_EQ(stored("tx_reexec"), commit ? written : kFour);
      ASSERT_EQ(sqlXExecute(q, &n), 0) << errors.lastText();
      ASSERT_EQ(sqlReadToRowNum(q, 2147483647u), 0) << errors.lastText();
      EXPECT_EQ(view(q), commit ? written : kFour);
      EXPECT_EQ(sqlClose(q), 0) << errors.lastText();
      queries.clear();
    }
  }
}

// A query without a row log over a static scrollable cursor shows its written rows
// through its tree: a rollback takes the transaction's writes out of the view again,
// a commit keeps them.
TEST_F(TranTest, ViewWithoutALogFollowsTheEndOfTheTransaction) {
  ASSERT_EQ(cmgSetAutoUpdate(con, 2), 0) << errors.lastText();
  for (bool commit : {true, false}) {
    SCOPED_TRACE(commit ? "commit" : "rollback");
    Table t(con, "tx_nolog", kColumns, 4);
    ASSERT_TRUE(t.ok && peer.ok);
    sql_qry* q = openWithoutLog("SELECT id, name, note FROM tx_nolog ORDER BY id");
    ASSERT_TRUE(q);
    auto cursorView = [&]() { return viewWithoutLog(q); };
    // A row written before the transaction stays as written.
    ASSERT_EQ(sqlXFetch(q, 1), 0) << errors.lastText();
    ASSERT_EQ(setColumn(q, 1, "one"), 0);
    ASSERT_EQ(cmgApplyAll(q), 0) << errors.lastText();
    ASSERT_EQ(cmgStartTransaction(con, 2), 0) << errors.lastText();
    ASSERT_EQ(sqlXFetch(q, 1), 0) << errors.lastText();
    ASSERT_EQ(setColumn(q, 1, "un"), 0);
    ASSERT_EQ(sqlXFetch(q, 3), 0) << errors.lastText();
    ASSERT_EQ(setColumn(q, 1, "three"), 0);
    ASSERT_EQ(sqlOpenSlot(q, 3), 0) << errors.lastText();
    ASSERT_EQ(setColumn(q, 0, 9), 0);
    ASSERT_EQ(setColumn(q, 1, "nine"), 0);
    ASSERT_EQ(cmgApplyAll(q), 0) << errors.lastText();
    ASSERT_EQ(sqlXFetch(q, 4), 0) << errors.lastText();
    ASSERT_EQ(setColumn(q, 1, "trois"), 0);
    ASSERT_EQ(cmgApplyAll(q), 0) << errors.lastText();
    const char* const written = "1|un;2|r2;9|nine;3|trois;4|r4";
    EXPECT_EQ(cursorView(), written);
    // A deleted row leaves the view; a rollback brings it back.
    ASSERT_EQ(remove(q, 2), 0) << errors.lastText();
    const char* const deleted = "1|un;9|nine;3|trois;4|r4";
    EXPECT_EQ(cursorView(), deleted);
    ASSERT_EQ(commit ? cmgCommit(con) : cmgRollback(con), 0) << errors.lastText();
    EXPECT_EQ(stored("tx_nolog"), commit ? "1|un;3|trois;4|r4;9|nine" : "1|one;2|r2;3|r3;4|r4");
    if (!(con->flagsA & (commit ? CMG_A_COMMIT_CLOSES : CMG_A_ROLLBACK_CLOSES))) {
      EXPECT_EQ(cursorView(), commit ? deleted : "1|one;2|r2;3|r3;4|r4");
    } else {
      expectCursorClosed(q);
    }
    EXPECT_EQ(sqlClose(q), 0) << errors.lastText();
    queries.clear();
  }
}

// Rows held back before the transaction started, then left alone, written, undone or
// deleted inside it: the rollback takes back every held-back change with the
// transaction's, so the view is what the database has and nothing stays held back.
TEST_F(TranTest, RollbackDropsRowsHeldBeforeTheStart) {
  ASSERT_EQ(cmgSetAutoUpdate(con, 2), 0) << errors.lastText();
  enum Inside { NOTHING, APPLY, UNDO, DELETE_HELD, OTHER_EDITS };
  const char* const names[] = {"nothing", "apply", "undo", "delete held", "other edits"};
  for (uint16_t mode : {uint16_t(1), uint16_t(3), uint16_t(6)}) {
    for (Inside inside : {NOTHING, APPLY, UNDO, DELETE_HELD, OTHER_EDITS}) {
      SCOPED_TRACE(std::to_string(mode) + " " + names[inside]);
      Table t(con, "tx_held_before", kColumns, 4);
      ASSERT_TRUE(t.ok && peer.ok);
      sql_qry* q = open("SELECT id, name, note FROM tx_held_before ORDER BY id");
      ASSERT_TRUE(q);
      // Row 2 changed and a new row at 4, both held back.
      ASSERT_EQ(sqlXFetch(q, 2), 0) << errors.lastText();
      ASSERT_EQ(setColumn(q, 1, "two"), 0);
      ASSERT_EQ(sqlOpenSlot(q, 4), 0) << errors.lastText();
      ASSERT_EQ(setColumn(q, 0, 7), 0);
      ASSERT_EQ(setColumn(q, 1, "seven"), 0);
      ASSERT_EQ(sqlFinishEdit(q), 0) << errors.lastText();
      ASSERT_EQ(view(q), "1|r1;2|two;3|r3;7|seven;4|r4");
      ASSERT_EQ(cmgStartTransaction(con, mode), 0) << errors.lastText();
      switch (inside) {
        case NOTHING:
          break;
        case APPLY:
          ASSERT_EQ(cmgApplyAll(q), 0) << errors.lastText();
          break;
        case UNDO:
          ASSERT_EQ(cmgUndoRow(q, 2), 0) << errors.lastText();
          ASSERT_EQ(cmgUndoRow(q, 4), 0) << errors.lastText();
          ASSERT_EQ(view(q), kFour);
          break;
        case DELETE_HELD:
          ASSERT_EQ(remove(q, 4), 0) << errors.lastText();
          ASSERT_EQ(remove(q, 2), 0) << errors.lastText();
          ASSERT_EQ(view(q), "1|r1;3|r3;4|r4");
          break;
        case OTHER_EDITS:
          ASSERT_EQ(insert(q, 1, 9, "nine"), 0) << errors.lastText();
          ASSERT_EQ(remove(q, 4), 0) << errors.lastText();  // r3
          ASSERT_EQ(sqlXFetch(q, 5), 0) << errors.lastText();
          ASSERT_EQ(setColumn(q, 1, "four"), 0);
          ASSERT_EQ(sqlFinishEdit(q), 0) << errors.lastText();
          ASSERT_EQ(view(q), "9|nine;1|r1;2|two;7|seven;4|four");
          break;
      }
      ASSERT_EQ(cmgRollback(con), 0) << errors.lastText();
      EXPECT_EQ(view(q), kFour);
      EXPECT_EQ(stored("tx_held_before"), kFour);
      for (uint32_t r = 1; r <= 4; ++r) {
        uint32_t newRow = 0, changed = 0;
        ASSERT_EQ(sqlRowState(q, r, &newRow, &changed), 0) << errors.lastText();
        EXPECT_EQ(newRow + changed, 0u) << "row " << r;
      }
      // Nothing is held back any more: writing all writes nothing.
      ASSERT_EQ(cmgApplyAll(q), 0) << errors.lastText();
      EXPECT_EQ(stored("tx_held_before"), kFour);
      // The view goes on working: a change is written at once and found by its keys.
      ASSERT_EQ(update(q, 3, "three"), 0) << errors.lastText();
      ASSERT_EQ(cmgApplyAll(q), 0) << errors.lastText();
      EXPECT_EQ(stored("tx_held_before"), "1|r1;2|r2;3|three;4|r4");
      EXPECT_EQ(view(q), "1|r1;2|r2;3|three;4|r4");
      EXPECT_EQ(sqlClose(q), 0) << errors.lastText();
      queries.clear();
    }
  }
}

// The start copies the trees of the queries with held-back rows: a start that runs out
// of memory fails with nothing kept and no transaction, and the next start succeeds.
TEST_F(TranTest, StartWithHeldRowsFailsCleanlyOnMemory) {
  ASSERT_EQ(cmgSetAutoUpdate(con, 2), 0) << errors.lastText();
  Table t(con, "tx_held_alloc", kColumns, 4);
  ASSERT_TRUE(t.ok && peer.ok);
  sql_qry* q = open("SELECT id, name, note FROM tx_held_alloc ORDER BY id");
  ASSERT_TRUE(q);
  ASSERT_EQ(sqlXFetch(q, 2), 0) << errors.lastText();
  ASSERT_EQ(setColumn(q, 1, "two"), 0);
  ASSERT_EQ(setColumn(q, 2, std::string(300, 'l')), 0);
  ASSERT_EQ(sqlOpenSlot(q, 4), 0) << errors.lastText();
  ASSERT_EQ(setColumn(q, 0, 7), 0);
  ASSERT_EQ(setColumn(q, 1, "seven"), 0);
  ASSERT_EQ(sqlFinishEdit(q), 0) << errors.lastText();
  int failures = 0;
  bool started = false;
  for (int skip = 0; skip < 100 && !started; ++skip) {
    const uint32_t before = jxram::chunksInUse();
    jxram::failHeapAllocs(skip, 1);
    const JxStatus st = cmgStartTransaction(con, 1);
    jxram::failHeapAllocs(0, 0);
    if (!st) {
      started = true;
      break;
    }
    ++failures;
    errors.clear();
    ASSERT_EQ(con->transactionMode, 0) << "skip " << skip;
    ASSERT_EQ(con->journal, nullptr) << "skip " << skip;
    ASSERT_EQ(jxram::chunksInUse(), before) << "skip " << skip;
  }
  ASSERT_TRUE(started) << errors.lastText();
  EXPECT_GE(failures, 4);
  ASSERT_EQ(cmgRollback(con), 0) << errors.lastText();
  EXPECT_EQ(view(q), kFour);
  EXPECT_EQ(stored("tx_held_alloc"), kFour);
}

// Modes 1 and 6 on a query without a row log: over a scrollable cursor its tree shows
// the kept changes until the commit writes them, and keeps showing them after it (the
// cursor does not see them); a rollback takes them out of the view. A forward-only
// query without a log keeps them too (dbsql_cmgpending_nolog_test walks one through).
TEST_F(TranTest, KeptChangesWithoutALog) {
  ASSERT_EQ(cmgSetAutoUpdate(con, 2), 0) << errors.lastText();
  for (uint16_t mode : {uint16_t(1), uint16_t(6)}) {
    for (bool commit : {true, false}) {
      SCOPED_TRACE(std::to_string(mode) + (commit ? " commit" : " rollback"));
      Table t(con, "tx_nolog_kept", kColumns, 4);
      ASSERT_TRUE(t.ok && peer.ok);
      sql_qry* q = openWithoutLog("SELECT id, name, note FROM tx_nolog_kept ORDER BY id");
      ASSERT_TRUE(q);
      ASSERT_EQ(cmgStartTransaction(con, mode), 0) << errors.lastText();
      // Written through cmgApplyAll: held back first, then kept.
      ASSERT_EQ(sqlXFetch(q, 1), 0) << errors.lastText();
      ASSERT_EQ(setColumn(q, 1, "one"), 0);
      ASSERT_EQ(sqlOpenSlot(q, 3), 0) << errors.lastText();
      ASSERT_EQ(setColumn(q, 0, 9), 0);
      ASSERT_EQ(setColumn(q, 1, "nine"), 0);
      ASSERT_EQ(cmgApplyAll(q), 0) << errors.lastText();
      // Kept at once, twice on one row.
      ASSERT_EQ(update(q, 4, "three"), 0) << errors.lastText();
      ASSERT_EQ(update(q, 4, "trois"), 0) << errors.lastText();
      ASSERT_EQ(update(q, 3, "neuf"), 0) << errors.lastText();
      const char* const kept = "1|one;2|r2;9|neuf;3|trois;4|r4";
      EXPECT_EQ(viewWithoutLog(q), kept);
      EXPECT_EQ(stored("tx_nolog_kept"), kFour);
      ASSERT_EQ(sqlXFetch(q, 4), 0) << errors.lastText();
      ASSERT_EQ(commit ? cmgCommit(con) : cmgRollback(con), 0) << errors.lastText();
      EXPECT_EQ(con->transactionMode, 0);
      EXPECT_EQ(stored("tx_nolog_kept"), commit ? "1|one;2|r2;3|trois;4|r4;9|neuf" : kFour);
      if (con->flagsA & (commit ? CMG_A_COMMIT_CLOSES : CMG_A_ROLLBACK_CLOSES)) {
        expectCursorClosed(q);
      } else {
        if (commit) {
          // The current row is the written one again, not the last row the commit wrote.
          EXPECT_EQ(q->currentRow, 4u);
          EXPECT_EQ(columnText(q, 1), "trois");
        }
        EXPECT_EQ(viewWithoutLog(q), commit ? kept : kFour);
        // Autocommit again: a later change of a committed row is written at once.
        ASSERT_EQ(update(q, commit ? 3 : 2, "later"), 0) << errors.lastText();
        ASSERT_EQ(cmgApplyAll(q), 0) << errors.lastText();
        EXPECT_EQ(stored("tx_nolog_kept"), commit ? "1|one;2|r2;3|trois;4|r4;9|later" : "1|r1;2|later;3|r3;4|r4");
      }
      EXPECT_EQ(sqlClose(q), 0) << errors.lastText();
      queries.clear();
    }
  }
  ASSERT_EQ(cmgSetAutoUpdate(con, 1), 0) << errors.lastText();
  Table t(con, "tx_nolog_forward", kColumns, 4);
  ASSERT_TRUE(t.ok && peer.ok);
  sql_qry* q = executedQuery(con, "SELECT id, name, note FROM tx_nolog_forward ORDER BY id", 1);
  ASSERT_TRUE(q) << errors.lastText();
  queries.push_back(q);
  ASSERT_FALSE(q->flags & (SQLQ_LOGGING | SQLQ_SCROLLABLE));
  ASSERT_EQ(cmgStartTransaction(con, 1), 0) << errors.lastText();
  ASSERT_EQ(sqlXFetch(q, 1), 0) << errors.lastText();
  ASSERT_EQ(setColumn(q, 1, "one"), 0);
  uint32_t n = 0;
  // Kept with its key values; the commit writes it without reading the row again.
  EXPECT_EQ(sqlUpdateRecord(q, &n), 0) << errors.lastText();
  EXPECT_FALSE(q->flags & SQLQ_ROW_CHANGED);
  EXPECT_EQ(columnText(q, 1), "one");
  EXPECT_NE(con->journal, nullptr);
  EXPECT_EQ(stored("tx_nolog_forward"), kFour);
  ASSERT_EQ(cmgCommit(con), 0) << errors.lastText();
  EXPECT_EQ(stored("tx_nolog_forward"), "1|one;2|r2;3|r3;4|r4");
}

// A query without a row log whose kept changes the database refuses at commit, and one
// closed while its changes wait: the refused commit leaves the view as it was and the
// transaction open; the rollback takes the changes back and closes the other for good.
TEST_F(TranTest, KeptChangesWithoutALogRefusedAndClosed) {
  ASSERT_EQ(cmgSetAutoUpdate(con, 2), 0) << errors.lastText();
  Table t(con, "tx_nolog_refused", kColumns, 4);
  ASSERT_TRUE(t.ok && peer.ok);
  const uint32_t before = jxram::chunksInUse();
  sql_qry* closed = openWithoutLog("SELECT id, name, note FROM tx_nolog_refused ORDER BY id");
  sql_qry* q = openWithoutLog("SELECT id, name, note FROM tx_nolog_refused ORDER BY id");
  ASSERT_TRUE(q && closed);
  ASSERT_EQ(cmgStartTransaction(con, 6), 0) << errors.lastText();
  ASSERT_EQ(update(closed, 2, "two"), 0) << errors.lastText();
  ASSERT_EQ(sqlClose(closed), 0) << errors.lastText();
  EXPECT_TRUE(linked(con, closed));
  ASSERT_EQ(update(q, 1, "one"), 0) << errors.lastText();
  ASSERT_EQ(sqlOpenSlot(q, 5), 0) << errors.lastText();
  ASSERT_EQ(setColumn(q, 0, 3), 0);  // a key the table has
  ASSERT_EQ(setColumn(q, 1, "three again"), 0);
  ASSERT_EQ(cmgApplyAll(q), 0) << errors.lastText();
  const char* const kept = "1|one;2|r2;3|r3;4|r4;3|three again";
  EXPECT_EQ(viewWithoutLog(q), kept);
  errors.clear();
  EXPECT_EQ(cmgCommit(con), 1);
  ASSERT_FALSE(errors.numbers().empty());
  EXPECT_EQ(errors.numbers().back(), SQLMSG_NOTHING_COMMITTED);
  EXPECT_EQ(con->transactionMode, 6);
  EXPECT_EQ(stored("tx_nolog_refused"), kFour);
  EXPECT_EQ(viewWithoutLog(q), kept);
  ASSERT_EQ(cmgRollback(con), 0) << errors.lastText();
  EXPECT_FALSE(linked(con, closed));
  EXPECT_EQ(viewWithoutLog(q), kFour);
  EXPECT_EQ(stored("tx_nolog_refused"), kFour);
  EXPECT_EQ(sqlClose(q), 0) << errors.lastText();
  queries.clear();
  errors.clear();  // the refused commit's messages
  EXPECT_EQ(jxram::chunksInUse(), before);
}
