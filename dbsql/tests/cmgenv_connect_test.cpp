// The driver connection: the connection string as the driver gets it (a table of
// rewrites, then what reached the scripted driver), cancelled prompts, refused
// connections, and bad settings that fail a connection without leaving a handle.
#include "dbsql/cmgdriver.h"
#include "dbsql/cmgenv.h"
#include "dbutil/jxstring.h"
#include "fake_driver.h"
#include "sql_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs each row through cmgRewriteConnectString alone, with no environment, connection or driver,
// so a failure here points at the text handling itself. The exact refusal texts are checked after
// the loop.
TEST(ConnectString, RewriteTable) {
  struct Case {
    const char* text;
    // Supplies the data source when the text has no DSN item: "UID=u" with "Sales" becomes
    // "UID=u;DSN=Sales". Empty and null differ: an empty name still yields "DSN=", while null is
    // refused with 2106.
    const char* logon;
    // Nonzero asks for "ModifySql=0;" at the end, unless the text already holds that key in any
    // case. A closing ";" is not doubled, so "DSN=a" and "DSN=a;" both give "DSN=a;ModifySql=0;".
    uint16_t modifySql;
    const char* out;       // null: refused
    unsigned short error;  // the message of a refusal
    // The numbers expected from the items taken out of the text, in the order reread after insert,
    // reread after update, allow locks. They are compared as 16-bit patterns, so -3 is expected as
    // 65536 - 3 = 0xFFFD. Rows that expect a refusal don't compare them.
    CmgConnectRequest request;
  } cases[] = {
      {"DSN=a;DLG=1;UID=u", "", 0, "DSN=a;UID=u", 0, {0, 0, 0}},
      {"dlg=2;DSN=a", "", 0, "DSN=a", 0, {0, 0, 0}},
      {"DRV=Sales;UID=u", "", 0, "DSN=Sales;UID=u", 0, {0, 0, 0}},
      {"DRV= jwOra", "", 0, "DSN=jXOra", 0, {0, 0, 0}},
      {"DRV=JWSS;DSN=b", "", 0, "DSN=b", 0, {0, 0, 0}},
      {"DSN=a;LOGN=Me;UID=u", "", 0, "DSN=a;UID=u", 0, {0, 0, 0}},
      {"UID=u", "Sales", 0, "UID=u;DSN=Sales", 0, {0, 0, 0}},
      {"", "", 0, "DSN=", 0, {0, 0, 0}},
      {"UID=u", nullptr, 0, nullptr, 2106, {0, 0, 0}},
      {nullptr, nullptr, 0, nullptr, 2106, {0, 0, 0}},
      {"DSN=a", "", 1, "DSN=a;ModifySql=0;", 0, {0, 0, 0}},
      {"DSN=a;", "", 1, "DSN=a;ModifySql=0;", 0, {0, 0, 0}},
      {"DSN=a;modifysql=1", "", 1, "DSN=a;modifysql=1", 0, {0, 0, 0}},
      {"DSN=a", "", 0, "DSN=a", 0, {0, 0, 0}},
      {"DSN=a;REREADAFTERINSERT=1;REREADAFTERUPDATE= 0 ;ALLOWLOCKS=2", "", 0, "DSN=a", 0, {1, 0, 2}},
      {"rereadafterupdate=-3;DSN=a", "", 0, "DSN=a", 0, {0, 0xFFFD, 0}},
      {"DSN=a;REREADAFTERINSERT=x", "", 0, nullptr, 2113, {0, 0, 0}},
      {"DSN=a;ALLOWLOCKS=99999", "", 0, nullptr, 2113, {0, 0, 0}},
      // Values holding the keywords, quoted or braced values: passed on untouched.
      {"DSN=a;PWD=xdlg=1;UID=u", "", 0, "DSN=a;PWD=xdlg=1;UID=u", 0, {0, 0, 0}},
      {"DSN=a;PWD='LOGN=me;DSN=b'", "", 0, "DSN=a;PWD='LOGN=me;DSN=b'", 0, {0, 0, 0}},
      {"DSN=a;PWD={p;DLG=2;q}", "", 0, "DSN=a;PWD={p;DLG=2;q}", 0, {0, 0, 0}},
      {"UID=dsn=x;PWD=REREADAFTERINSERT=z", "L", 0, "UID=dsn=x;PWD=REREADAFTERINSERT=z;DSN=L", 0, {0, 0, 0}},
      {"DSN=a;X=drv=b", "", 0, "DSN=a;X=drv=b", 0, {0, 0, 0}},
      // What the attribute list cannot read is refused, not guessed at.
      {"DSN=a;;UID=u", "", 0, nullptr, 2704, {0, 0, 0}},
      {"DSN=a;dsn=b", "", 0, nullptr, 2704, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    ThreadErrors errors;
    JxString out;
    // Starts at 7, a value no row expects, so a row expecting 0 passes only if the call really
    // writes the field when its item is absent.
    CmgConnectRequest request = {7, 7, 7};
    JxStatus st = cmgRewriteConnectString(c.text, c.logon, c.modifySql, &out, &request);
    // A null char pointer must not be streamed into a failure message, so the null row gets a
    // printable label.
    const char* label = c.text ? c.text : "<null>";
    if (c.out) {
      // A fatal assertion leaves the whole test, not just this row, so the rows after a wrongly
      // refused one are not run.
      ASSERT_EQ(st, 0) << label << ": " << errors.lastText();
      EXPECT_STREQ(out.c_str(), c.out) << label;
      EXPECT_EQ(request.rereadAfterInsert, c.request.rereadAfterInsert) << label;
      EXPECT_EQ(request.rereadAfterUpdate, c.request.rereadAfterUpdate) << label;
      EXPECT_EQ(request.allowLocks, c.request.allowLocks) << label;
      EXPECT_TRUE(errors.numbers().empty()) << label;
    } else {
      EXPECT_EQ(st, 1) << label;
      ASSERT_FALSE(errors.numbers().empty()) << label;
      // The first entry on the list is compared, which leaves room for further entries behind it.
      EXPECT_EQ(errors.numbers().front(), c.error) << label << ": " << errors.lastText();
    }
  }
  ThreadErrors errors;
  JxString out;
  // The request pointer is null in these three calls; the refusal must still be reported without a
  // place to store the numbers.
  cmgRewriteConnectString("UID=u", nullptr, 0, &out, nullptr);
  EXPECT_EQ(errors.lastText(), "Connection string must contain a DSN=<driver_name>: 'UID=u'");
  errors.clear();
  cmgRewriteConnectString(nullptr, nullptr, 0, &out, nullptr);
  EXPECT_EQ(errors.lastText(), "Connection string must contain a DSN=<driver_name>: '<NULL>'");
  errors.clear();
  // The text quotes both the keyword and the offending value, so a bad number is refused even
  // though nobody asked for the result.
  cmgRewriteConnectString("DSN=a;REREADAFTERINSERT=x", "", 0, &out, nullptr);
  EXPECT_EQ(errors.lastText(), "The connection string's REREADAFTERINSERT is not a number: 'x'");
}

// Owns one environment for a test. Declare it after ThreadErrors, as the tests do, so that it is
// destroyed first and cmgTerm runs while the error list still exists. The destructor uses EXPECT
// because a fatal assertion returns from its function and cannot be used there.
struct Env {
  Env() : env(cmgInit(CMG_API_CALLER)) {}
  ~Env() {
    if (env) {
      EXPECT_EQ(cmgTerm(env), 0);
    }
  }
  cmgInfo* env;
};

// Whether the driver is handed the connection string as the engine sent it. Not in the
// 32-bit lane: its driver manager takes the string apart and builds it again, braces and
// the closing ";" gone. Its +odbc trace shows the string going in whole,
//   SQLDriverConnect (..., InConnectionString "DSN=OrvanelFake;...;PWD={p;DLG=2};UID=ann;
//   ModifySql=0;", ...)
// and the driver logs "DSN=OrvanelFake;...;PWD=p;DLG=2;UID=ann;ModifySql=0". There the items
// are checked one by one.
bool DriverSeesTheStringAsSent() { return !testkit::InLane32(); }

// Logs on with items meant for the layer mixed among items meant for the driver, then checks both
// ends: the driver's log for what was passed on, and the connection for what the removed items
// set.
TEST(ConnectString, WhatReachesTheDriver) {
  REQUIRE_FAKE_DRIVER();
  ThreadErrors errors;
  Env e;
  ASSERT_NE(e.env, nullptr) << errors.lastText();
  FakeDriver fake("connect_reach", "");
  // Must be set before cmgLogon, since it decides whether ModifySql=0 joins the string sent to the
  // driver. It stays set for the second logon below.
  e.env->addModifySql = 1;
  cmg_capabilities* con = cmgLogon(
      e.env, nullptr,
      (fake.connect(";DLG=1;PWD={p;DLG=2};LOGN=Me;REREADAFTERINSERT=1;ALLOWLOCKS=1;UID=ann")).c_str(), 0);
  ASSERT_NE(con, nullptr) << errors.lastText();
  std::vector<std::string> lines = fake.logLines("SQLDriverConnect ");
  ASSERT_EQ(lines.size(), 1u);
  if (DriverSeesTheStringAsSent()) {
    // 17 is the length of "SQLDriverConnect " with its blank, so the whole remainder of the log
    // line is compared, including item order and the closing ";".
    EXPECT_EQ(lines[0].substr(lines[0].find("SQLDriverConnect ") + 17),
              fake.connect(";PWD={p;DLG=2};UID=ann;ModifySql=0;"));
  } else {
    for (const char* item : {"DSN=OrvanelFake;", "PWD=p;DLG=2;UID=ann;ModifySql=0"})
      EXPECT_NE(lines[0].find(item), std::string::npos) << lines[0];
    // Looks for "DLG=1" rather than "DLG=", because the password {p;DLG=2} legitimately leaves a
    // "DLG=2" in the string.
    for (const char* item : {"DLG=1", "LOGN=", "REREADAFTERINSERT=", "ALLOWLOCKS="})
      EXPECT_EQ(lines[0].find(item), std::string::npos) << lines[0];
  }
  // Items cut from the string still take effect: REREADAFTERINSERT=1 sets its flag, the update
  // flag stays clear because its item was not given, and ALLOWLOCKS=1 arrives as connect option
  // 1040 with value 1.
  EXPECT_TRUE(con->flagsB & CMG_B_REREAD_INSERT);
  EXPECT_FALSE(con->flagsB & CMG_B_REREAD_UPDATE);
  EXPECT_EQ(fake.count("SQLSetConnectOption 1040 1"), 1u);
  EXPECT_STREQ(con->logonName, "Me");
  EXPECT_STREQ(con->sourceName, "OrvanelFake");
  // The stored user id is in upper case, while the string sent to the driver keeps "ann" as
  // written.
  EXPECT_STREQ(con->userId, "ANN");
  EXPECT_EQ(cmgLogoff(con), 0);
  EXPECT_TRUE(errors.numbers().empty()) << errors.lastText();

  // No "DSN=": the logon name names the data source.
  FakeDriver bare("connect_bare", "");
  con = cmgLogon(e.env, "OrvanelFake", ("Script=" + bare.scriptPath + ";Log=" + bare.logPath).c_str(), 0);
  ASSERT_NE(con, nullptr) << errors.lastText();
  lines = bare.logLines("SQLDriverConnect ");
  ASSERT_EQ(lines.size(), 1u);
  std::string added = ";DSN=OrvanelFake;ModifySql=0";
  if (DriverSeesTheStringAsSent()) added += ";";
  EXPECT_NE(lines[0].find(added), std::string::npos) << lines[0];
  EXPECT_EQ(cmgLogoff(con), 0);
}

// The logon name comes from an item "LOGN=", never from inside another item's value.
TEST(ConnectString, LogonNameOnlyFromItsOwnItem) {
  ThreadErrors errors;
  Env e;
  struct Case {
    const char* text;
    // Empty where LOGN= occurs only inside a password. The last row has both a real item and a
    // decoy, and also shows that key case and surrounding blanks don't matter.
    const char* logon;
  } cases[] = {
      {"DSN=OrvanelTest;PWD='x;LOGN=evil'", ""},
      {"DSN=OrvanelTest;PWD={x;LOGN=evil}", ""},
      {"DSN=OrvanelTest;PWD=xLOGN=evil", ""},
      {"DSN=OrvanelTest; logn = Mine ;PWD='LOGN=evil'", "Mine"},
  };
  for (const Case& c : cases) {
    cmg_capabilities* con = cmgLogon(e.env, nullptr, c.text, 0);
    ASSERT_NE(con, nullptr) << c.text << ": " << errors.lastText();
    EXPECT_STREQ(con->logonName, c.logon) << c.text;
    EXPECT_EQ(cmgLogoff(con), 0);
  }
  EXPECT_TRUE(errors.numbers().empty()) << errors.lastText();
}

// Makes the logon fail at different stages: in the string itself, in the driver's connect call,
// and after connecting, while settings, information items or types are read. Each time the caller
// must get null and the environment must hold no connection.
TEST(ConnectString, FailuresLeaveNoHandle) {
  REQUIRE_FAKE_DRIVER();
  struct Case {
    const char* name;
    const char* script;
    const char* more;    // added to the connection string
    const char* iniKey;  // a bad "ODBC.INI" setting of the data source
    // Null together with a key means the overlong list built below is used as the value.
    const char* iniValue;
    // A refusal with native code 0 is reported as 4535, one with a nonzero code such as 1017 as 4.
    unsigned short error;
    bool connected;  // the driver had connected before the failure
  } cases[] = {
      {"cancelled", "return SQLDriverConnect 100\n", "", nullptr, nullptr, 2101, false},
      {"refused", "return SQLDriverConnect -1 08001 0 [fake] no server\n", "", nullptr, nullptr, 4535, false},
      {"refused_native", "return SQLDriverConnect -1 08004 1017 [fake] bad password\n", "", nullptr, nullptr,
       4, false},
      {"not_number", "", ";REREADAFTERUPDATE=yes", nullptr, nullptr, 2113, false},
      {"ini_not_number", "", "", "JxDatabaseIsA", "two", 2110, true},
      {"ini_too_long", "", "", "jxPseudoColumns", nullptr, 2111, true},
      {"answer_too_long", "info 1013 text ", "", nullptr, nullptr, 2111, true},
      {"bad_info", "return SQLGetInfo:46 -1 S1000 0 [fake] broken\n", "", nullptr, nullptr, 4535, true},
      {"bad_types", "return SQLGetTypeInfo -1 S1000 0 [fake] no types\n", "", nullptr, nullptr, 4535, true},
  };
  // 1100 characters with a comma at every tenth position from 100 to 1090, so it is a list of
  // short names after a first one of 100, too long only as a whole.
  std::string longList(1100, 'A');
  for (size_t i = 100; i < longList.size(); i += 10) longList[i] = ',';
  for (const Case& c : cases) {
    ThreadErrors errors;
    Env e;
    ASSERT_NE(e.env, nullptr);
    std::string script = c.script;
    // The row's script ends in "info 1013 text ", so the list completes that line as the driver's
    // answer.
    if (std::string(c.name) == "answer_too_long") script += longList + "\n";
    FakeDriver fake(std::string("connect_") + c.name, script);
    OdbcIniKeys ini("OrvanelFake");
    // Has to be in place before cmgLogon, which reads the settings while it connects.
    if (c.iniKey) ini.set(c.iniKey, c.iniValue ? c.iniValue : longList.c_str());
    cmg_capabilities* con = cmgLogon(e.env, nullptr, fake.connect(c.more).c_str(), 0);
    EXPECT_EQ(con, nullptr) << c.name;
    EXPECT_EQ(e.env->connections, nullptr) << c.name;
    ASSERT_FALSE(errors.numbers().empty()) << c.name;
    EXPECT_EQ(errors.numbers().front(), c.error) << c.name << ": " << errors.lastText();
    // Every connection the driver saw was disconnected and freed.
    size_t connects = fake.count("SQLDriverConnect ");
    // A refused or cancelled connect is logged too but was never established, so no disconnect may
    // follow it. Comparing with the number of connects avoids assuming that a logon makes just
    // one.
    EXPECT_EQ(fake.count(" SQLDisconnect"), c.connected ? connects : 0u) << c.name << "\n" << fake.log();
    if (c.connected) {
      EXPECT_EQ(fake.count(" SQLFreeConnect"), connects) << c.name;
    }
  }
  ThreadErrors errors;
  Env e;
  FakeDriver fake("connect_cancel_text", "return SQLDriverConnect 100\n");
  // The scripted 100 is SQL_NO_DATA, the driver manager's answer to a cancelled prompt; it carries
  // no message, so the text is the layer's own.
  EXPECT_EQ(cmgLogon(e.env, nullptr, fake.connect().c_str(), 0), nullptr);
  EXPECT_EQ(errors.lastText(), "Connection cancelled.");
  errors.clear();
  FakeDriver refused("connect_refused_text", "return SQLDriverConnect -1 08001 0 [fake] no server\n");
  EXPECT_EQ(cmgLogon(e.env, nullptr, refused.connect().c_str(), 0), nullptr);
  EXPECT_EQ(errors.lastText(), "[fake] no server");
}

}  // namespace
