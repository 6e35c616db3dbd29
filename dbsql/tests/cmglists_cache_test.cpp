// The table-list cache file on JXSQL04.dll: its header and entries as bytes, a second
// listing served without a catalogue call (the scripted driver's log), tables added and
// removed, damaged files made again from the driver, an early close that completes the
// cache, and a cached SQLite list that serves a table only the cache knows.
#include "dbsql/cmglists.h"
#include "dbsql/cmgenv.h"
#include "cmglists_support.h"
#include "fake_driver.h"
#include "sql_test_support.h"

#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The scripted driver answers the table call with these three rows, where \N is a null column. ONE
// and THREE are tables and TWO is a view, so a listing by kind can be told from a whole one.
const char kTables[] =
    "result TABLES\n"
    "columns TABLE_QUALIFIER:text TABLE_OWNER:text TABLE_NAME:text TABLE_TYPE:text REMARKS:text\n"
    "row \\N | DBO | ONE | TABLE | first table\n"
    "row \\N | PUBLIC | TWO | VIEW | \\N\n"
    "row \\N | DBO | THREE | TABLE | \\N\n";

// Size of the fixed header: its last field is the four bytes at offset 171, so the first entry
// starts at 171 + 4 = 175.
const uint32_t kHeader = 175;

// Asks the library for the file's name instead of building it. If the call fails, the test is
// marked failed but goes on with whatever the buffer holds, since a function that returns a value
// cannot use ASSERT.
std::string cacheFileOf(cmg_capabilities* con) {
  char name[MAX_PATH] = "";
  EXPECT_EQ(cmgGetTableCacheFile(con, name, sizeof name), 0);
  return name;
}

// Binary mode matters: text mode on Windows turns CR LF into LF and stops at a 0x1A byte, which
// would shift the offsets checked below. A file that cannot be opened reads as an empty string.
std::string readFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeFile(const std::string& name, const std::string& bytes) {
  // The temporary stream closes at the end of this statement, so the bytes are in the file before
  // the next listing opens it.
  std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
}

uint32_t u32At(const std::string& b, size_t at) {
  // Low byte first. Each char goes through uint8_t because char may be signed: 175 is stored as AF
  // 00 00 00, and a sign-extended AF would read as FFFFFFAF. There is no bounds check, so callers
  // need at least at + 4 bytes.
  return uint32_t(uint8_t(b[at])) | (uint32_t(uint8_t(b[at + 1])) << 8) | (uint32_t(uint8_t(b[at + 2])) << 16) |
         (uint32_t(uint8_t(b[at + 3])) << 24);
}
void putU32(std::string& b, size_t at, uint32_t v) {
  // The reverse of u32At, written over four bytes that must already exist: 500 is 1F4 in hex and
  // becomes F4 01 00 00.
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
}

class TableCache : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip or a failed ASSERT in SetUp keeps the test body from running, so the bodies can use
    // con without checking it.
    if (!FakeDriver::available()) GTEST_SKIP() << "the scripted test driver is not built";
    fd.reset(new FakeDriver("picker_cache", kTables));
    logon.reset(new Logon(fd->connect()));
    ASSERT_TRUE(logon->con) << errors.lastText();
    con = logon->con;
  }
  // Lists every name and owner for the given kinds and checks that the listing succeeded. The
  // default covers both kinds in kTables.
  std::vector<std::string> list(uint16_t kinds = CMG_KIND_TABLE | CMG_KIND_VIEW) {
    JxStatus st = 1;
    std::vector<PickerEntry> got = pickAll(logon->env, con, "", "", "*", kinds, &st);
    EXPECT_EQ(st, 0) << errors.lastText();
    return namesOf(got);
  }
  // The measure for where a list came from: the count grows when the driver is asked and stands
  // still when the cache serves.
  size_t calls() { return fd->count("SQLTables"); }

  ThreadErrors errors;
  std::unique_ptr<FakeDriver> fd;
  // Declared after fd so that it is destroyed first: the connection goes before the driver script
  // it runs on. con is only a borrowed pointer into it.
  std::unique_ptr<Logon> logon;
  cmg_capabilities* con = nullptr;
};

// In the order of the driver's rows. Vectors compare in order, so a cache that reordered its
// entries would fail too.
const std::vector<std::string> kAll = {"ONE", "TWO", "THREE"};

