// Changes written while the statement moves on through JXLIB.dll's exports: a changed
// row written before every move in either auto-update mode, and where the cursor kind
// 0x20 (set white-box on the query) asks for it; on SQLite and PostgreSQL (by the test
// kit's rule where its server does not run), checked by a connection of the test's own;
// the freeing of a connection with access conflicts before a write; and a read-ahead that
// meets a statement in use, on the scripted driver.
#include "dbapi/jxlib.h"

#include "jxedit_support.h"
#include "libstatement.h"

#include "dbsql/sqlquery.h"

#include "fake_driver.h"
#include "pg_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

const char kRows[] = "SELECT id, label, extra FROM jxfetch_rows ORDER BY id";
const char kLabels[] = "SELECT label FROM jxfetch_rows ORDER BY id";
// The engine connection's property bit of a driver whose statements conflict in access.
const uint32_t kAccessConflicts = CMG_A_ACCESS_CONFLICTS;
const uint16_t kValuesConcurrency = 0x100;

struct Source {
  const char* name;
  const char* dsn;
  // SQLite counts the row writes in a trigger; elsewhere the rows alone are checked.
  bool countsWrites;
  bool postgres;
};
const Source kSources[] = {{"SQLite", "DSN=OrvanelTest", true, false},
                           {"PostgreSQL", POSTGRES_DSN, false, true}};

// Whether the source's cases run: PostgreSQL's only where its server runs, by the test
// kit's rule (a failure where the set-up must have it, a named skip elsewhere).
bool runs(const Source& s) { return !s.postgres || PostgresServer::available(); }

void setKind(int16_t h, uint16_t kind) {
  sql_qry* q = queryOf(h);
  q->cursorOptions = static_cast<uint16_t>((q->cursorOptions & ~SQLCUR_KIND_MASK) | kind);
}

std::string label(int16_t h) { return valueOf(h, 2); }

// Five labelled rows, changes written as the statement moves on, and a counter of row
// writes where the database has triggers of this form.
struct Rows {
  explicit Rows(const Source& s) : c(s.dsn, kRandomSelect) {
    if (c.hdbc <= 0) return;
    table.reset(new Table(c.engine(), "jxfetch_rows", kRowColumns, 5));
    ok = table->ok && jxSetAutoUpdate(c.hdbc, JXA_MODE_3) == 0;
    if (ok && s.countsWrites) {
      exec(c.engine(), "DROP TABLE IF EXISTS jxfetch_writes");
      ok = exec(c.engine(), "CREATE TABLE jxfetch_writes(n INTEGER)") &&
           exec(c.engine(), "INSERT INTO jxfetch_writes VALUES(0)") &&
           exec(c.engine(),
                "CREATE TRIGGER jxfetch_count AFTER UPDATE ON jxfetch_rows "
                "BEGIN UPDATE jxfetch_writes SET n = n + 1; END");
    }
  }
  ~Rows() {
    if (c.hdbc > 0) exec(c.engine(), "DROP TABLE IF EXISTS jxfetch_writes");
  }
  Library lib;
  Connection c;
  std::unique_ptr<Table> table;
  bool ok = false;
};

std::string writes(Peer& peer) { return peer.rows("SELECT n FROM jxfetch_writes"); }

