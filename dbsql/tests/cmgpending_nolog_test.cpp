// Changes of queries without a row log, on SQLite (a database file of the process's own)
// and PostgreSQL (when the session started its server):
// - a forward-only query keeps its changes for the commit (modes 1 and 6) and holds them
//   back under deferred auto update; the rows behind a new or deleted row are the
//   cursor's next ones, the commit and cmgApplyAll write each row by its key values, the
//   current row shows what the program left in it afterwards, and moving back stays
//   refused; after a rollback the cursor goes on from where it stands; a new row opened
//   past the rows read reads those between first;
// - a scrollable cursor writes new and deleted rows at once: the view moves its rows and
//   its count, and a rollback of mode 2 gives the view back as the database has it;
// - with "REREADAFTERUPDATE=" a column a trigger changed is recorded with the update.
// Each case makes and drops a table of its own; a second connection reads what is stored.
#include "dbsql/cmgdriver.h"
#include "dbsql/cmgenv.h"
#include "dbsql/cmgpending.h"
#include "dbsql/cmgtran.h"
#include "dbsql/sqledit.h"
#include "dbsql/sqlexec.h"
#include "dbsql/sqlfetch.h"
#include "dbsql/sqlmessages.h"
#include "dbsql/sqlquery.h"
#include "pending_support.h"
#include "pg_support.h"
#include "sql_query_support.h"
#include "sql_test_support.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>

namespace {

const char* sqliteDsn() {
  // A commit waits for every other connection's reading of the file to end.
  static testkit::OwnDatabase database("nolog");
  return database.Connect();
}

struct Case {
  const char* name;
  bool postgres;
};

const Case kCases[] = {{"sqlite", false}, {"postgres", true}};

const char* const kColumns = "id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL, note VARCHAR(300)";
const char* const kSix = "1|r1;2|r2;3|r3;4|r4;5|r5;6|r6";
const char* const kFour = "1|r1;2|r2;3|r3;4|r4";

class NoLogTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    if (GetParam().postgres) REQUIRE_POSTGRES();
    dsn = GetParam().postgres ? POSTGRES_DSN : sqliteDsn();
    logon.reset(new Logon(dsn));
    con = logon->con;
    ASSERT_TRUE(con) << errors.lastText();
    peer.reset(new Peer(dsn.c_str()));
    ASSERT_TRUE(peer->ok);
  }
  void TearDown() override {
    if (con && con->transactionMode) cmgRollback(con);
    if (q) {
      EXPECT_EQ(sqlClose(q), 0) << errors.lastText();
    }
  }
  // A forward-only query without a row log, executed; not yet on a row.
  void openForward(const std::string& table) {
    q = executedQuery(con, ("SELECT id, name, note FROM " + table + " ORDER BY id").c_str(), 1);
    ASSERT_TRUE(q) << errors.lastText();
    ASSERT_FALSE(q->flags & (SQLQ_LOGGING | SQLQ_SCROLLABLE));
  }
  // A query without a row log over a static scrollable cursor, executed.
  void openScrollable(const std::string& table) {
    const uint16_t options = con->cursorOptions;
    const uint32_t flagsA = con->flagsA;
    con->flagsA |= CMG_A_RANDOM_FETCH;
    con->cursorOptions = SQLCUR_RANDOM | 0x60;
    const std::string text = "SELECT id, name, note FROM " + table + " ORDER BY id";
    const JxStatus st = sqlOpen(con, nullptr, text.c_str(), SQLOPEN_PARSE, 0, 0, &q);
    con->cursorOptions = options;
    con->flagsA = flagsA;
    ASSERT_EQ(st, 0) << errors.lastText();
    uint32_t rows = 0;
    ASSERT_EQ(sqlXExecute(q, &rows), 0) << errors.lastText();
    ASSERT_FALSE(q->flags & SQLQ_LOGGING);
    ASSERT_TRUE(q->flags & SQLQ_SCROLLABLE);
  }
  // The current row as "id|name".
  std::string current() {
    if (!q->currentRow) return "<no row>";
    int32_t id = 0;
    if (q->columns[0]->valueLength == 4) memcpy(&id, q->columns[0]->value, 4);
    return std::to_string(id) + "|" + columnText(q, 1);
  }
  std::string at(uint32_t r) {
    if (sqlXFetch(q, r)) return "<" + errors.lastText() + ">";
    if (q->currentRow != r) return "<on " + std::to_string(q->currentRow) + ">";
    return current();
  }
  // A scrollable view read to its end, then by number both ways.
  std::string view() {
    if (sqlXFetch(q, 2147483647u)) return "<end " + errors.lastText() + ">";
    return readBothWays(q->currentRow, [this](uint32_t r) { return at(r); });
  }
  std::string stored(const std::string& table) { return peer->rows("SELECT id, name FROM " + table + " ORDER BY id"); }
  JxStatus name(const std::string& v) { return setColumn(q, 1, v); }
  JxStatus slot(uint32_t row, int32_t id, const std::string& v) {
    return sqlOpenSlot(q, row) || setColumn(q, 0, id) || setColumn(q, 1, v);
  }

  ThreadErrors errors;
  std::string dsn;
  std::unique_ptr<Logon> logon;
  cmg_capabilities* con = nullptr;
  sql_qry* q = nullptr;
  std::unique_ptr<Peer> peer;
};

