// The environment's lists on JXSQL04.dll: data sources to their end, logon names of the
// "SQLCONNECT" section by kind, open connections by selection, and the scalar functions
// of SQLite, PostgreSQL and the scripted driver (whose translation is longer than the
// first buffer).
#include "dbsql/cmglists.h"
#include "dbsql/sqlmessages.h"
#include "cmglists_support.h"
#include "fake_driver.h"
#include "pg_support.h"
#include "sql_test_support.h"

#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const char* const kSqlite = "DSN=OrvanelTest";
const char* const kFiles = "DSN=OrvanelFiles";

bool has(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

std::vector<std::string> allNames(cmgInfo* env, uint16_t kinds) {
  std::vector<std::string> out;
  char name[64];
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(cmgNames(env, kinds, name, sizeof name), 0);
    if (!name[0]) break;
    out.push_back(name);
  }
  EXPECT_EQ(env->listing, nullptr) << "the end frees the cursor";
  return out;
}

std::vector<std::string> allFunctions(cmg_capabilities* con) {
  std::vector<std::string> out;
  for (int i = 0; i < 2000; ++i) {
    const char* name = nullptr;
    const char* got = cmgGetFunctions(con, &name);
    EXPECT_EQ(got, name);
    if (!got) break;
    out.push_back(got);
  }
  return out;
}

void expectAggregatesLast(const std::vector<std::string>& names) {
  const char* const kAggregates[] = {"AVG()", "COUNT()", "MAX()", "MIN()", "SUM()"};
  ASSERT_GE(names.size(), 5u);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(names[names.size() - 5 + i], kAggregates[i]);
}

TEST(CatalogueLists, SourcesToTheEnd) {
  ThreadErrors errors;
  Logon logon(kSqlite);
  ASSERT_TRUE(logon.env);
  std::vector<std::string> names;
  uint16_t direction = SQL_FETCH_FIRST;
  for (int i = 0; i < 100; ++i) {
    char name[SQL_MAX_DSN_LENGTH + 1] = "", description[256] = "";
    int16_t nameLength = -1, descriptionLength = -1;
    JxStatus st = cmgSources(logon.env, direction, name, sizeof name, &nameLength, description,
                             sizeof description, &descriptionLength);
    if (st) {
      EXPECT_EQ(errors.last(), SQLMSG_EOF);
      break;
    }
    EXPECT_EQ(nameLength, static_cast<int16_t>(strlen(name)));
    EXPECT_EQ(descriptionLength, static_cast<int16_t>(strlen(description)));
    names.push_back(name);
    direction = SQL_FETCH_NEXT;
  }
  EXPECT_TRUE(has(names, "OrvanelTest"));
  EXPECT_TRUE(has(names, "OrvanelFiles"));
}

TEST(CatalogueLists, LogonNamesByKind) {
  ThreadErrors errors;
  ConnectSection section;
  section.set("OrvanelFiles", "DSN=OrvanelFiles");
  section.set("OrvanelTest", "DSN=OrvanelTest");
  section.set("Elsewhere", "DSN=Elsewhere");
  cmgInfo* env = cmgInit(CMG_API_CALLER);
  ASSERT_TRUE(env);
  ASSERT_TRUE(cmgLogon(env, nullptr, kFiles, 0)) << errors.lastText();
  ASSERT_TRUE(cmgLogon(env, nullptr, kSqlite, 0)) << errors.lastText();

  struct Case {
    uint16_t kinds;
    std::vector<std::string> expected;
  } cases[] = {{CMG_NAMES_FILE_BASED, {"OrvanelFiles"}},
               {CMG_NAMES_OTHERS, {"OrvanelTest", "Elsewhere"}},
               {CMG_NAMES_FILE_BASED | CMG_NAMES_OTHERS, {"OrvanelFiles", "OrvanelTest", "Elsewhere"}},
               {0, {"OrvanelFiles", "OrvanelTest", "Elsewhere"}}};
  for (const Case& c : cases) {
    std::vector<std::string> got = allNames(env, c.kinds);
    std::vector<std::string> lowered;
    for (std::string s : got) {
      std::transform(s.begin(), s.end(), s.begin(), ::tolower);
      lowered.push_back(s);
    }
    EXPECT_EQ(got.size(), c.expected.size()) << "kinds " << c.kinds;
    for (std::string e : c.expected) {
      std::transform(e.begin(), e.end(), e.begin(), ::tolower);
      EXPECT_TRUE(has(lowered, e)) << e << " for kinds " << c.kinds;
    }
  }
  // A name that does not fit the caller's buffer is refused and ends the listing.
  char small[4];
  EXPECT_EQ(cmgNames(env, 0, small, sizeof small), 1);
  EXPECT_EQ(errors.last(), SQLMSG_BUFFER_TOO_SMALL);
  EXPECT_EQ(env->listing, nullptr);
  EXPECT_EQ(cmgTerm(env), 0);
}

