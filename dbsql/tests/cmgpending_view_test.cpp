// The view of held-back changes fetched forward, backward and by number, with a row log
// (SQLite) and without one over a scrollable cursor (SQLite and PostgreSQL): the tree
// maps each view row to the cursor's row, rows held only in the tree become current
// without a fetch, pending values come into the buffers (a long one whole for
// sqlGetMemo), a delete written at once moves the rows behind it, and the rows written
// by cmgApplyAll keep showing what the program wrote though the cursor does not see it.
// One script runs on every cursor (PostgreSQL with and without a row log when the session
// started its server); each case makes and drops a table of its own.
#include "dbsql/cmgdriver.h"
#include "dbsql/cmgenv.h"
#include "dbsql/cmgpending.h"
#include "dbsql/sqledit.h"
#include "dbsql/sqlexec.h"
#include "dbsql/sqlfetch.h"
#include "dbsql/sqlmessages.h"
#include "dbsql/sqlquery.h"
#include "dbsql/sqlrowlog.h"
#include "dbutil/jxmemory.h"
#include "pending_support.h"
#include "pg_support.h"
#include "sql_test_support.h"

#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

struct Case {
  const char* name;
  const char* dsn;
  bool logged;
};

const Case kCases[] = {
    {"sqlite_logged", "DSN=OrvanelTest", true},
    {"sqlite_scrollable", "DSN=OrvanelTest", false},
    {"postgres_scrollable", POSTGRES_DSN, false},
    {"postgres_logged", POSTGRES_DSN, true},
};

class ViewTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    if (strcmp(GetParam().dsn, POSTGRES_DSN) == 0) REQUIRE_POSTGRES();
    logon.reset(new Logon(GetParam().dsn));
    con = logon->con;
    ASSERT_TRUE(con) << errors.lastText();
    ASSERT_EQ(cmgSetAutoUpdate(con, 2), 0) << errors.lastText();
    peer.reset(new Peer(GetParam().dsn));
    ASSERT_TRUE(peer->ok);
  }
  void TearDown() override {
    if (q) {
      cmgUndoAll(q);
      EXPECT_EQ(sqlClose(q), 0) << errors.lastText();
    }
  }
  // The query with a row log, or over a static scrollable cursor without one; on row 1.
  void open(const char* text) {
    const uint16_t options = con->cursorOptions;
    const uint32_t flagsA = con->flagsA;
    if (!GetParam().logged) {
      con->flagsA |= CMG_A_RANDOM_FETCH;
      con->cursorOptions = SQLCUR_RANDOM | 0x60;
    }
    JxStatus st = sqlOpen(con, nullptr, text, SQLOPEN_PARSE, 0, 0, &q);
    con->cursorOptions = options;
    con->flagsA = flagsA;
    ASSERT_EQ(st, 0) << errors.lastText();
    if (GetParam().logged) {
      ASSERT_EQ(sqlLogOptions(q, 3), 0);
    }
    uint32_t rows = 0;
    ASSERT_EQ(sqlXExecute(q, &rows), 0) << errors.lastText();
    ASSERT_EQ((q->flags & SQLQ_LOGGING) != 0, GetParam().logged);
    ASSERT_EQ((q->flags & SQLQ_SCROLLABLE) != 0, !GetParam().logged);
    ASSERT_TRUE(q->flags & SQLQ_DEFERRED_UPDATE);
    ASSERT_EQ(sqlXFetch(q, 1), 0) << errors.lastText();
  }
  std::string text(uint16_t i) const { return columnText(q, i); }
  JxStatus set(uint16_t i, const std::string& v) { return setColumn(q, i, v); }
  JxStatus set(uint16_t i, int32_t v) { return setColumn(q, i, v); }
  std::string row(uint32_t r) {
    if (sqlXFetch(q, r)) return "<" + errors.lastText() + ">";
    if (q->currentRow != r) return "<on " + std::to_string(q->currentRow) + ">";
    int32_t id = 0;
    if (q->columns[0]->valueLength == 4) memcpy(&id, q->columns[0]->value, 4);
    return std::to_string(id) + "|" + text(1);
  }
  // The rows of the view: the last row found by fetching past the end, then read by
  // number forward and backward (which must agree), and the count read.
  std::string view() {
    if (sqlXFetch(q, 2147483647u)) return "<end: " + errors.lastText() + ">";
    const uint32_t n = q->currentRow;
    uint32_t read = 0;
    EXPECT_EQ(sqlNumRowsRead(q, &read), 0);
    EXPECT_EQ(read, n);
    return readBothWays(n, [this](uint32_t r) { return row(r); });
  }
  std::pair<uint32_t, uint32_t> state(uint32_t r) { return rowState(q, r, errors); }
  std::string memo(uint32_t r) {
    if (sqlXFetch(q, r)) return "<" + errors.lastText() + ">";
    char* out = nullptr;
    uint16_t length = 0;
    if (sqlGetMemo(q, 3, &out, &length)) return "<" + errors.lastText() + ">";
    std::string s(out, length);
    ramFree(out);
    return s;
  }

  ThreadErrors errors;
  std::unique_ptr<Logon> logon;
  cmg_capabilities* con = nullptr;
  sql_qry* q = nullptr;
  std::unique_ptr<Peer> peer;
};