// The same walk in modes 1 and 6, committed or rolled back: updates, deletes and a new
// row kept for the commit, each row after them the cursor's next one.
TEST_P(NoLogTest, ForwardOnlyKeepsChangesForTheCommit) {
  for (uint16_t mode : {uint16_t(1), uint16_t(6)}) {
    for (bool commit : {true, false}) {
      SCOPED_TRACE(std::to_string(mode) + (commit ? " commit" : " rollback"));
      Table t(con, "nl_kept", kColumns, 6);
      ASSERT_TRUE(t.ok) << errors.lastText();
      openForward("nl_kept");
      ASSERT_EQ(cmgStartTransaction(con, mode), 0) << errors.lastText();
      uint32_t n = 9;
      EXPECT_EQ(at(1), "1|r1");
      ASSERT_EQ(name("one"), 0);
      ASSERT_EQ(sqlUpdateRecord(q, &n), 0) << errors.lastText();
      EXPECT_EQ(at(2), "2|r2");
      ASSERT_EQ(sqlDeleteRecord(q, &n), 0) << errors.lastText();
      EXPECT_EQ(n, 1u);
      ASSERT_EQ(slot(2, 20, "new"), 0) << errors.lastText();
      ASSERT_EQ(sqlUpdateRecord(q, &n), 0) << errors.lastText();
      EXPECT_EQ(current(), "20|new");
      // The new row took view row 2; the cursor's row 3 is view row 3.
      EXPECT_EQ(at(3), "3|r3");
      ASSERT_EQ(name("three"), 0);
      ASSERT_EQ(sqlUpdateRecord(q, &n), 0) << errors.lastText();
      ASSERT_EQ(name("trois"), 0);
      ASSERT_EQ(sqlUpdateRecord(q, &n), 0) << errors.lastText();
      EXPECT_EQ(at(5), "5|r5");
      ASSERT_EQ(sqlDeleteRecord(q, &n), 0) << errors.lastText();
      EXPECT_EQ(at(5), "6|r6");
      // Back is refused; the row stays.
      EXPECT_EQ(sqlXFetch(q, 3), 1);
      EXPECT_EQ(errors.last(), 4518);
      EXPECT_EQ(current(), "6|r6");
      EXPECT_EQ(stored("nl_kept"), kSix);
      ASSERT_EQ(commit ? cmgCommit(con) : cmgRollback(con), 0) << errors.lastText();
      EXPECT_EQ(con->transactionMode, 0);
      EXPECT_EQ(stored("nl_kept"), commit ? "1|one;3|trois;4|r4;6|r6;20|new" : kSix);
      if (commit && !(con->flagsA & CMG_A_COMMIT_CLOSES)) {
        // The commit wrote other rows through the columns; the current row shows again.
        EXPECT_EQ(q->currentRow, 5u);
        EXPECT_EQ(current(), "6|r6");
      }
      EXPECT_EQ(sqlClose(q), 0) << errors.lastText();
      q = nullptr;
    }
  }
}

