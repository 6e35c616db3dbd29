// "ODBC"'s options and transactions: what AutoUpdate, QueryTimeout, IsolationLevel and
// LogFile hand the library (from its call trace), the "IsolationLevel" entries, the
// isolation levels PostgreSQL supports read back, an edit rolled back or committed and a
// lock inside BeginTrans (in a database file of the process's own, also while another
// connection holds the shared one), SetDatabase on the scripted driver, and the copy.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_driver.h"
#include "odbckit.h"
#include "pg_support.h"
#include "shared_file_held.h"
#include "store/enum.h"
#include "testkit/owndatabase.h"

namespace {

using namespace odbckit;

// The call lines of a stretch of Basic whose function names begin with name, with the connection's handle written as "H".
std::vector<std::string> CallsOf(const std::string& name, const std::string& run, iOdbcDBase* db,
                                 std::string* printed = nullptr) {
  Trace trace("options");
  std::string out = Basic(run);
  if (printed) *printed = out;
  std::vector<std::string> calls;
  for (const std::string& l : trace.Stop())
    if (l.rfind(name, 0) == 0 && l.find(" returns ") == std::string::npos) calls.push_back(l);
  std::string handle = "(" + std::to_string(db->hdbc()) + ",";
  for (std::string& c : calls) {
    size_t at = c.find(handle);
    if (at != std::string::npos) c.replace(at, handle.size(), "(H,");
  }
  return calls;
}

TEST(OdbcOptions, IsolationLevelEntries) {
  NewOdbc("IsoEntries");
  EnumRep* e = EnumRep::find("IsolationLevel");
  ASSERT_NE(nullptr, e);
  const std::pair<const char*, int32_t> kEntries[] = {{"None", 0},          {"Read Uncommitted", 1},
                                                      {"Read Committed", 2}, {"Repeatable Read", 4},
                                                      {"Serializable", 8},   {"Versioning", 16}};
  ASSERT_EQ(6, e->entries().entries());
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(kEntries[i].first, e->entries().at(i).text);
    EXPECT_EQ(kEntries[i].second, e->entries().at(i).value);
  }
}

TEST(OdbcOptions, SettingsReachTheLibraryOnlyWhenConnected) {
  iOdbcDBase* db = NewOdbc("Opt");
  EXPECT_EQ("60\r\n0\r\n0\r\n", Basic("Print Opt.QueryTimeout\nPrint Opt.AutoUpdate\nPrint Opt.IsolationLevel"));
  // Not connected: stored, nothing called.
  EXPECT_TRUE(CallsOf("jxSet", "Opt.QueryTimeout = 20\nOpt.AutoUpdate = True\nOpt.IsolationLevel = 8", db).empty());
  EXPECT_EQ("20|-1|0\r\n", Basic("Print Opt.QueryTimeout & \"|\" & Opt.AutoUpdate & \"|\" & Opt.IsolationLevel"));
  // Connect applies the stored values.
  std::vector<std::string> connect = CallsOf("jxSet", "Opt.Connect = \"OrvanelTest\"", db);
  EXPECT_EQ((std::vector<std::string>{"jxSetSelectOptions (H, 2)", "jxSetAutoUpdate (H, 3)",
                                      "jxSetQueryTimeout (H, 20)", "jxSetTableCaching (H, 2)"}),
            connect);

  struct Case {
    const char* run;
    std::vector<std::string> calls;  // the jxSet... calls
    const char* reads;               // QueryTimeout|AutoUpdate afterwards
  } cases[] = {
      {"Opt.AutoUpdate = False", {"jxSetAutoUpdate (H, 2)"}, "20|0"},
      {"Opt.AutoUpdate = True", {"jxSetAutoUpdate (H, 3)"}, "20|-1"},
      {"Opt.QueryTimeout = 45", {"jxSetQueryTimeout (H, 45)"}, "45|-1"},
      {"Opt.QueryTimeout = -1", {}, "45|-1"},
      {"Opt.QueryTimeout = 0", {"jxSetQueryTimeout (H, 0)"}, "0|-1"},
      // Read-only: AutoUpdate goes off once and is then ignored.
      {"Opt.ReadOnly = True", {"jxSetAutoUpdate (H, 2)"}, "0|0"},
      {"Opt.AutoUpdate = True", {}, "0|0"},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(c.calls, CallsOf("jxSet", c.run, db, &out)) << c.run;
    EXPECT_EQ("", out) << c.run;
    EXPECT_EQ(std::string(c.reads) + "\r\n", Basic("Print Opt.QueryTimeout & \"|\" & Opt.AutoUpdate")) << c.run;
  }
  Basic("Opt.ReadOnly = False");
  db->imDisconnect();
}

