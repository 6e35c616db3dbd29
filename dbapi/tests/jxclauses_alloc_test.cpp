// The syntax check and the clause texts on the static build, where the heap's chunks can
// be counted: jxSQLParse of any text leaves nothing allocated, and so does every heap
// allocation of a parse or of a clause text failing in turn (each answered with -3).
#include "dbapi/jxlib.h"
#include "libframe.h"

#include "dbutil/jxmemory.h"
#include "ram_internal.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ParseAllocation, NothingStaysAllocated) {
  ASSERT_EQ(jxLibInit(), 0);
  int16_t hdbc = jxConnect("DSN=OrvanelTest");
  ASSERT_GT(hdbc, 0) << jxErrMsg();
  const std::string huge = "SELECT id FROM numbered WHERE label = '" + std::string(65536, 'a') + "'";
  const char* const kTexts[] = {"SELECT a.id, b.x FROM numbered a, t b WHERE a.id = ?k AND b.x > 1 ORDER BY 1",
                                "SELECT id FROM numbered GROUP id",
                                "SELECT 'abc FROM numbered",
                                "",
                                nullptr,
                                huge.c_str()};
  // The thread's records and its message buffer are made by the first calls; a call's
  // errors stay listed until the next call, a good parse, which clears them.
  jxSQLParse(hdbc, kTexts[1], 0);
  jxErrMsg();
  jxSQLParse(hdbc, kTexts[0], 0);
  const uint32_t before = jxram::chunksInUse();
  for (const char* text : kTexts) {
    const int16_t status = jxSQLParse(hdbc, text, 0);
    EXPECT_EQ(status != 0, text != kTexts[0]) << status;
    EXPECT_EQ(jxSQLParse(hdbc, kTexts[0], 0), 0);
    EXPECT_EQ(jxram::chunksInUse(), before) << (text ? std::string(text).substr(0, 30) : "null");
  }
  int failures = 0;
  for (int skip = 0; skip < 60; ++skip) {
    jxram::failHeapAllocs(skip, 1);
    const int16_t status = jxSQLParse(hdbc, kTexts[0], 0);
    jxram::failHeapAllocs(0, 0);
    if (status != 0) {
      ++failures;
      EXPECT_EQ(status, -3) << skip;
    }
    EXPECT_EQ(jxSQLParse(hdbc, kTexts[0], 0), 0);
    EXPECT_EQ(jxram::chunksInUse(), before) << skip;
  }
  EXPECT_GT(failures, 0);

  // A clause text: refused with -3 and null, or the whole text.
  int16_t h = jxSQLPrepare(hdbc, "SELECT id FROM numbered WHERE id > 1 ORDER BY id");
  ASSERT_GT(h, 0) << jxErrMsg();
  ASSERT_STREQ(jxClauseGet(h, 1), "id > 1");
  failures = 0;
  for (int skip = 0; skip < 10; ++skip) {
    jxram::failHeapAllocs(skip, 1);
    const char* text = jxClauseGet(h, 5);
    jxram::failHeapAllocs(0, 0);
    if (!text) {
      ++failures;
      EXPECT_EQ(jxErr(), -3) << skip;
    } else {
      EXPECT_STREQ(text, "id");
    }
  }
  EXPECT_GT(failures, 0);
  EXPECT_EQ(jxEndSQL(h), 0);
  EXPECT_EQ(jxDisconnect(hdbc), 0);
  jxLibTerm();
}

}  // namespace