// A rollback leaves a forward-only cursor where it stands: the next rows are its next
// ones under their own numbers, and the rows it passed stay behind it.
TEST_P(NoLogTest, ForwardOnlyGoesOnFromItsPlaceAfterARollback) {
  for (bool updated : {false, true}) {
    SCOPED_TRACE(updated ? "an update kept" : "nothing kept");
    Table t(con, "nl_rollback", kColumns, 6);
    ASSERT_TRUE(t.ok) << errors.lastText();
    openForward("nl_rollback");
    ASSERT_EQ(cmgStartTransaction(con, 1), 0) << errors.lastText();
    EXPECT_EQ(at(3), "3|r3");
    uint32_t n = 0;
    if (updated) {
      ASSERT_EQ(name("three"), 0);
      ASSERT_EQ(sqlUpdateRecord(q, &n), 0) << errors.lastText();
    }
    ASSERT_EQ(cmgRollback(con), 0) << errors.lastText();
    EXPECT_EQ(stored("nl_rollback"), kSix);
    if (!(con->flagsA & CMG_A_ROLLBACK_CLOSES)) {
      EXPECT_EQ(sqlXFetch(q, 3), 1);
      EXPECT_EQ(errors.last(), 4518);
      EXPECT_EQ(at(4), "4|r4");
      EXPECT_EQ(at(6), "6|r6");
    }
    EXPECT_EQ(sqlClose(q), 0) << errors.lastText();
    q = nullptr;
  }
}

// The kept (modes 1, 6) or written (mode 2) new and deleted rows of a forward-only
// cursor, rolled back: the tree that mapped the rows behind them goes back to how the
// transaction found it, so the cursor goes on from the row it read last, each row under
// its own number and with its own values, and the rows it passed stay behind it.
struct RolledBack {
  const char* name;
  uint16_t mode;
  const char* steps;  // "3d": row 3 read and deleted; "3i": a new row at 3; "3u": row 3 updated
  uint32_t next;      // the first row the cursor reads after the rollback
};

const RolledBack kRolledBack[] = {
    {"a kept delete", 1, "2d", 3},
    {"two kept deletes in a row", 1, "2d 2d", 4},
    {"a kept insert", 1, "2u 3i", 3},
    {"a kept insert in place of a deleted row", 1, "2d 2i", 3},
    {"every kind kept, merged", 6, "1u 2d 2i 3u 4d", 5},
    {"a delete written at once", 2, "2d", 3},
    {"an insert written at once", 2, "2u 3i", 3},
};

TEST_P(NoLogTest, ForwardOnlyRollbackOfNewAndDeletedRowsReadsTheCursorsRows) {
  for (const RolledBack& c : kRolledBack) {
    SCOPED_TRACE(c.name);
    Table t(con, "nl_back", kColumns, 6);
    ASSERT_TRUE(t.ok) << errors.lastText();
    openForward("nl_back");
    ASSERT_EQ(cmgStartTransaction(con, c.mode), 0) << errors.lastText();
    uint32_t n = 0;
    for (const char* s = c.steps; *s;) {
      char* end = nullptr;
      const uint32_t row = static_cast<uint32_t>(strtoul(s, &end, 10));
      const char op = *end;
      s = end + 1;
      while (*s == ' ') ++s;
      if (op == 'i') {
        ASSERT_EQ(slot(row, 100 + static_cast<int32_t>(row), "new"), 0) << errors.lastText();
        ASSERT_EQ(sqlUpdateRecord(q, &n), 0) << errors.lastText();
        continue;
      }
      const std::string read = at(row);
      ASSERT_NE(read[0], '<') << read;
      if (op == 'd') {
        ASSERT_EQ(sqlDeleteRecord(q, &n), 0) << errors.lastText();
      } else {
        ASSERT_EQ(name("edited"), 0);
        ASSERT_EQ(sqlUpdateRecord(q, &n), 0) << errors.lastText();
      }
    }
    ASSERT_EQ(cmgRollback(con), 0) << errors.lastText();
    EXPECT_EQ(stored("nl_back"), kSix);
    if (!(con->flagsA & CMG_A_ROLLBACK_CLOSES)) {
      EXPECT_EQ(sqlXFetch(q, c.next - 1), 1);
      EXPECT_EQ(errors.last(), 4518);
      for (uint32_t r = c.next; r <= 6; ++r)
        EXPECT_EQ(at(r), std::to_string(r) + "|r" + std::to_string(r)) << "row " << r;
      // Past the end the last row stays current; the count is the cursor's own.
      EXPECT_EQ(at(7), "<on 6>");
      uint32_t count = 0;
      ASSERT_EQ(sqlResultRowCount(q, &count), 0) << errors.lastText();
      EXPECT_EQ(count, 6u);
    }
    EXPECT_EQ(sqlClose(q), 0) << errors.lastText();
    q = nullptr;
  }
}

