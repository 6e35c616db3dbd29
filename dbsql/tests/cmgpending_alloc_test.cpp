// Held-back changes under allocation failures, on the objects of the library against
// the SQLite DSN: every allocation of holding a row back, of undoing and of applying
// fails in turn. A failed hold leaves the edit waiting and nothing allocated; a failed
// undo or apply leaves each row either as it was or done (held-back rows shown as held,
// written rows in the database and no longer held), so that the next call goes on.
#include "dbsql/cmgenv.h"
#include "dbsql/cmgpending.h"
#include "dbsql/sqledit.h"
#include "dbsql/sqlfetch.h"
#include "dbutil/jxmemory.h"
#include "pending_support.h"
#include "ram_internal.h"
#include "sql_query_support.h"
#include "sql_test_support.h"

#include <gtest/gtest.h>

#include <string.h>

#include <memory>
#include <string>
#include <vector>

namespace {

const char* const kSqlite = "DSN=OrvanelTest";
const unsigned short kOutOfMemory = 30190;

class HeldAllocation : public ::testing::Test {
 protected:
  void SetUp() override {
    logon.reset(new Logon(kSqlite));
    con = logon->con;
    ASSERT_TRUE(con) << errors.lastText();
    ASSERT_EQ(cmgSetAutoUpdate(con, 2), 0) << errors.lastText();
    ASSERT_TRUE(peer.ok);
    reopen();
  }
  // The table made anew with rows 1 to 5 and the query over it on row 1; note's type
  // as given (TEXT: a long value of unknown width).
  void reopen(const char* note = "VARCHAR(500)") {
    if (q) {
      ASSERT_EQ(sqlClose(q), 0) << errors.lastText();
    }
    q = nullptr;
    table.reset();
    table.reset(new Table(con, "pa_rows", std::string("id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL, note ") + note, 5));
    ASSERT_TRUE(table->ok);
    q = executedQuery(con, "SELECT id, name, note FROM pa_rows ORDER BY id", 3);
    ASSERT_TRUE(q) << errors.lastText();
    ASSERT_EQ(sqlReadToRowNum(q, 100), 0);
    ASSERT_EQ(sqlXFetch(q, 1), 0);
    // The keys are chosen once beforehand: their choice is not what is tested.
    ASSERT_EQ(sqlChooseKeyColumns(q, 1), 0);
  }
  void TearDown() override {
    jxram::failHeapAllocs(0, 0);
    if (q) {
      cmgUndoAll(q);
      EXPECT_EQ(sqlClose(q), 0) << errors.lastText();
    }
    table.reset();
  }
  JxStatus set(uint16_t i, const std::string& v) { return setColumn(q, i, v); }
  JxStatus set(uint16_t i, int32_t v) { return setColumn(q, i, v); }
  // The view's rows as "id|name|held" (held: 1 while the row waits), joined by ";".
  std::string view() {
    uint32_t n = 0;
    if (sqlNumRowsRead(q, &n)) return "<count>";
    std::string out;
    for (uint32_t r = 1; r <= n; ++r) {
      if (sqlXFetch(q, r)) return "<" + errors.lastText() + ">";
      int32_t id = 0;
      memcpy(&id, q->columns[0]->value, 4);
      std::string name(reinterpret_cast<const char*>(q->columns[1]->value), q->columns[1]->valueLength);
      out += (out.empty() ? "" : ";") + std::to_string(id) + "|" + name + "|" +
             std::to_string(sqlLogRowHasPendingChanges(q, r));
    }
    return out;
  }
  // Holds back a change of rows 2 and 4 (with a note of noteLength bytes on 4) and a new
  // row at 3.
  void holdSome(size_t noteLength = 40) {
    ASSERT_EQ(sqlXFetch(q, 2), 0);
    ASSERT_EQ(set(1, "two"), 0);
    ASSERT_EQ(sqlXFetch(q, 4), 0);
    ASSERT_EQ(set(1, "four"), 0);
    ASSERT_EQ(set(2, std::string(noteLength, 'x')), 0);
    ASSERT_EQ(sqlOpenSlot(q, 3), 0);
    ASSERT_EQ(set(0, 30), 0);
    ASSERT_EQ(set(1, "new"), 0);
    ASSERT_EQ(sqlXFetch(q, 1), 0) << errors.lastText();
    ASSERT_EQ(view(), "1|r1|0;2|two|1;30|new|1;3|r3|0;4|four|1;5|r5|0");
  }

