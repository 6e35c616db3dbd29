// Connections through JXLIB.dll's exports: the test data source, the file driver,
// PostgreSQL (skipped without a server) and the scripted driver, which reports the
// string and the completion it was given. Each case writes "JXLIB.INI" and starts the
// library afresh.
#include "dbapi/jxlib.h"

#include "jxlib_session.h"
#include "libhandle.h"

#include "dbsql/cmgenv.h"

#include "fake_driver.h"
#include "pg_support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

// The connect string the scripted driver was given, and its completion argument.
std::string drivenString(const FakeDriver& fake) {
  std::vector<std::string> lines = fake.logLines("SQLDriverConnect ");
  if (lines.empty()) return "<none>";
  const std::string& l = lines.back();
  return l.substr(l.find("SQLDriverConnect ") + 17);
}

long fileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA d;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &d)) return -1;
  return static_cast<long>(d.nFileSizeLow);
}

int completionOf(const FakeDriver& fake) {
  std::vector<std::string> lines = fake.logLines("DriverCompletion ");
  if (lines.empty()) return -1;
  return atoi(lines.back().substr(lines.back().find("DriverCompletion ") + 17).c_str());
}

TEST(Connect, TrailingBlanksAreCutAndTheCallIsTraced) {
  Library lib;
  const char* trace = "dbapi_connect_trace.txt";
  DeleteFileA(trace);
  ASSERT_EQ(jxTraceOn(trace), 0);
  int16_t h = jxConnect("DSN=OrvanelTest   ");
  ASSERT_GT(h, 0) << jxErrMsg();
  cmg_capabilities* con = engineOf(h);
  ASSERT_NE(con, nullptr);
  EXPECT_EQ(con->autoUpdate, 1);
  EXPECT_STREQ(con->sourceName, "OrvanelTest");
  EXPECT_EQ(jxDisconnect(h), 0);
  EXPECT_EQ(jxDisconnect(h), 4101);  // the second time
  EXPECT_EQ(jxTraceOff(), 0);
  std::string text = readAll(trace);
  std::string H = std::to_string(h);
  for (std::string expected : {"jxConnect (\"DSN=OrvanelTest   \")\r\njxConnect returns (" + H + ")\r\n",
                               "jxDisconnect (" + H + ")\r\njxDisconnect returns (0)\r\n",
                               "jxDisconnect (" + H + ")\r\njxDisconnect returns (4101)\r\n"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  DeleteFileA(trace);

  REQUIRE_FAKE_DRIVER();
  FakeDriver fake("jxconnect_blanks", "");
  h = jxConnect((fake.connect() + "   ").c_str());
  ASSERT_GT(h, 0) << jxErrMsg();
  EXPECT_EQ(drivenString(fake), fake.connect());
  EXPECT_EQ(jxDisconnect(h), 0);
}

TEST(Connect, Postgres) {
  REQUIRE_POSTGRES();
  Library lib;
  int16_t h = jxConnect(POSTGRES_DSN);
  ASSERT_GT(h, 0) << jxErrMsg();
  EXPECT_GT(jxGetSupportedIsolationLevels(h), 0);
  EXPECT_GT(jxGetIsolationLevel(h), 0);
  EXPECT_EQ(jxErr(), 0);
  EXPECT_EQ(jxDisconnect(h), 0);
}

// Bad handles: 0, negative, out of range, freed, and a handle that is no connection.
TEST(Connect, BadHandlesAreRefused) {
  Library lib;
  for (int16_t h : {int16_t(0), int16_t(-1), int16_t(-32768), int16_t(4), int16_t(32767)}) {
    EXPECT_EQ(jxDisconnect(h), 4101) << h;
    EXPECT_EQ(jxSetDB(h, "x"), 4101) << h;
    EXPECT_EQ(jxSetMaxRows(h, 5), 4101) << h;
    EXPECT_EQ(jxGetMaxRows(h), 0) << h;
    EXPECT_EQ(jxErr(), 4101) << h;
    EXPECT_EQ(jxGetSelectOptions(h), -1) << h;
  }
}

// The default attributes of the settings file merged into the given string.
TEST(Connect, DefaultAttributesAreMerged) {
  REQUIRE_FAKE_DRIVER();
  const std::string k40(40, 'K');
  struct Case {
    const char* name;
    std::string defaults, given, added;
  } cases[] = {
      {"a_and_b", "AA=1;BB=2", ";BB=9", ";AA=1"},
      {"only_dsn", "AA=1;BB=2", "", ";AA=1;BB=2"},
      {"id_in_uid", "ID=7", ";UID=u", ";ID=7"},
      {"long_keyword", k40 + "=v", "", ";" + std::string(30, 'K') + "=v"},
      {"no_equals", "AA=1;NOEQUALS;BB=2", "", ";AA=1"},
      {"blanks", "  AA=1;  BB=2", "", ";AA=1;BB=2"},
      {"case_blind", "aa=1", ";AA=2", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string settings = "ConnectString=" + c.defaults + "\r\n";
    Library lib(settings.c_str());
    FakeDriver fake(std::string("jxconnect_merge_") + c.name, "");
    int16_t h = jxConnect(fake.connect(c.given).c_str());
    ASSERT_GT(h, 0) << jxErrMsg();
    std::string expected = fake.connect(c.given) + c.added;
    EXPECT_EQ(drivenString(fake).substr(0, expected.size()), expected);
    if (!c.added.empty()) {
      EXPECT_EQ(drivenString(fake).find(c.added + c.added), std::string::npos);
    }
    EXPECT_EQ(jxDisconnect(h), 0);
  }
}

// An active window of the calling thread, which owns the driver's dialogs.
class ActiveWindow {
 public:
  ActiveWindow() {
    window = CreateWindowExA(0, "STATIC", "jxConnect owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200,
                             100, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    SetForegroundWindow(window);
    SetActiveWindow(window);
  }
  ~ActiveWindow() { DestroyWindow(window); }
  HWND window;
};

// "DLG" asks for the driver's dialog as a whole attribute only.
TEST(Connect, PromptModeComesFromTheDlgAttribute) {
  REQUIRE_FAKE_DRIVER();
  Library lib;
  ActiveWindow owner;
  ASSERT_NE(owner.window, nullptr);
  EXPECT_EQ(GetActiveWindow(), owner.window);
  struct Case {
    const char* name;
    const char* more;
    int completion;
  } cases[] = {
      {"dlg2", ";DLG=2", SQL_DRIVER_COMPLETE},
      {"dlg1", ";dlg=1", SQL_DRIVER_PROMPT},
      {"password", ";PWD=xdlg=1", SQL_DRIVER_NOPROMPT},
      {"none", "", SQL_DRIVER_NOPROMPT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDriver fake(std::string("jxconnect_prompt_") + c.name, "");
    int16_t h = jxConnect(fake.connect(c.more).c_str());
    ASSERT_GT(h, 0) << jxErrMsg();
    EXPECT_EQ(completionOf(fake), c.completion);
    EXPECT_EQ(jxDisconnect(h), 0);
  }
  FakeDriver cancelled("jxconnect_cancelled", "return SQLDriverConnect 100\n");
  EXPECT_EQ(jxConnect(cancelled.connect(";DLG=1").c_str()), 0);
  EXPECT_EQ(jxErr(), -4);
}

// The work-around sets the connection flag on a driver with the property (SQLite has
// it, the scripted driver has not) when the settings ask for it.
TEST(Connect, WorkAroundNeedsTheDriverProperty) {
  struct Case {
    const char* settings;
    bool fake;
    bool property, flag;
  } cases[] = {
      {"WorkArounds=1\r\n", false, true, true},
      {"WorkArounds=2\r\n", false, true, false},
      {nullptr, false, true, false},
      {"WorkArounds=1\r\n", true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.settings ? c.settings : "none") + (c.fake ? " fake" : " sqlite"));
    if (c.fake && !FakeDriver::available()) continue;
    Library lib(c.settings);
    FakeDriver fake("jxconnect_workaround", "");
    int16_t h = jxConnect(c.fake ? fake.connect().c_str() : "DSN=OrvanelTest");
    ASSERT_GT(h, 0) << jxErrMsg();
    cmg_capabilities* con = engineOf(h);
    ASSERT_NE(con, nullptr);
    EXPECT_EQ((con->flagsA & CMG_A_RANDOM_FETCH) != 0, c.property);
    EXPECT_EQ((con->connectionFlags & CMG_C_WORK_AROUND) != 0, c.flag);
    EXPECT_EQ(jxDisconnect(h), 0);
  }
}

// Driver tracing asked for by the trace word is switched on at connect.
TEST(Connect, DriverTracingAtConnect) {
  Library lib("TraceOptions=19\r\nTraceFile=dbapi_connect_drv_api.txt\r\n");
  int16_t h = jxConnect("DSN=OrvanelTest");
  ASSERT_GT(h, 0) << jxErrMsg();
  if (!FakeDriver::hostDir().empty()) {
    std::string host = FakeDriver::hostDir() + "/dbapi_connect_at_trace.log";
    std::string file = FakeDriver::winPath(host);
    DeleteFileA(file.c_str());
    EXPECT_EQ(jxSetDriverTracefile(h, host.c_str()), 0) << jxErrMsg();
    jxGetIsolationLevel(h);
    EXPECT_GT(fileSize(file), 0);  // traced since the connect
    DeleteFileA(file.c_str());
  }
  EXPECT_EQ(jxDisconnect(h), 0);
  DeleteFileA("dbapi_connect_drv_api.txt");
}

// The trace options switch the driver manager's tracing of every open connection.
TEST(Connect, DriverTracingFollowsTheTraceOptions) {
  Library lib;
  if (FakeDriver::hostDir().empty()) GTEST_SKIP() << "no ODBC folder";
  std::string host = FakeDriver::hostDir() + "/dbapi_connect_driver_trace.log";
  std::string file = FakeDriver::winPath(host);
  DeleteFileA(file.c_str());
  int16_t a = jxConnect("DSN=OrvanelTest"), b = jxConnect("DSN=OrvanelTest");
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  EXPECT_EQ(jxSetDriverTracefile(a, host.c_str()), 0) << jxErrMsg();
  EXPECT_EQ(jxSetDriverTracefile(b, host.c_str()), 0) << jxErrMsg();
  EXPECT_EQ(jxSetTraceOptions(16 | 3), 0) << jxErrMsg();
  jxGetIsolationLevel(a);
  long first = fileSize(file);
  EXPECT_GT(first, 0);
  jxGetIsolationLevel(b);
  long second = fileSize(file);
  EXPECT_GT(second, first);
  EXPECT_EQ(jxSetTraceOptions(3), 0);
  long off = fileSize(file);
  jxGetIsolationLevel(a);
  jxGetIsolationLevel(b);
  EXPECT_EQ(fileSize(file), off);
  EXPECT_EQ(jxDisconnect(a), 0);
  EXPECT_EQ(jxDisconnect(b), 0);
  DeleteFileA(file.c_str());
}

TEST(Disconnect, ActiveTransactionKeepsTheConnection) {
  Library lib;
  int16_t h = jxConnect("DSN=OrvanelTest");
  ASSERT_GT(h, 0) << jxErrMsg();
  cmg_capabilities* con = engineOf(h);
  ASSERT_NE(con, nullptr);
  con->transactionMode = 3;
  EXPECT_EQ(jxDisconnect(h), 4118);
  EXPECT_STREQ(jxErrMsg(),
               "You already have an active transaction.  Call jxCommit or jxRollback to end the active "
               "transaction.");
  con->transactionMode = 0;
  EXPECT_EQ(jxSetMaxRows(h, 3), 0);  // still usable
  EXPECT_EQ(jxDisconnect(h), 0);
}

// A connection whose handle another call holds is not closed under it.
TEST(Disconnect, AConnectionInUseIsBusy) {
  Library lib;
  int16_t h = jxConnect("DSN=OrvanelTest");
  ASSERT_GT(h, 0) << jxErrMsg();
  lib_handle* record = nullptr;
  ASSERT_EQ(blbConvertHdbc(h, &record), 0);
  libAddUse(record, 1);  // as a validation on another thread holds it
  EXPECT_EQ(jxDisconnect(h), 4165);
  EXPECT_NE(std::string(jxErrMsg()).find("('" + std::to_string(h) + "')"), std::string::npos) << jxErrMsg();
  EXPECT_EQ(jxSetDB(h, "x"), 4165);
  libAddUse(record, -1);
  EXPECT_EQ(jxDisconnect(h), 0);
}

// A statement call running on another thread keeps its connection from the calls that
// need it alone: its use is counted on the statement, and they count it there.
TEST(Disconnect, AStatementInUseMakesItsConnectionBusy) {
  Library lib;
  int16_t h = jxConnect("DSN=OrvanelTest");
  ASSERT_GT(h, 0) << jxErrMsg();
  int16_t stmt = jxSQLPrepare(h, "SELECT id FROM numbered");
  ASSERT_GT(stmt, 0) << jxErrMsg();
  lib_handle* record = nullptr;
  ASSERT_EQ(blbConvertHstmt(stmt, &record), 0);
  ASSERT_TRUE(libTakeIdle(record));  // as a validation on another thread holds it
  struct Case {
    const char* name;
    int16_t (*call)(int16_t);
  } cases[] = {{"jxDisconnect", jxDisconnect},
               {"jxSetDB", [](int16_t c) { return jxSetDB(c, "x"); }},
               {"jxCommit", jxCommit}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.call(h), 4165) << c.name;
    EXPECT_NE(std::string(jxErrMsg()).find("('" + std::to_string(h) + "')"), std::string::npos) << c.name;
  }
  libSetUse(record, 0);
  EXPECT_EQ(jxCommit(h), 4117) << jxErrMsg();  // past the busy test: no transaction
  EXPECT_EQ(jxEndSQL(stmt), 0) << jxErrMsg();
  EXPECT_EQ(jxDisconnect(h), 0) << jxErrMsg();
}

TEST(SetDB, FileDriverAndUse) {
  Library lib;
  int16_t h = jxConnect("DSN=OrvanelFiles");
  ASSERT_GT(h, 0) << jxErrMsg();
  char place[512] = "";
  ASSERT_EQ(cmgGetInfo(engineOf(h), CMG_INFO_DATABASE, place, sizeof place), 0);
  EXPECT_EQ(jxSetDB(h, "C:"), 0) << jxErrMsg();
  char again[512] = "";
  ASSERT_EQ(cmgGetInfo(engineOf(h), CMG_INFO_DATABASE, again, sizeof again), 0);
  EXPECT_EQ(toupper(static_cast<unsigned char>(again[0])), 'C') << again;
  EXPECT_EQ(jxSetDB(h, place), 0) << jxErrMsg();
  ASSERT_EQ(cmgGetInfo(engineOf(h), CMG_INFO_DATABASE, again, sizeof again), 0);
  EXPECT_STREQ(again, place);
  EXPECT_NE(jxSetDB(h, "Q:\\no such place"), 0);
  EXPECT_NE(jxSetDB(h, nullptr), 0);  // an error, not a crash
  EXPECT_NE(std::string(jxErrMsg()), "");
  EXPECT_EQ(jxDisconnect(h), 0);

  // A driver that switches databases by statement is sent "USE".
  REQUIRE_FAKE_DRIVER();
  OdbcIniKeys keys("OrvanelFake");
  keys.set("JxDatabaseDriver", "5");
  FakeDriver fake("jxconnect_use", "");
  h = jxConnect(fake.connect().c_str());
  ASSERT_GT(h, 0) << jxErrMsg();
  EXPECT_EQ(jxSetDB(h, "Other"), 0) << jxErrMsg();
  EXPECT_EQ(fake.count("SQLExecDirect stmt"), 1u) << fake.log();
  EXPECT_EQ(fake.count("USE \"Other\""), 1u) << fake.log();
  EXPECT_EQ(jxDisconnect(h), 0);
  FakeDriver refused("jxconnect_use_refused", "return SQLExecDirect -1 42000 911 [fake] no such database\n");
  h = jxConnect(refused.connect().c_str());
  ASSERT_GT(h, 0) << jxErrMsg();
  EXPECT_NE(jxSetDB(h, "Nowhere"), 0);
  EXPECT_NE(std::string(jxErrMsg()).find("no such database"), std::string::npos) << jxErrMsg();
  EXPECT_EQ(jxSetMaxRows(h, 1), 0);  // the connection is still usable
  EXPECT_EQ(jxDisconnect(h), 0);
}

// A connection made by a worker thread that ended without jxLibTerm does not keep the
// library started: the main thread's jxLibTerm ends it, connections and all.
TEST(Threads, AnEndedWorkerDoesNotKeepTheLibrary) {
  Library lib;
  int16_t mine = jxConnect("DSN=OrvanelTest");
  ASSERT_GT(mine, 0) << jxErrMsg();
  int16_t theirs = 0;
  std::thread worker([&] { theirs = jxConnect("DSN=OrvanelTest"); });
  worker.join();
  ASSERT_GT(theirs, 0);
  EXPECT_EQ(jxLibTerm(), 0);                   // the last user: the library ends
  EXPECT_EQ(jxDisconnect(mine), 4105);         // not started any more
  EXPECT_EQ(jxConnect("DSN=OrvanelTest"), 1);  // a fresh start with an empty table
  EXPECT_EQ(jxDisconnect(theirs), 4101);
}

// One thread's jxLibTerm leaves the other thread's connection working.
TEST(Threads, OneThreadsTermKeepsTheOthersConnection) {
  Library lib;
  int16_t mine = jxConnect("DSN=OrvanelTest");
  ASSERT_GT(mine, 0) << jxErrMsg();
  int16_t term = -1, status = -1;
  std::thread other([&] {
    int16_t h = jxConnect("DSN=OrvanelTest");
    status = h > 0 ? jxDisconnect(h) : -2;
    term = jxLibTerm();
  });
  other.join();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(term, 0);
  EXPECT_EQ(jxSetMaxRows(mine, 10), 0);
  EXPECT_EQ(jxGetMaxRows(mine), 10);
  EXPECT_EQ(jxDisconnect(mine), 0);
}

// A thread held in a prompting connect holds up nobody: another thread connects, reads
// an option and writes trace lines meanwhile.
TEST(Threads, APromptingConnectHoldsUpNoOtherThread) {
  REQUIRE_FAKE_DRIVER();
  Library lib;
  std::string release = FakeDriver::hostDir() + "/fake/jxconnect_release";
  DeleteFileA(FakeDriver::winPath(release).c_str());
  FakeDriver fake("jxconnect_waiting", "waitfor " + release + "\n");
  const char* trace = "dbapi_connect_threads.txt";
  DeleteFileA(trace);
  ASSERT_EQ(jxTraceOn(trace), 0);
  int16_t held = -1;
  std::thread prompting([&] { held = jxConnect(fake.connect(";DLG=2").c_str()); });
  struct Release {
    ~Release() {
      std::ofstream(FakeDriver::winPath(path)) << "go";
      thread->join();
    }
    std::string path;
    std::thread* thread;
  } releaseAtEnd{release, &prompting};
  for (int i = 0; i < 500 && fake.count("DriverCompletion") == 0; ++i) Sleep(10);
  EXPECT_EQ(fake.count("DriverCompletion 1"), 1u);
  int16_t other = jxConnect("DSN=OrvanelTest");
  EXPECT_GT(other, 0) << jxErrMsg();
  EXPECT_EQ(jxGetLoginTimeout(), 0);
  EXPECT_EQ(jxTraceUser("while prompting"), 0);
  EXPECT_EQ(fake.count("DriverWaited"), 0u);  // still held
  std::ofstream(FakeDriver::winPath(release)) << "go";
  for (int i = 0; i < 500 && fake.count("DriverWaited") == 0; ++i) Sleep(10);
  for (int i = 0; i < 500 && held < 0; ++i) Sleep(10);
  EXPECT_GT(held, 0);
  EXPECT_EQ(fake.count("DriverWaited found"), 1u);
  EXPECT_EQ(jxDisconnect(other), 0);
  EXPECT_EQ(jxDisconnect(held), 0);
  EXPECT_EQ(jxTraceOff(), 0);
  EXPECT_NE(readAll(trace).find("jxTraceUser (\"while prompting\")"), std::string::npos);
  DeleteFileA(trace);
  DeleteFileA(FakeDriver::winPath(release).c_str());
}

}  // namespace
