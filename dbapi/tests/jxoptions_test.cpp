// The options of connections through JXLIB.dll's exports: each setter with its getter,
// the engine's "none" read as 0, the select-option groups and the one-statement
// options, and their trace texts.
#include "dbapi/jxlib.h"

#include "libhandle.h"

#include "fake_driver.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// The library started without a settings file, with one connection to dsn.
class Connected {
 public:
  // Terminating the library first drops whatever an earlier test left loaded, so the connection
  // starts it afresh. The call with three nulls flushes the cached copy of the settings file
  // before the file is deleted. A failed connect only records a failure here, which is why each
  // test asserts on hdbc before going on.
  explicit Connected(const std::string& dsn) : path_(windowsFile()) {
    jxLibTerm();
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, path_.c_str());
    DeleteFileA(path_.c_str());
    hdbc = jxConnect(dsn.c_str());
    EXPECT_GT(hdbc, 0) << jxErrMsg();
  }
  // The connection is closed before the library is terminated, and only if the connect gave a
  // positive handle.
  ~Connected() {
    if (hdbc > 0) {
      EXPECT_EQ(jxDisconnect(hdbc), 0);
    }
    jxLibTerm();
  }
  // Looks up the engine's record behind the handle, so that a test can check what a setter really
  // stored. It gives null when the handle does not convert; the tests dereference the result
  // unchecked, so they assert hdbc first.
  cmg_capabilities* engine() const {
    lib_handle* record = nullptr;
    return blbConvertHdbc(hdbc, &record) == 0 && record ? record->engine : nullptr;
  }
  int16_t hdbc = 0;

 private:
  static std::string windowsFile() {
    char dir[MAX_PATH];
    GetWindowsDirectoryA(dir, sizeof dir);
    return std::string(dir) + "\\JXLIB.INI";
  }
  std::string path_;
};

// Binary mode keeps the "\r\n" line ends that the expected trace text spells out. A file that
// cannot be opened reads as an empty string.
std::string readAll(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Options, EachSetterWithItsGetter) {
  Connected c("DSN=OrvanelTest");
  ASSERT_GT(c.hdbc, 0);
  int16_t h = c.hdbc;
  // One signature for all the options: lambdas without captures convert to function pointers, and
  // narrow or widen where a setter or getter uses int16_t. "value" is what is set and "read" what
  // the getter must then return, for example -1 set and 0 read for the query timeout.
  struct Case {
    const char* name;
    int16_t (*set)(int16_t, int32_t);
    int32_t (*get)(int16_t);
    int32_t value, read;
  } cases[] = {
      {"query timeout", [](int16_t d, int32_t v) { return jxSetQueryTimeout(d, v); }, jxGetQueryTimeout, 30,
       30},
      {"query timeout none", [](int16_t d, int32_t v) { return jxSetQueryTimeout(d, v); }, jxGetQueryTimeout,
       -1, 0},
      {"query timeout negative", [](int16_t d, int32_t v) { return jxSetQueryTimeout(d, v); },
       jxGetQueryTimeout, -5, -5},
      {"max rows", [](int16_t d, int32_t v) { return jxSetMaxRows(d, v); }, jxGetMaxRows, 100, 100},
      {"max rows none", [](int16_t d, int32_t v) { return jxSetMaxRows(d, v); }, jxGetMaxRows, -1, 0},
      {"max rows negative", [](int16_t d, int32_t v) { return jxSetMaxRows(d, v); }, jxGetMaxRows, -7, -7},
      {"lock options", [](int16_t d, int32_t v) { return jxSetLockOptions(d, int16_t(v)); },
       [](int16_t d) { return int32_t(jxGetLockOptions(d)); }, 3, 3},
      {"auto update 2", [](int16_t d, int32_t v) { return jxSetAutoUpdate(d, int16_t(v)); },
       [](int16_t d) { return int32_t(jxGetAutoUpdate(d)); }, 2, 2},
      {"auto update 7", [](int16_t d, int32_t v) { return jxSetAutoUpdate(d, int16_t(v)); },
       [](int16_t d) { return int32_t(jxGetAutoUpdate(d)); }, 7, 0},
      {"auto update -1", [](int16_t d, int32_t v) { return jxSetAutoUpdate(d, int16_t(v)); },
       [](int16_t d) { return int32_t(jxGetAutoUpdate(d)); }, -1, 0},
      {"table caching", [](int16_t d, int32_t v) { return jxSetTableCaching(d, int16_t(v)); },
       [](int16_t d) { return int32_t(jxGetTableCaching(d)); }, 3, 3},
  };
  // All cases run on the same connection, so an option keeps the value of its last case when the
  // loop ends.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(k.set(h, k.value), 0) << jxErrMsg();
    EXPECT_EQ(k.get(h), k.read);
    // A getter may rightly return a negative number such as -5, so the error status is what shows
    // that the call succeeded.
    EXPECT_EQ(jxErr(), 0);
  }
  // This relies on "max rows negative" being the last of the max rows cases; as an unsigned 32-bit
  // number -7 is 0xFFFFFFF9.
  EXPECT_EQ(c.engine()->maxRows, 0xFFFFFFF9u);  // -7 reached the engine unchanged
  // The login timeout takes no connection handle, so it does not fit the table above. It is set
  // back to 0 at the end.
  EXPECT_EQ(jxSetLoginTimeout(12), 0);
  EXPECT_EQ(jxGetLoginTimeout(), 12);
  EXPECT_EQ(jxSetLoginTimeout(-3), 0);
  EXPECT_EQ(jxGetLoginTimeout(), -3);
  EXPECT_EQ(jxSetLoginTimeout(0), 0);
  // A null cache file name makes a temporary file; a bad caching mode is the engine's error.
  EXPECT_EQ(jxSetCacheFileName(h, nullptr), 0) << jxErrMsg();
  EXPECT_NE(jxSetTableCaching(h, 99), 0);
  EXPECT_GT(jxGetIsolationLevel(h), 0) << jxErrMsg();
}

