// Raising a message when the error object cannot be allocated.
#include "dbsql/cmgenv.h"
#include "dbsql/cmgtran.h"
#include "dbsql/sqlmessages.h"
#include "ram_internal.h"
#include "sql_test_support.h"

#include <gtest/gtest.h>

namespace {

TEST(EngineMessages, FailedAllocationAddsNothing) {
  for (bool warning : {false, true}) {
    ThreadErrors errors;
    jxram::failHeapAllocs(0, 1);
    JxError* e = warning ? sqlWarningById(SQLMSG_EOF) : sqlErrorById(SQLMSG_EOF);
    jxram::failHeapAllocs(0, 0);
    EXPECT_EQ(e, nullptr);
    EXPECT_EQ(errors.list.getCount(), 0u);
    // The out-of-memory condition is the list's flag, not an entry.
    EXPECT_TRUE(errors.list.hasMemoryError());
  }
}

// Callers that fill a message they could not get answer their failure all the same.
TEST(EngineMessages, CallersGoOnWithoutTheirMessage) {
  struct Site {
    const char* name;
    JxStatus (*call)();
  } sites[] = {
      {"a missing connection", [] { return cmgCommit(nullptr); }},
      {"a missing buffer", [] { return cmgGetInfo(nullptr, 1, nullptr, 0); }},
  };
  for (const Site& s : sites) {
    SCOPED_TRACE(s.name);
    ThreadErrors errors;
    jxram::failHeapAllocs(0, 1);
    const JxStatus st = s.call();
    jxram::failHeapAllocs(0, 0);
    EXPECT_EQ(st, 1);
  }
}

}  // namespace
