// The table picker on JXSQL04.dll: kinds to table types, patterns ("*" as "%", "_" only
// itself), names made usable in SQL text, owners matched ignoring case, the file DSN's
// drives, query files, data files and directories, procedures on PostgreSQL, and drivers
// without procedures or with a failing procedure call.
#include "dbsql/cmglists.h"
#include "dbsql/cmgdriver.h"
#include "dbsql/cmgenv.h"
#include "dbsql/sqlmessages.h"
#include "cmglists_support.h"
#include "fake_driver.h"
#include "pg_support.h"
#include "sql_test_support.h"

#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace {

const char* const kSqlite = "DSN=OrvanelTest";
const char* const kFiles = "DSN=OrvanelFiles";

// Each row serves a check below: PUBLIC as an owner, a name with a space, and a system table that
// must stay out of table and view listings. The text ends with a newline so that the cases can
// append script lines of their own.
const char kTablesResult[] =
    "result TABLES\n"
    "columns TABLE_QUALIFIER:text TABLE_OWNER:text TABLE_NAME:text TABLE_TYPE:text REMARKS:text\n"
    "row \\N | DBO | ONE | TABLE | first table\n"
    "row \\N | PUBLIC | TWO | VIEW | \\N\n"
    "row \\N | DBO | two words | TABLE | \\N\n"
    "row \\N | SYS | CATALOG | SYSTEM TABLE | \\N\n";

// A name as the picker writes it: in quotes when it is no valid identifier.
std::string usable(cmg_capabilities* con, const std::string& name) {
  // A zero quoteChar means the connection has no quote character, and the name is then expected as
  // it stands.
  if (cmgIsValidName(con, name.c_str(), 0) || !con->quoteChar) return name;
  const std::string q(1, static_cast<char>(con->quoteChar));
  return q + name + q;
}

// The same on the file DSN: the first extension inside the quotes, all lower case.
std::string usableFile(cmg_capabilities* con, const std::string& name) {
  // A valid name gets no extension and is only lower-cased: "A_B" becomes a_b, while "order lines"
  // becomes "order lines.ovd" within quotes.
  std::string out = name;
  if (!cmgIsValidName(con, name.c_str(), 0) && con->quoteChar) {
    const std::string q(1, static_cast<char>(con->quoteChar));
    out = q + name + ".ovd" + q;
  }
  std::transform(out.begin(), out.end(), out.begin(), ::tolower);
  return out;
}

// Lets PostgreSQL owners be compared without regard to case.
std::string upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), ::toupper);
  return s;
}

TEST(TablePicker, SqliteKindsAndPatterns) {
  ThreadErrors errors;
  Logon logon(kSqlite);
  ASSERT_TRUE(logon.con) << errors.lastText();
  // Without this, a case could be answered from a cached list instead of sending its own pattern
  // and kinds to the driver.
  ASSERT_EQ(cmgSetTableCaching(logon.con, CMG_CACHE_NONE), 0);
  // Always one character long, so q[0] is zero when the connection has no quote character; the
  // check for the quoted name depends on that.
  const std::string q(1, static_cast<char>(logon.con->quoteChar));
  // "A_B" and "AXB" are a pair: if "_" still matched any character, the pattern "A_B" would behave
  // as a wildcard, so it must reach the name A_B as plain text. "*", "%" and "%.%" each list
  // everything of the kinds asked for. Procedures give an empty list here, not an error.
  struct Case {
    uint16_t kinds;
    const char* name;
    std::vector<std::string> present, absent;
  } cases[] = {
      {CMG_KIND_TABLE, "*", {"customers", "A_B", "orders"}, {"big_orders"}},
      {CMG_KIND_VIEW, "*", {"big_orders"}, {"customers", "A_B"}},
      {CMG_KIND_TABLE | CMG_KIND_VIEW, "%", {"customers", "big_orders"}, {}},
      {CMG_KIND_TABLE, "%.%", {"customers", "A_B"}, {}},
      {CMG_KIND_TABLE, "A_B", {"A_B"}, {"customers"}},
      {CMG_KIND_TABLE, "AXB", {}, {"A_B"}},
      {CMG_KIND_TABLE, "cust*", {"customers"}, {"orders"}},
      {CMG_KIND_OTHER, "*", {"customers", "big_orders"}, {}},
      {CMG_KIND_PROCEDURE, "*", {}, {"customers", "big_orders"}},
  };
  for (const Case& c : cases) {
    JxStatus st = 1;
    std::vector<PickerEntry> got = pickAll(logon.env, logon.con, "", "", c.name, c.kinds, &st);
    EXPECT_EQ(st, 0) << c.name << ": " << errors.lastText();
    // Collected only for the failure message, so that a missing name is reported next to what was
    // listed.
    std::string all;
    for (const PickerEntry& e : got) all += "[" + e.qualifier + "|" + e.owner + "|" + e.name + "] ";
    // The expected names go through usable() because the picker returns names ready for SQL text.
    for (const std::string& n : c.present)
      EXPECT_TRUE(listed(got, usable(logon.con, n))) << n << " for " << c.name << "/" << c.kinds << ": " << all;
    for (const std::string& n : c.absent)
      EXPECT_FALSE(listed(got, usable(logon.con, n))) << n << " for " << c.name << "/" << c.kinds;
    for (const PickerEntry& e : got) {
      // CMG_KIND_OTHER lists tables and views alike, so an entry's kind need not share a bit with
      // the request.
      if (c.kinds != CMG_KIND_OTHER) {
        EXPECT_TRUE(e.kind & c.kinds) << e.name << " kind " << e.kind;
      }
    }
  }
  // A name that SQL text holds only in quotes comes quoted.
  JxStatus st = 1;
  std::vector<PickerEntry> all = pickAll(logon.env, logon.con, "", "", "*", CMG_KIND_TABLE, &st);
  ASSERT_EQ(st, 0);
  if (q[0]) {
    EXPECT_TRUE(listed(all, q + "order lines" + q));
  }
  EXPECT_FALSE(listed(all, "order lines"));
}

