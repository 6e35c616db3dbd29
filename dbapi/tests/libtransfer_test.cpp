// The value transfer on the static build: every heap allocation of a value call fails in
// turn (the compiled mask of a column, the result buffer, the block of joined columns, a
// bound column's mask copy). Each call then gives no value and -3, never a value made
// from a missing buffer, and the next call on a fresh row works.
#include "dbapi/jxlib.h"
#include "libframe.h"

#include "dbsql/bcvlocale.h"
#include "dbutil/jxmemory.h"
#include "ram_internal.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const char kSelect[] = "SELECT id, c_char, c_integer, c_double, c_date FROM alltypes ORDER BY id";

// Runs call with the skip-th heap allocation after the fetch failing, for skip = 0, 1, ...
// until it succeeds a few times in a row; failed answers must carry -3.
template <class Call>
void eachAllocationFails(int16_t h, Call call) {
  int successes = 0;
  bool sawFailure = false;
  for (int skip = 0; skip < 50 && successes < 3; ++skip) {
    ASSERT_EQ(jxFetchRandom(h, 1), 0) << jxErrMsg();
    jxram::failHeapAllocs(skip, 1);
    const bool ok = call();
    jxram::failHeapAllocs(0, 0);
    if (ok) {
      ++successes;
      continue;
    }
    successes = 0;
    sawFailure = true;
    EXPECT_EQ(jxErr(), -3) << skip << " " << jxErrMsg();
  }
  EXPECT_GE(successes, 3);
  EXPECT_TRUE(sawFailure);
}

TEST(TransferAllocation, EachFailureGivesNoValue) {
  ASSERT_EQ(jxLibInit(), 0);
  bcvinit();  // the static build reads the locale's separators only when asked
  int16_t hdbc = jxConnect("DSN=OrvanelTest");
  ASSERT_GT(hdbc, 0) << jxErrMsg();
  ASSERT_EQ(jxSetSelectOptions(hdbc, 2), 0);
  int16_t h = jxExecSQL(hdbc, kSelect);
  ASSERT_GT(h, 0) << jxErrMsg();
  // Masks without thousands separators: the prefix's locale is whatever the last test left.
  eachAllocationFails(h, [&] {
    const char* v = jxValChar(h, 3, "0", 0);
    EXPECT_TRUE(!v || std::string(v) == "123456") << v;
    return v != nullptr;
  });
  eachAllocationFails(h, [&] {
    const char* v = jxValMultiChar(h, 1, 5, "0", "YYYY-MM-DD", ",");
    EXPECT_TRUE(!v || std::string(v) == "1,fixed,123456,3,1999-07-04") << v;
    return v != nullptr;
  });
  EXPECT_EQ(jxEndSQL(h), 0);

  // A bound column's mask copy.
  int successes = 0;
  for (int skip = 0; skip < 50 && successes < 3; ++skip) {
    int16_t b = jxExecSQL(hdbc, "SELECT c_integer FROM alltypes ORDER BY id");
    ASSERT_GT(b, 0) << jxErrMsg();
    char text[20];
    int32_t length = sizeof text;
    jxram::failHeapAllocs(skip, 1);
    int16_t status = jxBindColChar(b, 1, text, &length, "00000000");
    jxram::failHeapAllocs(0, 0);
    if (status == 0) {
      ++successes;
      ASSERT_EQ(jxFetchNext(b), 0) << jxErrMsg();
      EXPECT_STREQ(text, "00123456");
    } else {
      successes = 0;
      EXPECT_EQ(status, -3) << skip;
      EXPECT_EQ(length, static_cast<int32_t>(sizeof text));
    }
    EXPECT_EQ(jxEndSQL(b), 0);
  }
  EXPECT_GE(successes, 3);
  EXPECT_EQ(jxDisconnect(hdbc), 0);
  jxLibTerm();
}

}  // namespace