TEST_F(TableCache, HeaderAndEntriesAsBytes) {
  // The listing comes first because it is what writes the file read next.
  EXPECT_EQ(list(), kAll);
  const std::string b = readFile(cacheFileOf(con));
  ASSERT_GE(b.size(), kHeader);
  EXPECT_EQ(std::string(b.c_str() + 0), "OrvanelFake");
  EXPECT_EQ(std::string(b.c_str() + 33), con->userId);
  EXPECT_EQ(std::string(b.c_str() + 66), con->databaseName ? con->databaseName : "");
  EXPECT_EQ(std::string(b.c_str() + 132), "");  // the owner pattern
  // The kinds are two bytes, low byte first, and hold what the listing asked for.
  EXPECT_EQ(uint8_t(b[165]) | (uint8_t(b[166]) << 8), CMG_KIND_TABLE | CMG_KIND_VIEW);
  EXPECT_EQ(u32At(b, 167), kHeader) << "no qualifiers";
  // The tables run to the end of the file; DamagedFilesAreMadeAgain breaks this bound in both
  // directions.
  EXPECT_EQ(u32At(b, 171), b.size());
  // One entry is qualifier, owner and name, each ending in NUL, then the kind in two bytes, then
  // the remarks. The null qualifier is a lone NUL. The length is passed because the text starts
  // with NUL; it counts 1 + 4 + 4 + 2 + 11 = 22 bytes, up to the last letter of the remarks.
  const std::string first("\0DBO\0ONE\0\x01\0first table\0", 22);
  EXPECT_EQ(b.substr(kHeader, first.size()), first);
}

TEST_F(TableCache, SecondListingServedFromTheCache) {
  EXPECT_EQ(list(), kAll);
  EXPECT_EQ(calls(), 1u);
  EXPECT_EQ(list(), kAll);
  // The cache was written for tables and views, so a request for tables alone is a subset of it
  // and is answered by leaving out TWO.
  EXPECT_EQ(list(CMG_KIND_TABLE), std::vector<std::string>({"ONE", "THREE"})) << "kinds the cache covers";
  EXPECT_EQ(calls(), 1u);
  // Kinds the cache does not hold are read from the driver again.
  list(CMG_KIND_SYSTEM);
  EXPECT_EQ(calls(), 2u);
}

TEST_F(TableCache, CachingOffAsksTheDriverEveryTime) {
  ASSERT_EQ(cmgSetTableCaching(con, CMG_CACHE_NONE), 0);
  EXPECT_EQ(list(), kAll);
  EXPECT_EQ(list(), kAll);
  EXPECT_EQ(calls(), 2u);
}

TEST_F(TableCache, AddedAndRemovedTables) {
  EXPECT_EQ(list(), kAll);
  EXPECT_EQ(cmgModifyListBoxCache(con, CMG_CACHE_REMOVE, "", "DBO", "ONE", ""), 0) << errors.lastText();
  EXPECT_EQ(cmgModifyListBoxCache(con, CMG_CACHE_ADD, "", "DBO", "NEW", "made"), 0) << errors.lastText();
  // ONE is gone and NEW comes last, so an added entry goes behind those already there. The call
  // count stays at one because both changes were made in the file alone.
  EXPECT_EQ(list(), std::vector<std::string>({"TWO", "THREE", "NEW"}));
  EXPECT_EQ(calls(), 1u);
  // Removing what the cache does not hold changes nothing.
  EXPECT_EQ(cmgModifyListBoxCache(con, CMG_CACHE_REMOVE, "", "DBO", "NONE", ""), 0);
  EXPECT_EQ(list(), std::vector<std::string>({"TWO", "THREE", "NEW"}));
}

// Each kind of damage: the file is made again from the driver and the list is whole.
TEST_F(TableCache, DamagedFilesAreMadeAgain) {
  // Each case breaks one rule about the file: at least 175 bytes, texts that end within their
  // fields, and 175 <= end of qualifiers <= end of tables <= file size, with whole entries in
  // between.
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
  } cases[] = {
      {"short file", [](std::string& b) { b.resize(100); }},
      {"header text without terminator", [](std::string& b) { memset(&b[0], 'X', 33); }},
      {"user without terminator", [](std::string& b) { memset(&b[33], 'Y', 33); }},
      {"end of tables past the file", [](std::string& b) { putU32(b, 171, u32At(b, 171) + 500); }},
      {"end of qualifiers inside the header", [](std::string& b) { putU32(b, 167, 20); }},
      {"end of qualifiers past end of tables", [](std::string& b) { putU32(b, 167, u32At(b, 171) + 1); }},
      {"entry running past the tables", [](std::string& b) { putU32(b, 171, u32At(b, 171) - 3); }},
      {"entry without terminators", [](std::string& b) { memset(&b[kHeader], 'Z', b.size() - kHeader); }},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(list(), kAll) << c.what;
    // Taken after a good listing, so exactly one more call proves that the damage was noticed. The
    // first case goes from 1 call to 2; each later case starts from the file the case before it
    // had made again.
    const size_t before = calls();
    const std::string name = cacheFileOf(con);
    std::string b = readFile(name);
    ASSERT_GT(b.size(), kHeader);
    c.damage(b);
    writeFile(name, b);
    EXPECT_EQ(list(), kAll) << c.what;
    EXPECT_EQ(calls(), before + 1) << c.what;
    // Made again: the next listing is served from it.
    EXPECT_EQ(list(), kAll) << c.what;
    EXPECT_EQ(calls(), before + 1) << c.what;
  }
}

