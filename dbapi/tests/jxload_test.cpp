// Writers through JXLIB.dll, each a process of its own (this program started again), on
// one table: each loops for a few seconds over transactions that read every row through
// a statement, put each row's number one higher, write it and commit; a refused call
// rolls the transaction back and the loop goes on. On SQLite reached by a connect string
// that names no wait of the driver's own, in both journal modes, and on PostgreSQL (its
// numbers kept as integers, text, long varchar and floats): no call waits past the busy
// bound, every failure is the database's refusal, and the rows went up once per commit.
#include "dbapi/jxlib.h"

#include "pg_support.h"
#include "testkit/owndatabase.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

const int kRows = 20;
// How long each writer loops: a few seconds, or "OV_LOAD_SECONDS" (a longer run by hand;
// the writers inherit it).
DWORD loopMs() {
  const char* seconds = getenv("OV_LOAD_SECONDS");
  const int n = seconds ? atoi(seconds) : 0;
  return n > 0 ? static_cast<DWORD>(n) * 1000 : 4000;
}
// The sizes of the two groups: 2 and 4, or "OV_LOAD_WRITERS" as "3,4" (by hand).
void groupSizes(int* first, int* second) {
  *first = 2;
  *second = 4;
  const char* sizes = getenv("OV_LOAD_WRITERS");
  if (sizes && sscanf(sizes, "%d,%d", first, second) != 2) *first = 2, *second = 4;
}
// The product's busy bound: the sources here set no "JxBusyTimeout".
const double kBoundMs = 5000;
const char kConnectVariable[] = "OV_LOAD_CONNECT";
const char kTableVariable[] = "OV_LOAD_TABLE";
const char kResultVariable[] = "OV_LOAD_RESULT";
const char kEventsVariable[] = "OV_LOAD_EVENTS";
const char kIsolationVariable[] = "OV_LOAD_ISOLATION";
// PostgreSQL at the serializable level refuses a write of a row another transaction
// changed since it was read; at its default level the library's write refuses it (the
// row, read again under FOR UPDATE before the write, differs from the row as read).
const int16_t kSerializable = 8;

struct Tally {
  int committed = 0;
  int refused = 0;  // the database would not have the write now: rolled back
  int other = 0;    // anything else: a fault
  double longestMs = 0;
  std::string longestCall = "-";
  std::string firstOther = "-";
  std::string firstRefusal = "-";
};

// The texts of a refusal: SQLite's held database; PostgreSQL's lock and serialization
// failures; the library's own word for a row another writer changed since it was read.
bool isRefusal(const std::string& text) {
  for (const char* word : {"database is locked", "could not serialize", "deadlock detected", "lock timeout",
                           "modified or deleted by another user"})
    if (text.find(word) != std::string::npos) return true;
  return false;
}

double nowMs() {
  LARGE_INTEGER t, f;
  QueryPerformanceCounter(&t);
  QueryPerformanceFrequency(&f);
  return 1000.0 * static_cast<double>(t.QuadPart) / static_cast<double>(f.QuadPart);
}

// Runs one call of the library, keeping the longest.
class Timed {
 public:
  explicit Timed(Tally* t) : t_(t) {}
  template <class Call>
  int32_t operator()(const char* name, Call call) {
    const double start = nowMs();
    const int32_t result = call();
    const double took = nowMs() - start;
    if (took > t_->longestMs) {
      t_->longestMs = took;
      t_->longestCall = name;
    }
    return result;
  }

 private:
  Tally* t_;
};

std::string message() {
  const char* m = jxErrMsg();
  std::string text = m ? m : "<no message>";
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return text;
}

// One transaction; its failure's message into *failure.
bool oneRound(int16_t hdbc, const std::string& table, Timed& timed, std::string* failure) {
  if (timed("jxBeginTran", [&] { return jxBeginTran(hdbc); })) {
    *failure = message();
    return false;
  }
  const std::string select = "SELECT id, n FROM " + table + " ORDER BY id";
  int16_t h = static_cast<int16_t>(timed("jxExecSQL", [&] { return jxExecSQL(hdbc, select.c_str()); }));
  bool ok = h > 0;
  for (int row = 0; ok && row < kRows; ++row) {
    ok = timed("jxFetchNext", [&] { return jxFetchNext(h); }) == 0;
    const int32_t n = ok ? jxValLong(h, 2) : 0;
    ok = ok && timed("jxPutLong", [&] { return jxPutLong(h, 2, n + 1); }) == 0;
    ok = ok && timed("jxRecUpdate", [&] { return jxRecUpdate(h); }) == 0;
  }
  ok = ok && timed("jxCommit", [&] { return jxCommit(hdbc); }) == 0;
  if (!ok) {
    *failure = message();
    timed("jxRollback", [&] { return jxRollback(hdbc); });
  }
  if (h > 0) timed("jxEndSQL", [&] { return jxEndSQL(h); });
  return ok;
}

