// Setting information items 6 and 7 and reading them back through items 6, 7, 8, 17,
// 18 and 19: on the scripted driver (the database switch, owners read again, upper
// case unless the driver's names are case-sensitive, a driver without owners), on
// "OrvanelFiles" as a file driver (current drive and directory), and without a
// connection; and the refusals, which leave everything as it was.
#include "dbsql/cmgenv.h"
#include "dbsql/sqlmessages.h"
#include "fake_driver.h"
#include "sql_test_support.h"

#include <gtest/gtest.h>

#include <ctype.h>
#include <string.h>

#include <string>

namespace {

std::string info(cmg_capabilities* con, uint16_t item) {
  char buffer[300] = "";
  if (cmgGetInfo(con, item, buffer, sizeof buffer)) return "<failed>";
  return buffer;
}

// Items 6, 7, 8 and their second numbers 18, 17, 19, which answer the same.
struct Place {
  std::string database, owner, qualified;
};
Place place(cmg_capabilities* con) {
  Place p{info(con, CMG_INFO_DATABASE), info(con, CMG_INFO_OWNER), info(con, CMG_INFO_QUALIFIED_OWNER)};
  EXPECT_EQ(info(con, CMG_INFO_DATABASE_AGAIN), p.database);
  EXPECT_EQ(info(con, CMG_INFO_OWNER_AGAIN), p.owner);
  EXPECT_EQ(info(con, CMG_INFO_QUALIFIED_OWNER_AGAIN), p.qualified);
  return p;
}

JxStatus set(cmg_capabilities* con, uint16_t item, const char* value, std::string* after = nullptr) {
  char text[400];
  strcpy(text, value);
  JxStatus st = cmgSetInfo(con, item, text);
  if (after) *after = text;
  return st;
}

TEST(SetInfo, DatabaseAndOwnerOnTheScriptedDriver) {
  REQUIRE_FAKE_DRIVER();
  ThreadErrors errors;
  OdbcIniKeys keys("OrvanelFake");
  keys.set("JxDatabaseDriver", "5");
  FakeDriver fake("setinfo_upper", "info 47 text dbo\ninfo 34 short 30\n");
  Logon l(fake.connect());
  ASSERT_TRUE(l.con) << errors.lastText();
  Place p = place(l.con);
  EXPECT_EQ(p.database, "main");
  EXPECT_EQ(p.owner, "dbo");
  EXPECT_EQ(p.qualified, "main.dbo");

  ASSERT_EQ(set(l.con, CMG_INFO_DATABASE, "sales"), 0) << errors.lastText();
  EXPECT_EQ(fake.logLines("SQLExecDirect").back().substr(fake.logLines("SQLExecDirect").back().find("USE")),
            "USE \"sales\"");
  EXPECT_TRUE(l.con->flagsB & CMG_B_PLACE_CHANGED);
  p = place(l.con);
  EXPECT_EQ(p.database, "SALES");  // the driver's names are upper case
  EXPECT_EQ(p.owner, "dbo");
  EXPECT_EQ(p.qualified, "SALES.dbo");
  const size_t userReads = fake.count("SQLGetInfo 47");

  ASSERT_EQ(set(l.con, CMG_INFO_OWNER, "joe"), 0);
  p = place(l.con);
  EXPECT_EQ(p.owner, "JOE");
  EXPECT_EQ(p.qualified, "SALES.JOE");
  EXPECT_EQ(fake.count("SQLGetInfo 47"), userReads);

  // ".." goes back to the database the driver names; the owners are read again.
  std::string after;
  ASSERT_EQ(set(l.con, CMG_INFO_DATABASE, "..", &after), 0) << errors.lastText();
  EXPECT_EQ(after, "..");
  p = place(l.con);
  EXPECT_EQ(p.database, "MAIN");
  EXPECT_EQ(p.owner, "dbo");
  EXPECT_EQ(fake.count("SQLGetInfo 47"), userReads + 1);
  EXPECT_TRUE(errors.numbers().empty()) << errors.lastText();

  // Refusals: everything stays as it was.
  const size_t sent = fake.count("SQLExecDirect");
  std::string tooLong(300, 'X');
  EXPECT_EQ(set(l.con, CMG_INFO_DATABASE, tooLong.c_str()), 1);
  EXPECT_EQ(errors.last(), SQLMSG_BUFFER_TOO_SMALL);
  EXPECT_EQ(set(l.con, CMG_INFO_OWNER, tooLong.c_str()), 1);
  EXPECT_EQ(errors.last(), SQLMSG_BUFFER_TOO_SMALL);
  EXPECT_EQ(set(l.con, CMG_INFO_USER, "x"), 1);
  EXPECT_EQ(errors.last(), SQLMSG_INVALID_VALUE);
  EXPECT_EQ(cmgSetInfo(l.con, CMG_INFO_DATABASE, nullptr), 1);
  EXPECT_EQ(errors.last(), SQLMSG_MISSING_ARGUMENT);
  l.con->quoteChar = 0;
  EXPECT_EQ(set(l.con, CMG_INFO_DATABASE, "my db"), 1);
  EXPECT_EQ(errors.last(), SQLMSG_CANNOT_QUOTE);
  l.con->quoteChar = '"';
  EXPECT_EQ(fake.count("SQLExecDirect"), sent);
  p = place(l.con);
  EXPECT_EQ(p.database, "MAIN");
  EXPECT_EQ(p.owner, "dbo");
}

TEST(SetInfo, CaseSensitiveNamesAndDriversWithoutOwners) {
  REQUIRE_FAKE_DRIVER();
  ThreadErrors errors;
  OdbcIniKeys keys("OrvanelFake");
  keys.set("JxDatabaseDriver", "5");
  {
    FakeDriver fake("setinfo_sensitive", "info 28 short 3\ninfo 34 short 30\n");
    Logon l(fake.connect());
    ASSERT_TRUE(l.con) << errors.lastText();
    ASSERT_EQ(set(l.con, CMG_INFO_DATABASE, "Sales"), 0) << errors.lastText();
    ASSERT_EQ(set(l.con, CMG_INFO_OWNER, "Joe"), 0);
    Place p = place(l.con);
    EXPECT_EQ(p.database, "Sales");
    EXPECT_EQ(p.owner, "Joe");
    EXPECT_EQ(p.qualified, "Sales.Joe");
  }
  {
    // No owner names; no database named by the driver either, so ".." switches nothing.
    FakeDriver fake("setinfo_no_owners", "info 32 short 0\ninfo 16 text \n");
    Logon l(fake.connect());
    ASSERT_TRUE(l.con) << errors.lastText();
    std::string after;
    ASSERT_EQ(set(l.con, CMG_INFO_OWNER, "joe", &after), 0);
    EXPECT_EQ(after, "");
    EXPECT_EQ(info(l.con, CMG_INFO_OWNER), "fake");
    ASSERT_EQ(set(l.con, CMG_INFO_DATABASE, "..", &after), 0);
    EXPECT_EQ(after, "");
    EXPECT_EQ(fake.count("SQLExecDirect"), 0u);
  }
  EXPECT_TRUE(errors.numbers().empty()) << errors.lastText();
}

// The process's current directory for one scope.
struct KeepDirectory {
  KeepDirectory() { GetCurrentDirectoryA(sizeof saved, saved); }
  ~KeepDirectory() { SetCurrentDirectoryA(saved); }
  char saved[MAX_PATH];
};

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return s;
}

