// Writing rows through JXLIB.dll's exports on the SQLite test data source, checked in the
// database through a connection of the test's own: new rows, updates, deletes, the row
// state along the editing sequence, the changes a fetch writes when it moves on, a
// write the database refuses, and a row read afresh after another program changed it.
#include "dbapi/jxlib.h"

#include "jxedit_support.h"
#include "libstatement.h"
#include "pg_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const char kRows[] = "SELECT id, label, extra FROM jxrecord_rows ORDER BY id";
const char kLabels[] = "SELECT label FROM jxrecord_rows ORDER BY id";

// A statement over the test's own five labelled rows, each fetched once.
// autoUpdate: the connection's mode (JXA_MODE_3 writes a changed row as the statement
// moves on; the default drops it).
struct Rows {
  explicit Rows(int fetched = 5, int16_t autoUpdate = JXA_IMMEDIATE)
      : t(c.engine(), "jxrecord_rows", kRowColumns, 5) {
    EXPECT_TRUE(t.ok);
    EXPECT_EQ(jxSetAutoUpdate(c.hdbc, autoUpdate), 0) << jxErrMsg();
    h = loggedStatement(c.hdbc, kRows);
    EXPECT_GT(h, 0) << jxErrMsg();
    for (int i = 0; i < fetched; ++i) EXPECT_EQ(jxFetchNext(h), 0) << jxErrMsg();
  }
  ~Rows() { jxEndSQL(h); }
  std::string labels() { return peer.rows(kLabels); }
  Library lib;
  Connection c;
  Table t;
  Peer peer;
  int16_t h = 0;
};

TEST(Record, ANewRowAfterTheLastFetchedIsInserted) {
  Rows r;
  EXPECT_EQ(jxRecNew(r.h, 7), 4147);
  const std::string message = jxErrMsg();
  EXPECT_NE(message.find("Cannot insert row '7' because it isn't within the rows you have fetched ('5')"),
            std::string::npos)
      << message;
  for (int32_t bad : {0, -1}) EXPECT_EQ(jxRecNew(r.h, bad), 4147) << bad;
  ASSERT_EQ(jxRecNew(r.h, 6), 0) << jxErrMsg();
  EXPECT_EQ(jxRecNum(r.h), 6);
  EXPECT_EQ(jxRecState(r.h), JXR_NEW);
  EXPECT_EQ(jxPutLong(r.h, 1, 6), 0) << jxErrMsg();
  EXPECT_EQ(jxPutChar(r.h, 2, "", "n6"), 0) << jxErrMsg();
  EXPECT_EQ(jxRecState(r.h), JXR_NEW_CHANGED);
  ASSERT_EQ(jxRecUpdate(r.h), 0) << jxErrMsg();
  EXPECT_EQ(r.labels(), "r1;r2;r3;r4;r5;n6");
  EXPECT_EQ(jxRecState(r.h), JXR_UNCHANGED);
  EXPECT_FALSE(recordOf(r.h)->flags & LIB_S_NEW_ROW);
}

TEST(Record, AnUpdateAndADelete) {
  Rows r;
  ASSERT_EQ(jxFetchRandom(r.h, 2), 0) << jxErrMsg();
  EXPECT_EQ(jxRecState(r.h), JXR_UNCHANGED);
  EXPECT_EQ(jxPutChar(r.h, 2, "", "two"), 0) << jxErrMsg();
  EXPECT_EQ(jxRecState(r.h), JXR_CHANGED);
  ASSERT_EQ(jxRecUpdate(r.h), 0) << jxErrMsg();
  EXPECT_EQ(jxNumModRecs(r.h), 1);
  EXPECT_EQ(jxRecState(r.h), JXR_UNCHANGED);
  EXPECT_EQ(r.labels(), "r1;two;r3;r4;r5");

  ASSERT_EQ(jxFetchRandom(r.h, 3), 0) << jxErrMsg();
  ASSERT_EQ(jxRecDelete(r.h), 0) << jxErrMsg();
  EXPECT_EQ(r.labels(), "r1;two;r4;r5");
  // The slot of the deleted row: one less until the next fetch lands on the row that
  // took its number.
  EXPECT_EQ(jxRecNum(r.h), 2);
  EXPECT_EQ(jxRecState(r.h), JXR_NO_ROW);
  EXPECT_EQ(jxPutChar(r.h, 2, "", "x"), 4152);
  EXPECT_EQ(jxRecUpdate(r.h), 4152);
  EXPECT_EQ(jxRecDelete(r.h), 4152);
  // The statement passes validation with the insert slot taken (its flag is 0x0100).
  EXPECT_TRUE(recordOf(r.h)->flags & LIB_S_INSERT_SLOT);
  ASSERT_EQ(jxFetchNext(r.h), 0) << jxErrMsg();
  EXPECT_EQ(jxRecNum(r.h), 3);
  EXPECT_EQ(valueOf(r.h, 2), "r4");
  EXPECT_EQ(jxRecState(r.h), JXR_UNCHANGED);
}

