// The check before a stored row is written or deleted, on SQLite (a copy of the fixture
// of the process's own, in write-ahead logging) and PostgreSQL at its default level: a row
// nobody changed is written whatever form the database keeps its values in; a change by
// another connection of any column, of any type, refuses the update and the delete
// (4510) and keeps the other's value; keys chosen by type find their row by the driver's
// row identifier (SQLite's rowid, PostgreSQL's ctid); the check and the write hold
// together (SQLite's stale snapshot refused, PostgreSQL's row held while the write
// waits); held-back changes and the journal of modes 1 and 6 carry the values first read
// to their write; a merged commit writes both columns of a row edited by two records; a
// row written on any road is written again, found as the database keeps what was written;
// a new row takes the number of a sequence its key does not own.
#include "dbsql/bcvconvert.h"
#include "dbsql/cmgpending.h"
#include "dbsql/cmgtran.h"
#include "dbsql/sqledit.h"
#include "dbsql/sqlfetch.h"
#include "dbsql/sqlmessages.h"
#include "pending_support.h"
#include "pg_support.h"
#include "sql_query_support.h"
#include "sql_test_support.h"

#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Database {
  const char* name;
  bool postgres;
};
const Database kDatabases[] = {{"sqlite", false}, {"postgres", true}};

// SQL of one database: SQLite's and PostgreSQL's spellings of a column type.
struct Spelling {
  const char* sqlite;
  const char* postgres;
};

class CheckTest : public ::testing::TestWithParam<Database> {
 protected:
  void SetUp() override {
    if (GetParam().postgres) REQUIRE_POSTGRES();
    dsn = GetParam().postgres ? POSTGRES_DSN : testkit::OwnFixtureDsn();
    logon.reset(new Logon(dsn));
    con = logon->con;
    ASSERT_TRUE(con) << errors.lastText();
    peer.reset(new Peer(dsn.c_str()));
    ASSERT_TRUE(peer->ok);
  }
  const char* spelled(const Spelling& s) const { return GetParam().postgres ? s.postgres : s.sqlite; }
  // The other program's statement, on its own connection.
  bool other(const std::string& text) { return peer->rows(text) != "<error>"; }
  // Table name of this run (the databases are shared by parallel runs on PostgreSQL).
  std::string table(const char* stem) const {
    return std::string(stem) + (GetParam().postgres ? "_" + std::to_string(GetCurrentProcessId()) : "");
  }
  bool make(const std::string& name, const std::string& columns, const std::vector<std::string>& rows) {
    exec(con, ("DROP TABLE IF EXISTS " + name).c_str());
    bool ok = exec(con, ("CREATE TABLE " + name + "(" + columns + ")").c_str());
    for (const std::string& r : rows) ok = ok && exec(con, ("INSERT INTO " + name + " VALUES(" + r + ")").c_str());
    dropped.push_back(name);
    return ok;
  }
  void TearDown() override {
    for (sql_qry* q : queries) sqlClose(q);
    if (con && con->transactionMode) cmgRollback(con);
    for (const std::string& name : dropped) exec(con, ("DROP TABLE IF EXISTS " + name).c_str());
  }
  // A query with a row log, every row read, on row 1.
  sql_qry* rows(const std::string& text) {
    sql_qry* q = executedQuery(con, text.c_str(), 3);
    if (!q) return nullptr;
    queries.push_back(q);
    if (sqlReadToRowNum(q, 2147483647u) || sqlXFetch(q, 1)) return nullptr;
    return q;
  }
  JxStatus update(sql_qry* q, uint32_t row, uint16_t column, const std::string& value) {
    uint32_t count = 0;
    return sqlXFetch(q, row) || setColumn(q, column, value) || sqlUpdateRecord(q, &count);
  }
  JxStatus update(sql_qry* q, uint32_t row, uint16_t column, int32_t value) {
    uint32_t count = 0;
    return sqlXFetch(q, row) || setColumn(q, column, value) || sqlUpdateRecord(q, &count);
  }
  // A refused edit dropped: the row shows its own values again.
  void drop(sql_qry* q) {
    EXPECT_EQ(cmgUndoRow(q, q->currentRow), 0) << errors.lastText();
  }

  ThreadErrors errors;
  std::string dsn;
  std::unique_ptr<Logon> logon;
  cmg_capabilities* con = nullptr;
  std::unique_ptr<Peer> peer;
  std::vector<sql_qry*> queries;
  std::vector<std::string> dropped;
};

