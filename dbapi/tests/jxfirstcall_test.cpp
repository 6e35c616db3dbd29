// A program's first call, through JXLIB.dll's exports: each function that may come
// first makes the library's records and answers for itself (a bad handle gives 4101, a
// missing name the engine's message), never 4105; the others find nothing, answer 4105
// and make nothing. Before each case the library is ended on this thread.
#include "dbapi/jxdriver.h"
#include "dbapi/jxlib.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string.h>

#include <string>

namespace {

const int16_t kNoTask = 4105;

// Ends the library, and shows that no task record is left: a call that may not create
// one answers 4105 and jxErr agrees.
void endLibrary() {
  for (int i = 0; i < 4; ++i) jxLibTerm();
  ASSERT_EQ(jxDisconnect(1), kNoTask);
  ASSERT_EQ(jxErr(), kNoTask);
}

std::string tempFile(const char* name) {
  char dir[MAX_PATH];
  GetTempPathA(sizeof dir, dir);
  return std::string(dir) + name;
}

// A first call; it answers its status (or jxErr after it, for a value function).
struct FirstCall {
  const char* name;
  int16_t (*call)();
};

int16_t statusOfValue(bool ok) { return ok ? 0 : jxErr(); }

const FirstCall kFirstCalls[] = {
    {"jxConnect",
     [] {
       int16_t h = jxConnect("DSN=OrvanelTest");
       int16_t status = statusOfValue(h > 0);
       if (h > 0) jxDisconnect(h);
       return status;
     }},
    {"jxTraceOn",
     [] {
       std::string path = tempFile("dbapi_firstcall_trace.txt");
       int16_t status = jxTraceOn(path.c_str());
       jxTraceOff();
       DeleteFileA(path.c_str());
       return status;
     }},
    {"jxSetTraceOptions", [] { return jxSetTraceOptions(3); }},
    {"jxGetTraceOptions", [] { return statusOfValue(jxGetTraceOptions() == 3); }},
    {"jxTraceUser", [] { return jxTraceUser("first"); }},
    {"jxSources", [] { return statusOfValue(jxSources(0) > 0); }},
    {"jxDatabases", [] { return statusOfValue(jxDatabases(0) > 0); }},
    {"jxSetDB", [] { return jxSetDB(0, "main"); }},
    {"jxTables", [] { return statusOfValue(jxTables(0, nullptr, nullptr, nullptr, 0) > 0); }},
    {"jxColumns", [] { return statusOfValue(jxColumns(0, "t") > 0); }},
    {"jxProcedureColumns", [] { return statusOfValue(jxProcedureColumns(0, "p") > 0); }},
    {"jxTypeInfo", [] { return statusOfValue(jxTypeInfo(0) > 0); }},
    {"jxGetODBCHenv", [] { return statusOfValue(jxGetODBCHenv() != nullptr); }},
    {"jxSetODBCHdbc", [] { return statusOfValue(jxSetODBCHdbc(nullptr) > 0); }},
    {"jxQryOpenQueryFile", [] { return statusOfValue(jxQryOpenQueryFile(nullptr) > 0); }},
    {"jxVerNum", [] { return statusOfValue(jxVerNum() != nullptr); }},
    {"jxVerNumBuf",
     [] {
       char buffer[16];
       return jxVerNumBuf(buffer);
     }},
    {"jxBinToHex",
     [] { return statusOfValue(jxBinToHex(reinterpret_cast<const unsigned char*>("A"), 1) != nullptr); }},
    {"jxBinToHexBuf",
     [] {
       char out[3];
       return jxBinToHexBuf(out, reinterpret_cast<const unsigned char*>("A"), 1);
     }},
    {"jxHexToBin", [] { return statusOfValue(jxHexToBin("41", 2) != nullptr); }},
    {"jxHexToBinBuf",
     [] {
       unsigned char out[2];
       return jxHexToBinBuf(out, "41", 2);
     }},
    {"jxCharToDateBuf",
     [] {
       char out[27];
       return jxCharToDateBuf(out, "1999-07-04", "YYYY-MM-DD");
     }},
};

// Calls that may not be first: each answers 4105 and leaves no record behind.
struct LaterCall {
  const char* name;
  int16_t (*call)();
};
const LaterCall kLaterCalls[] = {
    {"jxDisconnect", [] { return jxDisconnect(1); }},
    {"jxTraceOff", [] { return statusOfValue(jxTraceOff() == 0); }},
    {"jxSetDriverTracefile", [] { return jxSetDriverTracefile(1, "x"); }},
    {"jxEndSQL", [] { return jxEndSQL(1); }},
    {"jxFetchNext", [] { return jxFetchNext(1); }},
    {"jxValLong", [] { return statusOfValue(jxValLong(1, 1) != 0); }},
};

}  // namespace

TEST(Frame, FirstCalls) {
  for (const FirstCall& c : kFirstCalls) {
    endLibrary();
    int16_t status = c.call();
    EXPECT_NE(status, kNoTask) << c.name;
    EXPECT_NE(jxErr(), kNoTask) << c.name << ": " << (jxErrMsg() ? jxErrMsg() : "<null>");
  }

  // The data sources as the first call list the test's own.
  endLibrary();
  int16_t sources = jxSources(0);
  ASSERT_GT(sources, 0) << jxErr();
  bool found = false;
  while (jxFetchNext(sources) == 0) {
    const char* name = jxValChar(sources, 1, nullptr, 0);
    if (name && strcmp(name, "OrvanelTest") == 0) found = true;
  }
  EXPECT_TRUE(found);
  jxEndSQL(sources);

  endLibrary();
  const char* version = jxVerNum();
  ASSERT_NE(version, nullptr) << jxErr();
  EXPECT_STREQ(version, "2.0.3");
  endLibrary();
  char buffer[16] = "";
  EXPECT_EQ(jxVerNumBuf(buffer), 0);
  EXPECT_STREQ(buffer, "2.0.3");

  for (const LaterCall& c : kLaterCalls) {
    endLibrary();
    c.call();
    EXPECT_EQ(jxErr(), c.name == std::string("jxTraceOff") ? 4101 : kNoTask) << c.name;
    // Nothing was made: the next such call still finds no task.
    EXPECT_EQ(jxDisconnect(1), kNoTask) << c.name;
  }
  jxLibTerm();
}

// jxTraceOff with no records of the library has nothing to switch off: 4101, and the
// error functions tell it without making a record.
TEST(Trace, OffWithoutRecords) {
  endLibrary();
  EXPECT_EQ(jxTraceOff(), 4101);
  EXPECT_EQ(jxErr(), 4101);
  EXPECT_EQ(jxErr(), 4101);
  const char* message = jxErrMsg();
  ASSERT_NE(message, nullptr);
  EXPECT_STREQ(message, "The connection, statement, or query handle you provided is not valid.");
  char buffer[512] = "old";
  EXPECT_EQ(jxErrMsgBuf(buffer), 4101);
  EXPECT_STREQ(buffer, message);
  // The next call that finds no records replaces it.
  EXPECT_EQ(jxDisconnect(1), 4105);
  EXPECT_EQ(jxErr(), 4105);
  EXPECT_EQ(jxErrMsg(), nullptr);
}
