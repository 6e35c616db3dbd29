// The ODBC handles behind the library's records, used with direct ODBC calls; the
// driver's information (the scripted driver for 2-byte and refused items); and the
// adoption of a connection the test opened through odbc32.
#include "dbapi/jxdriver.h"
#include "dbapi/jxlib.h"

#include "fake_driver.h"
#include "jxlib_session.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <sql.h>
#include <sqlext.h>
#include <string.h>

#include <string>

namespace {

// Three columns and, in the test data, three rows; tests below count both.
const char kCustomers[] = "SELECT cust_id, name, city FROM customers ORDER BY cust_id";

// An ODBC environment and connection of the test's own, connected to connect (none:
// allocated only).
struct OwnConnection {
  // Works without the library, so that the tests have a handle the library did not make. Check
  // connected afterwards: a failed connect is not reported in any other way.
  explicit OwnConnection(const char* connect) {
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    // ODBC wants the version set before a connection is allocated on the environment. The version
    // is an integer passed in the pointer argument.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    if (connect) {
      // SQL_DRIVER_NOPROMPT makes an incomplete connection string fail rather than open a dialog
      // that would hang an unattended run.
      SQLRETURN rc = SQLDriverConnect(dbc, nullptr, (SQLCHAR*)connect, SQL_NTS, nullptr, 0, nullptr,
                                      SQL_DRIVER_NOPROMPT);
      connected = SQL_SUCCEEDED(rc);
    }
  }
  // Inside out, as ODBC requires: a connection must be disconnected before it is freed, and the
  // environment can go only after its connections.
  ~OwnConnection() {
    if (connected) SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
  }
  // The number of rows of table, read on this connection; -1 when the statement fails.
  long count(const char* table) {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt))) return -1;
    std::string sql = std::string("SELECT COUNT(*) FROM ") + table;
    long n = -1;
    SQLINTEGER value = 0;
    SQLLEN indicator = 0;
    // The steps stop at the first failure, so value is used only after a successful read and n
    // otherwise stays -1.
    if (SQL_SUCCEEDED(SQLExecDirect(stmt, (SQLCHAR*)sql.c_str(), SQL_NTS)) && SQL_SUCCEEDED(SQLFetch(stmt)) &&
        SQL_SUCCEEDED(SQLGetData(stmt, 1, SQL_C_SLONG, &value, 0, &indicator)))
      n = value;
    // Reached on success and on failure alike, so no statement is left open to hinder a later
    // disconnect.
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return n;
  }
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  bool connected = false;
};

// Asks the driver directly, giving an answer to hold against the library's. A failure comes back
// as "<failed>", which then shows up in the comparison.
std::string infoText(SQLHDBC dbc, SQLUSMALLINT type) {
  char text[256] = "";
  SQLSMALLINT length = 0;
  if (!SQL_SUCCEEDED(SQLGetInfo(dbc, type, text, sizeof text, &length))) return "<failed>";
  return text;
}

// Library is declared before Connection and is therefore destroyed after it. Tracing starts before
// the connection so that the file covers the getters.
TEST(DriverHandles, UsedWithDirectOdbcCallsAndTraced) {
  Library lib;
  const char* trace = "dbapi_driver_trace.txt";
  DeleteFileA(trace);
  ASSERT_EQ(jxTraceOn(trace), 0);
  Connection c;
  SQLHENV env = jxGetODBCHenv();
  EXPECT_NE(env, nullptr);
  SQLHDBC dbc = jxGetODBCHdbc(c.hdbc);
  ASSERT_NE(dbc, nullptr) << jxErrMsg();
  // The very handle the engine uses, not a second one, so direct ODBC calls act on the library's
  // connection.
  EXPECT_EQ(dbc, c.engine()->hdbc);
  EXPECT_EQ(infoText(dbc, SQL_DATA_SOURCE_NAME), "OrvanelTest");

  int16_t h = jxExecSQL(c.hdbc, kCustomers);
  ASSERT_GT(h, 0) << jxErrMsg();
  SQLHSTMT stmt = jxGetODBCHstmt(h);
  ASSERT_NE(stmt, nullptr) << jxErrMsg();
  SQLSMALLINT columns = 0;
  EXPECT_TRUE(SQL_SUCCEEDED(SQLNumResultCols(stmt, &columns)));
  EXPECT_EQ(columns, 3);
  // The statement is not left counted in use by the getter.
  EXPECT_EQ(jxFetchNext(h), 0) << jxErrMsg();
  EXPECT_EQ(jxEndSQL(h), 0);

  // Handles that are not of the kind asked for.
  struct Case {
    const char* name;
    // The getters run while the array is being filled, in the order written. The call with -3 is
    // thus the last, and the jxErr below belongs to it.
    bool gotNull;
  } cases[] = {
      {"hdbc of a statement number", jxGetODBCHdbc(h) == nullptr},
      {"hstmt of a connection", jxGetODBCHstmt(c.hdbc) == nullptr},
      {"hdbc of 0", jxGetODBCHdbc(0) == nullptr},
      {"hstmt of -3", jxGetODBCHstmt(-3) == nullptr},
  };
  for (const Case& k : cases) EXPECT_TRUE(k.gotNull) << k.name;
  EXPECT_EQ(jxErr(), 4101);
  EXPECT_EQ(jxTraceOff(), 0);

  // Read only after jxTraceOff, when the trace is finished.
  std::string text = readAll(trace);
  std::string H = std::to_string(c.hdbc), S = std::to_string(h);
  // Handle values change between runs, so the expected text stops at the opening bracket. Only the
  // refused call has a fixed result, the 0.
  for (std::string expected :
       {std::string("jxGetODBCHenv ()\r\njxGetODBCHenv returns ("),
        "jxGetODBCHdbc (" + H + ")\r\njxGetODBCHdbc returns (", "jxGetODBCHstmt (" + S + ")\r\njxGetODBCHstmt returns (",
        std::string("jxGetODBCHstmt (-3)\r\njxGetODBCHstmt returns (0)\r\n")})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  DeleteFileA(trace);
}

