// Find conditions on the static build, where the heap's chunks can be counted: conditions
// set and the statement ended leave nothing behind, and a condition whose allocations fail
// one by one is refused with -3 and leaves nothing either.
#include "dbapi/jxlib.h"
#include "libframe.h"

#include "dbutil/jxmemory.h"
#include "ram_internal.h"

#include <gtest/gtest.h>

namespace {

const char kNumbered[] = "SELECT id, label, amount FROM numbered ORDER BY id";

// Conditions of every kind, a converted one among them.
void setSome(int16_t h) {
  EXPECT_EQ(jxRecSetConditionChar(h, 2, JXOP_LIKE, "row 1%", "", JXFIND_ANY_CASE), 0);
  EXPECT_EQ(jxRecSetConditionLong(h, 2, JXOP_NOT_EQUAL, 15), 0);
  EXPECT_EQ(jxRecSetConditionChar(h, 1, JXOP_GREATER, "2", "", JXFIND_EXACT), 0);
  EXPECT_EQ(jxRecSetConditionNull(h, 1, JXOP_NOT_EQUAL), 0);
  EXPECT_EQ(jxRecSetConditionInt(h, 1, JXOP_IN_SET, 12), 0);
  EXPECT_EQ(jxRecSetConditionInt(h, 1, JXOP_IN_SET, 150), 0);
}

TEST(FindAllocation, ConditionsGoWithTheStatement) {
  ASSERT_EQ(jxLibInit(), 0);
  int16_t hdbc = jxConnect("DSN=OrvanelTest");
  ASSERT_GT(hdbc, 0) << jxErrMsg();
  // The thread's records, the message buffer and the connection's first statement are
  // made by the first round.
  int16_t h = jxExecSQL(hdbc, kNumbered);
  ASSERT_GT(h, 0) << jxErrMsg();
  setSome(h);
  EXPECT_EQ(jxRecFind(h, JXFIND_BEGIN, JXFIND_NEXT), 12) << jxErrMsg();
  EXPECT_EQ(jxEndSQL(h), 0);
  const uint32_t before = jxram::chunksInUse();
  for (int round = 0; round < 100; ++round) {
    h = jxExecSQL(hdbc, kNumbered);
    ASSERT_GT(h, 0) << jxErrMsg();
    setSome(h);
    if (round % 10 == 0) {
      EXPECT_EQ(jxRecFind(h, JXFIND_BEGIN, JXFIND_NEXT), 12) << jxErrMsg();
    }
    EXPECT_EQ(jxEndSQL(h), 0);
  }
  EXPECT_EQ(jxram::chunksInUse(), before);

  // Each allocation of a converted condition failing in turn.
  h = jxExecSQL(hdbc, kNumbered);
  ASSERT_GT(h, 0) << jxErrMsg();
  EXPECT_EQ(jxRecSetConditionLong(h, 2, JXOP_EQUAL, 1), 0);
  EXPECT_EQ(jxRecClearConditions(h), 0);
  const uint32_t held = jxram::chunksInUse();
  int failures = 0;
  for (int skip = 0; skip < 20; ++skip) {
    jxram::failHeapAllocs(skip, 1);
    const int16_t status = jxRecSetConditionLong(h, 2, JXOP_EQUAL, 150);
    jxram::failHeapAllocs(0, 0);
    if (status != 0) {
      ++failures;
      EXPECT_EQ(status, -3) << skip;
    }
    // A call that succeeds empties the thread's list of the failure's messages.
    EXPECT_EQ(jxRecClearConditions(h), 0);
    EXPECT_EQ(jxram::chunksInUse(), held) << skip;
  }
  EXPECT_GT(failures, 0);
  EXPECT_EQ(jxEndSQL(h), 0);
  EXPECT_EQ(jxDisconnect(hdbc), 0);
  jxLibTerm();
}

}  // namespace