TEST(TablePicker, PatternsLongerThanTheStateAreRefused) {
  ThreadErrors errors;
  Logon logon(kSqlite);
  ASSERT_TRUE(logon.con) << errors.lastText();
  // Exactly as many characters as the limit, so the terminator no longer fits. pickAll copies the
  // text with strcpy into a buffer of CMG_LB_NAME_SIZE, which therefore has to be larger than
  // CMG_LB_NAME_PATTERN.
  const std::string longName(CMG_LB_NAME_PATTERN, 'n');
  JxStatus st = 0;
  pickAll(logon.env, logon.con, "", "", longName.c_str(), CMG_KIND_TABLE, &st);
  EXPECT_EQ(st, 1);
  EXPECT_EQ(errors.last(), SQLMSG_BUFFER_TOO_SMALL);
  // The qualifier has a limit of its own, checked the same way. pickAll also checks that a refused
  // listing leaves no state behind.
  const std::string longQualifier(CMG_LB_QUALIFIER_PATTERN, 'q');
  st = 0;
  pickAll(logon.env, logon.con, longQualifier.c_str(), "", "*", CMG_KIND_TABLE, &st);
  EXPECT_EQ(st, 1);
}

TEST(TablePicker, EarlyCloseFreesTheState) {
  ThreadErrors errors;
  Logon logon(kSqlite);
  ASSERT_TRUE(logon.con) << errors.lastText();
  ASSERT_EQ(cmgSetTableCaching(logon.con, CMG_CACHE_NONE), 0);
  void* state = nullptr;
  char q[CMG_LB_QUALIFIER_SIZE] = "", o[CMG_LB_OWNER_SIZE] = "", n[CMG_LB_NAME_SIZE] = "*",
       r[CMG_LB_REMARKS_SIZE] = "";
  uint16_t kind = CMG_KIND_TABLE;
  // One call only, so the listing is still open and its state is allocated when it is closed.
  ASSERT_EQ(cmgListBoxNames(logon.env, &state, logon.con, 0, q, o, n, r, &kind), 0);
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(cmgCloseListBoxNames(logon.env, &state, logon.con), 0) << errors.lastText();
  EXPECT_EQ(state, nullptr);
  // Closing again with the state already null is allowed and succeeds, so callers can close
  // without tracking whether the listing had ended.
  EXPECT_EQ(cmgCloseListBoxNames(logon.env, &state, logon.con), 0);
}

