// A row as the database keeps it once written, on SQLite (a copy of the fixture of the
// process's own) and PostgreSQL at its default level, on tables made by plain SQL
// through another connection: values of any length written and read whole, and their
// prior values compared whole; columns a trigger or the database changes as it writes
// the row (a counter, a time stamp, a generated column, a default) read back, so that
// the row's next writes are written, and refused after another program's change; a
// trigger that changes the row's key, or refuses the write, refuses it with its reason
// and writes nothing; over a cursor without a row log as well.
#include "dbsql/cmgpending.h"
#include "dbsql/sqledit.h"
#include "dbsql/sqlfetch.h"
#include "dbsql/sqlmessages.h"
#include "long_text_support.h"
#include "pending_support.h"
#include "pg_support.h"
#include "sql_query_support.h"
#include "sql_test_support.h"

#include <gtest/gtest.h>

#include <string.h>

#include <memory>
#include <string>
#include <vector>

namespace settle {

struct Database {
  const char* name;
  bool postgres;
};
const Database kDatabases[] = {{"sqlite", false}, {"postgres", true}};

class SettleTest : public ::testing::TestWithParam<Database> {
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
  void TearDown() override {
    for (sql_qry* q : queries) sqlClose(q);
    for (const std::string& name : dropped) peer->rows("DROP TABLE IF EXISTS " + name);
  }
  bool pg() const { return GetParam().postgres; }
  // Table name of this run (the databases are shared by parallel runs on PostgreSQL).
  std::string table(const char* stem) {
    const std::string name = std::string(stem) + (pg() ? "_" + std::to_string(GetCurrentProcessId()) : "");
    dropped.push_back(name);
    peer->rows("DROP TABLE IF EXISTS " + name);
    return name;
  }
  // The other program's statements, on its own connection.
  bool other(const std::string& text) { return peer->rows(text) != "<error>"; }
  // A query with a row log, every row read, on row 1.
  sql_qry* rows(const std::string& text) {
    sql_qry* q = executedQuery(con, text.c_str(), 3);
    if (!q) return nullptr;
    queries.push_back(q);
    if (sqlReadToRowNum(q, 2147483647u) || sqlXFetch(q, 1)) return nullptr;
    return q;
  }
  JxStatus write(sql_qry* q, uint32_t row, uint16_t column, const std::string& value) {
    uint32_t count = 0;
    return sqlXFetch(q, row) || setColumn(q, column, value) || sqlUpdateRecord(q, &count);
  }
  JxStatus write(sql_qry* q, uint32_t row, uint16_t column, int32_t value) {
    uint32_t count = 0;
    return sqlXFetch(q, row) || setColumn(q, column, value) || sqlUpdateRecord(q, &count);
  }
  JxStatus writeNull(sql_qry* q, uint32_t row, uint16_t column) {
    uint32_t count = 0;
    return sqlXFetch(q, row) || sqlUpdateColumn(q, column, nullptr, -1) || sqlUpdateRecord(q, &count);
  }
  // Column (0-based) of the query's current row, read whole in pieces; "NULL" for NULL.
  std::string whole(sql_qry* q, uint16_t column) {
    std::string out;
    char piece[40000];
    for (uint32_t offset = 0;;) {
      uint16_t length = sizeof piece;
      const int16_t answer = sqlGetSomeMemo(q, static_cast<uint16_t>(column + 1), piece, &length, offset);
      if (answer == SQLMEMO_NULL) return "NULL";
      if (answer == SQLMEMO_FAILED) return "<failed>";
      out.append(piece, length);
      offset += length;
      if (answer != SQLMEMO_MORE) return out;
    }
  }

  // A 32-bit integer column (0-based) of the current row as text.
  static std::string number(const sql_qry* q, uint16_t column) {
    const sql_qry_fld* f = q->columns[column];
    if (f->valueLength < 0) return "NULL";
    int32_t n = 0;
    memcpy(&n, f->value, 4);
    return std::to_string(n);
  }