const std::pair<uint32_t, uint32_t> kPlain{0, 0}, kChanged{0, 1}, kNewChanged{1, 1};

TEST_P(ViewTest, HeldRowsShowInEveryDirection) {
  Table t(con, "pv_rows", "id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL, note VARCHAR(400)", 6);
  ASSERT_TRUE(t.ok) << errors.lastText();
  open("SELECT id, name, note FROM pv_rows ORDER BY id");
  const std::string longNew(300, 'n'), longFour = std::string(280, 'f') + "end";
  ASSERT_EQ(sqlXFetch(q, 2), 0);
  ASSERT_EQ(set(1, "two"), 0);
  ASSERT_EQ(sqlOpenSlot(q, 3), 0) << errors.lastText();
  ASSERT_EQ(set(0, 30), 0);
  ASSERT_EQ(set(1, "new"), 0);
  ASSERT_EQ(set(2, longNew), 0);
  // Row 5 of the view is the result's row 4.
  ASSERT_EQ(sqlXFetch(q, 5), 0) << errors.lastText();
  EXPECT_EQ(text(1), "r4");
  ASSERT_EQ(set(1, "four"), 0);
  ASSERT_EQ(set(2, longFour), 0);
  ASSERT_EQ(sqlXFetch(q, 1), 0) << errors.lastText();
  EXPECT_EQ(peer->rows("SELECT id, name FROM pv_rows ORDER BY id"), "1|r1;2|r2;3|r3;4|r4;5|r5;6|r6");
  EXPECT_EQ(view(), "1|r1;2|two;30|new;3|r3;4|four;5|r5;6|r6");
  EXPECT_EQ(state(2), kChanged);
  EXPECT_EQ(state(3), kNewChanged);
  EXPECT_EQ(state(4), kPlain);
  EXPECT_EQ(state(5), kChanged);
  EXPECT_EQ(memo(3), longNew);
  EXPECT_EQ(memo(5), longFour);
  EXPECT_EQ(memo(4), "");
  uint32_t count = 7;
  ASSERT_EQ(cmgMapNumRecs(q, 1, &count), 0);
  EXPECT_EQ(count, 6u);
  ASSERT_EQ(cmgMapNumRecs(q, 0, &count), 0);
  EXPECT_EQ(count, 7u);

  // A delete is written at once; the held-back rows behind it move up.
  ASSERT_EQ(sqlXFetch(q, 4), 0);
  uint32_t deleted = 0;
  ASSERT_EQ(sqlDeleteRecord(q, &deleted), 0) << errors.lastText();
  EXPECT_EQ(deleted, 1u);
  EXPECT_EQ(peer->rows("SELECT id FROM pv_rows ORDER BY id"), "1;2;4;5;6");
  EXPECT_EQ(view(), "1|r1;2|two;30|new;4|four;5|r5;6|r6");
  EXPECT_EQ(state(4), kChanged);
  EXPECT_EQ(memo(4), longFour);

  ASSERT_EQ(cmgUndoRow(q, 2), 0) << errors.lastText();
  EXPECT_EQ(view(), "1|r1;2|r2;30|new;4|four;5|r5;6|r6");
  EXPECT_EQ(state(2), kPlain);

  // Written: the database has the rows, the view keeps them as they are.
  ASSERT_EQ(cmgApplyAll(q), 0) << errors.lastText();
  uint32_t applied = 0;
  ASSERT_EQ(cmgAppliedRows(q, &applied), 0);
  EXPECT_EQ(applied, 2u);
  EXPECT_EQ(peer->rows("SELECT id, name FROM pv_rows ORDER BY id"), "1|r1;2|r2;4|four;5|r5;6|r6;30|new");
  EXPECT_EQ(peer->rows("SELECT note FROM pv_rows WHERE id = 30"), longNew);
  EXPECT_EQ(view(), "1|r1;2|r2;30|new;4|four;5|r5;6|r6");
  for (uint32_t r = 1; r <= 6; ++r) EXPECT_EQ(state(r), kPlain) << r;
  EXPECT_EQ(memo(3), longNew);
  EXPECT_EQ(memo(4), longFour);

  // A written row edited, held and written again; held changes over written ones undone.
  ASSERT_EQ(sqlXFetch(q, 3), 0);
  ASSERT_EQ(set(1, "neu"), 0);
  ASSERT_EQ(cmgApplyAll(q), 0) << errors.lastText();
  EXPECT_EQ(peer->rows("SELECT name FROM pv_rows WHERE id = 30"), "neu");
  ASSERT_EQ(sqlXFetch(q, 4), 0);
  ASSERT_EQ(set(1, "vier"), 0);
  ASSERT_EQ(sqlOpenSlot(q, 7), 0);
  ASSERT_EQ(set(0, 70), 0);
  ASSERT_EQ(set(1, "seven"), 0);
  ASSERT_EQ(sqlXFetch(q, 1), 0) << errors.lastText();
  EXPECT_EQ(view(), "1|r1;2|r2;30|neu;4|vier;5|r5;6|r6;70|seven");
  ASSERT_EQ(cmgUndoAll(q), 0) << errors.lastText();
  EXPECT_EQ(view(), "1|r1;2|r2;30|neu;4|four;5|r5;6|r6");
  EXPECT_EQ(peer->rows("SELECT id, name FROM pv_rows ORDER BY id"), "1|r1;2|r2;4|four;5|r5;6|r6;30|neu");
}