TEST(Record, ANewRowNeverWrittenIsOnlyDropped) {
  Rows r;
  ASSERT_EQ(jxRecNew(r.h, 6), 0) << jxErrMsg();
  EXPECT_EQ(jxPutLong(r.h, 1, 6), 0) << jxErrMsg();
  ASSERT_EQ(jxRecDelete(r.h), 0) << jxErrMsg();
  EXPECT_EQ(r.labels(), "r1;r2;r3;r4;r5");
  EXPECT_FALSE(recordOf(r.h)->flags & LIB_S_NEW_ROW);
  EXPECT_EQ(jxRecState(r.h), JXR_NO_ROW);
  EXPECT_EQ(jxFetchRandom(r.h, 5), 0) << jxErrMsg();
  EXPECT_EQ(valueOf(r.h, 2), "r5");
}

// The row state along one editing sequence, and 0 where the call fails.
TEST(Record, TheRowStatesOfOneSequence) {
  Rows r(0);
  EXPECT_EQ(jxRecState(r.h), JXR_NO_ROW);
  ASSERT_EQ(jxFetchNext(r.h), 0);
  EXPECT_EQ(jxRecState(r.h), JXR_UNCHANGED);
  EXPECT_EQ(jxPutChar(r.h, 3, "", "e"), 0) << jxErrMsg();
  EXPECT_EQ(jxRecState(r.h), JXR_CHANGED);
  ASSERT_EQ(jxRecUpdate(r.h), 0) << jxErrMsg();
  ASSERT_EQ(jxRecNew(r.h, 2), 0) << jxErrMsg();
  EXPECT_EQ(jxRecState(r.h), JXR_NEW);
  EXPECT_EQ(jxPutLong(r.h, 1, 10), 0) << jxErrMsg();
  EXPECT_EQ(jxRecState(r.h), JXR_NEW_CHANGED);
  ASSERT_EQ(jxRecDelete(r.h), 0) << jxErrMsg();
  EXPECT_EQ(jxRecState(r.h), JXR_NO_ROW);
  int16_t tables = jxTables(r.c.hdbc, nullptr, nullptr, nullptr, 0);
  ASSERT_GT(tables, 0) << jxErrMsg();
  EXPECT_EQ(jxRecState(tables), JXR_FAILED);
  EXPECT_EQ(jxErr(), 4133);
  EXPECT_EQ(jxEndSQL(tables), 0);
  EXPECT_EQ(jxRecState(9999), JXR_FAILED);
  EXPECT_EQ(jxErr(), 4101);
}

// jxRecNew, then jxFetchNext where changes are written as the statement moves on: the
// new row is written, never dropped, and the fetch does not go past its slot.
TEST(Record, AFetchWritesTheNewRowAndStaysOnItsSlot) {
  Rows r(5, JXA_MODE_3);
  ASSERT_EQ(jxRecNew(r.h, 6), 0) << jxErrMsg();
  EXPECT_EQ(jxPutLong(r.h, 1, 6), 0) << jxErrMsg();
  EXPECT_EQ(jxPutChar(r.h, 2, "", "n6"), 0) << jxErrMsg();
  EXPECT_EQ(jxFetchNext(r.h), -5);
  EXPECT_EQ(r.labels(), "r1;r2;r3;r4;r5;n6");
  EXPECT_EQ(jxRecNum(r.h), 6);
  EXPECT_EQ(valueOf(r.h, 2), "n6");
  EXPECT_FALSE(recordOf(r.h)->flags & LIB_S_NEW_ROW);
  // A changed row is written as the statement moves on too.
  ASSERT_EQ(jxFetchRandom(r.h, 1), 0) << jxErrMsg();
  EXPECT_EQ(jxPutChar(r.h, 2, "", "one"), 0) << jxErrMsg();
  ASSERT_EQ(jxFetchNext(r.h), 0) << jxErrMsg();
  EXPECT_EQ(valueOf(r.h, 2), "r2");
  EXPECT_EQ(r.labels(), "one;r2;r3;r4;r5;n6");
}

