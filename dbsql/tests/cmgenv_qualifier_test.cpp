// The database switch on the scripted driver, kind 5 from the data source's
// "JxDatabaseDriver": "USE " and the quoted name in the driver's log, nothing sent for
// the current name, the connection lock kept for the caller after a switch and free
// after a failure, an extra connection of a one-statement driver switched too, and a
// switch against a failing statement call checked under its query's lock.
#include "dbsql/cmgenv.h"
#include "dbsql/sqlhstmt.h"
#include "dbsql/sqlquery.h"
#include "dbsql/sqlmessages.h"
#include "fake_driver.h"
#include "sql_test_support.h"

#include <gtest/gtest.h>

#include <mbctype.h>
#include <stdio.h>
#include <stdlib.h>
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

// An edit's statement call fails while the edit holds its query's lock; a database
// switch on another thread holds the connection lock and waits for every query's lock.
// The check of the failure must not wait for the connection lock: each round both
// threads finish. A hang is the deadlock; the watchdog ends the process with a failure.
struct FailingCheck {
  sql_qry* q;
  cmg_capabilities* con;
  SQLHSTMT h;
  HANDLE held = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  HANDLE go = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  int answer = -1;
  ~FailingCheck() {
    CloseHandle(held);
    CloseHandle(go);
  }
  static DWORD WINAPI run(void* p) {
    FailingCheck* c = static_cast<FailingCheck*>(p);
    ThreadErrors errors;
    c->q->lock.lock();
    SetEvent(c->held);
    WaitForSingleObject(c->go, INFINITE);
    c->answer = sqlCheckHstmt(c->con, c->h, SQL_ERROR);
    c->q->lock.unlock();
    return 0;
  }
};

struct Switch {
  cmg_capabilities* con;
  const char* name;
  JxStatus answer = -1;
  static DWORD WINAPI run(void* p) {
    Switch* s = static_cast<Switch*>(p);
    ThreadErrors errors;
    s->answer = cmgChangeQualifier(s->con, s->name);
    if (!s->answer) s->con->lock->unlock();
    return 0;
  }
};

TEST(Qualifier, SwitchAgainstAFailingCheckUnderAQueryLock) {
  REQUIRE_FAKE_DRIVER();
  ThreadErrors errors;
  OdbcIniKeys keys("OrvanelFake");
  keys.set("JxDatabaseDriver", "5");
  FakeDriver fake("qualifier_lock_order", "");
  Logon l(fake.connect());
  ASSERT_TRUE(l.con) << errors.lastText();
  sql_qry* q = nullptr;
  ASSERT_EQ(sqlOpen(l.con, nullptr, "SELECT A FROM t", 0, 0, 0, &q), 0) << errors.lastText();
  SQLHSTMT h = nullptr;
  ASSERT_EQ(sqlAllocHstmt(l.con, &h, SQL_HSTMT_ANY), 0) << errors.lastText();
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    FailingCheck check{q, l.con, h};
    Switch sw{l.con, round % 2 ? "a b" : "main"};
    HANDLE threads[2] = {CreateThread(nullptr, 0, FailingCheck::run, &check, 0, nullptr), nullptr};
    ASSERT_EQ(WaitForSingleObject(check.held, INFINITE), WAIT_OBJECT_0);
    threads[1] = CreateThread(nullptr, 0, Switch::run, &sw, 0, nullptr);
    // Time for the switch to take the connection lock and queue for the query's; a
    // round where it has not yet is merely a round that proves less.
    Sleep(20);
    SetEvent(check.go);
    if (WaitForMultipleObjects(2, threads, TRUE, 60000) != WAIT_OBJECT_0) {
      fprintf(stderr, "Qualifier.SwitchAgainstAFailingCheckUnderAQueryLock: deadlock in round %d\n", round);
      fflush(stderr);
      _exit(3);
    }
    CloseHandle(threads[0]);
    CloseHandle(threads[1]);
    EXPECT_EQ(check.answer, 1);
    EXPECT_EQ(sw.answer, 0);
  }
  EXPECT_EQ(sqlDropHstmt(l.con, h, SQL_DROP), 0);
  EXPECT_EQ(sqlFreeQuery(q), 0);
}

}  // namespace