// Inserting at 5 moves the held change of row 7 to 8; rows at the very start and end.
TEST_P(ViewTest, InsertsMoveTheLaterRows) {
  Table t(con, "pv_rows", "id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL, note VARCHAR(400)", 9);
  ASSERT_TRUE(t.ok) << errors.lastText();
  open("SELECT id, name, note FROM pv_rows ORDER BY id");
  ASSERT_EQ(sqlXFetch(q, 7), 0);
  ASSERT_EQ(set(1, "seven"), 0);
  ASSERT_EQ(sqlOpenSlot(q, 5), 0) << errors.lastText();
  ASSERT_EQ(set(0, 50), 0);
  ASSERT_EQ(set(1, "fifty"), 0);
  ASSERT_EQ(sqlOpenSlot(q, 1), 0) << errors.lastText();
  ASSERT_EQ(set(0, 10), 0);
  ASSERT_EQ(set(1, "first"), 0);
  ASSERT_EQ(sqlXFetch(q, 1), 0) << errors.lastText();
  EXPECT_EQ(view(), "10|first;1|r1;2|r2;3|r3;4|r4;50|fifty;5|r5;6|r6;7|seven;8|r8;9|r9");
  EXPECT_EQ(state(9), kChanged);
  // Past the end of the view, then undone from the front.
  ASSERT_EQ(sqlOpenSlot(q, 12), 0) << errors.lastText();
  ASSERT_EQ(set(0, 90), 0);
  ASSERT_EQ(set(1, "last"), 0);
  EXPECT_EQ(view(), "10|first;1|r1;2|r2;3|r3;4|r4;50|fifty;5|r5;6|r6;7|seven;8|r8;9|r9;90|last");
  ASSERT_EQ(cmgUndoRow(q, 1), 0) << errors.lastText();
  EXPECT_EQ(view(), "1|r1;2|r2;3|r3;4|r4;50|fifty;5|r5;6|r6;7|seven;8|r8;9|r9;90|last");
  EXPECT_EQ(state(8), kChanged);
  ASSERT_EQ(cmgApplyAll(q), 0) << errors.lastText();
  EXPECT_EQ(peer->rows("SELECT id, name FROM pv_rows ORDER BY id"),
            "1|r1;2|r2;3|r3;4|r4;5|r5;6|r6;7|seven;8|r8;9|r9;50|fifty;90|last");
  EXPECT_EQ(view(), "1|r1;2|r2;3|r3;4|r4;50|fifty;5|r5;6|r6;7|seven;8|r8;9|r9;90|last");
}