// Deferred auto update on a forward-only query: edited and new rows are held back as the
// cursor moves on, a delete is written at once, cmgApplyAll writes the held-back rows by
// their key values (or cmgUndoAll drops them) and the current row keeps its values.
TEST_P(NoLogTest, ForwardOnlyHoldsBackAndApplies) {
  ASSERT_EQ(cmgSetAutoUpdate(con, 2), 0) << errors.lastText();
  for (bool apply : {true, false}) {
    SCOPED_TRACE(apply ? "apply" : "undo");
    Table t(con, "nl_held", kColumns, 6);
    ASSERT_TRUE(t.ok) << errors.lastText();
    openForward("nl_held");
    ASSERT_TRUE(q->flags & SQLQ_DEFERRED_UPDATE);
    EXPECT_EQ(at(1), "1|r1");
    ASSERT_EQ(name("one"), 0);
    ASSERT_EQ(slot(2, 20, "new"), 0) << errors.lastText();
    // The new row is view row 2: the cursor's row 2 comes next.
    EXPECT_EQ(at(3), "2|r2");
    ASSERT_EQ(name("two"), 0);
    EXPECT_EQ(at(5), "4|r4");
    EXPECT_EQ(rowState(q, 1, errors), std::make_pair(0u, 1u));
    EXPECT_EQ(rowState(q, 2, errors), std::make_pair(1u, 1u));
    EXPECT_EQ(rowState(q, 3, errors), std::make_pair(0u, 1u));
    uint32_t n = 0;
    ASSERT_EQ(sqlDeleteRecord(q, &n), 0) << errors.lastText();
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(stored("nl_held"), "1|r1;2|r2;3|r3;5|r5;6|r6");
    EXPECT_EQ(at(5), "5|r5");
    ASSERT_EQ(apply ? cmgApplyAll(q) : cmgUndoAll(q), 0) << errors.lastText();
    EXPECT_EQ(stored("nl_held"), apply ? "1|one;2|two;3|r3;5|r5;6|r6;20|new" : "1|r1;2|r2;3|r3;5|r5;6|r6");
    if (apply) {
      uint32_t applied = 0;
      ASSERT_EQ(cmgAppliedRows(q, &applied), 0);
      EXPECT_EQ(applied, 3u);
    }
    // The dropped new row took its view row with it.
    const uint32_t last = apply ? 5 : 4;
    EXPECT_EQ(q->currentRow, last);
    EXPECT_EQ(current(), "5|r5");
    for (uint32_t r = 1; r <= last; ++r) EXPECT_EQ(rowState(q, r, errors), std::make_pair(0u, 0u)) << r;
    EXPECT_EQ(at(last + 1), "6|r6");
    EXPECT_EQ(sqlClose(q), 0) << errors.lastText();
    q = nullptr;
  }
}

// A held-back new row dropped while a forward-only cursor stands between two rows (its
// row after the new one was deleted): the rows it read are one fewer, and the next fetch
// reads the cursor's next row under the number it now has.
TEST_P(NoLogTest, ForwardOnlyUndoOfANewRowBehindTheCursorKeepsItsPlace) {
  ASSERT_EQ(cmgSetAutoUpdate(con, 2), 0) << errors.lastText();
  Table t(con, "nl_undo_new", kColumns, 4);
  ASSERT_TRUE(t.ok) << errors.lastText();
  openForward("nl_undo_new");
  EXPECT_EQ(at(1), "1|r1");
  ASSERT_EQ(slot(2, 20, "new"), 0) << errors.lastText();
  EXPECT_EQ(at(3), "2|r2");
  uint32_t n = 0;
  ASSERT_EQ(sqlDeleteRecord(q, &n), 0) << errors.lastText();
  ASSERT_EQ(cmgUndoAll(q), 0) << errors.lastText();
  EXPECT_EQ(stored("nl_undo_new"), "1|r1;3|r3;4|r4");
  EXPECT_EQ(sqlXFetch(q, 1), 1);
  EXPECT_EQ(errors.last(), 4518);
  EXPECT_EQ(at(2), "3|r3");
  EXPECT_EQ(at(3), "4|r4");
}