// A fresh directory under the temporary folder, with its drive ("c") and the rest.
struct TempDirectory {
  TempDirectory(const char* name) {
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    path = std::string(temp) + name;
    CreateDirectoryA(path.c_str(), nullptr);
    drive = lower(path.substr(0, 1));
    rest = path.substr(2);
  }
  ~TempDirectory() { RemoveDirectoryA(path.c_str()); }
  std::string path, drive, rest;
};

TEST(SetInfo, FileDriverDriveAndDirectory) {
  ThreadErrors errors;
  KeepDirectory keep;
  TempDirectory dir("ovsetinfo");
  Logon l("DSN=OrvanelFiles");
  ASSERT_TRUE(l.con) << errors.lastText();
  ASSERT_TRUE(l.con->filePattern);

  ASSERT_EQ(set(l.con, CMG_INFO_OWNER, dir.path.c_str()), 0) << errors.lastText();
  EXPECT_TRUE(l.con->flagsB & CMG_B_PLACE_CHANGED);
  Place p = place(l.con);
  EXPECT_EQ(p.database, dir.drive);
  EXPECT_EQ(p.owner, lower(dir.rest));
  EXPECT_EQ(p.qualified, dir.drive + ":" + lower(dir.rest));
  // The SQLite driver takes SQL_CURRENT_QUALIFIER with a warning and does not keep it:
  // its answer is what can be seen of it.
  EXPECT_EQ(errors.numbers().size(), 1u);  // a warning, with the driver's native code
  EXPECT_NE(errors.lastText().find("option value changed"), std::string::npos) << errors.lastText();
  errors.clear();

  // The drive alone, and back (to the drive's current directory, which this platform
  // keeps as the root).
  ASSERT_EQ(set(l.con, CMG_INFO_DATABASE, "z"), 0) << errors.lastText();
  EXPECT_EQ(info(l.con, CMG_INFO_DATABASE), "z");
  ASSERT_EQ(set(l.con, CMG_INFO_DATABASE, (dir.drive + ":").c_str()), 0) << errors.lastText();
  EXPECT_EQ(info(l.con, CMG_INFO_DATABASE), dir.drive);
  ASSERT_EQ(set(l.con, CMG_INFO_OWNER, dir.path.c_str()), 0) << errors.lastText();

  // A directory or drive that does not exist: refused, the place as it was.
  EXPECT_EQ(set(l.con, CMG_INFO_OWNER, (dir.path + "\\missing").c_str()), 1);
  EXPECT_FALSE(errors.numbers().empty());
  EXPECT_EQ(set(l.con, CMG_INFO_DATABASE, "q"), 1);
  std::string tooLong(300, 'x');
  EXPECT_EQ(set(l.con, CMG_INFO_OWNER, tooLong.c_str()), 1);
  EXPECT_EQ(errors.last(), SQLMSG_BUFFER_TOO_SMALL);
  p = place(l.con);
  EXPECT_EQ(p.database, dir.drive);
  EXPECT_EQ(p.owner, lower(dir.rest));
}