  ThreadErrors errors;
  std::string dsn;
  std::unique_ptr<Logon> logon;
  cmg_capabilities* con = nullptr;
  std::unique_ptr<Peer> peer;
  std::vector<sql_qry*> queries;
  std::vector<std::string> dropped;
};

INSTANTIATE_TEST_SUITE_P(Databases, SettleTest, ::testing::ValuesIn(kDatabases),
                         [](const ::testing::TestParamInfo<Database>& i) { return std::string(i.param.name); });

// Text of every length the drivers and the layer have a limit near (the size PostgreSQL's
// driver reports for text, 16 bits, a megabyte) is written whole over the value before it
// and read whole, by the table and by a query opened afresh; NULL over a long value and a
// long value over NULL too; and each write is followed by a write of another column,
// which compares the long value with what the table holds.
TEST_P(SettleTest, TextOfAnyLengthIsWrittenAndReadWhole) {
  const std::string t = table("stl_long");
  ASSERT_TRUE(other("CREATE TABLE " + t + "(id integer PRIMARY KEY, tx text, note integer)"));
  ASSERT_TRUE(other("INSERT INTO " + t + " VALUES(1, 'short', 0)"));
  sql_qry* q = rows("SELECT id, tx, note FROM " + t);
  ASSERT_TRUE(q) << errors.lastText();
  const size_t lengths[] = {8190, 8191, 65535, 65536, 0, 70000, 1048576, 300, 0, 1048576};
  int note = 0;
  for (size_t n : lengths) {
    SCOPED_TRACE(n);
    const std::string value = Letters(n);
    ASSERT_EQ(n ? write(q, 1, 1, value) : writeNull(q, 1, 1), 0) << errors.lastText();
    const std::string held = n ? "1" : "0";
    EXPECT_EQ(peer->rows("SELECT COUNT(*) FROM " + t + " WHERE " +
                         (n ? "tx = " + LettersSql(pg(), n) + " AND length(tx) = " + std::to_string(n)
                            : std::string("tx IS NULL"))),
              "1");
    ASSERT_EQ(sqlXFetch(q, 1), 0) << errors.lastText();
    EXPECT_TRUE(whole(q, 1) == (n ? value : "NULL")) << whole(q, 1).size();
    ASSERT_EQ(write(q, 1, 2, ++note), 0) << errors.lastText();
    EXPECT_EQ(peer->rows("SELECT note FROM " + t), std::to_string(note));
  }
  sql_qry* fresh = rows("SELECT id, tx FROM " + t);
  ASSERT_TRUE(fresh) << errors.lastText();
  EXPECT_TRUE(whole(fresh, 1) == Letters(1048576));
}

// Bytes of every value 0x01 to 0xFF, a megabyte of them, in a BLOB or a bytea, and the
// same bytes as text where the database keeps text as bytes (SQLite): written whole and
// read whole.
TEST_P(SettleTest, BytesOfEveryValueAreWrittenWhole) {
  const std::string t = table("stl_bytes");
  ASSERT_TRUE(other("CREATE TABLE " + t + "(id integer PRIMARY KEY, bl " + (pg() ? "bytea" : "BLOB") +
                    ", tx text, note integer)"));
  ASSERT_TRUE(other("INSERT INTO " + t + " VALUES(1, NULL, 'x', 0)"));
  sql_qry* q = rows("SELECT id, bl, tx, note FROM " + t);
  ASSERT_TRUE(q) << errors.lastText();
  std::string bytes;
  for (int i = 1; i <= 255; ++i) bytes += static_cast<char>(i);
  std::string big;
  while (big.size() < 1048576) big += bytes;
  for (const std::string* value : {&bytes, &big}) {
    SCOPED_TRACE(value->size());
    ASSERT_EQ(write(q, 1, 1, *value), 0) << errors.lastText();
    EXPECT_EQ(peer->rows("SELECT length(bl) FROM " + t), std::to_string(value->size()));
    ASSERT_EQ(sqlXFetch(q, 1), 0) << errors.lastText();
    EXPECT_TRUE(whole(q, 1) == *value);
    if (!pg()) {
      ASSERT_EQ(write(q, 1, 2, *value), 0) << errors.lastText();
      EXPECT_EQ(peer->rows("SELECT length(CAST(tx AS BLOB)) FROM " + t), std::to_string(value->size()));
      ASSERT_EQ(sqlXFetch(q, 1), 0) << errors.lastText();
      EXPECT_TRUE(whole(q, 2) == *value);
    }
    ASSERT_EQ(write(q, 1, 3, 7), 0) << errors.lastText();
  }
  sql_qry* fresh = rows("SELECT id, bl FROM " + t);
  ASSERT_TRUE(fresh) << errors.lastText();
  EXPECT_TRUE(whole(fresh, 1) == big);
}

// A long value another program stored (longer than 16 bits say) is changed and written,
// again and again; another program's change of it since the read refuses the write, and
// its value stays.
TEST_P(SettleTest, ALongPriorValueIsComparedWhole) {
  const std::string t = table("stl_prior");
  ASSERT_TRUE(other("CREATE TABLE " + t + "(id integer PRIMARY KEY, tx text, note integer)"));
  for (size_t n : {70000, 65536, 1048576})
    ASSERT_TRUE(other("INSERT INTO " + t + " VALUES(" + std::to_string(n) + ", " + LettersSql(pg(), n) + ", 0)"));
  sql_qry* q = rows("SELECT id, tx, note FROM " + t + " ORDER BY id");
  ASSERT_TRUE(q) << errors.lastText();
  for (uint32_t row = 1; row <= 3; ++row) {
    SCOPED_TRACE(row);
    ASSERT_EQ(sqlXFetch(q, row), 0);
    const size_t n = whole(q, 1).size();
    ASSERT_EQ(write(q, row, 1, Letters(n + 1)), 0) << errors.lastText();
    ASSERT_EQ(write(q, row, 1, Letters(n + 2)), 0) << errors.lastText();
    ASSERT_EQ(write(q, row, 2, 5), 0) << errors.lastText();
    EXPECT_EQ(peer->rows("SELECT COUNT(*) FROM " + t + " WHERE note = 5 AND tx = " + LettersSql(pg(), n + 2)), "1");
  }
  // Another program's change of the long value: the write of it, or of another column,
  // is refused and the other's value kept.
  ASSERT_TRUE(other("UPDATE " + t + " SET tx = 'theirs' || tx WHERE id = 70000"));
  EXPECT_EQ(write(q, 2, 1, Letters(10)), 1);
  EXPECT_EQ(errors.last(), 4510);
  EXPECT_EQ(cmgUndoRow(q, 2), 0) << errors.lastText();
  EXPECT_EQ(write(q, 2, 2, 6), 1);
  EXPECT_EQ(errors.last(), 4510);
  EXPECT_EQ(peer->rows("SELECT substr(tx, 1, 6) || length(tx) || '|' || note FROM " + t + " WHERE id = 70000"),
            "theirs70008|5");
}

// The columns another part of the database fills as it writes the row: a trigger's
// counter and time stamp, a generated column. One query writes the row's name three
// times: each write lands, the query shows what the table holds; after another
// program's change, the next write is refused and the other's value kept. A new row
// shows its defaults, its trigger's values and its generated column, and is written
// again.
TEST_P(SettleTest, TriggersAndGeneratedColumnsAreReadBack) {
  const std::string t = table("stl_trig");
  if (pg()) {
    ASSERT_TRUE(other("CREATE TABLE " + t +
                      "(id serial PRIMARY KEY, name text, n integer DEFAULT 0, stamp timestamp(6), "
                      "up text GENERATED ALWAYS AS (upper(name)) STORED)"));
    ASSERT_TRUE(other("CREATE OR REPLACE FUNCTION " + t +
                      "_count() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                      "NEW.n := coalesce(OLD.n, 0) + 1; NEW.stamp := clock_timestamp(); RETURN NEW; END $$"));
    ASSERT_TRUE(other("CREATE TRIGGER " + t + "_upd BEFORE INSERT OR UPDATE ON " + t + " FOR EACH ROW EXECUTE FUNCTION " +
                      t + "_count()"));
  } else {
    ASSERT_TRUE(other("CREATE TABLE " + t +
                      "(id INTEGER PRIMARY KEY, name TEXT, n INTEGER DEFAULT 0, stamp TEXT, "
                      "up TEXT GENERATED ALWAYS AS (upper(name)) STORED)"));
    ASSERT_TRUE(other("CREATE TRIGGER " + t + "_ins AFTER INSERT ON " + t + " BEGIN UPDATE " + t +
                      " SET n = 1, stamp = strftime('%Y-%m-%d %H:%M:%f', 'now') WHERE id = NEW.id; END"));
    ASSERT_TRUE(other("CREATE TRIGGER " + t + "_upd AFTER UPDATE OF name ON " + t + " BEGIN UPDATE " + t +
                      " SET n = n + 1, stamp = strftime('%Y-%m-%d %H:%M:%f', 'now') WHERE id = NEW.id; END"));
  }
  ASSERT_TRUE(other("INSERT INTO " + t + "(name) VALUES('first')"));
  sql_qry* q = rows("SELECT * FROM " + t + " ORDER BY id");
  ASSERT_TRUE(q) << errors.lastText();
  for (const char* name : {"second", "third", "fourth"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(write(q, 1, 1, name), 0) << errors.lastText();
    ASSERT_EQ(sqlXFetch(q, 1), 0);
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(c - 'a' + 'A');
    EXPECT_EQ(columnText(q, 4), upper);
    EXPECT_EQ(peer->rows("SELECT n || '|' || up FROM " + t + " WHERE id = 1"), number(q, 2) + "|" + upper);
  }
  EXPECT_EQ(peer->rows("SELECT n FROM " + t), "4");
  // Another program's change: refused, its value kept.
  ASSERT_TRUE(other("UPDATE " + t + " SET name = 'theirs' WHERE id = 1"));
  EXPECT_EQ(write(q, 1, 1, "mine"), 1);
  EXPECT_EQ(errors.last(), 4510);
  EXPECT_EQ(peer->rows("SELECT name || '|' || n || '|' || up FROM " + t), "theirs|5|THEIRS");
  EXPECT_EQ(cmgUndoRow(q, 1), 0) << errors.lastText();
  // A new row.
  ASSERT_EQ(sqlOpenSlot(q, 2), 0) << errors.lastText();
  ASSERT_EQ(setColumn(q, 1, "new"), 0);
  uint32_t count = 0;
  ASSERT_EQ(sqlUpdateRecord(q, &count), 0) << errors.lastText();
  ASSERT_EQ(sqlXFetch(q, 2), 0);
  EXPECT_EQ(number(q, 2), "1");
  EXPECT_EQ(columnText(q, 4), "NEW");
  EXPECT_NE(columnText(q, 3), "NULL");
  ASSERT_EQ(write(q, 2, 1, "newer"), 0) << errors.lastText();
  ASSERT_EQ(write(q, 2, 1, "newest"), 0) << errors.lastText();
  EXPECT_EQ(peer->rows("SELECT name || '|' || n || '|' || up FROM " + t + " WHERE id = 2"), "newest|3|NEWEST");
  // The generated column outside the statement: its rows written and added all the same.
  sql_qry* r = rows("SELECT id, name FROM " + t + " ORDER BY id");
  ASSERT_TRUE(r) << errors.lastText();
  ASSERT_EQ(write(r, 2, 1, "narrow"), 0) << errors.lastText();
  ASSERT_EQ(write(r, 2, 1, "narrower"), 0) << errors.lastText();
  ASSERT_EQ(sqlOpenSlot(r, 3), 0) << errors.lastText();
  ASSERT_EQ(setColumn(r, 1, "third row"), 0);
  ASSERT_EQ(sqlUpdateRecord(r, &count), 0) << errors.lastText();
  EXPECT_EQ(peer->rows("SELECT name || '|' || up FROM " + t + " WHERE id > 1 ORDER BY id"),
            "narrower|NARROWER;third row|THIRD ROW");
}

// A trigger that changes the row's key as the row is written: the row is no longer
// found by its key, the write is taken back (2132 names the table), the edit stays. A
// trigger that refuses the write: its own message, nothing written, the edit stays.
TEST_P(SettleTest, ATriggerThatMovesOrRefusesTheRowRefusesTheWrite) {
  const std::string moved = table("stl_moved"), refused = table("stl_refused");
  for (const std::string& t : {moved, refused}) {
    ASSERT_TRUE(other("CREATE TABLE " + t + "(id integer PRIMARY KEY, name text)"));
    ASSERT_TRUE(other("INSERT INTO " + t + " VALUES(1, 'one')"));
  }
  if (pg()) {
    ASSERT_TRUE(other("CREATE OR REPLACE FUNCTION " + moved +
                      "_move() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN NEW.id := NEW.id + 100; RETURN NEW; "
                      "END $$"));
    ASSERT_TRUE(other("CREATE TRIGGER " + moved + "_upd BEFORE UPDATE ON " + moved + " FOR EACH ROW EXECUTE FUNCTION " +
                      moved + "_move()"));
    ASSERT_TRUE(other("CREATE OR REPLACE FUNCTION " + refused +
                      "_refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'names are frozen'; "
                      "END $$"));
    ASSERT_TRUE(other("CREATE TRIGGER " + refused + "_upd BEFORE UPDATE ON " + refused +
                      " FOR EACH ROW EXECUTE FUNCTION " + refused + "_refuse()"));
  } else {
    ASSERT_TRUE(other("CREATE TRIGGER " + moved + "_upd AFTER UPDATE OF name ON " + moved + " BEGIN UPDATE " + moved +
                      " SET id = id + 100 WHERE id = NEW.id; END"));
    ASSERT_TRUE(other("CREATE TRIGGER " + refused + "_upd BEFORE UPDATE ON " + refused +
                      " BEGIN SELECT RAISE(ABORT, 'names are frozen'); END"));
  }
  sql_qry* q = rows("SELECT id, name FROM " + moved);
  ASSERT_TRUE(q) << errors.lastText();
  EXPECT_EQ(write(q, 1, 1, "uno"), 1);
  EXPECT_EQ(errors.last(), SQLMSG_KEY_CHANGED_BY_DATABASE);
  EXPECT_NE(errors.lastText().find(moved), std::string::npos) << errors.lastText();
  EXPECT_TRUE(q->flags & SQLQ_ROW_CHANGED);
  EXPECT_EQ(peer->rows("SELECT id || '|' || name FROM " + moved), "1|one");
  sql_qry* r = rows("SELECT id, name FROM " + refused);
  ASSERT_TRUE(r) << errors.lastText();
  EXPECT_EQ(write(r, 1, 1, "uno"), 1);
  EXPECT_NE(errors.lastText().find("names are frozen"), std::string::npos) << errors.lastText();
  EXPECT_TRUE(r->flags & SQLQ_ROW_CHANGED);
  EXPECT_EQ(peer->rows("SELECT id || '|' || name FROM " + refused), "1|one");
}

// The same over a forward-only cursor without a row log, whose columns are all the row
// has: a trigger's counter and a long text read back stay with the row, so that its
// writes go on landing without a move.
TEST_P(SettleTest, WithoutARowLogTheRowIsReadBackToo) {
  const std::string t = table("stl_nolog");
  ASSERT_TRUE(other("CREATE TABLE " + t + "(id integer PRIMARY KEY, name text, n integer, tx text)"));
  if (pg()) {
    ASSERT_TRUE(other("CREATE OR REPLACE FUNCTION " + t +
                      "_count() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN NEW.n := OLD.n + 1; RETURN NEW; END $$"));
    ASSERT_TRUE(other("CREATE TRIGGER " + t + "_upd BEFORE UPDATE ON " + t + " FOR EACH ROW EXECUTE FUNCTION " + t +
                      "_count()"));
  } else {
    ASSERT_TRUE(other("CREATE TRIGGER " + t + "_upd AFTER UPDATE ON " + t + " BEGIN UPDATE " + t +
                      " SET n = n + 1 WHERE id = NEW.id; END"));
  }
  ASSERT_TRUE(other("INSERT INTO " + t + " VALUES(1, 'first', 0, " + LettersSql(pg(), 70000) + ")"));
  sql_qry* q = executedQuery(con, ("SELECT id, name, n, tx FROM " + t).c_str(), 1);
  ASSERT_TRUE(q) << errors.lastText();
  queries.push_back(q);
  ASSERT_FALSE(q->flags & SQLQ_LOGGING);
  ASSERT_EQ(sqlXFetch(q, 1), 0) << errors.lastText();
  uint32_t count = 0;
  for (const char* name : {"second", "third"}) {
    ASSERT_EQ(setColumn(q, 1, name), 0);
    ASSERT_EQ(sqlUpdateRecord(q, &count), 0) << errors.lastText();
  }
  ASSERT_EQ(setColumn(q, 3, Letters(70001)), 0);
  ASSERT_EQ(sqlUpdateRecord(q, &count), 0) << errors.lastText();
  ASSERT_EQ(setColumn(q, 1, "fourth"), 0);
  ASSERT_EQ(sqlUpdateRecord(q, &count), 0) << errors.lastText();
  EXPECT_EQ(number(q, 2), "4");
  EXPECT_EQ(peer->rows("SELECT name || '|' || n || '|' || length(tx) FROM " + t + " WHERE tx = " +
                       LettersSql(pg(), 70001)),
            "fourth|4|70001");
}

}  // namespace settle