// Where the statement does not write as it moves on, a new row that was never written
// leaves its slot at the next fetch, which lands on the slot's number.
TEST(Record, AFetchDropsAnUnwrittenNewRowWithoutMovingPastItsSlot) {
  Rows r(3);
  ASSERT_EQ(jxRecNew(r.h, 2), 0) << jxErrMsg();
  EXPECT_EQ(jxPutLong(r.h, 1, 10), 0) << jxErrMsg();
  ASSERT_EQ(jxFetchNext(r.h), 0) << jxErrMsg();
  EXPECT_EQ(jxRecNum(r.h), 2);
  EXPECT_EQ(valueOf(r.h, 2), "r2");
  EXPECT_EQ(r.labels(), "r1;r2;r3;r4;r5");
}

// A write the database refuses reports the driver's message; the change stays pending
// with the statement's flags, and a corrected value is written.
TEST(Record, ARefusedWriteKeepsTheChange) {
  Rows r(5, JXA_MODE_3);
  ASSERT_EQ(jxRecNew(r.h, 6), 0) << jxErrMsg();
  EXPECT_EQ(jxPutLong(r.h, 1, 2), 0) << jxErrMsg();
  EXPECT_EQ(jxPutChar(r.h, 2, "", "dup"), 0) << jxErrMsg();
  const uint16_t flags = recordOf(r.h)->flags;
  const int16_t status = jxRecUpdate(r.h);
  EXPECT_GT(status, 0);
  EXPECT_NE(std::string(jxErrMsg()).find("UNIQUE"), std::string::npos) << jxErrMsg();
  EXPECT_EQ(recordOf(r.h)->flags, flags);
  EXPECT_EQ(jxRecState(r.h), JXR_NEW_CHANGED);
  EXPECT_EQ(r.labels(), "r1;r2;r3;r4;r5");
  EXPECT_EQ(jxPutLong(r.h, 1, 6), 0) << jxErrMsg();
  ASSERT_EQ(jxRecUpdate(r.h), 0) << jxErrMsg();
  EXPECT_EQ(r.labels(), "r1;r2;r3;r4;r5;dup");
  // The refused change of an existing row stays too, and a fetch does not move past it.
  ASSERT_EQ(jxFetchRandom(r.h, 3), 0) << jxErrMsg();
  EXPECT_EQ(jxPutLong(r.h, 1, 1), 0) << jxErrMsg();
  EXPECT_GT(jxFetchNext(r.h), 0);
  EXPECT_EQ(jxRecNum(r.h), 3);
  EXPECT_EQ(jxRecState(r.h), JXR_CHANGED);
  EXPECT_EQ(jxPutLong(r.h, 1, 3), 0) << jxErrMsg();
  EXPECT_EQ(jxPutChar(r.h, 2, "", "three"), 0) << jxErrMsg();
  ASSERT_EQ(jxFetchNext(r.h), 0) << jxErrMsg();
  EXPECT_EQ(r.labels(), "r1;r2;three;r4;r5;dup");
}