TEST(CatalogueLists, ConnectionsBySelection) {
  ThreadErrors errors;
  cmgInfo* env = cmgInit(CMG_API_CALLER);
  ASSERT_TRUE(env);
  cmg_capabilities* files = cmgLogon(env, nullptr, kFiles, 0);
  cmg_capabilities* plain = cmgLogon(env, nullptr, kSqlite, 0);
  ASSERT_TRUE(files && plain) << errors.lastText();
  auto all = [&](uint16_t selection) {
    std::vector<cmg_capabilities*> out;
    for (int i = 0; i < 10; ++i) {
      cmg_capabilities* c = cmgConnections(env, selection);
      if (!c) break;
      out.push_back(c);
    }
    EXPECT_EQ(env->listing, nullptr);
    return out;
  };
  EXPECT_EQ(all(CMG_SELECT_FILE_BASED), std::vector<cmg_capabilities*>({files}));
  EXPECT_EQ(all(CMG_SELECT_CONNECTED), std::vector<cmg_capabilities*>({plain}));
  // Newest first, as the environment keeps them.
  EXPECT_EQ(all(CMG_SELECT_FILE_BASED | CMG_SELECT_CONNECTED), std::vector<cmg_capabilities*>({plain, files}));
  EXPECT_TRUE(all(CMG_SELECT_PROFILED).empty());
  files->flagsA |= CMG_A_SOURCE_UNPROFILED;
  EXPECT_EQ(all(CMG_SELECT_PROFILED | CMG_SELECT_FILE_BASED | CMG_SELECT_CONNECTED),
            std::vector<cmg_capabilities*>({plain}));
  EXPECT_EQ(all(CMG_SELECT_FILE_BASED | CMG_SELECT_CONNECTED), std::vector<cmg_capabilities*>({plain, files}));
  files->flagsA &= ~CMG_A_SOURCE_UNPROFILED;
  // A record logged off between two calls ends the listing instead of being touched.
  EXPECT_EQ(cmgConnections(env, CMG_SELECT_FILE_BASED | CMG_SELECT_CONNECTED), plain);
  ASSERT_EQ(cmgLogoff(files), 0) << errors.lastText();
  EXPECT_EQ(cmgConnections(env, CMG_SELECT_FILE_BASED | CMG_SELECT_CONNECTED), nullptr);
  EXPECT_EQ(env->listing, nullptr);
  EXPECT_EQ(cmgTerm(env), 0);
}

TEST(CatalogueLists, SqliteFunctions) {
  ThreadErrors errors;
  Logon logon(kSqlite);
  ASSERT_TRUE(logon.con) << errors.lastText();
  std::vector<std::string> names = allFunctions(logon.con);
  expectAggregatesLast(names);
  for (const std::string& n : names) EXPECT_EQ(n.substr(n.size() - 2), "()") << n;
  EXPECT_EQ(logon.env->listing, nullptr);
  // A second listing starts again from the first name.
  EXPECT_EQ(allFunctions(logon.con), names);
}

TEST(CatalogueLists, PostgresFunctions) {
  REQUIRE_POSTGRES();
  ThreadErrors errors;
  Logon logon(POSTGRES_DSN);
  ASSERT_TRUE(logon.con) << errors.lastText();
  std::vector<std::string> names = allFunctions(logon.con);
  expectAggregatesLast(names);
  // Every name is a function's ("NAME()"); this driver hands the escapes back as they
  // were, so none of them starts with a letter and only the aggregates are listed.
  for (const std::string& n : names) EXPECT_EQ(n.substr(n.size() - 2), "()") << n;
}

// The translation is longer than the first buffer: the driver cuts it (01004) and the
// text is asked for again in a larger one, so no name is lost. Fifteen string functions,
// each written by the driver as a 70-letter name: 1,125 bytes. (The script's lines lose
// their trailing blanks, so each repeat ends with "x" and the names after the first
// begin with it.)
TEST(CatalogueLists, FunctionsTextCutByTheDriver) {
  REQUIRE_FAKE_DRIVER();
  const std::string longName(70, 'F');
  FakeDriver fd("lists_functions", "info 50 int 0x7FFF\nnativesql " + longName + "(t) x\nnativerepeat 15\n");
  ThreadErrors errors;
  Logon logon(fd.connect());
  ASSERT_TRUE(logon.con) << errors.lastText();
  errors.clear();
  std::vector<std::string> names = allFunctions(logon.con);
  expectAggregatesLast(names);
  ASSERT_EQ(names.size(), 20u);
  EXPECT_EQ(names[0], longName + "()");
  EXPECT_EQ(std::count(names.begin(), names.end(), "x" + longName + "()"), 14);
  EXPECT_GE(fd.count("SQLNativeSql truncated"), 1u);
  EXPECT_EQ(errors.last(), 0) << errors.lastText();
}

TEST(CatalogueLists, FunctionsFailingTranslation) {
  REQUIRE_FAKE_DRIVER();
  FakeDriver fd("lists_functions_fail", "return SQLNativeSql -1 S1000 7 [fake] no translation\n");
  ThreadErrors errors;
  Logon logon(fd.connect());
  ASSERT_TRUE(logon.con) << errors.lastText();
  EXPECT_EQ(cmgGetFunctions(logon.con, nullptr), nullptr);
  EXPECT_NE(errors.lastText().find("no translation"), std::string::npos) << errors.lastText();
  EXPECT_EQ(logon.env->listing, nullptr);
}

}  // namespace
