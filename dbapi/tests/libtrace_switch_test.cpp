// The driver manager's tracing switch refused at connect, shown through the library's
// switch with a refusing one in its place (no driver can refuse the real one): the
// connect fails with the switch's message and leaves nothing behind.
#include "dbapi/jxconnect.h"
#include "dbapi/jxerrors.h"

#include "jxlib_session.h"
#include "libtrace.h"

#include "dbsql/sqlmessages.h"

#include "fake_driver.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const int16_t kDriverErrorStatus = 4149;
const char kRefusal[] = "The driver refused to switch its tracing on.";

JxStatus refuseTracing(cmg_capabilities*, uint16_t) {
  if (JxError* e = sqlErrorById(SQLMSG_DRIVER_ERROR)) *e << kRefusal;
  return 1;
}

// The switch in place for one scope.
struct RefusingSwitch {
  RefusingSwitch() : old(libSetDriverTracingSwitch(refuseTracing)) {}
  ~RefusingSwitch() { libSetDriverTracingSwitch(old); }
  LibDriverTracingSwitch old;
};

TEST(Connect, RefusedDriverTracing) {
  REQUIRE_FAKE_DRIVER();
  // The trace word's driver bit (16) asks for the driver manager's tracing at connect.
  Library lib("TraceOptions=19\r\nTraceFile=dbapi_refused_tracing_api.txt\r\n");
  FakeDriver fake("jxconnect_refused_tracing", "");
  lib_task* task = static_cast<lib_task*>(mdsGetPerTaskData(PTD_API_TASK));
  ASSERT_NE(task, nullptr);
  {
    RefusingSwitch refusing;
    EXPECT_EQ(jxConnect(fake.connect().c_str()), 0);
  }
  // The engine's driver error, as the exit step reports it.
  EXPECT_EQ(jxErr(), kDriverErrorStatus);
  EXPECT_NE(std::string(jxErrMsg()).find(kRefusal), std::string::npos) << jxErrMsg();
  // No engine connection is left, and the driver saw the logon undone.
  EXPECT_EQ(task->env->connections, nullptr);
  // (the connection handle itself is freed after the disconnect).
  std::vector<std::string> calls = fake.logLines("SQL");
  ASSERT_GE(calls.size(), 2u) << fake.log();
  EXPECT_NE(calls[calls.size() - 2].find("SQLDisconnect"), std::string::npos) << fake.log();
  EXPECT_NE(calls.back().find("SQLFreeConnect"), std::string::npos) << fake.log();
  // The handle number reserved for the refused connection is free again.
  int16_t h = jxConnect(fake.connect().c_str());
  EXPECT_EQ(h, 1) << jxErrMsg();
  EXPECT_EQ(jxDisconnect(h), 0);
  DeleteFileA("dbapi_refused_tracing_api.txt");
}

}  // namespace