TEST(DriverHandles, CatalogueResultSetHasNoStatementHandle) {
  Library lib;
  Connection c;
  int16_t h = jxExecSQL(c.hdbc, kCustomers);
  ASSERT_GT(h, 0) << jxErrMsg();
  // Flagged as the library's catalogue result sets are.
  lib_handle* r = recordOf(h);
  ASSERT_NE(r, nullptr);
  // An ordinary statement is marked by hand, which tests the refusal without running a catalogue
  // query. The flag must come off again before the statement is used further.
  r->flags |= LIB_H_CATALOG;
  EXPECT_EQ(jxGetODBCHstmt(h), nullptr);
  EXPECT_EQ(jxErr(), 4133);
  EXPECT_NE(std::string(jxErrMsg()).find("Dictionary query is not allowed for this function."), std::string::npos)
      << jxErrMsg();
  // The complement is computed as an int, so it is cast back to the width of the flags.
  r->flags &= static_cast<uint16_t>(~LIB_H_CATALOG);
  // Released by the refusal: usable again.
  EXPECT_NE(jxGetODBCHstmt(h), nullptr) << jxErrMsg();
  EXPECT_EQ(jxEndSQL(h), 0);
}

TEST(DriverInfo, NumbersFromTheScriptedDriver) {
  REQUIRE_FAKE_DRIVER();
  Library lib;
  // One line per item, giving its width and value; the last line makes an item fail with a native
  // error of 77. The script has to be in place before the connection is opened.
  FakeDriver fake("jxdriver_info",
                  "info 30000 short -5\n"
                  "info 30001 short 7\n"
                  "info 30002 int 0x12345678\n"
                  "info 30003 int -9\n"
                  "return SQLGetInfo:30004 -1 HY096 77 [fake] item refused\n");
  Connection c(fake.connect(), 0);
  ASSERT_GT(c.hdbc, 0);
  struct Case {
    int16_t type;
    int32_t value;
  } cases[] = {{30000, -5}, {30001, 7}, {30002, 0x12345678}, {30003, -9}};
  for (const Case& k : cases) {
    // -5 answered in two bytes must be widened with its sign; read as unsigned it would come out
    // as 65531.
    EXPECT_EQ(jxGetODBCInfoLong(c.hdbc, k.type), k.value) << k.type;
    EXPECT_EQ(jxErr(), 0) << k.type << " " << jxErrMsg();
  }
  // 0 is the answer on failure but could also be a real value, so callers have to look at jxErr.
  EXPECT_EQ(jxGetODBCInfoLong(c.hdbc, 30004), 0);
  // Two numbers for one failure: jxErr gives the library's 4, and jxDBErr the driver's own 77.
  EXPECT_EQ(jxErr(), 4);
  EXPECT_EQ(jxDBErr(), 77);
  EXPECT_NE(std::string(jxErrMsg()).find("item refused"), std::string::npos) << jxErrMsg();
  // The connection stays usable.
  EXPECT_EQ(jxGetODBCInfoLong(c.hdbc, 30001), 7);
  EXPECT_EQ(jxGetODBCInfoLong(-1, 30001), 0);
  EXPECT_EQ(jxErr(), 4101);
  EXPECT_EQ(jxDisconnect(c.hdbc), 0) << jxErrMsg();
  // The number was given back just above, so c must not go on holding it.
  c.hdbc = 0;
}