// Outside a transaction the change is written at the move, once, to the row it was made
// on; the statement then stands on the next row, and the row read back has the change.
TEST(Fetch, WriteWhileMoving) {
  for (const Source& s : kSources) {
    SCOPED_TRACE(s.name);
    if (!runs(s)) continue;
    Rows t(s);
    ASSERT_TRUE(t.ok) << jxErrMsg();
    Peer peer(s.dsn);
    ASSERT_TRUE(peer.ok);
    int16_t h = loggedStatement(t.c.hdbc, kRows);
    ASSERT_GT(h, 0) << jxErrMsg();
    setKind(h, LIB_CURSOR_KIND_WRITE);
    ASSERT_EQ(jxFetchRandom(h, 2), 0) << jxErrMsg();
    ASSERT_EQ(jxPutChar(h, 2, "", "two"), 0) << jxErrMsg();
    EXPECT_EQ(jxFetchNext(h), 0) << jxErrMsg();
    EXPECT_EQ(jxRecNum(h), 3);
    EXPECT_EQ(label(h), "r3");
    EXPECT_EQ(jxRecState(h), JXR_UNCHANGED);
    EXPECT_EQ(peer.rows(kLabels), "r1;two;r3;r4;r5");
    if (s.countsWrites) {
      EXPECT_EQ(writes(peer), "1");
    }
    // Moving on without a change writes nothing more.
    EXPECT_EQ(jxFetchPrev(h), 0) << jxErrMsg();
    EXPECT_EQ(label(h), "two");
    EXPECT_EQ(jxFetchNext(h), 0) << jxErrMsg();
    if (s.countsWrites) {
      EXPECT_EQ(writes(peer), "1");
    }
    // A change on the last row is written by the move that finds the end of the data.
    ASSERT_EQ(jxFetchRandom(h, 5), 0) << jxErrMsg();
    ASSERT_EQ(jxPutChar(h, 2, "", "five"), 0) << jxErrMsg();
    EXPECT_EQ(jxFetchNext(h), -5) << jxErrMsg();
    EXPECT_EQ(jxRecNum(h), 5);
    EXPECT_EQ(peer.rows(kLabels), "r1;two;r3;r4;five");
    if (s.countsWrites) {
      EXPECT_EQ(writes(peer), "2");
    }
    EXPECT_EQ(jxEndSQL(h), 0);
  }
}

// A put, then a move of any kind (the next, previous, first or last row, a row found by
// a condition, a new row): the changed row is written before the statement leaves it,
// whether the engine would write it (auto update mode 3) or drop it (the default), and
// the statement stands where the move took it. A write the database refuses refuses the
// move: the statement stays on its row with its change and the message.
TEST(Fetch, AChangedRowIsWrittenByEveryMove) {
  struct Move {
    const char* name;
    int16_t (*move)(int16_t h);
    int32_t lands;  // the row the statement stands on afterwards
  };
  const Move moves[] = {
      {"next", [](int16_t h) { return jxFetchNext(h); }, 4},
      {"previous", [](int16_t h) { return jxFetchPrev(h); }, 2},
      {"first", [](int16_t h) { return jxFetchRandom(h, 1); }, 1},
      {"last", [](int16_t h) { return jxFetchRandom(h, 5); }, 5},
      {"find",
       [](int16_t h) {
         if (jxRecClearConditions(h) || jxRecSetConditionLong(h, 1, JXOP_EQUAL, 1)) return jxErr();
         const int32_t row = jxRecFind(h, JXFIND_BEGIN, JXFIND_NEXT);
         return row == 1 ? int16_t(0) : jxErr();
       },
       1},
      {"new row", [](int16_t h) { return jxRecNew(h, 4); }, 4},
  };
  for (const Source& s : kSources) {
    if (!runs(s)) continue;
    Rows t(s);
    ASSERT_TRUE(t.ok) << jxErrMsg();
    Peer peer(s.dsn);
    ASSERT_TRUE(peer.ok);
    for (int16_t mode : {JXA_IMMEDIATE, JXA_MODE_3}) {
      // A statement takes the connection's auto update when it is executed.
      ASSERT_EQ(jxSetAutoUpdate(t.c.hdbc, mode), 0) << jxErrMsg();
      for (const Move& m : moves) {
        SCOPED_TRACE(std::string(s.name) + ", auto update " + std::to_string(mode) + ", " + m.name);
        ASSERT_TRUE(exec(t.c.engine(), "UPDATE jxfetch_rows SET label = 'r3' WHERE id = 3"));
        if (s.countsWrites) {
          ASSERT_TRUE(exec(t.c.engine(), "UPDATE jxfetch_writes SET n = 0"));
        }
        int16_t h = loggedStatement(t.c.hdbc, kRows);
        ASSERT_GT(h, 0) << jxErrMsg();
        ASSERT_EQ(jxFetchNumRecs(h), 5) << jxErrMsg();
        ASSERT_EQ(jxFetchRandom(h, 3), 0) << jxErrMsg();
        ASSERT_EQ(jxPutChar(h, 2, "", "three"), 0) << jxErrMsg();
        ASSERT_EQ(jxRecState(h), JXR_CHANGED);
        EXPECT_EQ(m.move(h), 0) << jxErrMsg();
        EXPECT_EQ(jxRecNum(h), m.lands);
        EXPECT_EQ(peer.rows(kLabels), "r1;r2;three;r4;r5");
        if (s.countsWrites) {
          EXPECT_EQ(writes(peer), "1");
        }
        // The row left shows the change it was written with.
        if (jxRecState(h) == JXR_NEW) {
          ASSERT_EQ(jxRecDelete(h), 0) << jxErrMsg();
        }
        ASSERT_EQ(jxFetchRandom(h, 3), 0) << jxErrMsg();
        EXPECT_EQ(label(h), "three");
        EXPECT_EQ(jxRecState(h), JXR_UNCHANGED);
        // A key another row has: the write is refused, and so is the move.
        ASSERT_EQ(jxPutLong(h, 1, 1), 0) << jxErrMsg();
        EXPECT_GT(m.move(h), 0);
        Outcome refused;
        EXPECT_GT(refused.status, 0);
        EXPECT_FALSE(refused.message.empty());
        EXPECT_EQ(jxRecNum(h), 3);
        EXPECT_EQ(jxRecState(h), JXR_CHANGED);
        EXPECT_EQ(peer.rows("SELECT id FROM jxfetch_rows ORDER BY id"), "1;2;3;4;5");
        EXPECT_EQ(jxEndSQL(h), 0);
      }
    }
  }
}