// A directory of the file DSN's own files, made current for the scope.
struct FilesPlace {
  FilesPlace() {
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    GetCurrentDirectoryA(sizeof previous, previous);
    // GetTempPathA ends its path with a backslash, so the name follows directly. The process id
    // keeps test runs at the same time out of each other's directory.
    dir = std::string(temp) + "ovpicker" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(dir.c_str(), nullptr);
    CreateDirectoryA((dir + "\\sub").c_str(), nullptr);
    // Two data files, one file of neither sort, and two query files whose case differs, so that
    // filtering and lower-casing both show.
    for (const char* f : {"alpha.ovd", "beta.ovx", "gamma.txt", "q1.jxf", "Q2.JXF"})
      std::ofstream(dir + "\\" + f) << "x";
    SetCurrentDirectoryA(dir.c_str());
  }
  ~FilesPlace() {
    // Must come first: Windows does not remove a directory that is the current one of a process.
    // The files and "sub" go next, because RemoveDirectoryA removes only empty directories.
    SetCurrentDirectoryA(previous);
    for (const char* f : {"alpha.ovd", "beta.ovx", "gamma.txt", "q1.jxf", "Q2.JXF"})
      DeleteFileA((dir + "\\" + f).c_str());
    RemoveDirectoryA((dir + "\\sub").c_str());
    RemoveDirectoryA(dir.c_str());
  }
  char previous[MAX_PATH];
  std::string dir;
};

// Keeps the order of the listing and skips entries without an owner, such as plain tables.
std::vector<std::string> ownersOf(const std::vector<PickerEntry>& entries) {
  std::vector<std::string> out;
  for (const PickerEntry& e : entries)
    if (!e.owner.empty()) out.push_back(e.owner);
  return out;
}

TEST(TablePicker, FileSourcePhases) {
  ThreadErrors errors;
  Logon logon(kFiles);
  ASSERT_TRUE(logon.con) << errors.lastText();
  ASSERT_TRUE(logon.con->flagsA & CMG_A_FILE_DRIVER);
  ASSERT_EQ(cmgSetTableCaching(logon.con, CMG_CACHE_NONE), 0);
  // Made after the logon, so it is destroyed before it. The listings below give no directory and
  // therefore show the one this makes current.
  FilesPlace place;
  JxStatus st = 1;

  // Query files, lower-cased, then the directories.
  std::vector<PickerEntry> got = pickAll(logon.env, logon.con, "", "", "*.jxf", CMG_KIND_TABLE, &st);
  ASSERT_EQ(st, 0) << errors.lastText();
  std::vector<std::string> names;
  // Directory entries have an empty name and carry theirs in the owner output, so this leaves the
  // query files.
  for (const PickerEntry& e : got)
    if (!e.name.empty()) names.push_back(e.name);
  // Sorted because the order in which the files are found is not part of the check.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, std::vector<std::string>({"q1.jxf", "q2.jxf"}));
  ASSERT_FALSE(got.empty());
  // Directories are the last phase, so the only subdirectory closes the list. The same holds for
  // the table listings below.
  EXPECT_EQ(got.back().owner, "sub");
  EXPECT_EQ(got.back().kind, CMG_KIND_TABLE);

  // An owner pattern without the extension: data files of the pattern in the owner output,
  // no tables, then the directories.
  got = pickAll(logon.env, logon.con, "", "*", "*", CMG_KIND_TABLE, &st);
  ASSERT_EQ(st, 0) << errors.lastText();
  std::vector<std::string> owners = ownersOf(got);
  // gamma.txt and the .jxf files are left out. This list is not sorted first, so it also checks
  // that the data files come before the directory.
  EXPECT_EQ(owners, std::vector<std::string>({"alpha.ovd", "beta.ovx", "sub"}));
  for (const PickerEntry& e : got) EXPECT_TRUE(e.name.empty()) << e.name;

  // Tables, lower-cased, then the directories; asking for procedures too is no error.
  got = pickAll(logon.env, logon.con, "", "", "*", CMG_KIND_TABLE | CMG_KIND_PROCEDURE, &st);
  ASSERT_EQ(st, 0) << errors.lastText();
  EXPECT_TRUE(listed(got, usableFile(logon.con, "A_B")));
  EXPECT_TRUE(listed(got, usableFile(logon.con, "customers")));
  // The table is there only in its lower-case form.
  EXPECT_FALSE(listed(got, "A_B"));
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back().owner, "sub");
  const std::string q(1, static_cast<char>(logon.con->quoteChar));
  if (q[0]) {
    EXPECT_TRUE(listed(got, q + "order lines.ovd" + q)) << "the extension goes inside the quotes";
  }

  // Drives first when qualifiers are asked for.
  got = pickAll(logon.env, logon.con, "", "", "A_B", CMG_KIND_TABLE | CMG_KIND_QUALIFIER, &st);
  ASSERT_EQ(st, 0) << errors.lastText();
  // At least one drive, the table A_B and the directory "sub", in that order.
  ASSERT_GE(got.size(), 3u);
  EXPECT_EQ(got.front().kind, CMG_KIND_QUALIFIER);
  EXPECT_FALSE(got.front().qualifier.empty());
  EXPECT_TRUE(listed(got, usableFile(logon.con, "A_B")));
  EXPECT_EQ(got.back().owner, "sub");
}