// Long values held back and written: a new row opened past the rows read so far takes
// its place behind them (the log reads up to it first), and a held-back update over 255
// bytes, which after the write only the row's record in the log holds whole, is written
// and logged again.
TEST_P(ViewTest, LoggedLongValueWritten) {
  Table t(con, "pv_rows", "id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL, note VARCHAR(400)", 6);
  ASSERT_TRUE(t.ok) << errors.lastText();
  open("SELECT id, name, note FROM pv_rows ORDER BY id");
  const std::string longNew(300, 'n');
  ASSERT_EQ(sqlOpenSlot(q, 3), 0) << errors.lastText();
  ASSERT_EQ(set(0, 30), 0);
  ASSERT_EQ(set(1, "new"), 0);
  ASSERT_EQ(set(2, longNew), 0);
  ASSERT_EQ(sqlXFetch(q, 1), 0) << errors.lastText();
  EXPECT_EQ(memo(3), longNew);
  ASSERT_EQ(sqlXFetch(q, 5), 0);
  ASSERT_EQ(set(2, longNew), 0);
  ASSERT_EQ(sqlXFetch(q, 1), 0) << errors.lastText();
  ASSERT_EQ(cmgApplyAll(q), 0) << errors.lastText();
  EXPECT_EQ(peer->rows("SELECT length(note) FROM pv_rows WHERE id IN (4, 30) ORDER BY id"), "300;300");
}