// The loop of one writer process; the events tell the starter that it is connected and
// it when to begin.
Tally writeFor(const std::string& connect, const std::string& table, int16_t isolation, HANDLE ready,
               HANDLE go) {
  Tally t;
  Timed timed(&t);
  const int16_t hdbc = jxConnect(connect.c_str());
  const bool connected = hdbc > 0 && (!isolation || jxSetIsolationLevel(hdbc, isolation) == 0);
  if (ready) ReleaseSemaphore(ready, 1, nullptr);
  if (!connected) {
    t.other = 1;
    t.firstOther = "connect: " + message();
    return t;
  }
  if (go) WaitForSingleObject(go, 60000);
  const double end = nowMs() + loopMs();
  while (nowMs() < end) {
    std::string failure;
    if (oneRound(hdbc, table, timed, &failure)) {
      ++t.committed;
    } else if (isRefusal(failure)) {
      if (!t.refused) t.firstRefusal = failure;
      ++t.refused;
    } else {
      if (!t.other) t.firstOther = failure;
      ++t.other;
    }
  }
  jxDisconnect(hdbc);
  return t;
}

std::string ownPath() {
  char path[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, path, sizeof path);
  return path;
}

bool run(int16_t hdbc, const std::string& text) {
  const int16_t h = jxExecSQL(hdbc, text.c_str());
  if (h > 0) jxEndSQL(h);
  return h > 0;
}

// The type of the column the writers count up in, unless a group names another.
const char kIntegerColumn[] = "INTEGER NOT NULL";

// A group of writers on one table, started together; the rows' counts are kept in a
// column of the type given.
struct Group {
  std::string name, connect, table;
  int writers;
  int16_t isolation;
  std::string column = kIntegerColumn;
  std::vector<PROCESS_INFORMATION> processes;
  std::vector<std::string> results;
};

std::string scalar(int16_t hdbc, const std::string& text) {
  const int16_t h = jxExecSQL(hdbc, text.c_str());
  if (h <= 0) return "<" + message() + ">";
  const char* v = jxFetchNext(h) == 0 ? jxValChar(h, 1, "", 0) : nullptr;
  std::string value = v ? v : "<none>";
  jxEndSQL(h);
  return value;
}

bool prepareTable(const Group& g, const char* journalMode) {
  const int16_t hdbc = jxConnect(g.connect.c_str());
  if (hdbc <= 0) {
    ADD_FAILURE() << g.name << ": " << message();
    return false;
  }
  bool ok = true;
  if (journalMode) {
    ok = run(hdbc, std::string("PRAGMA journal_mode=") + journalMode);
    EXPECT_EQ(scalar(hdbc, "SELECT journal_mode FROM pragma_journal_mode"), journalMode) << g.name;
  }
  ok = ok && run(hdbc, "DROP TABLE IF EXISTS " + g.table) &&
       run(hdbc, "CREATE TABLE " + g.table + "(id INTEGER PRIMARY KEY, n " + g.column + ")");
  for (int i = 1; ok && i <= kRows; ++i)
    ok = run(hdbc, "INSERT INTO " + g.table + " VALUES(" + std::to_string(i) + ", '0')");
  if (!ok) ADD_FAILURE() << g.name << ": " << message();
  jxDisconnect(hdbc);
  return ok;
}