INSTANTIATE_TEST_SUITE_P(Databases, CheckTest, ::testing::ValuesIn(kDatabases),
                         [](const ::testing::TestParamInfo<Database>& i) { return std::string(i.param.name); });

// --- rows nobody changed

// Values kept in forms the layer's types do not hold alike (a time with more or fewer
// places, a date holding a time or a day number, a decimal holding a binary fraction, an
// integer holding a fraction, a text longer than its column, a number with more decimals
// than the layer keeps) compare equal with themselves: another column of the row is
// written, then each of them with the value it was read with (a text longer than its
// column's width is refused by the width), then the other column again (the second write
// finds the row as the first left it).
TEST_P(CheckTest, UnchangedRowsAreWrittenWhateverTheStoredForm) {
  const bool pg = GetParam().postgres;
  const std::string t = table("chk_forms");
  ASSERT_TRUE(make(t,
                   pg ? "id integer PRIMARY KEY, ts timestamp, tz timestamptz, tm time, n numeric, "
                        "d date, f float8, tx text, ch char(8), note integer"
                      : "id INTEGER PRIMARY KEY, ts TIMESTAMP, dt DATETIME, tm TIME, n DECIMAL(10,2), "
                        "d DATE, i INTEGER, tx TEXT, v5 VARCHAR(5), note INTEGER",
                   pg ? std::vector<std::string>{"1, '2026-01-05 10:30:00.123456', '2026-01-05 10:30:00.5+03', "
                                                 "'10:20:30.5', 1.23456789, '2026-01-05', 0.1, 'x', 'ab', 0",
                                                 "2, '2026-01-05 10:30', '2026-01-05T10:30:00Z', '10:20', "
                                                 "0.000000001, '2026-01-05', 1e-300, repeat('t', 3000), "
                                                 "'abcdefgh', 0"}
                      : std::vector<std::string>{"1, '2026-01-05 10:30:00', '2026-01-05T10:30:00', '10:20:30.5', "
                                                 "0.1 + 0.2, '2026-01-05 10:30:00', 2.5, 'x', 'abcdefghij', 0",
                                                 "2, '2026-01-05 10:30:00.123456', '2026-01-05 10:30', '10:20', "
                                                 "1.1 * 1.1, 2461045.5, 0.1, printf('%.3000c', 't'), 'abc', 0"}))
      << errors.lastText();
  sql_qry* q = rows("SELECT * FROM " + t + " ORDER BY id");
  ASSERT_TRUE(q) << errors.lastText();
  for (uint32_t row = 1; row <= 2; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(update(q, row, 9, 7), 0) << errors.lastText();
    for (uint16_t column = 1; column <= 8; ++column) {
      SCOPED_TRACE(q->columns[column]->driverName);
      ASSERT_EQ(sqlXFetch(q, row), 0) << errors.lastText();
      const sql_qry_fld* f = q->columns[column];
      if (f->valueLength < 0 || f->valueLength > 255) continue;
      const std::string read(reinterpret_cast<const char*>(f->value), static_cast<size_t>(f->valueLength));
      if ((f->layerType == BCV_CHAR || f->layerType == BCV_VARCHAR) && f->valueLength > f->transferLength) {
        // A text longer than its column's width is read whole; written back, it is
        // refused by the width (4538), never cut.
        EXPECT_EQ(update(q, row, column, read), 1);
        EXPECT_EQ(errors.last(), 4538) << errors.lastText();
        continue;
      }
      EXPECT_EQ(update(q, row, column, read), 0) << errors.lastText();
    }
    EXPECT_EQ(update(q, row, 9, 8), 0) << errors.lastText();
  }
  EXPECT_EQ(peer->rows("SELECT note FROM " + t + " ORDER BY id"), "8;8");
}

// --- rows another program changed

