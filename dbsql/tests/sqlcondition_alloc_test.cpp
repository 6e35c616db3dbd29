// Find conditions and sort keys on the objects of the library against the SQLite DSN:
// both closes give the conditions back (the heap's chunk counts), and a condition or the
// sort keys with every allocation failing in turn leave nothing behind and keep what was
// set before.
#include "dbsql/sqlcondition.h"
#include "dbsql/sqlorderkeys.h"
#include "dbutil/jxmemory.h"
#include "dbutil/utl_messages.h"
#include "ram_internal.h"
#include "seek_rows.h"
#include "sql_query_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

const char* const kText = "SELECT id, name, label, qty FROM seek_rows ORDER BY 2 DESC, LABEL, qty";

void setSome(sql_qry* q) {
  const int32_t v = 5;
  ASSERT_EQ(sqlSetCondition(q, 1, SQLCOND_LIKE, "AB%", 3, 1, SQLCOND_EXACT), 0);
  ASSERT_EQ(sqlSetCondition(q, 2, SQLCOND_EQ, "abc", 3, 0, SQLCOND_ANY_CASE), 0);
  ASSERT_EQ(sqlSetCondition(q, 2, SQLCOND_NE, nullptr, 0, 0, SQLCOND_EXACT), 0);
  ASSERT_EQ(sqlSetCondition(q, 3, SQLCOND_IN_SET, &v, 4, 0, SQLCOND_EXACT), 0);
}

// Chunks that one close for executing again gives back, with or without conditions.
uint32_t givenBackByReExecuteClose(cmg_capabilities* con, bool conditions) {
  sql_qry* q = executedQuery(con, kText, 3);
  EXPECT_TRUE(q);
  if (!q) return 0;
  EXPECT_EQ(sqlXFetch(q, 3), 0);
  if (conditions) setSome(q);
  const uint32_t before = jxram::chunksInUse();
  EXPECT_EQ(sqlCloseForReExecute(q), 0);
  const uint32_t after = jxram::chunksInUse();
  EXPECT_EQ(sqlClose(q), 0);
  return before - after;
}

TEST(ConditionMemory, BothClosesFreeTheConditions) {
  ThreadErrors errors;
  Logon l(kSeekDsn);
  ASSERT_TRUE(l.con) << errors.lastText();
  ASSERT_TRUE(makeSeekRows(l.con));
  givenBackByReExecuteClose(l.con, false);  // the connection's first statement keeps things
  const uint32_t plain = givenBackByReExecuteClose(l.con, false);
  const uint32_t withConditions = givenBackByReExecuteClose(l.con, true);
  // Four conditions on three columns: four values less the NULL, three arrays, the set.
  EXPECT_EQ(withConditions, plain + 3 + 3 + 1);

  for (int round = 0; round < 2; ++round) {
    const uint32_t before = jxram::chunksInUse();
    sql_qry* q = executedQuery(l.con, kText, 3);
    ASSERT_TRUE(q) << errors.lastText();
    ASSERT_EQ(sqlXFetch(q, 2), 0);
    setSome(q);
    ASSERT_EQ(sqlClose(q), 0) << errors.lastText();
    if (round) {
      EXPECT_EQ(jxram::chunksInUse(), before);
    }
  }
}

TEST(ConditionMemory, FailingAllocations) {
  ThreadErrors errors;
  Logon l(kSeekDsn);
  ASSERT_TRUE(l.con) << errors.lastText();
  ASSERT_TRUE(makeSeekRows(l.con));
  sql_qry* q = executedQuery(l.con, kText, 3);
  ASSERT_TRUE(q) << errors.lastText();

  // A condition: the value's copy, then the grown array.
  ASSERT_EQ(sqlSetCondition(q, 1, SQLCOND_GE, "B", 1, 1, SQLCOND_EXACT), 0);
  int failures = 0;
  for (int skip = 0; skip < 10; ++skip) {
    const uint32_t before = jxram::chunksInUse();
    const uint16_t count = sqlColumnConditions(q, 1)->count;
    jxram::failHeapAllocs(skip, 1);
    const JxStatus st = sqlSetCondition(q, 1, SQLCOND_LT, "C", 1, 1, SQLCOND_EXACT);
    jxram::failHeapAllocs(0, 0);
    if (st == 0) break;
    ++failures;
    errors.clear();
    ASSERT_EQ(sqlColumnConditions(q, 1)->count, count);
    ASSERT_EQ(jxram::chunksInUse(), before) << "skip " << skip;
    ASSERT_EQ(std::string(reinterpret_cast<char*>(sqlColumnConditions(q, 1)->entries[0].value), 1), "B");
  }
  EXPECT_GE(failures, 1);

  // The sort keys with their texts: every array freed, 30043.
  bool done = false;
  failures = 0;
  for (int skip = 0; skip < 60 && !done; ++skip) {
    const uint32_t before = jxram::chunksInUse();
    char** texts = nullptr;
    uint16_t* columns = nullptr;
    uint16_t* descending = nullptr;
    uint16_t count = 0;
    jxram::failHeapAllocs(skip, 1);
    const JxStatus st = sqlOrderKeys(q, 1, &texts, &columns, &descending, &count);
    jxram::failHeapAllocs(0, 0);
    if (st == 0) {
      done = true;
      EXPECT_EQ(count, 3);
      sqlFreeOrderKeys(texts, columns, descending, count);
      EXPECT_EQ(jxram::chunksInUse(), before);
      break;
    }
    ++failures;
    const std::vector<unsigned short> numbers = errors.numbers();
    EXPECT_NE(std::find(numbers.begin(), numbers.end(), MSG_NO_MEMORY_FOR_COMMAND2), numbers.end())
        << "skip " << skip;
    errors.clear();
    EXPECT_EQ(texts, nullptr);
    EXPECT_EQ(columns, nullptr);
    EXPECT_EQ(descending, nullptr);
    EXPECT_EQ(count, 0);
    ASSERT_EQ(jxram::chunksInUse(), before) << "skip " << skip;
  }
  EXPECT_TRUE(done);
  EXPECT_GE(failures, 6);
  EXPECT_EQ(sqlClose(q), 0);
}

}  // namespace