TEST(Options, TraceTexts) {
  Connected c("DSN=OrvanelTest");
  ASSERT_GT(c.hdbc, 0);
  const char* trace = "dbapi_options_trace.txt";
  // A trace left by an earlier run must not be able to satisfy the searches below.
  DeleteFileA(trace);
  ASSERT_EQ(jxTraceOn(trace), 0);
  int16_t h = c.hdbc;
  // The order of these calls is the order of the expected text, which is searched for as one
  // unbroken piece; a call added or moved here needs the same change there.
  jxSetLoginTimeout(5);
  jxGetLoginTimeout();
  jxSetQueryTimeout(h, 7);
  jxGetQueryTimeout(h);
  jxSetTableCaching(h, 3);
  jxGetTableCaching(h);
  jxSetCacheFileName(h, "secret.tmp");
  jxSetMaxRows(h, 9);
  jxGetMaxRows(h);
  jxSetLockOptions(h, 1);
  jxGetLockOptions(h);
  jxSetAutoUpdate(h, 1);
  jxGetAutoUpdate(h);
  jxSetSelectOptions(h, 0);
  jxGetSelectOptions(h);
  jxSetOneHstmtPerHdbcOptions(h, 0);
  jxGetOneHstmtPerHdbcOptions(h);
  jxTraceOff();
  std::string H = std::to_string(h);
  // Each call leaves two lines, its arguments and then its result. The setter of the cache file
  // name shows only the handle. The text stops at "returns (" because the select options read here
  // are whatever the connection started with.
  std::string expected =
      "jxSetLoginTimeout (5)\r\njxSetLoginTimeout returns (0)\r\n"
      "jxGetLoginTimeout ()\r\njxGetLoginTimeout returns (5)\r\n"
      "jxSetQueryTimeout (" +
      H +
      ", 7)\r\njxSetQueryTimeout returns (0)\r\n"
      "jxGetQueryTimeout (" +
      H +
      ")\r\njxGetQueryTimeout returns (7)\r\n"
      "jxSetTableCaching (" +
      H +
      ", 3)\r\njxSetTableCaching returns (0)\r\n"
      "jxGetTableCaching (" +
      H +
      ")\r\njxGetTableCaching returns (3)\r\n"
      "jxSetCacheFileName (" +
      H +
      ")\r\njxSetCacheFileName returns (0)\r\n"
      "jxSetMaxRows (" +
      H +
      ", 9)\r\njxSetMaxRows returns (0)\r\n"
      "jxGetMaxRows (" +
      H +
      ")\r\njxGetMaxRows returns (9)\r\n"
      "jxSetLockOptions (" +
      H +
      ", 1)\r\njxSetLockOptions returns (0)\r\n"
      "jxGetLockOptions (" +
      H +
      ")\r\njxGetLockOptions returns (1)\r\n"
      "jxSetAutoUpdate (" +
      H +
      ", 1)\r\njxSetAutoUpdate returns (0)\r\n"
      "jxGetAutoUpdate (" +
      H +
      ")\r\njxGetAutoUpdate returns (1)\r\n"
      "jxSetSelectOptions (" +
      H +
      ", 0)\r\njxSetSelectOptions returns (0)\r\n"
      "jxGetSelectOptions (" +
      H + ")\r\njxGetSelectOptions returns (";
  std::string text = readAll(trace);
  EXPECT_NE(text.find(expected), std::string::npos) << text;
  // The file name passed to jxSetCacheFileName must not appear anywhere in the trace.
  EXPECT_EQ(text.find("secret"), std::string::npos);
  EXPECT_NE(text.find("jxGetOneHstmtPerHdbcOptions (" + H + ")\r\njxGetOneHstmtPerHdbcOptions returns (0)"),
            std::string::npos)
      << text;
  DeleteFileA(trace);
  jxSetLoginTimeout(0);
}