// Starts the writers of every group at once and checks each group's outcome.
void runGroups(std::vector<Group>& groups, const char* journalMode) {
  for (const Group& g : groups)
    if (!prepareTable(g, journalMode)) return;
  int total = 0;
  for (const Group& g : groups) total += g.writers;
  const std::string tag = std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount());
  const std::string readyName = "OvLoadReady-" + tag, goName = "OvLoadGo-" + tag;
  HANDLE ready = CreateSemaphoreA(nullptr, 0, total, readyName.c_str());
  HANDLE go = CreateEventA(nullptr, TRUE, FALSE, goName.c_str());
  ASSERT_TRUE(ready && go);
  char tempDir[MAX_PATH] = "";
  GetTempPathA(sizeof tempDir, tempDir);
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE quiet = CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(quiet, INVALID_HANDLE_VALUE);
  for (Group& g : groups) {
    for (int w = 0; w < g.writers; ++w) {
      char resultFile[MAX_PATH] = "";
      GetTempFileNameA(tempDir, "ldw", 0, resultFile);
      g.results.push_back(resultFile);
      SetEnvironmentVariableA(kConnectVariable, g.connect.c_str());
      SetEnvironmentVariableA(kTableVariable, g.table.c_str());
      SetEnvironmentVariableA(kResultVariable, resultFile);
      SetEnvironmentVariableA(kEventsVariable, (readyName + "|" + goName).c_str());
      SetEnvironmentVariableA(kIsolationVariable, std::to_string(g.isolation).c_str());
      std::string command = "\"" + ownPath() + "\" --gtest_filter=LoadWriters.Writer";
      // The writers' own test output goes nowhere: the test's watchdog would take a
      // writer's result line for this program's.
      STARTUPINFOA si{};
      si.cb = sizeof si;
      si.dwFlags = STARTF_USESTDHANDLES;
      si.hStdInput = si.hStdOutput = si.hStdError = quiet;
      PROCESS_INFORMATION pi{};
      const BOOL started =
          CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
      EXPECT_TRUE(started) << g.name << ": " << GetLastError();
      if (started) g.processes.push_back(pi);
    }
  }
  for (const char* v : {kConnectVariable, kTableVariable, kResultVariable, kEventsVariable, kIsolationVariable})
    SetEnvironmentVariableA(v, nullptr);
  // Every writer connected (or failed to) before any begins.
  for (int i = 0; i < total; ++i)
    if (WaitForSingleObject(ready, 30000) != WAIT_OBJECT_0) break;
  SetEvent(go);
  // A guard against a hang: well past the loop and a call of the bound at its end.
  const DWORD deadline = GetTickCount() + loopMs() + 30000;
  for (Group& g : groups) {
    for (PROCESS_INFORMATION& pi : g.processes) {
      const DWORD left = deadline - GetTickCount();
      const DWORD waited = WaitForSingleObject(pi.hProcess, static_cast<int32_t>(left) > 0 ? left : 0);
      if (waited != WAIT_OBJECT_0) {
        TerminateProcess(pi.hProcess, 1);
        ADD_FAILURE() << g.name << ": a writer never finished";
      }
      CloseHandle(pi.hThread);
      CloseHandle(pi.hProcess);
    }
  }
  CloseHandle(ready);
  CloseHandle(go);
  CloseHandle(quiet);

  for (Group& g : groups) {
    int committed = 0, refused = 0;
    for (const std::string& file : g.results) {
      Tally t;
      std::ifstream in(file);
      const bool read = static_cast<bool>(in >> t.committed >> t.refused >> t.other >> t.longestMs >> t.longestCall);
      std::getline(in, t.firstOther);
      std::getline(in, t.firstOther);
      std::getline(in, t.firstRefusal);
      in.close();
      DeleteFileA(file.c_str());
      EXPECT_TRUE(read) << g.name << ": no result from a writer";
      if (!read) continue;
      printf("%s: committed %d, refused %d (first: %s), other %d, longest %.0f ms (%s)\n", g.name.c_str(),
             t.committed, t.refused, t.firstRefusal.c_str(), t.other, t.longestMs, t.longestCall.c_str());
      EXPECT_EQ(t.other, 0) << g.name << ": " << t.firstOther;
      EXPECT_LT(t.longestMs, kBoundMs + 1000) << g.name << ": " << t.longestCall;
      committed += t.committed;
      refused += t.refused;
    }
    EXPECT_GT(committed, 0) << g.name;
    // Nothing lost, nothing written twice: every row went up once per commit. A count kept
    // as text or a float is compared as the number it stands for.
    const int16_t hdbc = jxConnect(g.connect.c_str());
    ASSERT_GT(hdbc, 0) << message();
    const bool integer = g.column == kIntegerColumn;
    const std::string n = integer ? "n" : "CAST(n AS NUMERIC)";
    const std::string sum = scalar(hdbc, "SELECT SUM(" + n + ") FROM " + g.table);
    printf("%s: %d writers, %d commits, %d refusals, %d increments lost\n", g.name.c_str(), g.writers, committed,
           refused, kRows * committed - atoi(sum.c_str()));
    EXPECT_EQ(scalar(hdbc, "SELECT COUNT(*) FROM " + g.table + " WHERE " + n + " = " + std::to_string(committed)),
              std::to_string(kRows))
        << g.name << ": " << committed << " commits";
    EXPECT_EQ(sum, std::to_string(kRows * committed)) << g.name;
    run(hdbc, "DROP TABLE IF EXISTS " + g.table);
    jxDisconnect(hdbc);
  }
}

}  // namespace

