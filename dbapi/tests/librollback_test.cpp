// A statement's row after jxRollback, through JXLIB.dll's exports on SQLite and
// PostgreSQL: the roads of a transaction (a row deleted before the statement's row, a
// row added before it, its own row deleted, a row added at the end and stood on, an edit
// written, an edit left by a move, a new row not yet written) with random fetching and
// the row log, with the statement's own choice, and forward only. After the rollback
// the statement stands on the row it stood on (found again by its values), or has none
// when that row is gone or cannot be read again; the next put and jxRecUpdate write
// that row and no other, and every jxValChar afterwards answers the row as written. The
// table is read back through a connection of the test's own.
#include "dbapi/jxlib.h"

#include "jxlib_session.h"

#include "pending_support.h"
#include "pg_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const char kTable[] = "jxrollback_rows";
const char kRows[] = "1|r1;2|r2;3|r3;4|r4";

// The value of column (from 1) through jxValChar, "<NULL>" when it answers none.
std::string valChar(int16_t h, int16_t column) {
  const char* v = jxValChar(h, column, nullptr, 0);
  return v ? v : "<NULL>";
}

JxStatus putRow(int16_t h, int32_t id, const char* label) {
  if (jxPutLong(h, 1, id)) return 1;
  return jxPutChar(h, 2, "", label);
}

enum class Road { DeleteBefore, AddBefore, DeleteCurrent, AddAtEnd, EditOnly, EditLeftByAMove, NewRowPending };

struct RoadCase {
  const char* name;
  Road road;
  const char* before;  // "id|label" the statement stands on before the rollback
  const char* after;   // where it stands after, "" for no row
};

// The road, run inside the transaction; "" when it went as planned.
std::string walk(int16_t h, Road road) {
  auto next = [&](int times) {
    for (int i = 0; i < times; ++i)
      if (jxFetchNext(h)) return false;
    return true;
  };
  switch (road) {
    case Road::DeleteBefore:
      if (!next(1) || jxRecDelete(h) || !next(2)) return jxErrMsg();
      return "";
    case Road::AddBefore:
      if (!next(1) || jxRecNew(h, 2) || putRow(h, 0, "n0") || jxRecUpdate(h) || !next(1)) return jxErrMsg();
      return "";
    case Road::DeleteCurrent:
      if (!next(2) || jxRecDelete(h)) return jxErrMsg();
      return "";
    case Road::AddAtEnd:
      if (!next(4) || jxRecNew(h, 5) || putRow(h, 5, "n5") || jxRecUpdate(h)) return jxErrMsg();
      return "";
    case Road::EditOnly:
      if (!next(2) || jxPutChar(h, 2, "", "EDITED") || jxRecUpdate(h)) return jxErrMsg();
      return "";
    case Road::EditLeftByAMove:
      if (!next(1) || jxPutChar(h, 2, "", "UNWRITTEN") || !next(1)) return jxErrMsg();
      return "";
    case Road::NewRowPending:
      if (!next(2) || jxRecNew(h, 3) || putRow(h, 20, "NEWROW")) return jxErrMsg();
      return "";
  }
  return "no such road";
}

// "id|label" of the statement's row as jxValChar reads it, "" without a row.
std::string standsOn(int16_t h) {
  if (jxRecState(h) == JXR_NO_ROW) return "";
  const std::string id = valChar(h, 1);
  return id + "|" + valChar(h, 2);
}

enum class Cursor { Logged, OwnChoice, ForwardOnly };