// Another connection changes one column of a row, of every type in turn: the write of
// another column of that row is refused (4510) and the delete too, the other's value kept
// and the edit waiting; a row nobody changed is deleted.
TEST_P(CheckTest, AChangeOfAnyColumnRefusesTheWriteAndTheDelete) {
  const bool pg = GetParam().postgres;
  const std::string t = table("chk_any");
  struct Column {
    const char* name;
    const char* changed;  // the other's value, as SQL
  } const columns[] = {
      {"tx", "'other text'"}, {"vl", pg ? "repeat('o', 900)" : "printf('%.900c', 'o')"},
      {"fl", "0.30000000000000004"}, {"nm", "2.5"}, {"d", "'2026-03-04'"},
      {"ts", "'2026-03-04 05:06:07'"}, {"ch", "'c'"}, {"b", pg ? "false" : "0"},
  };
  const size_t n = sizeof columns / sizeof columns[0];
  std::vector<std::string> fill;
  for (size_t i = 1; i <= n + 1; ++i)
    fill.push_back(std::to_string(i) + ", 'text', " + (pg ? "repeat('v', 600)" : "printf('%.600c', 'v')") +
                   ", 0.1, 1.5, '2026-01-05', '2026-01-05 10:30:00', 'c8', " + (pg ? "true" : "1") + ", 'n'");
  ASSERT_TRUE(make(t,
                   std::string("id INTEGER PRIMARY KEY, tx TEXT, vl VARCHAR(1000), fl ") + (pg ? "float8" : "FLOAT") +
                       ", nm NUMERIC, d DATE, ts TIMESTAMP, ch CHAR(8), b BOOLEAN, name VARCHAR(20)",
                   fill))
      << errors.lastText();
  sql_qry* q = rows("SELECT * FROM " + t + " ORDER BY id");
  ASSERT_TRUE(q) << errors.lastText();
  for (size_t i = 0; i < n; ++i) {
    SCOPED_TRACE(columns[i].name);
    const std::string id = std::to_string(i + 1);
    ASSERT_TRUE(other("UPDATE " + t + " SET " + columns[i].name + " = " + columns[i].changed + " WHERE id = " + id));
    const std::string now = peer->rows("SELECT " + std::string(columns[i].name) + " FROM " + t + " WHERE id = " + id);
    errors.clear();
    EXPECT_EQ(update(q, static_cast<uint32_t>(i + 1), 9, "mine"), 1);
    EXPECT_EQ(errors.last(), 4510) << errors.lastText();
    EXPECT_TRUE(q->flags & SQLQ_ROW_CHANGED);
    uint32_t count = 0;
    errors.clear();
    EXPECT_EQ(sqlDeleteRecord(q, &count), 1);
    EXPECT_EQ(errors.last(), 4510) << errors.lastText();
    drop(q);
    EXPECT_EQ(peer->rows("SELECT name FROM " + t + " WHERE id = " + id), "n");
    EXPECT_EQ(peer->rows("SELECT " + std::string(columns[i].name) + " FROM " + t + " WHERE id = " + id), now);
  }
  // The last row, unchanged, is deleted.
  const std::string last = std::to_string(n + 1);
  uint32_t count = 0;
  ASSERT_EQ(sqlXFetch(q, static_cast<uint32_t>(n + 1)), 0) << errors.lastText();
  EXPECT_EQ(sqlDeleteRecord(q, &count), 0) << errors.lastText();
  EXPECT_EQ(peer->rows("SELECT COUNT(*) FROM " + t + " WHERE id = " + last), "0");
}

// --- keys chosen by type

// A table without a key: its keys are chosen by type, and values the layer reads
// inexactly do not find the row in a condition. The row is found among those the keys
// find (or all the table's rows) by its values as read, and written by the driver's row
// identifier; two equal rows refuse the write (4506); a changed row refuses it (4510).
TEST_P(CheckTest, KeysChosenByTypeFindTheirRowByItsIdentifier) {
  const bool pg = GetParam().postgres;
  const std::string t = table("chk_nokey");
  ASSERT_TRUE(make(t, std::string("ts TIMESTAMP, nm ") + (pg ? "numeric" : "DECIMAL(10,2)") + ", name VARCHAR(20)",
                   {pg ? "'2026-01-05 10:30:00.123456', 1.23456789, 'one'" : "'2026-01-05 10:30:00', 0.1 + 0.2, 'one'",
                    pg ? "'2026-01-06 10:30', 0.000000001, 'two'" : "'2026-01-06T10:30', 1.1 * 1.1, 'two'",
                    "'2026-01-07 10:30:00', 3, 'same'", "'2026-01-07 10:30:00', 3, 'same'"}))
      << errors.lastText();
  sql_qry* q = rows("SELECT ts, nm, name FROM " + t + " ORDER BY name, ts");
  ASSERT_TRUE(q) << errors.lastText();
  EXPECT_EQ(update(q, 1, 2, "uno"), 0) << errors.lastText();
  EXPECT_EQ(update(q, 4, 2, "dos"), 0) << errors.lastText();
  EXPECT_EQ(update(q, 1, 2, "eins"), 0) << errors.lastText();
  errors.clear();
  EXPECT_EQ(update(q, 2, 2, "twin"), 1);
  EXPECT_EQ(errors.last(), 4506) << errors.lastText();
  drop(q);
  ASSERT_TRUE(other("UPDATE " + t + " SET nm = 9 WHERE name = 'dos'"));
  errors.clear();
  EXPECT_EQ(update(q, 4, 2, "zwei"), 1);
  EXPECT_EQ(errors.last(), 4510) << errors.lastText();
  drop(q);
  EXPECT_EQ(peer->rows("SELECT name FROM " + t + " ORDER BY name"), "dos;eins;same;same");
}