// In a transaction the move writes the change inside it: the connection is marked as
// having changes to commit, and the commit keeps them.
TEST(Fetch, WriteWhileMovingInATransaction) {
  for (const Source& s : kSources) {
    SCOPED_TRACE(s.name);
    if (!runs(s)) continue;
    Rows t(s);
    ASSERT_TRUE(t.ok) << jxErrMsg();
    int16_t h = loggedStatement(t.c.hdbc, kRows);
    ASSERT_GT(h, 0) << jxErrMsg();
    setKind(h, LIB_CURSOR_KIND_WRITE);
    ASSERT_EQ(jxBeginTran(t.c.hdbc), 0) << jxErrMsg();
    ASSERT_EQ(jxFetchRandom(h, 2), 0) << jxErrMsg();
    ASSERT_EQ(jxPutChar(h, 2, "", "two"), 0) << jxErrMsg();
    EXPECT_FALSE(t.c.engine()->flagsA & LIB_A_UNCOMMITTED);
    EXPECT_EQ(jxFetchNext(h), 0) << jxErrMsg();
    EXPECT_EQ(jxRecNum(h), 3);
    EXPECT_EQ(jxRecState(h), JXR_UNCHANGED);
    EXPECT_TRUE(t.c.engine()->flagsA & LIB_A_UNCOMMITTED);
    EXPECT_EQ(jxCommit(t.c.hdbc), 0) << jxErrMsg();
    EXPECT_EQ(jxEndSQL(h), 0);
    Peer peer(s.dsn);
    EXPECT_EQ(peer.rows(kLabels), "r1;two;r3;r4;r5");
    if (s.countsWrites) {
      EXPECT_EQ(writes(peer), "1");
    }
  }
}