// Each group of the select options is replaced only when the options have a bit in it.
TEST(Options, SelectOptionGroups) {
  Connected c("DSN=OrvanelTest");
  ASSERT_GT(c.hdbc, 0);
  int16_t h = c.hdbc;
  int32_t start = jxGetSelectOptions(h);
  ASSERT_GE(start, 0);
  // Zero has no bit in any group, so every group keeps its starting value.
  EXPECT_EQ(jxSetSelectOptions(h, 0), 0);
  EXPECT_EQ(jxGetSelectOptions(h), start);
  // One bit in each of the three groups, so all are replaced and the result no longer depends on
  // the starting value.
  ASSERT_EQ(jxSetSelectOptions(h, 0x01 | 0x08 | 0x20), 0);
  EXPECT_EQ(jxGetSelectOptions(h), 0x29);
  EXPECT_EQ(jxSetSelectOptions(h, 0x04), 0);  // group A only
  // 0x04 takes the place of 0x01, while 0x08 and 0x20 stay: 0x04 + 0x08 + 0x20 = 0x2C.
  EXPECT_EQ(jxGetSelectOptions(h), 0x2C);
  EXPECT_EQ(jxSetSelectOptions(h, 0x10 | 0x40 | 0x80), 0);  // B and C; bit 7 is not a select option
  // 0x10 replaces 0x08 and 0x40 replaces 0x20; 0x04 stays from the call before, which gives 0x54.
  EXPECT_EQ(jxGetSelectOptions(h), 0x54);
  // Both kinds of options live in the engine's cursorOptions, so setting every select bit must
  // leave the one-statement bits as they were.
  uint16_t oneStatementBits = c.engine()->cursorOptions & CMG_ONE_HSTMT_BITS;
  EXPECT_EQ(jxSetSelectOptions(h, 0x7F), 0);
  EXPECT_EQ(c.engine()->cursorOptions & CMG_ONE_HSTMT_BITS, oneStatementBits);
  // Not a one-statement driver: nothing is set, 0 is read.
  EXPECT_EQ(jxSetOneHstmtPerHdbcOptions(h, 0x3F), 0);
  EXPECT_EQ(jxGetOneHstmtPerHdbcOptions(h), 0);
  EXPECT_EQ(c.engine()->cursorOptions & CMG_ONE_HSTMT_BITS, oneStatementBits);
}

TEST(Options, OneStatementDriver) {
  REQUIRE_FAKE_DRIVER();
  // The script line makes the engine flag the driver as one-statement, as asserted below; without
  // that flag the setter would store nothing. The driver is declared before the connection so that
  // it outlives the disconnect.
  FakeDriver fake("jxoptions_one", "info 1 short 1\n");
  Connected c(fake.connect());
  ASSERT_GT(c.hdbc, 0);
  ASSERT_TRUE(c.engine()->flagsA & CMG_A_ONE_STATEMENT);
  int16_t h = c.hdbc;
  int32_t start = jxGetOneHstmtPerHdbcOptions(h);
  ASSERT_GE(start, 0);
  // Kept to show at the end that the one-statement setter leaves the select options alone.
  int32_t select = jxGetSelectOptions(h);
  EXPECT_EQ(jxSetOneHstmtPerHdbcOptions(h, 0), 0);
  EXPECT_EQ(jxGetOneHstmtPerHdbcOptions(h), start);
  // Groups 0-1, 3-4 and 5-6 of the options (bit 2 lies between groups and is dropped).
  EXPECT_EQ(jxSetOneHstmtPerHdbcOptions(h, 0x01 | 0x08 | 0x20), 0);
  EXPECT_EQ(jxGetOneHstmtPerHdbcOptions(h), 0x29);
  EXPECT_EQ(jxSetOneHstmtPerHdbcOptions(h, 0x02 | 0x04), 0);
  // 0x02 replaces 0x01 in the lowest group and 0x04 is dropped; 0x08 and 0x20 stay, so 0x2A is
  // read.
  EXPECT_EQ(jxGetOneHstmtPerHdbcOptions(h), 0x2A);
  EXPECT_EQ(jxGetSelectOptions(h), select);
}

}  // namespace