// A new row opened on a forward-only cursor more than one row past the rows it read:
// the rows in between are read first, so the rows after the new one are the cursor's
// next ones (none skipped); past the result's end the new row goes behind its last row.
// Written at once, kept for the commit (mode 1) and held back.
TEST_P(NoLogTest, ForwardOnlySlotPastTheRowsReadReadsThoseBetweenFirst) {
  enum Way { WRITTEN, KEPT, HELD };
  const uint16_t autoUpdate = cmgGetAutoUpdate(con);
  for (Way way : {WRITTEN, KEPT, HELD}) {
    for (uint32_t at4 : {4u, 12u}) {
      SCOPED_TRACE(std::to_string(way) + " at " + std::to_string(at4));
      if (way == HELD) {
        ASSERT_EQ(cmgSetAutoUpdate(con, 2), 0) << errors.lastText();
      }
      Table t(con, "nl_slot_far", kColumns, 6);
      ASSERT_TRUE(t.ok) << errors.lastText();
      openForward("nl_slot_far");
      if (way == KEPT) {
        ASSERT_EQ(cmgStartTransaction(con, 1), 0) << errors.lastText();
      }
      EXPECT_EQ(at(1), "1|r1");
      ASSERT_EQ(slot(at4, 40, "new"), 0) << errors.lastText();
      // Behind the last row at most.
      const uint32_t place = at4 < 7 ? at4 : 7;
      EXPECT_EQ(q->currentRow, place);
      if (way == HELD) {
        ASSERT_EQ(sqlFinishEdit(q), 0) << errors.lastText();
      } else {
        uint32_t n = 0;
        ASSERT_EQ(sqlUpdateRecord(q, &n), 0) << errors.lastText();
      }
      if (at4 < 7) {
        EXPECT_EQ(at(5), "4|r4");
        EXPECT_EQ(at(6), "5|r5");
        EXPECT_EQ(at(7), "6|r6");
      } else {
        EXPECT_EQ(q->rowsFetched, 7u);
      }
      if (way == KEPT) {
        ASSERT_EQ(cmgCommit(con), 0) << errors.lastText();
      } else if (way == HELD) {
        ASSERT_EQ(cmgApplyAll(q), 0) << errors.lastText();
        ASSERT_EQ(cmgSetAutoUpdate(con, autoUpdate), 0) << errors.lastText();
      }
      EXPECT_EQ(stored("nl_slot_far"), "1|r1;2|r2;3|r3;4|r4;5|r5;6|r6;40|new");
      EXPECT_EQ(sqlClose(q), 0) << errors.lastText();
      q = nullptr;
    }
  }
}

// The current row of a forward-only query held back and then edited again: the held-back
// values stay, the new edit dropped by cmgUndoRow gives the row its held-back values.
TEST_P(NoLogTest, ForwardOnlyUndoOfTheCurrentRowShowsItsValuesAgain) {
  ASSERT_EQ(cmgSetAutoUpdate(con, 2), 0) << errors.lastText();
  Table t(con, "nl_undo", kColumns, 3);
  ASSERT_TRUE(t.ok) << errors.lastText();
  openForward("nl_undo");
  EXPECT_EQ(at(2), "2|r2");
  ASSERT_EQ(name("two"), 0);
  ASSERT_EQ(cmgUndoRow(q, 2), 0) << errors.lastText();
  EXPECT_EQ(current(), "2|r2");
  ASSERT_EQ(name("deux"), 0);
  ASSERT_EQ(sqlFinishEdit(q), 0) << errors.lastText();
  EXPECT_EQ(current(), "2|deux");
  ASSERT_EQ(cmgUndoRow(q, 2), 0) << errors.lastText();
  EXPECT_EQ(current(), "2|r2");
  ASSERT_EQ(cmgApplyAll(q), 0) << errors.lastText();
  EXPECT_EQ(stored("nl_undo"), "1|r1;2|r2;3|r3");
}