// --- held back, kept in the journal

// Changes held back under deferred auto update carry every column as first read to
// cmgApplyAll: a row another connection changed in a column the edit left alone is
// refused there (4510, reported once) with its edit kept, and the other rows are
// written. The edit is given up by cmgUndoRow, or by the next cmgApplyAll, which reads
// the row afresh: a new edit of it is then written. With a row log (the refused row
// left, or still the current row's edit), over a scrollable cursor without one, and
// forward only (the refused row the current one).
TEST_P(CheckTest, HeldBackChangesAreCheckedWhenWritten) {
  const struct {
    const char* name;
    char cursor;        // 'l' a row log, 's' scrollable without one, 'f' forward only
    uint32_t edits[2];  // the rows edited, in turn
    uint32_t after;     // the row fetched after them (0: the last edit stays the current row's)
    uint32_t theirs;    // the row the other connection changes
    bool undo;          // cmgUndoRow gives its edit up, else the next cmgApplyAll
  } cases[] = {
      {"undone", 'l', {2, 1}, 2, 1, true},
      {"applied again", 'l', {2, 1}, 2, 1, false},
      {"the current row's edit", 'l', {2, 1}, 0, 1, false},
      {"scrollable", 's', {2, 1}, 2, 1, false},
      {"forward only", 'f', {1, 2}, 0, 2, false},
  };
  ASSERT_EQ(cmgSetAutoUpdate(con, 2), 0) << errors.lastText();
  int made = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string t = table((std::string("chk_held") + std::to_string(++made)).c_str());
    ASSERT_TRUE(
        make(t, "id INTEGER PRIMARY KEY, name VARCHAR(20), note TEXT", {"1, 'a', 'n1'", "2, 'b', 'n2'"}))
        << errors.lastText();
    const std::string text = "SELECT id, name, note FROM " + t + " ORDER BY id";
    sql_qry* q = c.cursor == 'l' ? rows(text)
                 : c.cursor == 's' ? scrollableQuery(con, text.c_str())
                                   : executedQuery(con, text.c_str(), 1);
    ASSERT_TRUE(q) << errors.lastText();
    if (c.cursor != 'l') queries.push_back(q);
    ASSERT_TRUE(q->flags & SQLQ_DEFERRED_UPDATE);
    for (uint32_t row : c.edits) {
      ASSERT_EQ(sqlXFetch(q, row), 0) << errors.lastText();
      ASSERT_EQ(setColumn(q, 1, "held" + std::to_string(row)), 0);
    }
    if (c.after) {
      ASSERT_EQ(sqlXFetch(q, c.after), 0);  // the last edit held back too
    }
    const std::string id = std::to_string(c.theirs);
    ASSERT_TRUE(other("UPDATE " + t + " SET note = 'theirs' WHERE id = " + id));
    // The table once the rows but the refused one are written, that one's name given.
    const std::string names[] = {"", "a", "b"};
    auto written = [&](const std::string& mine) {
      std::string out;
      for (uint32_t r = 1; r <= 2; ++r) {
        const std::string n = std::to_string(r);
        out += (r > 1 ? ";" : "") + (r == c.theirs ? mine + "|theirs" : "held" + n + "|n" + n);
      }
      return out;
    };
    // Row r as the query shows it; a forward-only cursor shows its current row alone.
    auto shown = [&](uint32_t r) {
      if (c.cursor == 'f' ? q->currentRow != r : sqlXFetch(q, r) != 0) return "<" + errors.lastText() + ">";
      return columnText(q, 1) + "|" + columnText(q, 2);
    };
    const std::string stored = "SELECT name, note FROM " + t + " ORDER BY id";
    errors.clear();
    EXPECT_EQ(cmgApplyAll(q), 1);
    EXPECT_EQ(errors.last(), 4510) << errors.lastText();
    const std::vector<unsigned short> got = errors.numbers();
    EXPECT_EQ(std::count(got.begin(), got.end(), 4510), 1) << errors.text();
    EXPECT_EQ(peer->rows(stored), written(names[c.theirs]));
    uint32_t applied = 0;
    ASSERT_EQ(cmgAppliedRows(q, &applied), 0);
    EXPECT_EQ(applied, 1u);
    EXPECT_EQ(shown(c.theirs), "held" + id + "|n" + id);
    EXPECT_EQ(rowState(q, c.theirs, errors), std::make_pair(0u, 1u));
    if (c.undo) {
      ASSERT_EQ(cmgUndoRow(q, c.theirs), 0) << errors.lastText();
    }
    EXPECT_EQ(cmgApplyAll(q), 0) << errors.lastText();
    EXPECT_EQ(peer->rows(stored), written(names[c.theirs]));
    EXPECT_EQ(rowState(q, c.theirs, errors), std::make_pair(0u, 0u));
    // Undone, the row shows what the query read; given up by the apply, it was read afresh.
    EXPECT_EQ(shown(c.theirs), names[c.theirs] + (c.undo ? "|n" + id : "|theirs"));
    if (c.undo) continue;
    ASSERT_EQ(setColumn(q, 1, "mine"), 0);
    EXPECT_EQ(cmgApplyAll(q), 0) << errors.lastText();
    EXPECT_EQ(peer->rows(stored), written("mine"));
  }
}