// "JxDatabaseIsA" 2: a file of the data source's first extension names its directory;
// the whole name is kept, and read back as the owner.
TEST(SetInfo, FileDriverDatabaseFile) {
  ThreadErrors errors;
  KeepDirectory keep;
  TempDirectory dir("ovsetinfo_isa");
  OdbcIniKeys keys("OrvanelFiles");
  keys.set("JxDatabaseIsA", "2");
  Logon l("DSN=OrvanelFiles");
  ASSERT_TRUE(l.con) << errors.lastText();
  ASSERT_TRUE(l.con->flagsB & CMG_B_DATABASE_IS_A);
  const std::string file = dir.path + "\\Stock.OVD";
  ASSERT_EQ(set(l.con, CMG_INFO_OWNER, file.c_str()), 0) << errors.lastText();
  EXPECT_STREQ(l.con->directory, file.c_str());
  Place p = place(l.con);
  EXPECT_EQ(p.owner, file.substr(2));
  char cwd[MAX_PATH];
  GetCurrentDirectoryA(sizeof cwd, cwd);
  EXPECT_EQ(lower(cwd), lower(dir.path));
  // Another extension is a directory name like any other: the kept name is forgotten.
  ASSERT_EQ(set(l.con, CMG_INFO_OWNER, dir.path.c_str()), 0) << errors.lastText();
  EXPECT_EQ(l.con->directory, nullptr);
  EXPECT_EQ(place(l.con).owner, lower(dir.rest));
}

TEST(SetInfo, WithoutAConnection) {
  ThreadErrors errors;
  KeepDirectory keep;
  TempDirectory dir("ovsetinfo_none");
  ASSERT_EQ(set(nullptr, CMG_INFO_OWNER, dir.path.c_str()), 0) << errors.lastText();
  EXPECT_EQ(info(nullptr, CMG_INFO_OWNER), lower(dir.rest));
  EXPECT_EQ(info(nullptr, CMG_INFO_DATABASE), dir.drive);
  ASSERT_EQ(set(nullptr, CMG_INFO_DATABASE, "z:"), 0) << errors.lastText();
  EXPECT_EQ(info(nullptr, CMG_INFO_DATABASE), "z");
  EXPECT_EQ(set(nullptr, CMG_INFO_OWNER, "\\no\\such\\place"), 1);
  EXPECT_EQ(info(nullptr, CMG_INFO_DATABASE), "z");
  EXPECT_EQ(set(nullptr, 3, "x"), 1);
  EXPECT_EQ(errors.last(), SQLMSG_INVALID_VALUE);
}

}  // namespace
