// Writing rows under allocation failures, on the objects of the library against the
// SQLite DSN: every allocation of an UPDATE and of an INSERT fails in turn. A failed
// UPDATE leaves the edit waiting (its flags, original values and the row log as they
// were) and a retry writes it; a failed INSERT leaves the slot open or, once the row is
// in the database, says so. Nothing stays allocated that the query does not own.
#include "dbsql/cmgenv.h"
#include "dbsql/sqledit.h"
#include "dbsql/sqlfetch.h"
#include "dbutil/jxmemory.h"
#include "ram_internal.h"
#include "sql_query_support.h"
#include "sql_test_support.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>

namespace {

std::string text(const sql_qry_fld* f) {
  if (f->valueLength < 0) return "NULL";
  return std::string(reinterpret_cast<const char*>(f->value), f->valueLength < 255 ? f->valueLength : 255);
}

TEST(EditAllocation, AFailedUpdateKeepsTheEdit) {
  ThreadErrors errors;
  Logon l("DSN=OrvanelTest");
  ASSERT_TRUE(l.con) << errors.lastText();
  exec(l.con, "DROP TABLE IF EXISTS ed_alloc");
  ASSERT_TRUE(exec(l.con, "CREATE TABLE ed_alloc(id INTEGER PRIMARY KEY, name VARCHAR(20), body TEXT)"));
  ASSERT_TRUE(exec(l.con, "INSERT INTO ed_alloc VALUES(1, 'one', 'b'), (2, 'two', 'b')"));
  sql_qry* q = executedQuery(l.con, "SELECT id, name, body FROM ed_alloc ORDER BY id", 3);
  ASSERT_TRUE(q) << errors.lastText();
  ASSERT_EQ(sqlReadToRowNum(q, 100), 0);
  ASSERT_EQ(sqlXFetch(q, 1), 0);
  // The keys are chosen once beforehand: their choice is not what is tested.
  ASSERT_EQ(sqlChooseKeyColumns(q, 1), 0);
  int attempts = 0, failures = 0;
  bool written = false;
  for (int skip = 0; skip < 400 && !written; ++skip) {
    const std::string name = "n" + std::to_string(skip);
    const std::string body(300 + skip, 'x');
    ASSERT_EQ(sqlUpdateColumn(q, 1, name.data(), static_cast<int32_t>(name.size())), 0);
    ASSERT_EQ(sqlUpdateColumn(q, 2, body.data(), static_cast<int32_t>(body.size())), 0);
    const uint32_t before = jxram::chunksInUse();
    jxram::failHeapAllocs(skip, 1);
    uint32_t count = 0;
    const JxStatus st = sqlUpdateRecord(q, &count);
    jxram::failHeapAllocs(0, 0);
    ++attempts;
    if (st == 0) {
      written = true;
      break;
    }
    ++failures;
    errors.clear();
    // The edit waits: flags, the prior value that finds the row (the value read, or the
    // one written when the failure came after the write), nothing leaked.
    ASSERT_TRUE(q->flags & SQLQ_ROW_CHANGED) << "skip " << skip;
    ASSERT_TRUE(q->columns[1]->flags & SQLC_CHANGED) << "skip " << skip;
    ASSERT_TRUE(q->columns[1]->originalValue) << "skip " << skip;
    ASSERT_EQ(jxram::chunksInUse(), before) << "skip " << skip;
    const std::string prior = scalar(l.con, "SELECT name FROM ed_alloc WHERE id = 1");
    int32_t priorLength = 0;
    memcpy(&priorLength, q->columns[1]->originalValue, 4);
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(q->columns[1]->originalValue + 4), (size_t)priorLength), prior)
        << "skip " << skip;
    ASSERT_EQ(q->rowsInLog, 2u);
  }
  ASSERT_TRUE(written) << errors.lastText();
  EXPECT_GE(failures, 3);
  EXPECT_EQ(scalar(l.con, "SELECT length(body) FROM ed_alloc WHERE id = 1"),
            std::to_string(300 + attempts - 1));
  // The log holds the new version.
  ASSERT_EQ(sqlXFetch(q, 2), 0);
  ASSERT_EQ(sqlXFetch(q, 1), 0);
  EXPECT_EQ(text(q->columns[1]), "n" + std::to_string(attempts - 1));
  EXPECT_EQ(q->columns[2]->valueLength, 300 + attempts - 1);
  EXPECT_EQ(sqlClose(q), 0);
  exec(l.con, "DROP TABLE IF EXISTS ed_alloc");
}

TEST(EditAllocation, AFailedInsertLeavesTheSlotOrTheRowWritten) {
  ThreadErrors errors;
  Logon l("DSN=OrvanelTest");
  ASSERT_TRUE(l.con) << errors.lastText();
  exec(l.con, "DROP TABLE IF EXISTS ed_alloc");
  ASSERT_TRUE(exec(l.con, "CREATE TABLE ed_alloc(id INTEGER PRIMARY KEY, name VARCHAR(20))"));
  ASSERT_TRUE(exec(l.con, "INSERT INTO ed_alloc VALUES(1, 'one')"));
  sql_qry* q = executedQuery(l.con, "SELECT id, name FROM ed_alloc ORDER BY id", 3);
  ASSERT_TRUE(q) << errors.lastText();
  ASSERT_EQ(sqlReadToRowNum(q, 100), 0);
  ASSERT_EQ(sqlXFetch(q, 1), 0);
  int failures = 0;
  bool written = false;
  for (int32_t id = 2; id < 400 && !written; ++id) {
    ASSERT_EQ(sqlOpenSlot(q, q->rowsInLog + 1), 0) << errors.lastText();
    ASSERT_EQ(sqlUpdateColumn(q, 0, &id, 4), 0);
    ASSERT_EQ(sqlUpdateColumn(q, 1, "new", 3), 0);
    const uint32_t logged = q->rowsInLog;
    jxram::failHeapAllocs(id - 2, 1);
    uint32_t count = 0;
    const JxStatus st = sqlUpdateRecord(q, &count);
    jxram::failHeapAllocs(0, 0);
    const std::string stored =
        scalar(l.con, ("SELECT COUNT(*) FROM ed_alloc WHERE id = " + std::to_string(id)).c_str());
    if (st == 0) {
      written = true;
      EXPECT_EQ(stored, "1");
      EXPECT_EQ(q->rowsInLog, logged + 1);
      break;
    }
    ++failures;
    errors.clear();
    if (stored == "0") {
      // Nothing written: the slot is still open with its values.
      ASSERT_TRUE(q->flags & SQLQ_INSERT_SLOT) << "id " << id;
      ASSERT_EQ(q->rowsInLog, logged);
      ASSERT_TRUE(q->columns[1]->flags & SQLC_CHANGED);
    } else {
      // In the database, not in the log: the call said so and the slot is closed.
      ASSERT_FALSE(q->flags & SQLQ_INSERT_SLOT) << "id " << id;
    }
    ASSERT_EQ(sqlFinishEdit(q), 0);
  }
  EXPECT_TRUE(written) << errors.lastText();
  EXPECT_GT(failures, 3);
  EXPECT_EQ(sqlClose(q), 0);
  exec(l.con, "DROP TABLE IF EXISTS ed_alloc");
}

}  // namespace