// Modes 1 and 6 keep every column as first read in the journal: a commit finds the row
// changed by another connection (after the program read it, before its transaction) and
// commits nothing (4510, then 2121); one that nobody changed is committed.
TEST_P(CheckTest, TheJournalCarriesTheRowAsFirstRead) {
  for (uint16_t mode : {uint16_t(1), uint16_t(6)}) {
    SCOPED_TRACE(mode);
    const std::string t = table(mode == 1 ? "chk_journal1" : "chk_journal6");
    ASSERT_TRUE(make(t, "id INTEGER PRIMARY KEY, name VARCHAR(20), note TEXT", {"1, 'a', 'n1'", "2, 'b', 'n2'"}))
        << errors.lastText();
    sql_qry* q = rows("SELECT id, name, note FROM " + t + " ORDER BY id");
    ASSERT_TRUE(q) << errors.lastText();
    ASSERT_TRUE(other("UPDATE " + t + " SET note = 'theirs' WHERE id = 1"));
    ASSERT_EQ(cmgStartTransaction(con, mode), 0) << errors.lastText();
    ASSERT_EQ(update(q, 1, 1, "kept"), 0) << errors.lastText();
    errors.clear();
    EXPECT_EQ(cmgCommit(con), 1);
    const std::vector<unsigned short> got = errors.numbers();
    EXPECT_NE(std::find(got.begin(), got.end(), 4510), got.end()) << errors.text();
    EXPECT_EQ(peer->rows("SELECT name, note FROM " + t + " ORDER BY id"), "a|theirs;b|n2");
    ASSERT_EQ(cmgRollback(con), 0) << errors.lastText();
    ASSERT_EQ(cmgStartTransaction(con, mode), 0) << errors.lastText();
    ASSERT_EQ(update(q, 2, 1, "mine"), 0) << errors.lastText();
    EXPECT_EQ(cmgCommit(con), 0) << errors.lastText();
    EXPECT_EQ(peer->rows("SELECT name, note FROM " + t + " ORDER BY id"), "a|theirs;mine|n2");
  }
}

// A merged commit (mode 6) of a row edited in two columns by two records, with another
// row passed between them: both columns are written, the row found by its values as
// first read (never by what the buffers held of the row between).
TEST_P(CheckTest, AMergedCommitWritesBothColumns) {
  const std::string t = table("chk_merged");
  ASSERT_TRUE(make(t, "id INTEGER PRIMARY KEY, a VARCHAR(20), b VARCHAR(20)", {"1, 'a1', 'b1'", "2, 'a2', 'b2'"}))
      << errors.lastText();
  sql_qry* q = rows("SELECT id, a, b FROM " + t + " ORDER BY id");
  ASSERT_TRUE(q) << errors.lastText();
  ASSERT_EQ(cmgStartTransaction(con, 6), 0) << errors.lastText();
  ASSERT_EQ(update(q, 1, 1, "A1"), 0) << errors.lastText();
  ASSERT_EQ(sqlXFetch(q, 2), 0);
  ASSERT_EQ(update(q, 1, 2, "B1"), 0) << errors.lastText();
  ASSERT_EQ(sqlXFetch(q, 2), 0);
  EXPECT_EQ(cmgCommit(con), 0) << errors.lastText();
  EXPECT_EQ(peer->rows("SELECT a, b FROM " + t + " ORDER BY id"), "A1|B1;a2|b2");
}