TEST(RollbackRows, TheStatementStandsOnItsRowAndWritesIt) {
  const RoadCase roads[] = {
      {"a row deleted before", Road::DeleteBefore, "3|r3", "3|r3"},
      {"a row added before", Road::AddBefore, "2|r2", "2|r2"},
      {"its row deleted", Road::DeleteCurrent, "", ""},
      {"a row added at the end", Road::AddAtEnd, "5|n5", ""},
      {"an edit written", Road::EditOnly, "2|EDITED", "2|r2"},
      {"an edit left by a move", Road::EditLeftByAMove, "2|r2", "2|r2"},
      {"a new row not written", Road::NewRowPending, "20|NEWROW", ""},
  };
  struct CursorCase {
    const char* name;
    Cursor cursor;
  } cursors[] = {{"random and logged", Cursor::Logged},
                 {"the statement's own choice", Cursor::OwnChoice},
                 {"forward only", Cursor::ForwardOnly}};
  Library lib;
  for (const char* dsn : {"DSN=OrvanelTest", POSTGRES_DSN}) {
    if (std::string(dsn) == POSTGRES_DSN && !PostgresServer::available()) continue;
    Peer peer(dsn);
    ASSERT_TRUE(peer.ok) << dsn;
    for (const CursorCase& k : cursors) {
      Connection c(dsn, k.cursor == Cursor::ForwardOnly ? kForwardSelect : kRandomSelect);
      ASSERT_GT(c.hdbc, 0) << dsn;
      for (const RoadCase& road : roads) {
        SCOPED_TRACE(std::string(dsn) + ", " + k.name + ", " + road.name);
        Table t(c.engine(), kTable, "id INTEGER PRIMARY KEY, label VARCHAR(20), extra VARCHAR(20)", 4);
        ASSERT_TRUE(t.ok);
        const std::string select = std::string("SELECT id, label FROM ") + kTable + " ORDER BY id";
        int16_t h = jxExecSQL(c.hdbc, select.c_str());
        ASSERT_GT(h, 0) << jxErrMsg();
        if (k.cursor == Cursor::Logged) {
          ASSERT_EQ(jxFetchSetOptions(h, JXF_RANDOM | JXF_LOG), 0) << jxErrMsg();
        } else if (k.cursor == Cursor::ForwardOnly) {
          ASSERT_EQ(jxFetchSetOptions(h, 0), 0) << jxErrMsg();
        }
        ASSERT_EQ(jxBeginTran(c.hdbc), 0) << jxErrMsg();
        ASSERT_EQ(walk(h, road.road), "");
        EXPECT_EQ(standsOn(h), road.before);
        ASSERT_EQ(jxRollback(c.hdbc), 0) << jxErrMsg();
        EXPECT_EQ(peer.rows(select), kRows);
        // A forward-only cursor cannot read its row again.
        const std::string after = k.cursor == Cursor::ForwardOnly ? "" : road.after;
        EXPECT_EQ(standsOn(h), after);
        const int16_t put = jxPutChar(h, 2, "", "AFTER");
        const int16_t update = jxRecUpdate(h);
        if (after.empty()) {
          EXPECT_EQ(put, 4152);
          EXPECT_EQ(update, 4152);
          EXPECT_EQ(peer.rows(select), kRows);
          // The next fetch starts again from the first row (a forward-only cursor reads
          // on from where it is).
          if (k.cursor != Cursor::ForwardOnly) {
            EXPECT_EQ(jxFetchNext(h), 0) << jxErrMsg();
            EXPECT_EQ(standsOn(h), "1|r1");
          }
        } else {
          EXPECT_EQ(put, 0) << jxErrMsg();
          EXPECT_EQ(update, 0) << jxErrMsg();
          const std::string id = after.substr(0, after.find('|'));
          // The row as written, every column read again from the first.
          EXPECT_EQ(standsOn(h), id + "|AFTER");
          std::string expected = kRows;
          expected.replace(expected.find(after), after.size(), id + "|AFTER");
          EXPECT_EQ(peer.rows(select), expected);
        }
        EXPECT_EQ(jxEndSQL(h), 0);
      }
    }
  }
}

// Every value read after a write is the row's as written, from the first column on,
// whatever was read before it: after a rollback, a write of an edit, a new row written
// inside a transaction (the reads answered NULL for the first column and the second one's
// text from the length of the value read before: "ITED" for "EDITED").
TEST(RollbackRows, ValuesReadAfterAWriteAreTheRowAsWritten) {
  struct Case {
    const char* name;
    bool logged;
    bool readFirst;  // the row's values read before the write
    bool rollback;   // a transaction begun and rolled back before the write
    bool newRow;     // a new row after the first one, in a transaction
    const char* reads;
  } cases[] = {
      {"after a rollback", false, false, true, false, "1|EDITED"},
      {"after a rollback, logged", true, false, true, false, "1|EDITED"},
      {"after a rollback, read first", false, true, true, false, "1|EDITED"},
      {"read first", true, true, false, false, "1|EDITED"},
      {"a new row in a transaction", false, true, false, true, "7|new"},
      {"a new row in a transaction, logged", true, true, false, true, "7|new"},
  };
  Library lib;
  for (const char* dsn : {"DSN=OrvanelTest", POSTGRES_DSN}) {
    if (std::string(dsn) == POSTGRES_DSN && !PostgresServer::available()) continue;
    Connection c(dsn);
    ASSERT_GT(c.hdbc, 0) << dsn;
    Peer peer(dsn);
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(dsn) + ", " + k.name);
      Table t(c.engine(), kTable, "id INTEGER PRIMARY KEY, label VARCHAR(20), extra VARCHAR(20)", 4);
      ASSERT_TRUE(t.ok);
      const std::string select = std::string("SELECT id, label FROM ") + kTable + " ORDER BY id";
      if (k.rollback || k.newRow) {
        ASSERT_EQ(jxBeginTran(c.hdbc), 0) << jxErrMsg();
      }
      int16_t h = jxExecSQL(c.hdbc, select.c_str());
      ASSERT_GT(h, 0) << jxErrMsg();
      if (k.logged) {
        ASSERT_EQ(jxFetchSetOptions(h, JXF_RANDOM | JXF_LOG), 0) << jxErrMsg();
      }
      ASSERT_EQ(jxFetchNext(h), 0) << jxErrMsg();
      if (k.readFirst) {
        EXPECT_EQ(standsOn(h), "1|r1");
      }
      if (k.rollback) {
        ASSERT_EQ(jxRollback(c.hdbc), 0) << jxErrMsg();
      }
      if (k.newRow) {
        ASSERT_EQ(jxRecNew(h, 2), 0) << jxErrMsg();
        ASSERT_EQ(putRow(h, 7, "new"), 0) << jxErrMsg();
      } else {
        ASSERT_EQ(jxPutChar(h, 2, "", "EDITED"), 0) << jxErrMsg();
      }
      ASSERT_EQ(jxRecUpdate(h), 0) << jxErrMsg();
      EXPECT_EQ(standsOn(h), k.reads);
      if (k.newRow) {
        ASSERT_EQ(jxCommit(c.hdbc), 0) << jxErrMsg();
      }
      EXPECT_NE(peer.rows(select).find(k.reads), std::string::npos) << peer.rows(select);
      EXPECT_EQ(jxEndSQL(h), 0);
    }
  }
}

}  // namespace
