// The driver profile: a real logon to the SQLite DSN checked against what the driver
// says when asked directly, the settings of "ODBC.INI" and of the driver-specific
// information types, the database kind, the outer-join probe and the type table, and
// the logon bookkeeping on real connections.
#include "dbsql/cmgdriver.h"
#include "dbsql/cmgenv.h"
#include "fake_driver.h"
#include "sql_test_support.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>

namespace {

// Owns the environment for one scope. Members and locals built after it are destroyed before it,
// so a connection can still be logged off while the environment exists.
struct Env {
  Env() : env(cmgInit(CMG_API_CALLER)) {}
  ~Env() {
    // Null when cmgInit failed. The test then stops at its own assertion, and cmgTerm is not
    // called on a null environment.
    if (env) {
      EXPECT_EQ(cmgTerm(env), 0);
    }
  }
  cmgInfo* env;
};

// For information types answered with a 16-bit number. A refused question records a failure that
// names the item and gives 0, so the comparison after it still runs.
uint16_t askShort(SQLHDBC hdbc, SQLUSMALLINT item) {
  SQLUSMALLINT v = 0;
  EXPECT_EQ(SQLGetInfo(hdbc, item, &v, sizeof v, nullptr), SQL_SUCCESS) << item;
  return v;
}

// The return code is not checked: the buffer starts empty, so a refused question reads as an empty
// text. Answers are cut at 1023 characters.
std::string askText(SQLHDBC hdbc, SQLUSMALLINT item) {
  char text[1024] = "";
  SQLSMALLINT length = 0;
  SQLGetInfo(hdbc, item, text, sizeof text, &length);
  return text;
}

// Compares exactly, case included, so a word has to be asked for in the upper-case form the list
// stores. cmgIsReservedWord, in contrast, accepts lower case.
bool hasWord(const cmg_capabilities* con, const char* word) {
  for (uint16_t i = 0; i < con->reservedCount; ++i)
    if (strcmp(con->reservedWords[i], word) == 0) return true;
  return false;
}

// Checks a logon without assuming one version of the SQLite driver: where answers can differ, the
// expected value comes from the same driver, asked over the connection's own handle.
TEST(Profile, SqliteLogon) {
  ThreadErrors errors;
  OdbcIniKeys ini("OrvanelTest");
  // Set before the logon, which is when the profile reads it. Lower case, the blank after a comma
  // and the empty item are there on purpose: the checks below expect upper-cased, trimmed words
  // and nothing from behind the empty item.
  ini.set("jxSqlReservedWords", "zebra_word, Aardvark,,IGNORED");
  Env e;
  ASSERT_NE(e.env, nullptr) << errors.lastText();
  cmg_capabilities* con = cmgLogon(e.env, nullptr, "DSN=OrvanelTest", 0);
  ASSERT_NE(con, nullptr) << errors.lastText();
  EXPECT_TRUE(errors.numbers().empty()) << errors.lastText();
  SQLHDBC h = con->hdbc;
  EXPECT_EQ(con->spareHdbc, h);

  EXPECT_STREQ(con->sourceName, "OrvanelTest");
  EXPECT_TRUE(con->flagsA & CMG_A_PROFILED);
  EXPECT_TRUE(con->flagsA & CMG_A_PROFILE_DONE);
  EXPECT_TRUE(con->flagsA & CMG_A_NO_FILE_PATTERN);
  EXPECT_FALSE(con->flagsA & CMG_A_FILE_DRIVER);
  EXPECT_FALSE(con->flagsA & CMG_A_SOURCE_UNPROFILED);
  EXPECT_EQ(con->databaseKind, CMG_DB_OTHER);
  EXPECT_EQ(con->tableCaching, CMG_CACHE_TEMPORARY);

  // Reserved words: 219 built in, two from the file; the empty item ended the list.
  EXPECT_EQ(con->reservedCount, 221);
  EXPECT_TRUE(hasWord(con, "ZEBRA_WORD"));
  EXPECT_TRUE(hasWord(con, "AARDVARK"));
  EXPECT_FALSE(hasWord(con, "IGNORED"));
  // Strictly less, not less or equal: the list has to be in strcmp order and free of duplicates,
  // also after the words from the file were merged in.
  for (uint16_t i = 1; i < con->reservedCount; ++i)
    EXPECT_LT(strcmp(con->reservedWords[i - 1], con->reservedWords[i]), 0);
  // Lower-case spellings are found in the upper-case list, one word from the file and one built
  // in.
  EXPECT_EQ(cmgIsReservedWord(con, "aardvark", CLAUSE_COLUMN), 1);
  EXPECT_EQ(cmgIsReservedWord(con, "order", CLAUSE_COLUMN), 1);
  EXPECT_EQ(con->keywordNames, nullptr);  // no keywords of SQLite's own

  // What the driver says when asked directly.
  uint16_t statements = askShort(h, SQL_ACTIVE_STATEMENTS);
  uint16_t connections = askShort(h, SQL_ACTIVE_CONNECTIONS);
  // Both sides are reduced to bool, so this also fails when the flag is set although the driver
  // reports another number, such as 0 for no known limit.
  EXPECT_EQ((con->flagsA & CMG_A_ONE_STATEMENT) != 0, statements == 1);
  EXPECT_EQ((con->flagsA & CMG_A_ONE_CONNECTION) != 0, connections == 1);
  EXPECT_EQ(con->identifierCase, askShort(h, SQL_IDENTIFIER_CASE));
  // ODBC has four answers for the identifier case. Just SQL_IC_SENSITIVE selects the exact
  // comparison; upper, lower and mixed select the one that ignores case.
  EXPECT_EQ(con->compare, con->identifierCase == SQL_IC_SENSITIVE ? cmgCompare : cmgCompareCi);
  std::string quote = askText(h, SQL_IDENTIFIER_QUOTE_CHAR);
  // A driver without identifier quoting answers with a single blank, which the profile stores as
  // 0. An empty answer gives 0 here too, since quote[0] of an empty string is the null character.
  EXPECT_EQ(con->quoteChar, quote[0] == ' ' ? 0 : static_cast<uint8_t>(quote[0]));
  EXPECT_EQ(con->maxColumnName, askShort(h, SQL_MAX_COLUMN_NAME_LEN));
  EXPECT_EQ(con->maxTableName, askShort(h, SQL_MAX_TABLE_NAME_LEN));
  EXPECT_EQ(con->maxOwnerName, askShort(h, SQL_MAX_OWNER_NAME_LEN));
  EXPECT_EQ(con->maxCursorName, askShort(h, SQL_MAX_CURSOR_NAME_LEN));
  EXPECT_EQ((con->flagsA & CMG_A_NO_OWNERS) != 0, con->maxOwnerName == 0);
  std::string user = askText(h, SQL_USER_NAME);
  // The three names start out as the driver's user name. When that answer is empty the fields must
  // be empty texts: EXPECT_STREQ fails on a null pointer.
  EXPECT_STREQ(con->connectUser, user.c_str());
  EXPECT_STREQ(con->currentOwner, user.c_str());
  EXPECT_STREQ(con->defaultOwner, user.c_str());
  uint16_t txn = askShort(h, SQL_TXN_CAPABLE);
  EXPECT_EQ((con->flagsB & CMG_B_TRANSACTIONS) != 0, txn != SQL_TC_NONE);
  uint16_t commit = askShort(h, SQL_CURSOR_COMMIT_BEHAVIOR);
  // The first flag covers both behaviours that lose the cursor, the second just one. SQL_CB_DELETE
  // (0) sets CMG_A_COMMIT_CLOSES alone, SQL_CB_CLOSE (1) sets both, and SQL_CB_PRESERVE (2) sets
  // neither.
  EXPECT_EQ((con->flagsA & CMG_A_COMMIT_CLOSES) != 0, commit != SQL_CB_PRESERVE);
  EXPECT_EQ((con->flagsB & CMG_B_COMMIT_CLOSE) != 0, commit == SQL_CB_CLOSE);
  // The outer-join probe, made again by hand.
  char native[1024] = "";
  SQLINTEGER nativeLength = 0;
  SQLRETURN probe = SQLNativeSql(h, (SQLCHAR*)"{oj T1 LEFT OUTER JOIN T2 ON T1.f1 = T2.f2}", SQL_NTS,
                                 (SQLCHAR*)native, sizeof native, &nativeLength);
  // The translated text counts only if the driver claims outer joins and the call succeeded.
  // SQL_SUCCESS_WITH_INFO is enough, because a warning still leaves a text to search.
  bool probed =
      askText(h, SQL_OUTER_JOINS) == "Y" && (probe == SQL_SUCCESS || probe == SQL_SUCCESS_WITH_INFO);
  EXPECT_EQ(con->outerJoinSyntax, probed && strstr(native, "OUTER") ? CMG_OJ_OUTER : CMG_OJ_NONE)
      << askText(h, SQL_OUTER_JOINS) << " " << probe << " " << native;
  // Built up the way the profile should do it: the default options, plus the one-statement bits
  // when the driver allows a single active statement.
  uint16_t expected = CMG_CURSOR_DEFAULT;
  if (statements == 1) expected |= CMG_CURSOR_ONE_STATEMENT;
  EXPECT_EQ(con->cursorOptions, expected);
  EXPECT_EQ(con->maxRows, 0xFFFFFFFFu);

  // The type table: the driver's rows in its order.
  ASSERT_GT(con->typeCount, 3);
  // The rows keep the driver's order, which the test does not fix, so it looks for an integer and
  // a character type anywhere in the table.
  bool integer = false, text = false;
  for (uint16_t i = 0; i < con->typeCount; ++i) {
    const CmgTypeEntry& t = con->types[i];
    ASSERT_NE(t.name, nullptr);
    if (t.sqlType == SQL_INTEGER) integer = true;
    if (t.sqlType == SQL_VARCHAR || t.sqlType == SQL_CHAR) text = true;
    // Creation parameters are either null or a non-empty text. An empty answer from the driver is
    // stored as null, as the ODD row in TypeTable shows.
    if (t.createParams) {
      EXPECT_NE(t.createParams[0], 0);
    }
  }
  EXPECT_TRUE(integer && text);
  EXPECT_GT(con->longestChar, 0);
  // WHERE terminators end with the seven built-in words.
  std::string where;
  // The words lie one after another, each ended by a null byte, and an empty word ends the list.
  // Stepping by strlen(p) + 1 lands on the next word; the blank added after each is why the
  // expected text ends with one.
  for (const char* p = con->whereTerminators; *p; p += strlen(p) + 1) where += std::string(p) + " ";
  EXPECT_EQ(where, "COMPUTE FOR GROUP HAVING OPTIONS ORDER UNION ");
  // With no setting and no driver answer this list is empty, not a null pointer, so it can be read
  // without a check.
  EXPECT_EQ(con->fromReserved[0], 0);
  EXPECT_EQ(cmgLogoff(con), 0);
  EXPECT_EQ(e.env->connections, nullptr);
  EXPECT_TRUE(errors.numbers().empty()) << errors.lastText();
}

// The logon bookkeeping on real connections: numbering, display names, finding.
TEST(Profile, SqliteBookkeeping) {
  ThreadErrors errors;
  Env e;
  // Two logons under the same name give two records with handles of their own. Sharing a record
  // has to be asked for, as is done further down with CMG_PROMPT_SHARE.
  cmg_capabilities* a = cmgLogon(e.env, "Books", "DSN=OrvanelTest", 0);
  cmg_capabilities* b = cmgLogon(e.env, "Books", "DSN=OrvanelTest", 0);
  cmg_capabilities* c = cmgLogon(e.env, nullptr, "DSN=OrvanelTest", 0);
  ASSERT_TRUE(a && b && c) << errors.lastText();
  EXPECT_NE(a->hdbc, b->hdbc);
  EXPECT_EQ(a->number, 1);
  EXPECT_EQ(b->number, 2);
  EXPECT_EQ(c->number, 3);  // without a logon name: counted over the data source
  char name[100];
  ASSERT_EQ(cmgGetInfo(b, CMG_INFO_DISPLAY_NAME, name, sizeof name), 0);
  // Contains b's number 2 and not the logon name "Books", which a and b have in common. That makes
  // it a key that finds b again.
  EXPECT_STREQ(name, "OrvanelTest2-OrvanelTest");
  EXPECT_EQ(cmgConFromString(e.env, CMG_FIND_DISPLAY_NAME, name), b);
  // "books" fits both a and b, whatever the case of the letters. The later logon, b, is the one
  // found.
  EXPECT_EQ(cmgConFromString(e.env, CMG_FIND_LOGON_NAME, "books"), b);
  // Another task shares a record with prompt flag 1.
  e.env->taskNumber = 3;
  // No new connection is made: task 3 gets the record b that task 0 already holds, and is added to
  // its holders.
  cmg_capabilities* shared = cmgLogon(e.env, "Books", "DSN=OrvanelTest", CMG_PROMPT_SHARE);
  EXPECT_EQ(shared, b);
  // One bit for each task number: task 3 gives 8 and task 0 gives 1, together 9. The cast makes
  // the shift 64 bits wide like the mask; a plain int would overflow for high task numbers.
  EXPECT_EQ(b->holders, (uint64_t(1) << 3) | 1u);
  EXPECT_EQ(cmgLogoff(b), 0);  // task 3 lets go; task 0 still holds it
  // cmgLogoff gives up the hold of the environment's current task. The number must go back to 0
  // before the next call, or task 0's bit would stay set.
  e.env->taskNumber = 0;
  EXPECT_NE(b->hdbc, nullptr);
  EXPECT_EQ(cmgLogoff(b), 0);
  EXPECT_EQ(cmgLogoff(a), 0);
  // With a and b gone, c is the one record left in the list. It stays logged on, so the destructor
  // of Env also covers cmgTerm with an open connection, and expects 0 from it.
  EXPECT_EQ(e.env->connections, c);
  EXPECT_TRUE(errors.numbers().empty()) << errors.lastText();
}

// The cases pin down how exact a match must be. The code after J and one more character counts in
// either case, but has to end the name: "JXORA" gives 8, "JXORACLE" 19. Whole names work alike:
// "dBaseFile" gives 4, "dBase" 19. A name that fits nothing gives 19, as do an empty and a null
// one.
TEST(Profile, DatabaseKindOfName) {
  struct Case {
    const char* name;
    uint16_t kind;
  } cases[] = {{"JXORA", 8},        {"jxora", 8},    {"JXDBF", 4},     {"JWTXT", 3},    {"J1XLS", 7},
               {"JXSS", 5},         {"JXEE", 6},     {"JXPDX", 9},     {"JXDB2", 10},   {"JXXQL", 11},
               {"JXBTR", 12},       {"JXING", 13},   {"JXXDB", 14},    {"JXGUP", 15},   {"JXINF", 16},
               {"JXPRO", 17},       {"JXTDM", 18},   {"JXORACLE", 19}, {"JX", 19},      {"J", 19},
               {"dBaseFile", 4},    {"TEXTFILE", 3}, {"excelfile", 7}, {"Btrieve", 12}, {"dBase", 19},
               {"OrvanelTest", 19}, {"", 19}};
  for (const Case& c : cases) EXPECT_EQ(cmgDatabaseKindOfName(c.name), c.kind) << c.name;
  EXPECT_EQ(cmgDatabaseKindOfName(nullptr), 19);
}

// One logon to the scripted driver with a script and "ODBC.INI" settings.
struct FakeLogon {
  // The logon is made in the body, after the members e and fake are built, because it needs the
  // environment and the connect string. It may fail: con is then null, and the test decides
  // whether that was expected.
  FakeLogon(const char* name, const std::string& script, const char* more = "")
      : fake(std::string("profile_") + name, script) {
    con = cmgLogon(e.env, nullptr, fake.connect(more).c_str(), 0);
  }
  // Runs before the members are destroyed, so the logoff still finds the scripted driver and the
  // environment. A refused logon leaves nothing to log off.
  ~FakeLogon() {
    if (con) {
      EXPECT_EQ(cmgLogoff(con), 0);
    }
  }
  Env e;
  FakeDriver fake;
  cmg_capabilities* con;
};

// One setting per case, given either in the file or as a scripted driver answer, with the flags
// and cursor options it must lead to.
TEST(Profile, SettingsTable) {
  REQUIRE_FAKE_DRIVER();
  struct Case {
    const char* name;
    const char* key;  // an "ODBC.INI" key
    const char* value;
    const char* script;  // or a driver answer
    // Flags that must be set; others may be set as well, and 0 checks nothing. Example from
    // "capability_byte": the top byte of 0xA8000000 is 0xA8, binary 10101000, so bits 7, 5 and 3
    // are expected in flagsB.
    uint32_t flagsA, flagsB;
    // Compared as a whole, unlike the flags. 0x2D00 already contains 0x100, which is why "both"
    // expects the same value as "one_statement" and the access conflicts add nothing to it.
    uint16_t cursor;
  } cases[] = {
      {"plain", nullptr, nullptr, "", 0, CMG_B_LOCK_DURATION1, 105},
      {"holdlock", "jxLockingSyntax", "holdLock", "", 0, CMG_B_HOLDLOCK, 105},
      {"duration2", "JxLockingDuration", "2", "", 0, CMG_B_LOCK_DURATION2, 105},
      {"conflicts", "JxAccessConflicts", "1", "", CMG_A_ACCESS_CONFLICTS, 0, 105 | 0x100},
      {"fast", "JxFastSpecialColumns", "65534", "", CMG_A_FAST_SPECIAL, 0, 105},
      {"dictionary", "JxDataDictExtensions", "3", "", 0, CMG_B_DICTIONARY, 105},
      {"database_is_a", "JxDatabaseIsA", "2", "", 0, CMG_B_DATABASE_IS_A, 105},
      {"comments", "JxRemoveComments", "1", "", 0, CMG_B_REMOVE_COMMENTS, 105},
      {"no_sql_columns", "jxUseSqlColumns", "0", "", 0, CMG_B_NO_SQL_COLUMNS, 105},
      {"driver_conflicts", nullptr, nullptr, "info 1022 short 1\n", CMG_A_ACCESS_CONFLICTS, 0, 105 | 0x100},
      {"driver_holdlock", nullptr, nullptr, "info 1023 text HOLDLOCK\n", 0, CMG_B_HOLDLOCK, 105},
      {"capability_byte", nullptr, nullptr, "info 1025 int 0xA8000000\n", CMG_A_DRIVER_BITS,
       CMG_B_DRIVER_BIT7 | CMG_B_DRIVER_BIT5 | CMG_B_DRIVER_BIT3, 105},
      {"one_statement", nullptr, nullptr, "info 1 short 1\n", CMG_A_ONE_STATEMENT, 0, 105 | 0x2D00},
      {"both", nullptr, nullptr, "info 1 short 1\ninfo 1022 short 1\n",
       CMG_A_ONE_STATEMENT | CMG_A_ACCESS_CONFLICTS, 0, 105 | 0x2D00},
      {"one_connection", nullptr, nullptr, "info 0 short 1\n", CMG_A_ONE_CONNECTION, 0, 105},
      {"no_owners", nullptr, nullptr, "info 32 short 0\n", CMG_A_NO_OWNERS, 0, 105},
      {"no_ucase", nullptr, nullptr, "info 50 int 0\n", 0, 0, 105},
      {"no_transactions", nullptr, nullptr, "info 46 short 0\n", 0, 0, 105},
      {"commit_closes", nullptr, nullptr, "info 23 short 1\n", CMG_A_COMMIT_CLOSES,
       CMG_B_COMMIT_NOT_PRESERVE | CMG_B_COMMIT_CLOSE, 105},
      {"no_primary_keys", nullptr, nullptr, "missing 65\n", 0, 0, 105},
  };
  for (const Case& c : cases) {
    ThreadErrors errors;
    OdbcIniKeys ini("OrvanelFake");
    // Written before the logon below, which reads it. Cases that test a driver answer have no key.
    if (c.key) ini.set(c.key, c.value);
    FakeLogon l(c.name, c.script);
    ASSERT_NE(l.con, nullptr) << c.name << ": " << errors.lastText();
    EXPECT_EQ(l.con->flagsA & c.flagsA, c.flagsA) << c.name;
    EXPECT_EQ(l.con->flagsB & c.flagsB, c.flagsB) << c.name;
    EXPECT_EQ(l.con->cursorOptions, c.cursor) << c.name;
    std::string name = c.name;
    // The flag masks can demand set bits but not clear ones, so the three cases that take a
    // feature away are recognised by name. Renaming one of them means changing this line too.
    bool ucase = name != "no_ucase", txn = name != "no_transactions", keys = name != "no_primary_keys";
    EXPECT_EQ((l.con->flagsA & CMG_A_UCASE) != 0, ucase) << c.name;
    EXPECT_EQ((l.con->flagsB & CMG_B_TRANSACTIONS) != 0, txn) << c.name;
    EXPECT_EQ((l.con->flagsA & CMG_A_PRIMARY_KEYS) != 0, keys) << c.name;
    // With transactions the cursor behaviour is asked with auto-commit off, then on.
    EXPECT_EQ(l.fake.count("SQLSetConnectOption 102 0"), txn ? 1u : 0u) << c.name;
    // Counted while the connection is still open, so the commit seen here belongs to the logon and
    // not to the logoff. A driver without transactions must not be sent one.
    EXPECT_EQ(l.fake.count("SQLTransact commit"), txn ? 1u : 0u) << c.name;
    EXPECT_TRUE(errors.numbers().empty()) << c.name << ": " << errors.lastText();
  }
}

// Positioned locking (SQLSetPos's lock, and the lock's cursor named by the writes)
// only where the database is known to hold it or the data source says so: a database
// the profile does not name has none. A locking syntax the layer does not know is
// refused with the setting and the text, from the file as from the driver.
TEST(CmgProfile, UnknownDatabasesAndSyntax) {
  REQUIRE_FAKE_DRIVER();
  // The two flags go together: "JxPositionedLocks" with 1 sets both, and a case without that
  // setting expects neither.
  const uint32_t positioned = CMG_B_SET_POS | CMG_B_POSITIONED_LOCKS;
  struct Case {
    const char* name;
    const char* script;  // the driver's answers (17: SQL_DBMS_NAME)
    const char* key;     // an "ODBC.INI" key, or none
    // Blanks around a value and the case of its letters do not matter: " 0 " and " for update "
    // are accepted. A text that is not understood refuses the logon and is not taken as a default.
    const char* value;
    bool logon;           // the logon succeeds
    uint32_t flagsB;      // of positioned and the syntax flags, what is set
    const char* refusal;  // what the message holds when it fails
  } cases[] = {
      {"unknown", "", nullptr, nullptr, true, 0, nullptr},
      {"unknown_named", "info 17 text Zeta Base\n", nullptr, nullptr, true, 0, nullptr},
      {"unknown_said", "", "JxPositionedLocks", "1", true, positioned, nullptr},
      {"unknown_denied", "", "JxPositionedLocks", " 0 ", true, 0, nullptr},
      {"postgres", "info 17 text PostgreSQL\n", nullptr, nullptr, true, CMG_B_FOR_UPDATE, nullptr},
      {"postgres_said", "info 17 text postgresql\n", "JxPositionedLocks", "1", true,
       positioned | CMG_B_FOR_UPDATE, nullptr},
      {"sqlite", "info 17 text SQLite\n", nullptr, nullptr, true, CMG_B_NO_ROW_LOCKS, nullptr},
      {"positioned_text", "", "JxPositionedLocks", "yes", false, 0, "JxPositionedLocks"},
      {"syntax_known", "", "jxLockingSyntax", " for update ", true, CMG_B_FOR_UPDATE, nullptr},
      {"syntax_none", "info 17 text PostgreSQL\n", "jxLockingSyntax", "NONE", true, CMG_B_NO_ROW_LOCKS,
       nullptr},
      {"syntax_misspelt", "", "jxLockingSyntax", "FOR UPDTAE", false, 0, "jxLockingSyntax"},
      {"syntax_misspelt_by_driver", "info 1023 text HOLDLOKC\n", nullptr, nullptr, false, 0, "HOLDLOKC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ThreadErrors errors;
    OdbcIniKeys ini("OrvanelFake");
    if (c.key) ini.set(c.key, c.value);
    FakeLogon l(c.name, c.script);
    // A refused logon has to say enough to find the wrong setting: the key or the driver's text,
    // the data source and, when it came from the file, the value itself.
    if (!c.logon) {
      EXPECT_EQ(l.con, nullptr);
      const std::string text = errors.text();
      EXPECT_NE(text.find(c.refusal), std::string::npos) << text;
      EXPECT_NE(text.find("OrvanelFake"), std::string::npos) << text;
      // Null when the text came from the driver; the refusal checked above is then that text.
      if (c.value) {
        EXPECT_NE(text.find(c.value), std::string::npos) << text;
      }
      // There is no connection to look at, and the checks below would read through a null pointer.
      continue;
    }
    ASSERT_NE(l.con, nullptr) << errors.lastText();
    // Masking with the five watched flags and comparing for equality also catches a flag too many.
    // In "syntax_none" the database alone would give CMG_B_FOR_UPDATE; the setting NONE must
    // replace it with CMG_B_NO_ROW_LOCKS, not add to it.
    const uint32_t watched = positioned | CMG_B_FOR_UPDATE | CMG_B_NO_ROW_LOCKS | CMG_B_HOLDLOCK;
    EXPECT_EQ(l.con->flagsB & watched, c.flagsB);
    EXPECT_TRUE(errors.numbers().empty()) << errors.lastText();
  }
}

// The driver's answer to an information type wins over the file, which is then not
// read; the file's list counts for a driver without the answer.
TEST(Profile, DriverAnswerBeforeFile) {
  REQUIRE_FAKE_DRIVER();
  ThreadErrors errors;
  // The same four settings stand for both logons below, so a difference between the two comes from
  // the driver's answers.
  OdbcIniKeys ini("OrvanelFake");
  ini.set("jxSqlReservedWords", "AARDVARK");
  ini.set("jxFromReservedWords", "sample");
  ini.set("jxColumnMiddleChars", "_");
  ini.set("JxDatabaseDriver", "8");
  {
    FakeLogon l("answer_1011", "info 1011 text zebra,yak\ninfo 1015 text #\n");
    ASSERT_NE(l.con, nullptr) << errors.lastText();
    // 219 built-in words and the driver's two. Had the file's AARDVARK been added as well, there
    // would be 222.
    EXPECT_EQ(l.con->reservedCount, 221);
    EXPECT_TRUE(hasWord(l.con, "ZEBRA"));
    EXPECT_TRUE(hasWord(l.con, "YAK"));
    EXPECT_FALSE(hasWord(l.con, "AARDVARK"));
    EXPECT_STREQ(l.con->columnFirstChars, "#");
    // The choice between driver and file is made for each setting by itself: the first characters
    // came from the driver, while the middle characters, which it did not answer, come from the
    // file.
    EXPECT_STREQ(l.con->columnChars, "_");
    EXPECT_STREQ(l.con->fromReserved, "SAMPLE");
    // From "JxDatabaseDriver" with 8, the number DatabaseKindOfName expects for "JXORA".
    EXPECT_EQ(l.con->databaseKind, CMG_DB_ORA);
    EXPECT_EQ(l.fake.count("SQLGetInfo 1011"), 1u);
  }
  {
    FakeLogon l("file_1011", "");
    ASSERT_NE(l.con, nullptr) << errors.lastText();
    EXPECT_TRUE(hasWord(l.con, "AARDVARK"));
    EXPECT_FALSE(hasWord(l.con, "ZEBRA"));
    // Neither the driver nor the file gives the first characters here, and the field is then null,
    // unlike fromReserved, which is an empty text.
    EXPECT_EQ(l.con->columnFirstChars, nullptr);
    // The driver is asked first here too; its answer that it does not know the type is what leads
    // to the file.
    EXPECT_EQ(l.fake.count("SQLGetInfo 1011 unknown"), 1u);
  }
  EXPECT_TRUE(errors.numbers().empty()) << errors.lastText();
}

TEST(Profile, OuterJoinProbe) {
  REQUIRE_FAKE_DRIVER();
  struct Case {
    const char* name;
    const char* script;
    // A set of bits, since a translated text can show more than one form: "outer_star" holds both
    // an outer join and *=. Its lower-case "outer" counts as well, and =* counts as the same form
    // as *=.
    uint16_t syntax;
  } cases[] = {
      {"echo", "", CMG_OJ_OUTER},
      {"star", "nativesql SELECT * FROM T1, T2 WHERE T1.f1 *= T2.f2\n", CMG_OJ_STAR},
      {"star_right", "nativesql SELECT * FROM T1, T2 WHERE T2.f2 =* T1.f1\n", CMG_OJ_STAR},
      {"plus", "nativesql SELECT * FROM T1, T2 WHERE T1.f1 = T2.f2 (+)\n", CMG_OJ_PLUS},
      {"outer_star", "nativesql T1 left outer join T2 where T1.f1 *= T2.f2\n", CMG_OJ_OUTER | CMG_OJ_STAR},
      {"none", "nativesql T1, T2\n", CMG_OJ_NONE},
      {"not_supported", "info 38 text N\n", CMG_OJ_NONE},
      {"probe_fails", "return SQLNativeSql -1 S1000 0 no\n", CMG_OJ_NONE},
  };
  for (const Case& c : cases) {
    ThreadErrors errors;
    FakeLogon l(c.name, c.script);
    ASSERT_NE(l.con, nullptr) << c.name << ": " << errors.lastText();
    EXPECT_EQ(l.con->outerJoinSyntax, c.syntax) << c.name;
    // A driver that denies outer joins must not be sent the probe at all. In "probe_fails" it was
    // sent, and its failure leads to the same CMG_OJ_NONE.
    bool asked = std::string(c.name) != "not_supported";
    EXPECT_EQ(l.fake.count("SQLNativeSql {oj T1 LEFT OUTER JOIN T2 ON T1.f1 = T2.f2}"), asked ? 1u : 0u)
        << c.name;
  }
}

// The type table from a scripted SQLGetTypeInfo: 16-bit integer columns sign-extended,
// a null PRECISION as -1, attribute flags, literal forms and the flags of the types.
TEST(Profile, TypeTable) {
  REQUIRE_FAKE_DRIVER();
  ThreadErrors errors;
  // Each row exercises something different: ODD has negative numbers, an empty parameter text and
  // NULLABLE 0, BLOB has nulls, DATE has a literal form of its own.
  FakeLogon l(
      "types",
      "result TYPEINFO\n"
      "columns TYPE_NAME:text DATA_TYPE:short PRECISION:short LITERAL_PREFIX:text LITERAL_SUFFIX:text "
      "CREATE_PARAMS:text NULLABLE:short CASE_SENSITIVE:short SEARCHABLE:short UNSIGNED_ATTRIBUTE:short "
      "MONEY:short\n"
      "row CHAR | 1 | 254 | ' | ' | max length | 1 | 1 | 3 | \\N | 0\n"
      "row VARCHAR | 12 | 2000 | ' | ' | max length | 1 | 1 | 3 | \\N | 0\n"
      "row ODD | 4 | -5 | \\N | \\N | | 0 | 0 | -1 | 1 | 1\n"
      "row BLOB | -4 | \\N | \\N | \\N | \\N | 1 | 0 | 0 | \\N | 0\n"
      "row DECIMAL | 3 | 18 | \\N | \\N | precision,scale | 1 | 0 | 2 | 0 | 0\n"
      "row DATE | 9 | 10 | {d ' | '} | | 1 | 0 | 2 | \\N | 0\n"
      "row BIT | -7 | 1 | | | | 1 | 0 | 2 | \\N | 0\n");
  ASSERT_NE(l.con, nullptr) << errors.lastText();
  ASSERT_EQ(l.con->typeCount, 7);
  const CmgTypeEntry* t = l.con->types;
  EXPECT_STREQ(t[0].name, "CHAR");
  EXPECT_EQ(t[0].sqlType, SQL_CHAR);
  EXPECT_EQ(t[0].precision, 254);
  EXPECT_STREQ(t[0].createParams, "max length");
  EXPECT_EQ(t[0].attributes, CMG_TYPE_NULLABLE | CMG_TYPE_CASE_SENSITIVE);
  EXPECT_EQ(t[0].searchable, 3);
  EXPECT_EQ(t[2].precision, -5);  // two bytes: a signed 16-bit number
  // The scripted -1 in an unsigned 16-bit field; PRECISION, in contrast, keeps its sign.
  EXPECT_EQ(t[2].searchable, 0xFFFF);
  // Equality, so the missing nullable and case-sensitive bits are checked too: both columns are 0
  // in this row.
  EXPECT_EQ(t[2].attributes, CMG_TYPE_UNSIGNED | CMG_TYPE_MONEY);
  EXPECT_EQ(t[2].createParams, nullptr);
  EXPECT_EQ(t[3].precision, -1);  // null
  EXPECT_EQ(t[3].sqlType, SQL_LONGVARBINARY);
  // The larger of the two character types, 254 for CHAR and 2000 for VARCHAR.
  EXPECT_EQ(l.con->longestChar, 2000);
  EXPECT_TRUE(l.con->flagsA & CMG_A_WIDE_DECIMAL);
  EXPECT_TRUE(l.con->flagsA & CMG_A_NOT_NULLABLE_TYPE);
  // CHAR and VARCHAR have a prefix and suffix too, but the plain quote makes no entry. Just the
  // DATE row, with its escape form, does.
  ASSERT_EQ(l.con->literalCount, 1);
  EXPECT_EQ(l.con->literals[0].sqlType, SQL_DATE);
  EXPECT_STREQ(l.con->literals[0].prefix, "{d '");
  EXPECT_STREQ(l.con->literals[0].suffix, "'}");
  // The type statement was dropped again.
  EXPECT_EQ(l.fake.count("SQLAllocStmt"), 1u);
  // Checked before the logoff, so it is the logon itself that freed the statement.
  EXPECT_EQ(l.fake.count("SQLFreeStmt"), 1u);
  EXPECT_TRUE(errors.numbers().empty()) << errors.lastText();
}

// A driver that allows one active connection refuses a second logon with 2100.
TEST(Profile, OneConnectionDriver) {
  REQUIRE_FAKE_DRIVER();
  ThreadErrors errors;
  Env e;
  FakeDriver fake("profile_solo", "info 0 short 1\n");
  cmg_capabilities* first = cmgLogon(e.env, "Solo", fake.connect().c_str(), 0);
  ASSERT_NE(first, nullptr) << errors.lastText();
  // The refusal depends on the limit learned from the first logon, so the order of the two
  // matters.
  EXPECT_EQ(cmgLogon(e.env, "Solo", fake.connect().c_str(), 0), nullptr);
  EXPECT_EQ(errors.last(), 2100);
  // The second logon was turned down before it reached the driver: one connect call in total.
  EXPECT_EQ(fake.count("SQLDriverConnect "), 1u);
  // The refused logon leaves the first connection usable, and it still logs off normally.
  EXPECT_EQ(cmgLogoff(first), 0);
}

}  // namespace