// New and deleted rows written at once under a scrollable cursor without a row log:
// outside a transaction, and in mode 2 committed or rolled back.
TEST_P(NoLogTest, ScrollableWritesNewAndDeletedRowsAtOnce) {
  for (uint16_t mode : {uint16_t(0), uint16_t(2)}) {
    for (bool commit : {true, false}) {
      if (!mode && !commit) continue;
      SCOPED_TRACE(std::to_string(mode) + (commit ? " commit" : " rollback"));
      Table t(con, "nl_scroll", kColumns, 4);
      ASSERT_TRUE(t.ok) << errors.lastText();
      openScrollable("nl_scroll");
      if (mode) {
        ASSERT_EQ(cmgStartTransaction(con, mode), 0) << errors.lastText();
      }
      EXPECT_EQ(at(1), "1|r1");
      uint32_t n = 0;
      ASSERT_EQ(slot(3, 30, "new"), 0) << errors.lastText();
      ASSERT_EQ(sqlUpdateRecord(q, &n), 0) << errors.lastText();
      EXPECT_EQ(n, 1u);
      EXPECT_EQ(view(), "1|r1;2|r2;30|new;3|r3;4|r4");
      EXPECT_EQ(at(2), "2|r2");
      ASSERT_EQ(sqlDeleteRecord(q, &n), 0) << errors.lastText();
      EXPECT_EQ(n, 1u);
      EXPECT_EQ(view(), "1|r1;30|new;3|r3;4|r4");
      uint32_t count = 0;
      ASSERT_EQ(sqlResultRowCount(q, &count), 0) << errors.lastText();
      EXPECT_EQ(count, 4u);
      // A new row behind the last one.
      ASSERT_EQ(slot(5, 90, "end"), 0) << errors.lastText();
      ASSERT_EQ(sqlUpdateRecord(q, &n), 0) << errors.lastText();
      EXPECT_EQ(q->currentRow, 5u);
      const char* const changed = "1|r1;30|new;3|r3;4|r4;90|end";
      EXPECT_EQ(view(), changed);
      if (mode) {
        ASSERT_EQ(commit ? cmgCommit(con) : cmgRollback(con), 0) << errors.lastText();
      }
      EXPECT_EQ(stored("nl_scroll"), commit ? "1|r1;3|r3;4|r4;30|new;90|end" : kFour);
      if (!(con->flagsA & (commit ? CMG_A_COMMIT_CLOSES : CMG_A_ROLLBACK_CLOSES))) {
        EXPECT_EQ(view(), commit ? changed : kFour);
      }
      EXPECT_EQ(sqlClose(q), 0) << errors.lastText();
      q = nullptr;
    }
  }
}

// "REREADAFTERUPDATE=" over a scrollable cursor without a log: a trigger changes another
// column of the written row; the reread marks it, the update is recorded with it, and
// the view shows the row as the database has it though the cursor does not.
TEST_P(NoLogTest, RereadAfterUpdateKeepsWhatATriggerWrote) {
  Table t(con, "nl_trig", kColumns, 3);
  ASSERT_TRUE(t.ok) << errors.lastText();
  if (GetParam().postgres) {
    ASSERT_NE(peer->rows("CREATE OR REPLACE FUNCTION nl_touch() RETURNS trigger AS "
                         "'BEGIN NEW.note := ''touched '' || NEW.name; RETURN NEW; END' LANGUAGE plpgsql"),
              "<error>");
    ASSERT_NE(peer->rows("CREATE TRIGGER nl_touch BEFORE UPDATE ON nl_trig FOR EACH ROW EXECUTE PROCEDURE nl_touch()"),
              "<error>");
  } else {
    ASSERT_NE(peer->rows("CREATE TRIGGER nl_touch AFTER UPDATE OF name ON nl_trig BEGIN "
                         "UPDATE nl_trig SET note = 'touched ' || NEW.name WHERE id = NEW.id; END"),
              "<error>");
  }
  con->flagsB |= CMG_B_REREAD_UPDATE;
  ASSERT_EQ(cmgSetAutoUpdate(con, 2), 0) << errors.lastText();
  openScrollable("nl_trig");
  EXPECT_EQ(at(2), "2|r2");
  ASSERT_EQ(name("two"), 0);
  ASSERT_EQ(cmgApplyAll(q), 0) << errors.lastText();
  EXPECT_EQ(peer->rows("SELECT id, name, note FROM nl_trig ORDER BY id"), "1|r1|NULL;2|two|touched two;3|r3|NULL");
  EXPECT_EQ(at(1), "1|r1");
  EXPECT_EQ(at(2), "2|two");
  EXPECT_EQ(columnText(q, 2), "touched two");
  EXPECT_EQ(rowState(q, 2, errors), std::make_pair(0u, 0u));
  EXPECT_EQ(at(3), "3|r3");
  EXPECT_EQ(columnText(q, 2), "NULL");
}

INSTANTIATE_TEST_SUITE_P(Drivers, NoLogTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