TEST(TablePicker, PostgresOwnersAndProcedures) {
  REQUIRE_POSTGRES();
  ThreadErrors errors;
  Logon logon(POSTGRES_DSN);
  ASSERT_TRUE(logon.con) << errors.lastText();
  ASSERT_EQ(cmgSetTableCaching(logon.con, CMG_CACHE_NONE), 0);
  // The objects are made only if absent, or replaced, because the test does not drop them and
  // later runs find them again.
  ASSERT_TRUE(exec(logon.con, "CREATE SCHEMA IF NOT EXISTS pickers"));
  ASSERT_TRUE(exec(logon.con, "CREATE TABLE IF NOT EXISTS pickers.listed(id INTEGER)"));
  ASSERT_TRUE(exec(logon.con,
                   "CREATE OR REPLACE FUNCTION pickers.picked_proc() RETURNS INTEGER AS 'SELECT 1' LANGUAGE sql"));
  JxStatus st = 1;
  // The schema was made as "pickers", so the owner in capitals finds it only if case is ignored.
  std::vector<PickerEntry> got = pickAll(logon.env, logon.con, "", "PICKERS", "*", CMG_KIND_TABLE, &st);
  ASSERT_EQ(st, 0) << errors.lastText();
  std::string all;
  for (const PickerEntry& e : got) all += "[" + e.qualifier + "|" + e.owner + "|" + e.name + "] ";
  ASSERT_TRUE(listed(got, usable(logon.con, "listed"))) << all;
  // Also catches entries of other schemas, which would show that the owner had not been applied.
  for (const PickerEntry& e : got) EXPECT_EQ(upper(e.owner), "PICKERS");
  got = pickAll(logon.env, logon.con, "", "nobody", "*", CMG_KIND_TABLE, &st);
  ASSERT_EQ(st, 0);
  // An owner that matches nothing is an empty list with status 0, not a failure.
  EXPECT_TRUE(got.empty());

  got = pickAll(logon.env, logon.con, "%", "pickers", "picked%", CMG_KIND_PROCEDURE, &st);
  ASSERT_EQ(st, 0) << errors.lastText();
  bool found = false;
  for (const PickerEntry& e : got) {
    EXPECT_EQ(e.kind, CMG_KIND_PROCEDURE);
    // Only the start of the name is compared, so text following it is accepted.
    if (e.name.find("picked_proc") == 0) found = true;
  }
  EXPECT_TRUE(found);
}

// ---- the scripted driver ----

struct FakeCase {
  const char* script;
  uint16_t kinds;
  const char* types;  // the type list the driver was given ("" when no table call)
};

TEST(TablePicker, KindsBecomeTypeLists) {
  REQUIRE_FAKE_DRIVER();
  // One kind can stand for several type names, as CMG_KIND_SYSTEM does, and combined kinds are
  // joined with commas. The last case expects no table call at all.
  const FakeCase cases[] = {
      {"", CMG_KIND_TABLE, "'TABLE'"},
      {"", CMG_KIND_VIEW, "'VIEW'"},
      {"", CMG_KIND_SYSTEM, "'SYSTEM','SYSTEM TABLE'"},
      {"", CMG_KIND_SYNONYM, "'SYNONYM','ALIAS'"},
      {"", CMG_KIND_TABLE | CMG_KIND_VIEW, "'TABLE','VIEW'"},
      {"", CMG_KIND_OTHER, "-"},
      {"", CMG_KIND_PROCEDURE, ""},
  };
  for (const FakeCase& c : cases) {
    FakeDriver fd("picker_types", std::string(kTablesResult) + c.script);
    ThreadErrors errors;
    Logon logon(fd.connect());
    ASSERT_TRUE(logon.con) << errors.lastText();
    // The check reads the driver's log, so the listing has to reach the driver and not be served
    // from a file.
    ASSERT_EQ(cmgSetTableCaching(logon.con, CMG_CACHE_NONE), 0);
    JxStatus st = 1;
    std::vector<PickerEntry> got = pickAll(logon.env, logon.con, "", "", "*", c.kinds, &st);
    EXPECT_EQ(st, 0) << errors.lastText();
    std::vector<std::string> calls = fd.logLines("SQLTables");
    if (!c.types[0]) {
      EXPECT_TRUE(calls.empty());
      continue;
    }
    ASSERT_EQ(calls.size(), 1u) << c.types;
    // SQLTables takes qualifier, owner, name and types in that order. The three dashes are the
    // first three arguments, so the name "*" is expected to arrive as no restriction; for
    // CMG_KIND_OTHER the types are a dash as well.
    EXPECT_NE(calls[0].find(std::string(" - - - ") + c.types), std::string::npos) << calls[0];
    for (const PickerEntry& e : got)
      if (c.kinds != CMG_KIND_OTHER) {
        EXPECT_TRUE(e.kind & c.kinds) << e.name;
      }
  }
}