// A write refused because another connection changed the row since it was read is
// refused again while the row differs from what the statement read; jxRecReread gives
// the change up for the row as it is now (in the log too), and a new put of it is
// written. A row gone answers 4510 with its change dropped; a new row not yet written
// has nothing to read. Bound columns get the values read afresh.
void ReadAfresh(const char* dsn, int16_t autoUpdate) {
  SCOPED_TRACE(autoUpdate);
  Library lib;
  Connection c(dsn);
  Table t(c.engine(), "jxrecord_afresh", kRowColumns, 5);
  ASSERT_TRUE(t.ok);
  ASSERT_EQ(jxSetAutoUpdate(c.hdbc, autoUpdate), 0) << jxErrMsg();
  Peer peer(dsn);
  ASSERT_TRUE(peer.ok);
  const std::string labels = "SELECT label FROM jxrecord_afresh ORDER BY id";
  int16_t h = loggedStatement(c.hdbc, "SELECT id, label, extra FROM jxrecord_afresh ORDER BY id");
  ASSERT_GT(h, 0) << jxErrMsg();
  // Rows 1 and 2 read: row 3 is read from the cursor after the row is read afresh.
  for (int i = 0; i < 2; ++i) ASSERT_EQ(jxFetchNext(h), 0) << jxErrMsg();
  ASSERT_EQ(jxPutChar(h, 2, "", "mine"), 0) << jxErrMsg();
  ASSERT_EQ(peer.rows("UPDATE jxrecord_afresh SET label = 'theirs' WHERE id = 2"), "");
  for (int attempt = 0; attempt < 2; ++attempt) EXPECT_EQ(jxRecUpdate(h), 4510) << attempt;
  EXPECT_EQ(jxRecState(h), JXR_CHANGED);
  ASSERT_EQ(jxRecReread(h), 0) << jxErrMsg();
  EXPECT_EQ(jxRecState(h), JXR_UNCHANGED);
  EXPECT_EQ(jxRecNum(h), 2);
  EXPECT_EQ(valueOf(h, 2), "theirs");
  ASSERT_EQ(jxFetchNext(h), 0) << jxErrMsg();
  EXPECT_EQ(valueOf(h, 2), "r3");
  ASSERT_EQ(jxFetchRandom(h, 1), 0) << jxErrMsg();
  EXPECT_EQ(valueOf(h, 2), "r1");
  ASSERT_EQ(jxFetchRandom(h, 2), 0) << jxErrMsg();
  EXPECT_EQ(valueOf(h, 2), "theirs");
  ASSERT_EQ(jxPutChar(h, 2, "", "again"), 0) << jxErrMsg();
  ASSERT_EQ(jxRecUpdate(h), 0) << jxErrMsg();
  EXPECT_EQ(peer.rows(labels), "r1;again;r3;r4;r5");

  ASSERT_EQ(jxFetchRandom(h, 4), 0) << jxErrMsg();
  ASSERT_EQ(jxPutChar(h, 2, "", "four"), 0) << jxErrMsg();
  ASSERT_EQ(peer.rows("DELETE FROM jxrecord_afresh WHERE id = 4"), "");
  EXPECT_EQ(jxRecReread(h), 4510);
  EXPECT_EQ(jxRecState(h), JXR_UNCHANGED);
  EXPECT_EQ(valueOf(h, 2), "r4");
  ASSERT_EQ(jxRecNew(h, 5), 0) << jxErrMsg();
  EXPECT_EQ(jxRecReread(h), 4152);
  EXPECT_EQ(jxEndSQL(h), 0);

  int16_t bound = loggedStatement(c.hdbc, "SELECT id, label FROM jxrecord_afresh ORDER BY id");
  ASSERT_GT(bound, 0) << jxErrMsg();
  int32_t id = 0, idLength = 4, labelLength = 20;
  char label[20] = "";
  ASSERT_EQ(jxBindColLong(bound, 1, &id, &idLength), 0) << jxErrMsg();
  ASSERT_EQ(jxBindColChar(bound, 2, label, &labelLength, ""), 0) << jxErrMsg();
  ASSERT_EQ(jxFetchNext(bound), 0) << jxErrMsg();
  EXPECT_STREQ(label, "r1");
  ASSERT_EQ(peer.rows("UPDATE jxrecord_afresh SET label = 'first' WHERE id = 1"), "");
  ASSERT_EQ(jxRecReread(bound), 0) << jxErrMsg();
  EXPECT_EQ(id, 1);
  EXPECT_STREQ(label, "first");
  EXPECT_EQ(jxEndSQL(bound), 0);
}

// In each mode a write takes: at once, held back, written as the statement moves on.
const int16_t kAutoUpdates[] = {JXA_IMMEDIATE, JXA_MODE_2, JXA_MODE_3};

TEST(Record, ARowAnotherProgramChangedIsReadAfresh) {
  for (int16_t mode : kAutoUpdates) ReadAfresh("DSN=OrvanelTest", mode);
}

TEST(Record, ARowAnotherProgramChangedIsReadAfreshOnPostgres) {
  REQUIRE_POSTGRES();
  for (int16_t mode : kAutoUpdates) ReadAfresh(POSTGRES_DSN, mode);
}