// Values a database keeps in another form than they were put in (SQLite keeps a
// timestamp's milliseconds, a date without its time, a time without its fraction, a
// float of fifteen digits; PostgreSQL the places its column keeps, a date without its
// time) are written into a stored row and into a new row whose key the database numbers,
// then another column of both rows is written, then both rows are deleted: each later
// write finds its row as the database keeps it, and the new row by its number, on every
// road a change takes to the database (at once, held back and applied, kept by modes 1
// and 6 and committed, several changes of a row in one commit, a change held back above
// the journal's), with a row log and over a scrollable cursor without one.
TEST_P(CheckTest, AWriteOfAValueKeptInAnotherFormIsWrittenAgain) {
  // Each form: the column's type and the value put, as the column's buffer takes it (a
  // date/time text, or the double 0.1 + 0.2 where none is given).
  const struct {
    Spelling type;
    const char* put;
  } forms[] = {
      {{"TIMESTAMP", "timestamp(0)"}, "2026-02-03 04:05:06.123456"},
      {{"DATE", "date"}, "2026-02-03 04:05:06.123456"},
      {{"TIME", "time(0)"}, "0000-00-00 10:20:30.654321"},
      {{"DATETIME", "timestamptz(2)"}, "2026-02-03 04:05:06.123456"},
      {{"FLOAT", "float8"}, nullptr},
  };
  const uint16_t kForms = sizeof forms / sizeof forms[0], kNote = kForms + 1;
  // The new row's key is the database's number.
  std::string columns = spelled({"id INTEGER PRIMARY KEY", "id serial PRIMARY KEY"});
  for (uint16_t i = 0; i < kForms; ++i) columns += ", c" + std::to_string(i + 1) + " " + spelled(forms[i].type);
  columns += ", note INTEGER";
  const std::string stored = "'2026-01-05 10:30:00', '2026-01-05', '10:20:30', '2026-01-05 10:30:00', 0.5, 0";
  // How a step's edits go to the database, and what ends the step.
  enum How { UPDATED, HELD };
  enum End { GO_ON, COMMIT, APPLY, COMMIT_APPLY };
  const struct Road {
    const char* name;
    uint16_t mode;  // of the transaction each step runs in (0: none)
    How how[2];     // of the writes of the forms and of the other column (a delete is never held)
    End end[3];
    bool logged = true;  // the query keeps a row log; else a scrollable cursor shows its view
  } roads[] = {
      {"at once", 0, {UPDATED, UPDATED}, {GO_ON, GO_ON, GO_ON}},
      {"held back", 0, {HELD, HELD}, {APPLY, APPLY, GO_ON}},
      {"mode 1", 1, {UPDATED, UPDATED}, {COMMIT, COMMIT, COMMIT}},
      {"mode 6", 6, {UPDATED, UPDATED}, {COMMIT, COMMIT, COMMIT}},
      {"mode 1, one commit", 1, {UPDATED, UPDATED}, {GO_ON, GO_ON, COMMIT}},
      {"mode 1, held back above", 1, {UPDATED, HELD}, {GO_ON, COMMIT_APPLY, COMMIT}},
      {"at once, no row log", 0, {UPDATED, UPDATED}, {GO_ON, GO_ON, GO_ON}, false},
      {"held back, no row log", 0, {HELD, HELD}, {APPLY, APPLY, GO_ON}, false},
      {"mode 1, no row log", 1, {UPDATED, UPDATED}, {COMMIT, COMMIT, COMMIT}, false},
      {"mode 6, no row log", 6, {UPDATED, UPDATED}, {COMMIT, COMMIT, COMMIT}, false},
      {"mode 1, one commit, no row log", 1, {UPDATED, UPDATED}, {GO_ON, GO_ON, COMMIT}, false},
  };
  const uint16_t autoUpdate = cmgGetAutoUpdate(con);
  sql_qry* q = nullptr;
  uint32_t count = 0;
  // The edit of the current row or the slot written, or held back by moving off it.
  auto write = [&](How how) { return how == HELD ? sqlXFetch(q, 2) : sqlUpdateRecord(q, &count); };
  auto putForms = [&]() {
    JxStatus st = 0;
    for (uint16_t i = 0; i < kForms && !st; ++i) {
      const double number = 0.1 + 0.2;
      st = forms[i].put ? setColumn(q, i + 1, std::string(forms[i].put)) : sqlUpdateColumn(q, i + 1, &number, 8);
    }
    return st;
  };
  auto walk = [&](const Road& road, const std::string& t) {
    for (int step = 0; step < 3; ++step) {
      SCOPED_TRACE(step);
      if (road.mode && !con->transactionMode) {
        ASSERT_EQ(cmgStartTransaction(con, road.mode), 0) << errors.lastText();
      }
      switch (step) {
        case 0:  // the forms into row 1 and into a new row 3
          ASSERT_EQ(sqlXFetch(q, 1) || putForms() || write(road.how[0]), 0) << errors.lastText();
          ASSERT_EQ(sqlOpenSlot(q, 3) || putForms() || setColumn(q, kNote, 0) || write(road.how[0]), 0)
              << errors.lastText();
          break;
        case 1:  // another column of both rows
          for (uint32_t row : {1u, 3u}) {
            SCOPED_TRACE(row);
            ASSERT_EQ(sqlXFetch(q, row) || setColumn(q, kNote, 9) || write(road.how[1]), 0) << errors.lastText();
          }
          break;
        default:  // both rows deleted
          for (uint32_t row : {3u, 1u}) {
            SCOPED_TRACE(row);
            ASSERT_EQ(sqlXFetch(q, row) || sqlDeleteRecord(q, &count), 0) << errors.lastText();
          }
          break;
      }
      const End end = road.end[step];
      if (end == COMMIT || end == COMMIT_APPLY) {
        ASSERT_EQ(cmgCommit(con), 0) << errors.lastText();
      }
      if (end == APPLY || end == COMMIT_APPLY) {
        ASSERT_EQ(cmgApplyAll(q), 0) << errors.lastText();
      }
      if (step == 1 && (end != GO_ON || (!road.mode && road.how[1] == UPDATED))) {
        EXPECT_EQ(peer->rows("SELECT id, note FROM " + t + " ORDER BY id"), "1|9;2|0;3|9");
      }
    }
    EXPECT_EQ(peer->rows("SELECT id, note FROM " + t + " ORDER BY id"), "2|0");
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    const std::string t = table("chk_kept");
    ASSERT_TRUE(make(t, columns, {"1, " + stored, "2, " + stored})) << errors.lastText();
    if (GetParam().postgres) {
      ASSERT_TRUE(exec(con, ("SELECT setval(pg_get_serial_sequence('" + t + "', 'id'), 2)").c_str()))
          << errors.lastText();
    }
    const bool held = road.how[0] == HELD || road.how[1] == HELD;
    ASSERT_EQ(cmgSetAutoUpdate(con, held ? 2 : autoUpdate), 0) << errors.lastText();
    const std::string text = "SELECT * FROM " + t + " ORDER BY id";
    q = road.logged ? rows(text) : scrollableQuery(con, text.c_str());
    ASSERT_TRUE(q) << errors.lastText();
    if (!road.logged) queries.push_back(q);
    walk(road, t);
    // A road that failed leaves nothing behind for the next.
    if (con->transactionMode) cmgRollback(con);
    cmgUndoAll(q);
    sqlClose(q);
    queries.erase(std::find(queries.begin(), queries.end(), q));
  }
  ASSERT_EQ(cmgSetAutoUpdate(con, autoUpdate), 0) << errors.lastText();
}