  ThreadErrors errors;
  std::unique_ptr<Logon> logon;
  cmg_capabilities* con = nullptr;
  std::unique_ptr<Table> table;
  sql_qry* q = nullptr;
  Peer peer;
};

// Holding an edited row and a new one back: a failure leaves the edit waiting, the row
// log and the tree as they were, and nothing allocated.
TEST_F(HeldAllocation, AFailedHoldKeepsTheEditWaiting) {
  // The tree is made at the first change and stays: made before the count of chunks.
  ASSERT_EQ(set(1, "first"), 0);
  ASSERT_EQ(sqlXFetch(q, 2), 0) << errors.lastText();
  ASSERT_EQ(cmgUndoRow(q, 1), 0) << errors.lastText();
  ASSERT_EQ(sqlXFetch(q, 1), 0);
  for (bool slot : {false, true}) {
    SCOPED_TRACE(slot ? "new row" : "edited row");
    int failures = 0;
    bool held = false;
    for (int skip = 0; skip < 400 && !held; ++skip) {
      if (slot) {
        ASSERT_EQ(sqlOpenSlot(q, 2), 0) << errors.lastText();
        ASSERT_EQ(set(0, 20), 0);
        ASSERT_EQ(set(1, "new"), 0);
      } else {
        ASSERT_EQ(set(1, "n" + std::to_string(skip)), 0);
        ASSERT_EQ(set(2, std::string(300 + skip, 'b')), 0);
      }
      const uint32_t before = jxram::chunksInUse();
      jxram::failHeapAllocs(skip, 1);
      const JxStatus st = sqlFinishEdit(q);
      jxram::failHeapAllocs(0, 0);
      if (st == 0) {
        held = true;
        break;
      }
      ++failures;
      ASSERT_EQ(errors.last(), kOutOfMemory) << "skip " << skip << ": " << errors.lastText();
      errors.clear();
      ASSERT_TRUE(q->flags & (slot ? SQLQ_INSERT_SLOT : SQLQ_ROW_CHANGED)) << "skip " << skip;
      ASSERT_TRUE(q->columns[1]->flags & SQLC_CHANGED) << "skip " << skip;
      ASSERT_EQ(q->rowsInLog, 5u) << "skip " << skip;
      ASSERT_EQ(sqlLogRowHasPendingChanges(q, slot ? 2 : 1), 0) << "skip " << skip;
      // Nothing left allocated (a cache the call freed may make it fewer).
      ASSERT_LE(jxram::chunksInUse(), before) << "skip " << skip;
      // The edit is dropped for the next round.
      ASSERT_EQ(cmgUndoRow(q, slot ? 2 : 1), 0) << errors.lastText();
      if (!slot) {
        ASSERT_EQ(sqlXFetch(q, 1), 0);
      }
    }
    ASSERT_TRUE(held) << errors.lastText();
    EXPECT_GE(failures, 3);
    EXPECT_EQ(peer.rows("SELECT COUNT(*) FROM pa_rows"), "5");
  }
  ASSERT_EQ(sqlXFetch(q, 1), 0);
  const std::string v = view();
  EXPECT_EQ(v.substr(0, 3), "1|n") << v;
  EXPECT_NE(v.find(";20|new|1;2|r2|0;3|r3|0;4|r4|0;5|r5|0"), std::string::npos) << v;
}

// Undoing every row with each allocation failing in turn: each row is undone or still
// held, and a later undo finishes the work.
TEST_F(HeldAllocation, AFailedUndoLeavesEachRowWholeAndGoesOn) {
  holdSome();
  int failures = 0;
  bool done = false;
  for (int skip = 0; skip < 400 && !done; ++skip) {
    jxram::failHeapAllocs(skip, 1);
    const JxStatus st = cmgUndoAll(q);
    jxram::failHeapAllocs(0, 0);
    if (st == 0) {
      done = true;
      break;
    }
    ++failures;
    ASSERT_EQ(errors.last(), kOutOfMemory) << "skip " << skip << ": " << errors.lastText();
    errors.clear();
    // Each row is as the program left it and held, or as the database has it.
    const std::string v = view();
    for (const char* part : {"1|r1|0", "3|r3|0", "5|r5|0"}) ASSERT_NE(v.find(part), std::string::npos) << v;
    ASSERT_TRUE(v.find("2|two|1") != std::string::npos || v.find("2|r2|0") != std::string::npos) << v;
    ASSERT_TRUE(v.find("4|four|1") != std::string::npos || v.find("4|r4|0") != std::string::npos) << v;
    ASSERT_TRUE(v.find("30|new|1") != std::string::npos || v.find("30|") == std::string::npos) << v;
    // The next undo finishes the work; the rows are held back again for the next round.
    ASSERT_EQ(cmgUndoAll(q), 0) << errors.lastText();
    ASSERT_EQ(view(), "1|r1|0;2|r2|0;3|r3|0;4|r4|0;5|r5|0");
    holdSome();
  }
  ASSERT_TRUE(done) << errors.lastText();
  EXPECT_GE(failures, 2);
  EXPECT_EQ(view(), "1|r1|0;2|r2|0;3|r3|0;4|r4|0;5|r5|0");
  EXPECT_EQ(peer.rows("SELECT id, name FROM pa_rows ORDER BY id"), "1|r1;2|r2;3|r3;4|r4;5|r5");
}

// Applying with each allocation failing in turn: a row is written and no longer held,
// or held and not written; a later apply writes the rest.
TEST_F(HeldAllocation, AFailedApplyLeavesTheRestWaiting) {
  holdSome();
  int failures = 0;
  bool done = false;
  for (int skip = 0; skip < 400 && !done; ++skip) {
    jxram::failHeapAllocs(skip, 1);
    const JxStatus st = cmgApplyAll(q);
    jxram::failHeapAllocs(0, 0);
    if (st == 0) {
      done = true;
      break;
    }
    ++failures;
    ASSERT_EQ(errors.last(), kOutOfMemory) << "skip " << skip << ": " << errors.lastText();
    errors.clear();
    uint32_t applied = 9;
    ASSERT_EQ(cmgAppliedRows(q, &applied), 0);
    ASSERT_EQ(applied, 0u);
    const std::string v = view();
    const std::string stored = peer.rows("SELECT id, name FROM pa_rows ORDER BY id");
    ASSERT_EQ(v.find("2|two|") != std::string::npos && v.find("4|four|") != std::string::npos &&
                  v.find("30|new|") != std::string::npos,
              true)
        << v;
    // Held exactly while the database does not have it.
    ASSERT_EQ(v.find("2|two|1") != std::string::npos, stored.find("2|two") == std::string::npos) << v << " / " << stored;
    ASSERT_EQ(v.find("4|four|1") != std::string::npos, stored.find("4|four") == std::string::npos) << v << " / " << stored;
    ASSERT_EQ(v.find("30|new|1") != std::string::npos, stored.find("30|new") == std::string::npos) << v << " / " << stored;
    // The table is made anew for the next round. 
    reopen();
    holdSome();
  }
  ASSERT_TRUE(done) << errors.lastText();
  EXPECT_GE(failures, 3);
  EXPECT_EQ(view(), "1|r1|0;2|two|0;30|new|0;3|r3|0;4|four|0;5|r5|0");
  EXPECT_EQ(peer.rows("SELECT id, name, length(note) FROM pa_rows ORDER BY id"),
            "1|r1|NULL;2|two|NULL;3|r3|NULL;4|four|40;5|r5|NULL;30|new|NULL");
}

// A held-back update with a value over 255 bytes is written with the other rows by
// cmgApplyAll, nothing failing to allocate, on a column of a known width and on one of
// unknown width; the log keeps the written value.
TEST_F(HeldAllocation, ApplyALongValue) {
  for (const char* note : {"VARCHAR(500)", "TEXT"}) {
    SCOPED_TRACE(note);
    reopen(note);
    holdSome(400);
    ASSERT_EQ(cmgApplyAll(q), 0) << errors.lastText();
    EXPECT_EQ(peer.rows("SELECT id, name, length(note) FROM pa_rows ORDER BY id"),
              "1|r1|NULL;2|two|NULL;3|r3|NULL;4|four|400;5|r5|NULL;30|new|NULL");
    EXPECT_EQ(view(), "1|r1|0;2|two|0;30|new|0;3|r3|0;4|four|0;5|r5|0");
    ASSERT_EQ(sqlXFetch(q, 5), 0);
    char* memo = nullptr;
    uint16_t length = 0;
    ASSERT_EQ(sqlGetMemo(q, 3, &memo, &length), 0) << errors.lastText();
    EXPECT_EQ(std::string(memo, length), std::string(400, 'x'));
    ramFree(memo);
  }
}

}  // namespace