TEST(Record, TheRefusals) {
  Rows r(0);
  EXPECT_EQ(jxRecUpdate(r.h), 4152);
  EXPECT_EQ(jxRecDelete(r.h), 4152);
  EXPECT_EQ(jxRecReread(r.h), 4152);
  EXPECT_EQ(jxPutChar(r.h, 2, "", "x"), 4152);
  int16_t update = jxExecSQL(r.c.hdbc, "UPDATE jxrecord_rows SET extra = NULL WHERE id = 1");
  ASSERT_GT(update, 0) << jxErrMsg();
  for (auto call : {jxRecUpdate, jxRecDelete, jxRecLock, jxRecReread}) EXPECT_EQ(call(update), 4127);
  EXPECT_EQ(jxRecNew(update, 1), 4127);
  EXPECT_EQ(jxPutChar(update, 1, "", "x"), 4127);
  EXPECT_EQ(jxEndSQL(update), 0);
  for (auto call : {jxRecUpdate, jxRecDelete, jxRecLock, jxRecReread}) EXPECT_EQ(call(r.c.hdbc), 4101);
}

// The trace lines of the record functions.
TEST(Record, TheTraceShowsEachCall) {
  Rows r;
  const char* trace = "dbapi_record_trace.txt";
  DeleteFileA(trace);
  ASSERT_EQ(jxTraceOn(trace), 0);
  EXPECT_EQ(jxRecNew(r.h, 6), 0);
  EXPECT_EQ(jxRecState(r.h), JXR_NEW);
  EXPECT_EQ(jxRecDelete(r.h), 0);
  EXPECT_EQ(jxRecUpdate(r.h), 4152);
  EXPECT_EQ(jxRecLock(r.h), 4145);
  EXPECT_EQ(jxRecReread(r.h), 4152);
  EXPECT_EQ(jxTraceOff(), 0);
  const std::string S = std::to_string(r.h);
  const std::string expected =
      "jxRecNew (" + S + ", 6)\r\njxRecNew returns (0)\r\njxRecState (" + S +
      ")\r\njxRecState returns (1)\r\njxRecDelete (" + S + ")\r\njxRecDelete returns (0)\r\njxRecUpdate (" +
      S + ")\r\njxRecUpdate returns (4152)\r\njxRecLock (" + S + ")\r\njxRecLock returns (4145)\r\n" +
      "jxRecReread (" + S + ")\r\njxRecReread returns (4152)\r\n";
  EXPECT_NE(readAll(trace).find(expected), std::string::npos) << readAll(trace);
  DeleteFileA(trace);
}

// Changes held back under deferred auto update, made through the puts: undone one row at
// a time or all at once, applied, and a lost update reported with its message.
struct Deferred {
  Deferred() : t(c.engine(), "jxrecord_held", kRowColumns, 4) {
    EXPECT_TRUE(t.ok);
    EXPECT_EQ(jxSetAutoUpdate(c.hdbc, JXA_MODE_2), 0) << jxErrMsg();
    h = loggedStatement(c.hdbc, "SELECT id, label, extra FROM jxrecord_held ORDER BY id");
    EXPECT_GT(h, 0) << jxErrMsg();
  }
  ~Deferred() { jxEndSQL(h); }
  void change(int32_t row, const char* label) {
    ASSERT_EQ(jxFetchRandom(h, row), 0) << jxErrMsg();
    ASSERT_EQ(jxPutChar(h, 2, "", label), 0) << jxErrMsg();
  }
  std::string labels() { return peer.rows("SELECT label FROM jxrecord_held ORDER BY id"); }
  Library lib;
  Connection c;
  Table t;
  Peer peer;
  int16_t h = 0;
};

TEST(Pending, UndoneThroughThePuts) {
  Deferred d;
  d.change(2, "two");
  d.change(3, "three");
  EXPECT_EQ(jxRecState(d.h), JXR_CHANGED);
  EXPECT_EQ(jxRecUndo(d.h), 0) << jxErrMsg();
  EXPECT_EQ(jxFetchRandom(d.h, 3), 0) << jxErrMsg();
  EXPECT_EQ(valueOf(d.h, 2), "r3");
  EXPECT_EQ(jxFetchRandom(d.h, 2), 0) << jxErrMsg();
  EXPECT_EQ(valueOf(d.h, 2), "two");
  EXPECT_EQ(jxRecState(d.h), JXR_CHANGED);
  EXPECT_EQ(jxUndoAll(d.h), 0) << jxErrMsg();
  EXPECT_EQ(jxFetchRandom(d.h, 2), 0) << jxErrMsg();
  EXPECT_EQ(valueOf(d.h, 2), "r2");
  EXPECT_EQ(d.labels(), "r1;r2;r3;r4");
}