// --- the check and the write held together

// SQLite: a transaction that read the database before another connection committed
// (here a change of another row) holds a snapshot it cannot write from. The row it
// checks is as it was read, but the write is refused by the database: the write fails,
// nothing of it lands, the other's change stays.
TEST_P(CheckTest, SqliteRefusesAWriteFromAStaleSnapshot) {
  if (GetParam().postgres) GTEST_SKIP() << "SqliteRefusesAWriteFromAStaleSnapshot: SQLite's snapshots only";
  const std::string t = table("chk_stale");
  ASSERT_TRUE(make(t, "id INTEGER PRIMARY KEY, name VARCHAR(20)", {"1, 'a'", "2, 'b'"})) << errors.lastText();
  sql_qry* q = rows("SELECT id, name FROM " + t + " ORDER BY id");
  ASSERT_TRUE(q) << errors.lastText();
  ASSERT_EQ(cmgStartTransaction(con, 3), 0) << errors.lastText();
  ASSERT_EQ(scalar(con, ("SELECT COUNT(*) FROM " + t).c_str()), "2");  // the snapshot begins
  ASSERT_TRUE(other("UPDATE " + t + " SET name = 'theirs' WHERE id = 2"));
  errors.clear();
  EXPECT_EQ(update(q, 1, 1, "mine"), 1);
  EXPECT_TRUE(q->flags & SQLQ_ROW_CHANGED);
  EXPECT_FALSE(errors.text().empty());
  ASSERT_EQ(cmgRollback(con), 0) << errors.lastText();
  EXPECT_EQ(peer->rows("SELECT name FROM " + t + " ORDER BY id"), "a;theirs");
}