// A fixed-seed run of held edits (short names, notes over 255 bytes), new rows, deletes
// written at once, undos and applies, checked after each step against a model of the
// view and, after each apply, of what the database holds and what sqlGetMemo reads.
TEST_P(ViewTest, RandomRunAgreesWithTheModel) {
  Table t(con, "pv_rows", "id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL, note VARCHAR(400)", 8);
  ASSERT_TRUE(t.ok) << errors.lastText();
  open("SELECT id, name, note FROM pv_rows ORDER BY id");
  // A row of the view: what it shows, and what the database has of it (storedId 0: a
  // new row the database does not have). An empty note is NULL.
  struct Row {
    int id;
    std::string name, note;
    int storedId;
    std::string storedName, storedNote;
  };
  std::vector<Row> model;
  for (int i = 1; i <= 8; ++i) {
    const std::string name = "r" + std::to_string(i);
    model.push_back({i, name, "", i, name, ""});
  }
  auto expectedView = [&]() {
    std::string out;
    for (const Row& r : model) out += (out.empty() ? "" : ";") + std::to_string(r.id) + "|" + r.name;
    return out;
  };
  auto expectedTable = [&]() {
    std::vector<Row> stored;
    for (const Row& r : model)
      if (r.storedId) stored.push_back(r);
    std::sort(stored.begin(), stored.end(), [](const Row& a, const Row& b) { return a.storedId < b.storedId; });
    std::string out;
    for (const Row& r : stored)
      out += (out.empty() ? "" : ";") + std::to_string(r.storedId) + "|" + r.storedName + "|" +
             (r.storedNote.empty() ? "NULL" : std::to_string(r.storedNote.size()));
    return out;
  };
  const std::string table = "SELECT id, name, length(note) FROM pv_rows ORDER BY id";
  // Everything written: the database has the view, and sqlGetMemo reads every note.
  auto applyAndCheck = [&]() {
    ASSERT_EQ(cmgApplyAll(q), 0) << errors.lastText();
    for (Row& m : model) {
      m.storedId = m.id;
      m.storedName = m.name;
      m.storedNote = m.note;
    }
    ASSERT_EQ(peer->rows(table), expectedTable());
    for (uint32_t v = 1; v <= model.size(); ++v) ASSERT_EQ(memo(v), model[v - 1].note) << "row " << v;
  };
  std::mt19937 rng(4021);
  int nextId = 100;
  for (int step = 0; step < 80; ++step) {
    const uint32_t n = static_cast<uint32_t>(model.size());
    const int op = static_cast<int>(rng() % 10);
    const uint32_t r = n ? 1 + rng() % n : 0;
    // Every other note is over 255 bytes; each ends with the step that wrote it.
    const std::string note =
        std::string(rng() % 2 == 0 ? 260 + rng() % 120 : 5 + rng() % 20, static_cast<char>('a' + step % 26)) +
        std::to_string(step);
    SCOPED_TRACE("step " + std::to_string(step) + " op " + std::to_string(op) + " row " + std::to_string(r));
    if (op < 4 && n) {
      ASSERT_EQ(sqlXFetch(q, r), 0) << errors.lastText();
      const std::string name = "u" + std::to_string(step);
      ASSERT_EQ(set(1, name), 0) << errors.lastText();
      model[r - 1].name = name;
      if (op < 2) {
        ASSERT_EQ(set(2, note), 0) << errors.lastText();
        model[r - 1].note = note;
      }
    } else if (op < 6) {
      const uint32_t at = 1 + rng() % (n + 1);
      ASSERT_EQ(sqlOpenSlot(q, at), 0) << errors.lastText();
      const int id = nextId++;
      const std::string name = "n" + std::to_string(step);
      ASSERT_EQ(set(0, id), 0);
      ASSERT_EQ(set(1, name), 0);
      ASSERT_EQ(set(2, note), 0);
      model.insert(model.begin() + (at - 1), Row{id, name, note, 0, "", ""});
    } else if (op == 6 && n) {
      ASSERT_EQ(sqlXFetch(q, r), 0) << errors.lastText();
      uint32_t count = 0;
      ASSERT_EQ(sqlDeleteRecord(q, &count), 0) << errors.lastText();
      model.erase(model.begin() + (r - 1));
    } else if (op == 7 && n) {
      ASSERT_EQ(cmgUndoRow(q, r), 0) << errors.lastText();
      Row& m = model[r - 1];
      if (!m.storedId) {
        model.erase(model.begin() + (r - 1));
      } else {
        m.name = m.storedName;
        m.note = m.storedNote;
      }
    } else if (op == 8 || (op == 9 && step % 4 != 0)) {
      applyAndCheck();
      if (HasFatalFailure()) return;
    } else if (op == 9) {
      ASSERT_EQ(cmgUndoAll(q), 0) << errors.lastText();
      std::vector<Row> kept;
      for (const Row& m : model)
        if (m.storedId) kept.push_back({m.storedId, m.storedName, m.storedNote, m.storedId, m.storedName, m.storedNote});
      model = kept;
    }
    ASSERT_EQ(view(), expectedView());
  }
  applyAndCheck();
  if (HasFatalFailure()) return;
  EXPECT_EQ(view(), expectedView());
}

INSTANTIATE_TEST_SUITE_P(Cursors, ViewTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