TEST(Pending, AppliedThroughThePuts) {
  Deferred d;
  d.change(1, "one");
  d.change(4, "four");
  // The current row is written when the program asks; the row it left stays held back
  // until the changes are applied.
  ASSERT_EQ(jxRecUpdate(d.h), 0) << jxErrMsg();
  EXPECT_EQ(d.labels(), "r1;r2;r3;four");
  EXPECT_EQ(jxApplyAll(d.h), 0) << jxErrMsg();
  EXPECT_EQ(d.labels(), "one;r2;r3;four");
}

TEST(Pending, ALostUpdateReachesTheProgram) {
  Deferred d;
  d.change(2, "two");
  ASSERT_EQ(jxFetchRandom(d.h, 1), 0) << jxErrMsg();
  // The second connection changes the row's key meanwhile.
  ASSERT_EQ(d.peer.rows("UPDATE jxrecord_held SET id = 20 WHERE id = 2"), "");
  const int16_t status = jxApplyAll(d.h);
  EXPECT_GT(status, 0);
  EXPECT_NE(std::string(jxErrMsg()).find("modified or deleted by another user"), std::string::npos)
      << jxErrMsg();
  EXPECT_EQ(d.labels(), "r1;r3;r4;r2");
}

// Held-back rows another program changed since they were read are refused at
// jxApplyAll (4510, reported once), their changes kept, and the other rows are written:
// jxNumModRecs counts them. A held-back new row whose insert fails is never given up:
// it stays held, and its failure is reported beside the refusal, which it never hides
// (the refusal last, the call's status). The next jxApplyAll gives the refused changes
// up, reads the rows afresh and reports the new row's failure alone; once mended, the
// new row is written, and a new put of a row read afresh is written.
void RefusedAtApply(const char* dsn) {
  Library lib;
  Connection c(dsn);
  Table t(c.engine(), "jxrecord_refused", kRowColumns, 4);
  ASSERT_TRUE(t.ok);
  ASSERT_EQ(jxSetAutoUpdate(c.hdbc, JXA_MODE_2), 0) << jxErrMsg();
  Peer peer(dsn);
  ASSERT_TRUE(peer.ok);
  const std::string labels = "SELECT label FROM jxrecord_refused ORDER BY id";
  int16_t h = loggedStatement(c.hdbc, "SELECT id, label, extra FROM jxrecord_refused ORDER BY id");
  ASSERT_GT(h, 0) << jxErrMsg();
  auto label = [&](int32_t row) {
    EXPECT_EQ(jxFetchRandom(h, row), 0) << jxErrMsg();
    return valueOf(h, 2) + (jxRecState(h) == JXR_UNCHANGED ? "" : "*");
  };
  for (int32_t row = 1; row <= 4; ++row) {
    ASSERT_EQ(jxFetchRandom(h, row), 0) << jxErrMsg();
    if (row < 4) {
      ASSERT_EQ(jxPutChar(h, 2, "", ("h" + std::to_string(row)).c_str()), 0) << jxErrMsg();
    }
  }
  // A new row whose key another row has: its insert fails.
  ASSERT_EQ(jxRecNew(h, 5), 0) << jxErrMsg();
  ASSERT_EQ(jxPutLong(h, 1, 2), 0) << jxErrMsg();
  ASSERT_EQ(jxPutChar(h, 2, "", "n5"), 0) << jxErrMsg();
  ASSERT_EQ(jxFetchRandom(h, 4), 0) << jxErrMsg();
  ASSERT_EQ(peer.rows("UPDATE jxrecord_refused SET label = 'theirs' WHERE id IN (1, 3)"), "");
  EXPECT_EQ(jxApplyAll(h), 4510);
  std::string message = jxErrMsg();
  const size_t first = message.find("modified or deleted by another user");
  EXPECT_NE(first, std::string::npos) << message;
  EXPECT_EQ(message.find("modified or deleted by another user", first + 1), std::string::npos) << message;
  EXPECT_NE(message.find("onstraint"), std::string::npos) << message;  // the key the new row repeats
  EXPECT_EQ(jxNumModRecs(h), 1);
  EXPECT_EQ(peer.rows(labels), "theirs;h2;theirs;r4");
  EXPECT_EQ(label(1) + label(3) + label(5), "h1*h3*n5*");
  // The refused changes given up, the rows read afresh; the new row fails alone.
  const int16_t status = jxApplyAll(h);
  EXPECT_GT(status, 0);
  EXPECT_NE(status, 4510) << jxErrMsg();
  message = jxErrMsg();
  EXPECT_EQ(message.find("modified or deleted by another user"), std::string::npos) << message;
  EXPECT_EQ(peer.rows(labels), "theirs;h2;theirs;r4");
  EXPECT_EQ(label(1) + label(2) + label(3) + label(5), "theirsh2theirsn5*");
  // The new row takes a key of its own.
  ASSERT_EQ(jxFetchRandom(h, 5), 0) << jxErrMsg();
  ASSERT_EQ(jxPutLong(h, 1, 5), 0) << jxErrMsg();
  ASSERT_EQ(jxFetchRandom(h, 4), 0) << jxErrMsg();
  EXPECT_EQ(jxApplyAll(h), 0) << jxErrMsg();
  EXPECT_EQ(jxNumModRecs(h), 1);
  EXPECT_EQ(peer.rows(labels), "theirs;h2;theirs;r4;n5");
  ASSERT_EQ(jxFetchRandom(h, 1), 0) << jxErrMsg();
  ASSERT_EQ(jxPutChar(h, 2, "", "mine"), 0) << jxErrMsg();
  EXPECT_EQ(jxApplyAll(h), 0) << jxErrMsg();
  EXPECT_EQ(jxNumModRecs(h), 1);
  EXPECT_EQ(peer.rows(labels), "mine;h2;theirs;r4;n5");
  EXPECT_EQ(jxEndSQL(h), 0);
}