// PostgreSQL at its default level: another transaction changes the row and commits while
// the write waits for it. The check reads the row under FOR UPDATE, so it waits too and
// then sees the change: the write is refused and the other's value kept (a check that
// read without the lock would have let the write overwrite it once the other committed).
TEST_P(CheckTest, PostgresHoldsTheRowWhileTheWriteWaits) {
  if (!GetParam().postgres) GTEST_SKIP() << "PostgresHoldsTheRowWhileTheWriteWaits: PostgreSQL's row locks only";
  const std::string t = table("chk_wait");
  ASSERT_TRUE(make(t, "id INTEGER PRIMARY KEY, tx TEXT", {"1, 'a'"})) << errors.lastText();
  sql_qry* q = rows("SELECT id, tx FROM " + t + " ORDER BY id");
  ASSERT_TRUE(q) << errors.lastText();
  ASSERT_TRUE(SQL_SUCCEEDED(SQLSetConnectOption(peer->dbc, SQL_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF)));
  ASSERT_TRUE(other("UPDATE " + t + " SET tx = 'theirs' WHERE id = 1"));
  std::thread commit([&] {
    Sleep(300);
    SQLTransact(peer->env, peer->dbc, SQL_COMMIT);
  });
  errors.clear();
  const JxStatus st = update(q, 1, 1, "mine");
  commit.join();
  SQLSetConnectOption(peer->dbc, SQL_AUTOCOMMIT, SQL_AUTOCOMMIT_ON);
  EXPECT_EQ(st, 1);
  EXPECT_EQ(errors.last(), 4510) << errors.lastText();
  drop(q);
  EXPECT_EQ(peer->rows("SELECT tx FROM " + t), "theirs");
}

// --- new rows

// PostgreSQL: a key whose default takes the next value of a sequence it does not own.
// The new row shows the number it was given, and is written and deleted by it.
TEST_P(CheckTest, ANewRowTakesTheNumberOfASequenceItsKeyDoesNotOwn) {
  if (!GetParam().postgres) GTEST_SKIP() << "ANewRowTakesTheNumberOfASequenceItsKeyDoesNotOwn: PostgreSQL only";
  const std::string t = table("chk_seq"), s = t + "_s";
  exec(con, ("DROP TABLE IF EXISTS " + t).c_str());
  exec(con, ("DROP SEQUENCE IF EXISTS " + s).c_str());
  ASSERT_TRUE(exec(con, ("CREATE SEQUENCE " + s + " START 41").c_str())) << errors.lastText();
  ASSERT_TRUE(make(t, "id integer PRIMARY KEY DEFAULT nextval('" + s + "'), name varchar(20)", {"1, 'one'"}))
      << errors.lastText();
  sql_qry* q = rows("SELECT id, name FROM " + t + " ORDER BY id");
  ASSERT_TRUE(q) << errors.lastText();
  uint32_t count = 0;
  ASSERT_EQ(sqlOpenSlot(q, 2), 0) << errors.lastText();
  ASSERT_EQ(setColumn(q, 1, "new"), 0);
  ASSERT_EQ(sqlUpdateRecord(q, &count), 0) << errors.lastText();
  ASSERT_EQ(sqlXFetch(q, 2), 0) << errors.lastText();
  int32_t id = 0;
  ASSERT_EQ(q->columns[0]->valueLength, 4);
  memcpy(&id, q->columns[0]->value, 4);
  EXPECT_EQ(id, 41);
  EXPECT_EQ(update(q, 2, 1, "renamed"), 0) << errors.lastText();
  EXPECT_EQ(peer->rows("SELECT id, name FROM " + t + " ORDER BY id"), "1|one;41|renamed");
  ASSERT_EQ(sqlXFetch(q, 2), 0);
  EXPECT_EQ(sqlDeleteRecord(q, &count), 0) << errors.lastText();
  EXPECT_EQ(peer->rows("SELECT id FROM " + t + " ORDER BY id"), "1");
  exec(con, ("DROP TABLE IF EXISTS " + t).c_str());
  exec(con, ("DROP SEQUENCE IF EXISTS " + s).c_str());
}

}  // namespace