TEST(TablePicker, OwnersUsersAndQuotes) {
  REQUIRE_FAKE_DRIVER();
  FakeDriver fd("picker_owners", kTablesResult);
  ThreadErrors errors;
  Logon logon(fd.connect());
  ASSERT_TRUE(logon.con) << errors.lastText();
  JxStatus st = 1;
  std::vector<PickerEntry> got =
      pickAll(logon.env, logon.con, "", "", "*", CMG_KIND_TABLE | CMG_KIND_VIEW, &st);
  ASSERT_EQ(st, 0) << errors.lastText();
  // Four rows came from the driver; CATALOG is a system table and was not asked for.
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].name, "ONE");
  EXPECT_EQ(got[0].remarks, "first table");
  EXPECT_EQ(got[0].kind, CMG_KIND_TABLE);
  // "PUBLIC" stands for the user.
  EXPECT_EQ(got[1].owner, logon.con->userId);
  EXPECT_EQ(got[1].kind, CMG_KIND_VIEW);
  // The space makes this no valid identifier, so it is returned in the connection's quotes.
  EXPECT_EQ(got[2].name, "\"two words\"");
  // The owner is matched ignoring case.
  got = pickAll(logon.env, logon.con, "", "dbo", "*", CMG_KIND_TABLE | CMG_KIND_VIEW, &st);
  ASSERT_EQ(st, 0);
  // TWO drops out because its owner is not DBO, while both DBO rows stay in the driver's order.
  EXPECT_EQ(namesOf(got), std::vector<std::string>({"ONE", "\"two words\""}));
}

// Procedures that the driver does not support give no entries and no error; any other
// failure of the procedure call ends the listing with the driver's error.
TEST(TablePicker, ProcedureFaults) {
  REQUIRE_FAKE_DRIVER();
  // IM001 and S1C00 are the ODBC states for a function the driver lacks or cannot perform, and
  // both are passed over. S1000 is a general error and must reach the caller.
  struct Case {
    const char* script;
    JxStatus status;
    const char* message;
  } cases[] = {
      {"missing 67\n", 0, ""},
      {"return SQLProcedures -1 IM001 0 [fake] no procedures here\n", 0, ""},
      {"return SQLProcedures -1 S1C00 0 [fake] not capable\n", 0, ""},
      {"return SQLProcedures -1 S1000 5 [fake] procedures broken\n", 1, "procedures broken"},
  };
  for (const Case& c : cases) {
    FakeDriver fd("picker_procedures", std::string(kTablesResult) + c.script);
    ThreadErrors errors;
    Logon logon(fd.connect());
    ASSERT_TRUE(logon.con) << errors.lastText();
    // Drops anything recorded while connecting, so that the check for no error speaks of the
    // listing alone.
    errors.clear();
    JxStatus st = 9;
    std::vector<PickerEntry> got =
        pickAll(logon.env, logon.con, "", "", "*", CMG_KIND_TABLE | CMG_KIND_PROCEDURE, &st);
    EXPECT_EQ(st, c.status) << c.script << errors.lastText();
    // The tables came first either way.
    EXPECT_TRUE(listed(got, "ONE")) << c.script;
    // pickAll returns what it had collected before the failure, so ONE is found even with status
    // 1. Here the driver's own text must be in the last error.
    if (c.status) {
      EXPECT_NE(errors.lastText().find(c.message), std::string::npos) << errors.lastText();
    } else {
      EXPECT_EQ(errors.last(), 0) << errors.lastText();
    }
  }
}

}  // namespace