TEST(Pending, ARefusedRowLeavesTheOthersWritten) {
  for (const char* dsn : {"DSN=OrvanelTest", POSTGRES_DSN}) {
    SCOPED_TRACE(dsn);
    if (dsn != std::string("DSN=OrvanelTest") && !PostgresServer::available()) continue;
    RefusedAtApply(dsn);
  }
}

// The same editing on PostgreSQL: an update, a new row and a delete, seen by a second
// connection.
TEST(Record, PostgresWritesWhatThePutsSay) {
  REQUIRE_POSTGRES();
  Library lib;
  Connection c(POSTGRES_DSN);
  Table t(c.engine(), "jxrecord_pg", kRowColumns, 3);
  ASSERT_TRUE(t.ok);
  Peer peer(POSTGRES_DSN);
  ASSERT_TRUE(peer.ok);
  const std::string labels = "SELECT label FROM jxrecord_pg ORDER BY id";
  int16_t h = loggedStatement(c.hdbc, "SELECT id, label, extra FROM jxrecord_pg ORDER BY id");
  ASSERT_GT(h, 0) << jxErrMsg();
  for (int i = 0; i < 3; ++i) ASSERT_EQ(jxFetchNext(h), 0) << jxErrMsg();
  ASSERT_EQ(jxFetchRandom(h, 2), 0) << jxErrMsg();
  EXPECT_EQ(jxPutChar(h, 2, "", "two"), 0) << jxErrMsg();
  EXPECT_EQ(jxPutNull(h, 3), 0) << jxErrMsg();
  ASSERT_EQ(jxRecUpdate(h), 0) << jxErrMsg();
  EXPECT_EQ(peer.rows(labels), "r1;two;r3");
  ASSERT_EQ(jxRecNew(h, 4), 0) << jxErrMsg();
  EXPECT_EQ(jxPutLong(h, 1, 4), 0) << jxErrMsg();
  EXPECT_EQ(jxPutChar(h, 2, "", "n4"), 0) << jxErrMsg();
  ASSERT_EQ(jxRecUpdate(h), 0) << jxErrMsg();
  EXPECT_EQ(peer.rows(labels), "r1;two;r3;n4");
  ASSERT_EQ(jxFetchRandom(h, 1), 0) << jxErrMsg();
  ASSERT_EQ(jxRecDelete(h), 0) << jxErrMsg();
  EXPECT_EQ(peer.rows(labels), "two;r3;n4");
  EXPECT_EQ(jxRecNum(h), 0);
  ASSERT_EQ(jxFetchNext(h), 0) << jxErrMsg();
  EXPECT_EQ(valueOf(h, 2), "two");
  EXPECT_EQ(jxEndSQL(h), 0);
}

}  // namespace