// Run by the groups' tests as each writer.
TEST(LoadWriters, Writer) {
  const char* connect = getenv(kConnectVariable);
  const char* table = getenv(kTableVariable);
  const char* result = getenv(kResultVariable);
  const char* events = getenv(kEventsVariable);
  if (!connect || !table || !result || !events) GTEST_SKIP() << "a writer of the tests below";
  const std::string names = events;
  const size_t bar = names.find('|');
  HANDLE ready = OpenSemaphoreA(SEMAPHORE_MODIFY_STATE, FALSE, names.substr(0, bar).c_str());
  HANDLE go = OpenEventA(SYNCHRONIZE, FALSE, names.substr(bar + 1).c_str());
  const char* isolation = getenv(kIsolationVariable);
  const Tally t = writeFor(connect, table, static_cast<int16_t>(isolation ? atoi(isolation) : 0), ready, go);
  if (ready) CloseHandle(ready);
  if (go) CloseHandle(go);
  jxLibTerm();
  std::ofstream out(result);
  out << t.committed << " " << t.refused << " " << t.other << " " << t.longestMs << " " << t.longestCall << "\n"
      << t.firstOther << "\n"
      << t.firstRefusal << "\n";
}

TEST(LoadWriters, TwoAndFourWritersNeverWaitPastTheBound) {
  if (getenv(kConnectVariable)) GTEST_SKIP() << "this is a writer";
  // SQLite through the driver by name: no data source, so no wait of the driver's own
  // is set anywhere. Rollback journal, then write-ahead log.
  int small = 2, large = 4;
  groupSizes(&small, &large);
  const std::string smallName = std::to_string(small) + " writers", largeName = std::to_string(large) + " writers";
  for (const char* mode : {"delete", "wal"}) {
    testkit::OwnDatabase one("loadA"), other("loadB");
    const std::string sqlite = std::string("SQLite ") + mode + ", ";
    std::vector<Group> groups = {
        {sqlite + smallName, "DRIVER=SQLite3;Database=" + one.HostPath(), "load_rows", small, 0},
        {sqlite + largeName, "DRIVER=SQLite3;Database=" + other.HostPath(), "load_rows", large, 0},
    };
    runGroups(groups, mode);
  }
  if (PostgresServer::available()) {
    const std::string tag = std::to_string(GetCurrentProcessId());
    std::vector<Group> groups = {
        {"PostgreSQL, " + smallName, POSTGRES_DSN, "load_rowsA_" + tag, small, kSerializable},
        {"PostgreSQL, " + largeName, POSTGRES_DSN, "load_rowsB_" + tag, large, kSerializable},
    };
    runGroups(groups, nullptr);
  }
  jxLibTerm();
}

// Two writers on PostgreSQL at its default level (read committed, no level set), as a
// program connects to "OrvanelPostgres": a write of a row the other changed since it was
// read is refused with "modified or deleted by another user" and rolled back; no
// increment is lost, so every row went up once per commit.
TEST(LoadWriters, PostgresDefaultLevelLosesNothing) {
  if (getenv(kConnectVariable)) GTEST_SKIP() << "this is a writer";
  REQUIRE_POSTGRES();
  // A name in lower case, as PostgreSQL keeps it: the library finds the table's primary key
  // by it, and so writes the rows by their key (a name the catalogue does not find makes
  // every column a key, which would hide a write that goes by the key alone).
  const std::string tag = std::to_string(GetCurrentProcessId());
  std::vector<Group> groups = {{"PostgreSQL default level, 2 writers", POSTGRES_DSN, "load_rows_d_" + tag, 2, 0}};
  runGroups(groups, nullptr);
  jxLibTerm();
}

// The same on columns of the types a write once compared only by key: "text",
// "varchar(1000)" and "float8", each counted up by two writers at once. Every increment
// of a committed round is in the table; a write of a row the other changed since it was
// read is refused ("modified or deleted by another user") and its round rolled back.
TEST(LoadWriters, PostgresDefaultLevelLosesNoTextFloatOrLongVarchar) {
  if (getenv(kConnectVariable)) GTEST_SKIP() << "this is a writer";
  REQUIRE_POSTGRES();
  const std::string tag = std::to_string(GetCurrentProcessId());
  std::vector<Group> groups;
  for (const char* type : {"text", "varchar(1000)", "float8"}) {
    Group g{std::string("PostgreSQL default level, ") + type + ", 2 writers", POSTGRES_DSN,
            std::string("load_") + (type[0] == 'v' ? "varchar" : type) + "_" + tag, 2, 0};
    g.column = std::string(type) + " NOT NULL";
    groups.push_back(g);
  }
  runGroups(groups, nullptr);
  jxLibTerm();
}