// The row deleted by another connection: the write fails, the change stays pending and
// the statement stays on its row.
TEST(Fetch, WriteWhileMovingToADeletedRow) {
  for (const Source& s : kSources) {
    SCOPED_TRACE(s.name);
    if (!runs(s)) continue;
    Rows t(s);
    ASSERT_TRUE(t.ok) << jxErrMsg();
    int16_t h = loggedStatement(t.c.hdbc, kRows);
    ASSERT_GT(h, 0) << jxErrMsg();
    setKind(h, LIB_CURSOR_KIND_WRITE);
    // The whole result read first: the peer's delete meets no open cursor.
    ASSERT_EQ(jxFetchNumRecs(h), 5) << jxErrMsg();
    ASSERT_EQ(jxFetchRandom(h, 2), 0) << jxErrMsg();
    ASSERT_EQ(jxPutChar(h, 2, "", "two"), 0) << jxErrMsg();
    {
      Peer peer(s.dsn);
      ASSERT_EQ(peer.rows("DELETE FROM jxfetch_rows WHERE id = 2"), "");
    }
    EXPECT_GT(jxFetchNext(h), 0);
    Outcome o;
    EXPECT_GT(o.status, 0) << o.message;
    EXPECT_EQ(jxRecNum(h), 2);
    EXPECT_EQ(jxRecState(h), JXR_CHANGED);
    EXPECT_EQ(label(h), "two");
    Peer peer(s.dsn);
    EXPECT_EQ(peer.rows(kLabels), "r1;r3;r4;r5");
    if (s.countsWrites) {
      EXPECT_EQ(writes(peer), "0");
    }
    EXPECT_EQ(jxEndSQL(h), 0);
  }
}

// The SQLite rows with another statement on the same connection: 120 rows of which
// one is read, the rest still to read; the driver marked as one with access conflicts
// for the scope.
struct WithOther {
  WithOther() : many(t.c.engine(), "jxfetch_many", kRowColumns, kManyRows) {
    if (!t.ok || !many.ok) return;
    other = loggedStatement(t.c.hdbc, "SELECT id, label FROM jxfetch_many ORDER BY id");
    ok = other > 0 && jxFetchNext(other) == 0 && queryOf(other)->rowsInLog < kManyRows;
    t.c.engine()->flagsA |= kAccessConflicts;
  }
  ~WithOther() {
    t.c.engine()->flagsA &= ~kAccessConflicts;
    if (other > 0) jxEndSQL(other);
  }
  // The other statement was read to its end into its log, and reads its last row.
  void expectReadToTheEnd() {
    EXPECT_EQ(queryOf(other)->rowsInLog, kManyRows);
    EXPECT_TRUE(queryOf(other)->flags & SQLQ_ALL_READ);
    // (until the commit cuts its log to the rows its caller read)
    EXPECT_EQ(jxFetchRandom(other, kManyRows), 0) << jxErrMsg();
    EXPECT_EQ(label(other), "r120");
  }
  static constexpr uint32_t kManyRows = 120;
  Rows t{kSources[0]};
  Table many;
  int16_t other = 0;
  bool ok = false;
};

// A driver with access conflicts, in a transaction, with value concurrency and the
// release-by-reading bits: the connection's other statement is read to its end before
// the change is written.
TEST(Fetch, WriteWhileMovingFreesAConflictingConnection) {
  WithOther w;
  ASSERT_TRUE(w.ok) << jxErrMsg();
  int16_t h = loggedStatement(w.t.c.hdbc, kRows);
  ASSERT_GT(h, 0) << jxErrMsg();
  setKind(h, LIB_CURSOR_KIND_WRITE);
  sql_qry* q = queryOf(h);
  q->cursorOptions = static_cast<uint16_t>((q->cursorOptions & ~(SQLCUR_CONCURRENCY_MASK | LIB_CURSOR_RELEASE_MASK)) |
                                           kValuesConcurrency | LIB_CURSOR_RELEASE_READ);
  ASSERT_EQ(jxBeginTran(w.t.c.hdbc), 0) << jxErrMsg();
  ASSERT_EQ(jxFetchRandom(h, 2), 0) << jxErrMsg();
  ASSERT_EQ(jxPutChar(h, 2, "", "two"), 0) << jxErrMsg();
  EXPECT_EQ(jxFetchNext(h), 0) << jxErrMsg();
  EXPECT_TRUE(w.t.c.engine()->flagsA & LIB_A_UNCOMMITTED);
  w.expectReadToTheEnd();
  EXPECT_EQ(jxCommit(w.t.c.hdbc), 0) << jxErrMsg();
  EXPECT_EQ(jxEndSQL(h), 0);
  Peer peer;
  EXPECT_EQ(peer.rows(kLabels), "r1;two;r3;r4;r5");
  EXPECT_EQ(writes(peer), "1");
}

