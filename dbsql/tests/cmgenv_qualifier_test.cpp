// The database switch on the scripted driver, kind 5 from the data source's
// "JxDatabaseDriver": "USE " and the quoted name in the driver's log, nothing sent for
// the current name, the connection lock kept for the caller after a switch and free
// after a failure, and an extra connection of a one-statement driver switched too.
#include "dbsql/cmgenv.h"
#include "dbsql/sqlhstmt.h"
#include "dbsql/sqlmessages.h"
#include "fake_driver.h"
#include "sql_test_support.h"

#include <gtest/gtest.h>

#include <mbctype.h>
#include <string.h>

#include <string>

namespace {

// A thread that reads an option of the connection, which takes its lock.
struct LockProbe {
  explicit LockProbe(cmg_capabilities* con) : con(con) {
    thread = CreateThread(nullptr, 0, run, this, 0, nullptr);
  }
  ~LockProbe() {
    if (thread) {
      WaitForSingleObject(thread, INFINITE);
      CloseHandle(thread);
    }
  }
  // Whether the probe got through within ms.
  bool through(DWORD ms) { return WaitForSingleObject(thread, ms) == WAIT_OBJECT_0; }
  static DWORD WINAPI run(void* p) {
    LockProbe* probe = static_cast<LockProbe*>(p);
    ThreadErrors errors;
    cmgGetQueryTimeout(probe->con);
    return 0;
  }
  cmg_capabilities* con;
  HANDLE thread;
};

std::string lastStatement(const FakeDriver& fake) {
  std::vector<std::string> lines = fake.logLines("SQLExecDirect");
  if (lines.empty()) return "";
  const std::string& line = lines.back();
  size_t at = line.find("USE ");
  return at == std::string::npos ? line : line.substr(at);
}

TEST(Qualifier, SwitchQuotesSendsOnceAndKeepsTheLock) {
  REQUIRE_FAKE_DRIVER();
  ThreadErrors errors;
  OdbcIniKeys keys("OrvanelFake");
  keys.set("JxDatabaseDriver", "5");
  FakeDriver fake("qualifier_switch", "");
  Logon l(fake.connect());
  ASSERT_TRUE(l.con) << errors.lastText();
  ASSERT_STREQ(l.con->databaseName, "main");

  ASSERT_EQ(cmgChangeQualifier(l.con, "a b"), 0) << errors.lastText();
  EXPECT_EQ(lastStatement(fake), "USE \"a b\"");
  EXPECT_STREQ(l.con->databaseName, "a b");
  EXPECT_TRUE(l.con->flagsB & CMG_B_USE_STATEMENT);
  {
    // Held for the caller: another thread waits until it is released.
    LockProbe probe(l.con);
    EXPECT_FALSE(probe.through(300));
    l.con->lock->unlock();
    EXPECT_TRUE(probe.through(5000));
  }
  // The same name, an empty one, none: nothing sent, the lock still kept on 0.
  const size_t sent = fake.count("SQLExecDirect");
  for (const char* name : {"a b", "", static_cast<const char*>(nullptr)}) {
    ASSERT_EQ(cmgChangeQualifier(l.con, name), 0);
    l.con->lock->unlock();
  }
  EXPECT_EQ(fake.count("SQLExecDirect"), sent);

  // A name that needs quotes on a driver without a quote character: refused before
  // anything is sent, the lock free again.
  l.con->quoteChar = 0;
  EXPECT_EQ(cmgChangeQualifier(l.con, "my db"), 1);
  EXPECT_EQ(errors.last(), SQLMSG_CANNOT_QUOTE);
  EXPECT_EQ(fake.count("SQLExecDirect"), sent);
  EXPECT_STREQ(l.con->databaseName, "a b");
  LockProbe probe(l.con);
  EXPECT_TRUE(probe.through(5000));
  l.con->quoteChar = '"';

  errors.clear();
  EXPECT_EQ(cmgChangeQualifier(nullptr, "x"), 1);
  EXPECT_EQ(errors.last(), SQLMSG_MISSING_ARGUMENT);
}

TEST(Qualifier, FailedSwitchReleasesTheLock) {
  REQUIRE_FAKE_DRIVER();
  ThreadErrors errors;
  OdbcIniKeys keys("OrvanelFake");
  keys.set("JxDatabaseDriver", "5");
  FakeDriver fake("qualifier_fails", "return SQLExecDirect -1 08004 911 [fake] no database of that name\n");
  Logon l(fake.connect());
  ASSERT_TRUE(l.con) << errors.lastText();
  EXPECT_EQ(cmgChangeQualifier(l.con, "nowhere"), 1);
  EXPECT_EQ(errors.last(), SQLMSG_DRIVER_NATIVE);
  EXPECT_NE(errors.lastText().find("no database of that name"), std::string::npos) << errors.lastText();
  EXPECT_STREQ(l.con->databaseName, "main");
  LockProbe probe(l.con);
  EXPECT_TRUE(probe.through(5000));
}

// A double-byte name whose second byte is the quote character keeps that byte single.
TEST(Qualifier, DoubleByteNameIsQuotedOnce) {
  REQUIRE_FAKE_DRIVER();
  ThreadErrors errors;
  const int old = _getmbcp();
  ASSERT_EQ(_setmbcp(932), 0);
  {
    OdbcIniKeys keys("OrvanelFake");
    keys.set("JxDatabaseDriver", "5");
    FakeDriver fake("qualifier_dbcs", "info 29 text `\n");
    Logon l(fake.connect());
    ASSERT_TRUE(l.con) << errors.lastText();
    ASSERT_EQ(l.con->quoteChar, '`');
    ASSERT_EQ(cmgChangeQualifier(l.con, "\x83\x60\x83\x60"), 0) << errors.lastText();
    l.con->lock->unlock();
    EXPECT_EQ(lastStatement(fake), "USE \x83\x60\x83\x60");
    ASSERT_EQ(cmgChangeQualifier(l.con, "\x83\x60 x"), 0) << errors.lastText();
    l.con->lock->unlock();
    EXPECT_EQ(lastStatement(fake), "USE `\x83\x60 x`");
    ASSERT_EQ(cmgChangeQualifier(l.con, "x`y"), 0) << errors.lastText();
    l.con->lock->unlock();
    EXPECT_EQ(lastStatement(fake), "USE `x``y`");
  }
  _setmbcp(old);
}

// On a one-statement driver a second statement gets a connection of its own, switched
// to the primary's database with the same quoting.
TEST(Qualifier, ExtraConnectionIsSwitchedToo) {
  REQUIRE_FAKE_DRIVER();
  ThreadErrors errors;
  OdbcIniKeys keys("OrvanelFake");
  keys.set("JxDatabaseDriver", "5");
  FakeDriver fake("qualifier_extra", "info 1 short 1\nonestatement\nresult SELECT\ncolumns A:int\nrow 1\n");
  Logon l(fake.connect());
  ASSERT_TRUE(l.con) << errors.lastText();
  ASSERT_TRUE(sqlSingleStatementMode(l.con));
  ASSERT_EQ(cmgChangeQualifier(l.con, "a b"), 0) << errors.lastText();
  l.con->lock->unlock();
  SQLHDBC primary = l.con->hdbc;
  SQLHSTMT first = nullptr, second = nullptr;
  ASSERT_EQ(sqlAllocHstmt(l.con, &first, SQL_HSTMT_ANY), 0) << errors.lastText();
  ASSERT_EQ(SQLExecDirect(first, (SQLCHAR*)"SELECT A FROM t", SQL_NTS), SQL_SUCCESS);
  ASSERT_EQ(sqlAllocHstmt(l.con, &second, SQL_HSTMT_ANY), 0) << errors.lastText();
  EXPECT_EQ(fake.count("SQLDriverConnect "), 2u);
  std::vector<std::string> uses = fake.logLines("USE \"a b\"");
  ASSERT_EQ(uses.size(), 2u);
  // One on each connection ("dbcN " begins each line).
  EXPECT_NE(uses[0].substr(0, uses[0].find(' ')), uses[1].substr(0, uses[1].find(' ')));
  EXPECT_EQ(l.con->hdbc, primary);
  EXPECT_STREQ(l.con->databaseName, "a b");
  EXPECT_EQ(sqlDropHstmt(l.con, second, SQL_DROP), 0);
  EXPECT_EQ(sqlDropHstmt(l.con, first, SQL_DROP), 0);
  EXPECT_TRUE(errors.numbers().empty()) << errors.lastText();
}

}  // namespace
