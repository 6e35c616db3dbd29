// The test kit's database files of a process's own (testkit/owndatabase.h) through real
// logons to the test DSN: names no two objects share, the fixture's tables in write-ahead
// logging like the shared file's, writes the shared file never sees, and nothing left
// behind.
#include "sql_test_support.h"
#include "testkit/owndatabase.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

using testkit::OwnDatabase;
using testkit::OwnStart;

bool exists(const std::string& hostPath) {
  return GetFileAttributesA(("Z:" + hostPath).c_str()) != INVALID_FILE_ATTRIBUTES;
}

TEST(OwnDatabase, EachObjectHasAFileOfItsOwnAndRemovesIt) {
  std::string first, second;
  {
    OwnDatabase a("owntest"), b("owntest");
    first = a.HostPath();
    second = b.HostPath();
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_NE(first, second);
    EXPECT_EQ(std::string(a.Connect()), "DSN=OrvanelTest;Database=" + first);
    ThreadErrors errors;
    Logon l(a.Connect());
    ASSERT_TRUE(l.con) << errors.lastText();
    EXPECT_EQ(scalar(l.con, "SELECT COUNT(*) FROM sqlite_master"), "0");
    EXPECT_TRUE(exec(l.con, "CREATE TABLE own_rows(id INTEGER)"));
    EXPECT_EQ(scalar(l.con, "SELECT COUNT(*) FROM sqlite_master"), "1");
  }
  EXPECT_FALSE(exists(first));
  EXPECT_FALSE(exists(second));
}

TEST(OwnDatabase, ANameAlreadyThereIsLeftAlone) {
  // The object's first choice, as another process with this process id (in another
  // wineserver) would have made it.
  OwnDatabase probe("ownname");
  ASSERT_FALSE(probe.HostPath().empty());
  const std::string taken = probe.HostPath();
  {
    OwnDatabase next("ownname");
    ASSERT_FALSE(next.HostPath().empty());
    EXPECT_NE(next.HostPath(), taken);
  }
  EXPECT_TRUE(exists(taken));
}

TEST(OwnDatabase, TheFixtureCopyIsWrittenAloneInWriteAheadLogging) {
  ThreadErrors errors;
  OwnDatabase own("ownfixture", OwnStart::Fixture);
  Logon mine(own.Connect());
  ASSERT_TRUE(mine.con) << errors.lastText();
  EXPECT_EQ(scalar(mine.con, "SELECT COUNT(*) || ' ' || SUM(amount) FROM numbered"), "300 56437.5");
  EXPECT_EQ(scalar(mine.con, "PRAGMA journal_mode"), "wal");
  ASSERT_TRUE(exec(mine.con, "CREATE TABLE own_fixture_only(id INTEGER)"));
  Logon shared("DSN=OrvanelTest");
  ASSERT_TRUE(shared.con) << errors.lastText();
  EXPECT_EQ(scalar(shared.con, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'own_fixture_only'"), "0");
}

TEST(OwnDatabase, OneFixtureCopyPerProcess) {
  const std::string dsn = testkit::OwnFixtureDsn();
  EXPECT_EQ(dsn, testkit::OwnFixtureDsn());
  EXPECT_EQ(dsn.rfind("DSN=OrvanelTest;Database=", 0), 0u) << dsn;
  EXPECT_NE(dsn.find("/own-fixture-"), std::string::npos) << dsn;
}

}  // namespace