TEST_F(TableCache, CloseInTheTablePhaseCompletesTheCache) {
  void* state = nullptr;
  char q[CMG_LB_QUALIFIER_SIZE] = "", o[CMG_LB_OWNER_SIZE] = "", n[CMG_LB_NAME_SIZE] = "*",
       r[CMG_LB_REMARKS_SIZE] = "";
  uint16_t kind = CMG_KIND_TABLE | CMG_KIND_VIEW;
  // The buffers carry the patterns in and the first entry out, so n changes from "*" to "ONE". Two
  // rows are still unread when the listing is closed.
  ASSERT_EQ(cmgListBoxNames(logon->env, &state, con, 0, q, o, n, r, &kind), 0);
  EXPECT_STREQ(n, "ONE");
  ASSERT_EQ(cmgCloseListBoxNames(logon->env, &state, con), 0) << errors.lastText();
  EXPECT_EQ(state, nullptr);
  // The close must have read TWO and THREE into the cache, since the full list comes back with the
  // driver still at one call.
  EXPECT_EQ(list(), kAll);
  EXPECT_EQ(calls(), 1u);
}

TEST_F(TableCache, ModifyDeletesADamagedCache) {
  EXPECT_EQ(list(), kAll);
  const std::string name = cacheFileOf(con);
  std::string b = readFile(name);
  b.resize(50);
  writeFile(name, b);
  // The call succeeds although NEW is stored nowhere: a 50-byte file cannot hold the header, so it
  // is deleted, and the next listing reads the three tables from the driver.
  EXPECT_EQ(cmgModifyListBoxCache(con, CMG_CACHE_ADD, "", "DBO", "NEW", ""), 0);
  EXPECT_EQ(GetFileAttributesA(name.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(list(), kAll);
  EXPECT_EQ(calls(), 2u);
}

// On SQLite: a table that only the cache knows is listed, so the second listing came from
// the cache; the header names the data source.
TEST(TableCacheSqlite, ServedFromTheCache) {
  ThreadErrors errors;
  Logon logon("DSN=OrvanelTest");
  ASSERT_TRUE(logon.con) << errors.lastText();
  JxStatus st = 1;
  std::vector<PickerEntry> first = pickAll(logon.env, logon.con, "", "", "*", CMG_KIND_TABLE, &st);
  ASSERT_EQ(st, 0) << errors.lastText();
  ASSERT_TRUE(listed(first, "customers"));
  // No such table is made in the database, so a listing that asked the driver could not show it.
  ASSERT_EQ(cmgModifyListBoxCache(logon.con, CMG_CACHE_ADD, "", "", "phantom", ""), 0) << errors.lastText();
  // Removes a table that the database still has, which a fresh driver listing would bring back.
  // first[0] exists because "customers" was found above.
  ASSERT_EQ(cmgModifyListBoxCache(logon.con, CMG_CACHE_REMOVE, first[0].qualifier.c_str(), first[0].owner.c_str(),
                                  first[0].name.c_str(), ""),
            0);
  std::vector<PickerEntry> second = pickAll(logon.env, logon.con, "", "", "*", CMG_KIND_TABLE, &st);
  ASSERT_EQ(st, 0);
  EXPECT_TRUE(listed(second, "phantom"));
  EXPECT_FALSE(listed(second, first[0].name));
  // One entry added and one removed leave the count as it was.
  EXPECT_EQ(second.size(), first.size());
  const std::string b = readFile(cacheFileOf(logon.con));
  ASSERT_GE(b.size(), kHeader);
  EXPECT_EQ(std::string(b.c_str()), "OrvanelTest");
  EXPECT_EQ(u32At(b, 171), b.size());
}

}  // namespace