TEST(DriverInfo, TextsIntoTheResultBufferAndTheCallersBuffer) {
  Library lib;
  Connection c;
  std::string own = infoText(jxGetODBCHdbc(c.hdbc), SQL_DBMS_NAME);
  const char* first = jxGetODBCInfoChar(c.hdbc, SQL_DBMS_NAME);
  ASSERT_NE(first, nullptr) << jxErrMsg();
  // Compared now, since the next call makes first unusable.
  EXPECT_EQ(std::string(first), own);
  // The second call replaces the first result: the thread's result buffer is a new one
  // of 1000 bytes holding the second answer.
  const char* second = jxGetODBCInfoChar(c.hdbc, SQL_DATA_SOURCE_NAME);
  ASSERT_NE(second, nullptr) << jxErrMsg();
  EXPECT_STREQ(second, "OrvanelTest");
  lib_thread* thread = static_cast<lib_thread*>(mdsGetPerThreadData(PTH_API_THREAD));
  ASSERT_NE(thread, nullptr);
  // The answer points into the thread's own buffer. The caller does not own it and must not free
  // it.
  EXPECT_EQ(thread->result, second);
  EXPECT_EQ(thread->resultSize, static_cast<uint32_t>(JX_ODBC_INFO_SIZE));
  EXPECT_EQ(jxGetODBCInfoChar(0, SQL_DATA_SOURCE_NAME), nullptr);
  EXPECT_EQ(jxErr(), 4101);

  char buffer[JX_ODBC_INFO_SIZE];
  memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(jxGetODBCInfoCharBuf(c.hdbc, SQL_DATA_SOURCE_NAME, buffer), 0) << jxErrMsg();
  EXPECT_STREQ(buffer, "OrvanelTest");
  // The bounded form cuts a longer answer to its room.
  char small[4];
  // Four bytes hold three characters and the terminator, hence "Orv".
  jxGetODBCInfoCharBounded(c.hdbc, SQL_DATA_SOURCE_NAME, small, sizeof small);
  EXPECT_STREQ(small, "Orv");
  EXPECT_NE(jxGetODBCInfoCharBuf(c.hdbc, SQL_DATA_SOURCE_NAME, nullptr), 0);
  EXPECT_EQ(jxGetODBCInfoCharBuf(-2, SQL_DATA_SOURCE_NAME, buffer), 4101);
  // The buffer held "OrvanelTest" until now: a refused connection number empties it, unlike the
  // conversion functions, which leave the caller's buffer alone.
  EXPECT_STREQ(buffer, "");
}

TEST(AdoptedConnection, RunsStatementsAndStaysTheProgramsAfterDisconnect) {
  Library lib;
  OwnConnection own("DSN=OrvanelTest");
  ASSERT_TRUE(own.connected);
  // The library gives the foreign handle a number of its own, used from here like that of any
  // other connection.
  int16_t hdbc = jxSetODBCHdbc(own.dbc);
  ASSERT_GT(hdbc, 0) << jxErrMsg();
  EXPECT_EQ(jxGetODBCHdbc(hdbc), own.dbc);
  // The library's own settings are not applied: auto update keeps the engine's default.
  cmg_capabilities* con = engineOf(hdbc);
  ASSERT_NE(con, nullptr);
  EXPECT_NE(con->autoUpdate, 1);
  int16_t h = jxExecSQL(hdbc, kCustomers);
  ASSERT_GT(h, 0) << jxErrMsg();
  int rows = 0;
  while (jxFetchNext(h) == 0) ++rows;
  // -5 marks the end of the rows. Without this check, a fetch that failed early would look like a
  // short result.
  EXPECT_EQ(jxErr(), -5);
  EXPECT_EQ(rows, 3);
  EXPECT_EQ(jxEndSQL(h), 0);
  // Gives up the library's number only; the ODBC connection behind it stays open for its owner.
  EXPECT_EQ(jxDisconnect(hdbc), 0) << jxErrMsg();
  EXPECT_EQ(jxGetODBCHdbc(hdbc), nullptr);
  // The test's own handle is still connected.
  EXPECT_EQ(own.count("customers"), 3);
}

TEST(AdoptedConnection, RefusedHandleLeavesItsNumberFree) {
  Library lib;
  // Opened and closed just to learn which number the library hands out next.
  int16_t first = jxConnect("DSN=OrvanelTest");
  ASSERT_GT(first, 0) << jxErrMsg();
  ASSERT_EQ(jxDisconnect(first), 0);
  // A valid handle that was allocated but never connected, so it is refused for a different reason
  // than null.
  OwnConnection unconnected(nullptr);
  struct Case {
    const char* name;
    SQLHDBC dbc;
  } cases[] = {{"null", SQL_NULL_HDBC}, {"never connected", unconnected.dbc}};
  for (const Case& k : cases) {
    EXPECT_EQ(jxSetODBCHdbc(k.dbc), 0) << k.name;
    EXPECT_NE(jxErr(), 0) << k.name;
    EXPECT_STRNE(jxErrMsg(), "") << k.name;
    int16_t next = jxConnect("DSN=OrvanelTest");
    // Had the refused handle kept its number, this connection would have been given another one.
    EXPECT_EQ(next, first) << k.name;
    // Returns the number, so the next case starts from the same state.
    EXPECT_EQ(jxDisconnect(next), 0);
  }
}

}  // namespace