// A statement that changes data, executed in a transaction on a driver with access
// conflicts and the one-statement options that ask for it: the connection is marked as
// having changes and its other statements are read to their end first.
TEST(Execute, AccessConflictsFreeTheConnection) {
  WithOther w;
  ASSERT_TRUE(w.ok) << jxErrMsg();
  cmg_capabilities* con = w.t.c.engine();
  const uint16_t oldOptions = con->cursorOptions;
  con->cursorOptions |= 0x0800 | 0x2000;
  ASSERT_EQ(jxBeginTran(w.t.c.hdbc), 0) << jxErrMsg();
  int16_t u = jxExecSQL(w.t.c.hdbc, "UPDATE jxfetch_rows SET label = 'two' WHERE id = 2");
  EXPECT_GT(u, 0) << jxErrMsg();
  EXPECT_EQ(jxNumModRecs(u), 1);
  EXPECT_TRUE(con->flagsA & LIB_A_UNCOMMITTED);
  w.expectReadToTheEnd();
  EXPECT_EQ(jxCommit(w.t.c.hdbc), 0) << jxErrMsg();
  con->cursorOptions = oldOptions;
  EXPECT_EQ(jxEndSQL(u), 0);
  Peer peer;
  EXPECT_EQ(peer.rows(kLabels), "r1;two;r3;r4;r5");
}

// The write at the move answers that the connection is busy; the read-ahead meets the
// other statement in use by a call on another thread (its use count held here): 4165
// with that statement's handle, the change still pending, the statement on its row.
TEST(Fetch, WriteWhileMovingMeetsABusyStatement) {
  REQUIRE_FAKE_DRIVER();
  std::string script =
      "result SELECT A, B FROM T\ncolumns A:text B:int\nrow x | 1\nrow y | 2\n"
      "result SPECIALCOLUMNS\n"
      "columns SCOPE:short COLUMN_NAME:text DATA_TYPE:short TYPE_NAME:text PRECISION:int LENGTH:int\n"
      "row 2 | B | 4 | INTEGER | 10 | 4\n"
      "rowcount UPDATE 1\n"
      "result SELECT C FROM U\ncolumns C:int\n";
  for (int i = 1; i <= 200; ++i) script += "row " + std::to_string(i) + "\n";
  script += "return SQLRowCount -1 S1000 0 [fake] connection is busy with another statement\n";
  Library lib;
  FakeDriver fake("jxfetch_busy", script);
  Connection c(fake.connect(), 0);
  ASSERT_GT(c.hdbc, 0);
  ASSERT_EQ(jxSetAutoUpdate(c.hdbc, JXA_MODE_3), 0) << jxErrMsg();
  int16_t h = jxExecSQL(c.hdbc, "SELECT A, B FROM T");
  ASSERT_GT(h, 0) << jxErrMsg();
  // The other statement keeps its rows without a log, so that the pass before the write
  // leaves it rows to read ahead.
  int16_t other = jxExecSQL(c.hdbc, "SELECT C FROM U");
  ASSERT_GT(other, 0) << jxErrMsg();
  queryOf(other)->flags &= ~SQLQ_LOGGING;
  setKind(h, LIB_CURSOR_KIND_WRITE);
  ASSERT_EQ(jxFetchNext(h), 0) << jxErrMsg();
  ASSERT_EQ(jxPutChar(h, 1, "", "changed"), 0) << jxErrMsg();
  lib_handle* held = recordOf(other);
  libSetUse(held, 1);
  EXPECT_EQ(jxFetchNext(h), 4165);
  // The busy answer that led to the read-ahead stays on the list after it.
  EXPECT_EQ(std::string(jxErrMsg()).find("The handle ('" + std::to_string(other) +
                                         "') is being used by another task."),
            0u)
      << jxErrMsg();
  libSetUse(held, 0);
  EXPECT_EQ(jxRecNum(h), 1);
  EXPECT_EQ(jxRecState(h), JXR_CHANGED);
  EXPECT_EQ(valueOf(h, 1), "changed");
  EXPECT_EQ(jxEndSQL(other), 0);
  EXPECT_EQ(jxEndSQL(h), 0);
}

}  // namespace