TEST(OdbcOptions, UnsupportedIsolationLevelsChangeNothing) {
  iOdbcDBase* db = NewOdbc("IsoLite");
  ASSERT_EQ("", Basic("IsoLite.Connect = \"OrvanelTest\""));
  int16_t supported = jxGetSupportedIsolationLevels(db->hdbc());
  long before = db->pdGetIsolationLevel();
  size_t tried = 0;
  for (long level : {1L, 2L, 4L, 8L, 16L}) {
    if (supported & level) continue;
    ++tried;
    std::string out;
    std::vector<std::string> calls =
        CallsOf("jxSetIsolationLevel", "IsoLite.IsolationLevel = " + std::to_string(level), db, &out);
    EXPECT_EQ("", out) << level;
    EXPECT_TRUE(calls.empty()) << level;
    EXPECT_EQ(before, db->pdGetIsolationLevel()) << level;
  }
  EXPECT_GE(tried, 1u) << supported;
  db->imDisconnect();
}

TEST(OdbcOptions, PostgresLevelsReadBack) {
  REQUIRE_POSTGRES();
  iOdbcDBase* db = NewOdbc("IsoPg");
  ASSERT_EQ("", Basic("IsoPg.Connect = \"OrvanelPostgres\""));
  int16_t supported = jxGetSupportedIsolationLevels(db->hdbc());
  EXPECT_NE(0, supported);
  size_t set = 0;
  for (long level : {1L, 2L, 4L, 8L, 16L}) {
    long before = db->pdGetIsolationLevel();
    EXPECT_EQ("", Basic("IsoPg.IsolationLevel = " + std::to_string(level))) << level;
    long expected = (supported & level) ? level : before;
    if (supported & level) ++set;
    EXPECT_EQ(std::to_string(expected) + "\r\n", Basic("Print IsoPg.IsolationLevel")) << level;
  }
  EXPECT_GE(set, 2u);
  db->imDisconnect();
}

// The trace file LogFile names, read after the trace stopped.
std::string TraceText(const std::string& path) { return ReadFile(path); }

TEST(OdbcOptions, LogFileTracesTheCallsAndEmptyStopsIt) {
  jxTraceOff();
  const std::string path = "ovdb_logfile_trace.txt";
  DeleteFileA(path.c_str());
  iOdbcDBase* db = NewOdbc("Logged");
  ASSERT_EQ("", Basic("Logged.LogFile = \"" + path + "\""));
  EXPECT_EQ(23, jxGetTraceOptions());
  ASSERT_EQ("", Basic("Logged.Connect = \"OrvanelTest\"\nLogged.QueryTimeout = 7"));
  ASSERT_EQ("", Basic("Logged.LogFile = \"\""));
  // Stopped: calls after it are not written.
  ASSERT_EQ("", Basic("Logged.QueryTimeout = 8"));
  std::string text = TraceText(path);
  EXPECT_NE(std::string::npos, text.find("jxConnect (\"DSN=OrvanelTest\")")) << text;
  EXPECT_NE(std::string::npos, text.find("jxSetQueryTimeout (" + std::to_string(db->hdbc()) + ", 7)")) << text;
  EXPECT_EQ(std::string::npos, text.find(", 8)")) << text;
  EXPECT_EQ("\r\n", Basic("Print Logged.LogFile"));
  EXPECT_EQ(4122, jxTraceOff());  // not on
  db->imDisconnect();
  DeleteFileA(path.c_str());
}

TEST(OdbcOptions, AFileThatCannotBeMadeIsTheLibrarysError) {
  jxTraceOff();
  NewOdbc("BadLog");
  std::string out = Basic("BadLog.LogFile = \"Q:\\no such folder\\trace.txt\"");
  EXPECT_EQ(0u, out.rfind("error: ", 0)) << out;
  EXPECT_NE(std::string::npos, out.find("no such folder")) << out;
  EXPECT_EQ(std::string::npos, out.find("[JXLIB]")) << out;
  // Tracing is off, and the name stays as set.
  EXPECT_EQ(4122, jxTraceOff());
  EXPECT_EQ("Q:\\no such folder\\trace.txt\r\n", Basic("Print BadLog.LogFile"));
}

// The edits go to a database file of the process's own: a commit on the shared one waits
// for whichever program beside it writes there, and fails past the busy wait.
TEST(OdbcOptions, AnEditRolledBackOrCommitted) {
  Peer peer(testkit::OwnFixtureDsn());
  Table t(peer, "opt_tran", "id INTEGER PRIMARY KEY, v TEXT", {"1, 'one'", "2, 'two'"});
  ASSERT_TRUE(t.made);
  Bound b("OptTran", "SELECT id, v FROM opt_tran ORDER BY id", testkit::OwnFixtureDsn());
  ASSERT_EQ("", b.opened);
  const std::string edit = "OptTranDb.AutoUpdate = True\nOptTranDb.BeginTrans\n"
                           "OptTran.CurrentRecord.Column(1).Modify \"changed\"\nOptTran.Update\n";
  // A lock needs the transaction BeginTrans starts.
  b.dynaset->imLockRecord();
  EXPECT_EQ(4145, b.source()->lastLock());
  ASSERT_EQ("", Basic("OptTranDb.BeginTrans"));
  b.dynaset->imLockRecord();
  EXPECT_NE(4145, b.source()->lastLock());
  ASSERT_EQ("", Basic("OptTranDb.Rollback"));
  ASSERT_EQ("", Basic(edit + "OptTranDb.Rollback"));
  EXPECT_EQ("1|one;2|two", peer.Rows("SELECT id, v FROM opt_tran ORDER BY id"));
  EXPECT_EQ("one\r\n", Basic("OptTran.Refresh\nPrint OptTran.CurrentRecord.Column(1).Value()"));
  ASSERT_EQ("", Basic(edit + "OptTranDb.CommitTrans"));
  EXPECT_EQ("1|changed;2|two", peer.Rows("SELECT id, v FROM opt_tran ORDER BY id"));
  EXPECT_EQ("changed\r\n", Basic("OptTran.Refresh\nPrint OptTran.CurrentRecord.Column(1).Value()"));
  // Not connected: nothing is called, nothing fails.
  b.odbc->imDisconnect();
  EXPECT_TRUE(CallsOf("jx", "OptTranDb.BeginTrans\nOptTranDb.Rollback\nOptTranDb.CommitTrans", b.odbc).empty());
}

// Another program holding the shared file in a write transaction holds no edit up.
TEST(OdbcOptions, AnEditCommittedWhileTheSharedFileIsHeld) {
  Peer peer(testkit::OwnFixtureDsn());
  Table t(peer, "opt_held", "id INTEGER PRIMARY KEY, v TEXT", {"1, 'one'"});
  ASSERT_TRUE(t.made);
  Bound b("OptHeld", "SELECT id, v FROM opt_held ORDER BY id", testkit::OwnFixtureDsn());
  ASSERT_EQ("", b.opened);
  {
    // Held no longer than the transaction: the suite's other programs wait meanwhile.
    SharedFileHeld shared;
    ASSERT_TRUE(shared.held);
    ASSERT_TRUE(shared.refusesWrites());
    ASSERT_EQ("", Basic("OptHeldDb.AutoUpdate = True\nOptHeldDb.BeginTrans\nOptHeld.CurrentRecord.Column(1).Modify "
                        "\"changed\"\nOptHeld.Update\nOptHeldDb.CommitTrans"));
  }
  EXPECT_EQ("1|changed", peer.Rows("SELECT id, v FROM opt_held ORDER BY id"));
  b.odbc->imDisconnect();
}

// The scripted driver switches no database by statement: SetDatabase reaches it as the
// question for the user name that becomes the owner; the library's refusal is the error.
TEST(OdbcOptions, SetDatabaseOnlyWhileConnected) {
  iOdbcDBase* db = NewOdbc("SetDb");
  EXPECT_EQ("", Basic("SetDb.SetDatabase \"x\""));
  REQUIRE_FAKE_DRIVER();
  FakeDriver fake("ovdb_setdatabase", "");
  ASSERT_EQ("", Basic("SetDb.Connect = \"" + fake.connect() + "\""));
  ASSERT_EQ("-1\r\n", Basic("Print SetDb.Connected"));
  size_t before = fake.count("SQLGetInfo 47");
  EXPECT_EQ("", Basic("SetDb.SetDatabase \"catalogue_two\""));
  EXPECT_EQ(before + 1, fake.count("SQLGetInfo 47")) << fake.log();
  // A name the library refuses is its error.
  std::string out = Basic("SetDb.SetDatabase String$(1000, \"a\")");
  EXPECT_EQ(0u, out.rfind("error: ", 0)) << out;
  db->imDisconnect();
  before = fake.count("SQLGetInfo 47");
  EXPECT_EQ("", Basic("SetDb.SetDatabase \"catalogue_two\""));
  EXPECT_EQ(before, fake.count("SQLGetInfo 47"));
}

TEST(OdbcOptions, ACopyTakesTheSettingsAndConnects) {
  iOdbcDBase* from = NewOdbc("CopyFrom");
  ASSERT_EQ("", Basic("CopyFrom.Connect = \"OrvanelTest\"\nCopyFrom.AutoUpdate = True\n"
                      "CopyFrom.QueryTimeout = 12\nCopyFrom.FieldDelimiter = \";\""));
  iOdbcDBase* to = NewOdbc("CopyTo");
  Trace trace("copy");
  to->clone(*from);
  std::vector<std::string> lines = trace.Stop();
  EXPECT_EQ(1u, Calls(lines, "jxConnect").size());
  EXPECT_EQ("OrvanelTest|-1|12|;|-1\r\n",
            Basic("Print CopyTo.Connect & \"|\" & CopyTo.AutoUpdate & \"|\" & CopyTo.QueryTimeout & \"|\" & "
                  "CopyTo.FieldDelimiter & \"|\" & CopyTo.Connected"));
  EXPECT_NE(from->hdbc(), to->hdbc());
  // A copy onto an object connected elsewhere takes the copy's connection.
  iOdbcDBase* other = NewOdbc("CopyOther");
  ASSERT_EQ("", Basic("CopyOther.Connect = \"DSN=OrvanelTest\""));
  other->clone(*from);
  EXPECT_EQ("OrvanelTest|-1\r\n", Basic("Print CopyOther.Connect & \"|\" & CopyOther.Connected"));
  for (iOdbcDBase* db : {from, to, other}) db->imDisconnect();
}

}  // namespace
