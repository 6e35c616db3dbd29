// Query files that are damaged, truncated or foreign opened as query objects: a table of
// such files and a seeded mutation run over the golden files, under the test kit's crash
// and hang guard. Every refusal is handle 0 with the reader's message and nothing left
// allocated; every file that opens gives a query whose parameters match its block.
#include "dbapi/jxlib.h"

#include "jxlib_session.h"
#include "queryfile_support.h"
#include "ram_internal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Opens path; a query that opens is checked against itself and freed. 0 for a refusal.
int16_t openAndFree(const std::string& path, std::string* message) {
  const int16_t h = jxQryOpenQueryFile(path.c_str());
  if (!h) {
    *message = jxErrMsg();
    return 0;
  }
  // The count and the block agree.
  const int16_t count = jxQryGetNumParams(h);
  const char* block = jxQryGetParams(h);
  int16_t entries = 0;
  for (const char* p = block; p && *p; ++entries) {
    ++p;
    for (int k = 0; k < 4; ++k) p += strlen(p) + 1;
  }
  EXPECT_EQ(entries, count);
  EXPECT_EQ(jxQryFree(h), 0);
  return h;
}

class DamagedQueryFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The thread's records and its message buffer are made by the first calls.
    std::string m;
    putFile(dir.File("warm.jxf"), golden("foreign_sections.jxf"));
    openAndFree(dir.File("warm.jxf"), &m);
    openAndFree(dir.File("absent.jxf"), &m);
    before = settled();
  }
  // The chunks in use after a good open, which clears the errors of the call before.
  uint32_t settled() {
    std::string m;
    EXPECT_NE(openAndFree(dir.File("warm.jxf"), &m), 0) << m;
    return jxram::chunksInUse();
  }
  Library lib;
  testkit::TestDataDir dir{"jxquery-damaged"};
  uint32_t before = 0;
};

TEST_F(DamagedQueryFiles, RefusedWithTheReadersMessage) {
  const std::string good = golden("foreign_sections.jxf");
  struct Case {
    const char* what;
    std::string bytes;
    int16_t status;
    const char* message;  // null: any text
  } cases[] = {
      {"empty", "", 4500, "Missing keyword: 'J+X'"},
      {"foreign", std::string("PK\x03\x04\x14\0\0\0\x08\0", 10) + std::string(300, '\x9c'), 4500,
       "Missing keyword: 'J+X'"},
      {"no FOR", "J+X 5.0.4 Sales\r\nSELECT 1;\r\n[PAGE_LAYOUT]\r\n", 4500, "Missing keyword: 'FOR'"},
      {"cut in the header", good.substr(0, 10), 4500, "Missing keyword: 'FOR'"},
      {"cut after the product word", good.substr(0, 3), 4500, "Missing keyword: 'FOR'"},
      {"zero bytes", std::string(64, '\0'), 4500, "Missing keyword: 'J+X'"},
  };
  for (const Case& c : cases) {
    const std::string path = dir.File("damaged.jxf");
    putFile(path, c.bytes);
    std::string message;
    EXPECT_EQ(openAndFree(path, &message), 0) << c.what;
    EXPECT_EQ(jxErr(), c.status) << c.what;
    if (c.message) {
      EXPECT_EQ(message, c.message) << c.what;
    }
    EXPECT_EQ(settled(), before) << c.what;
  }
  // Files that cannot be read: not there, a folder, no name.
  for (const std::string& path : {dir.File("absent.jxf"), dir.Path(), std::string()}) {
    std::string message;
    EXPECT_EQ(openAndFree(path, &message), 0) << path;
    EXPECT_NE(jxErr(), 0) << path;
    EXPECT_FALSE(message.empty()) << path;
    EXPECT_EQ(settled(), before) << path;
  }
  // Files that open although damaged: their statement and parameters as far as they go.
  const std::string cut = good.substr(0, good.find("PARAMETER.ITEM ('since'") + 20);
  putFile(dir.File("cut.jxf"), cut);
  const int16_t h = jxQryOpenQueryFile(dir.File("cut.jxf").c_str());
  ASSERT_GT(h, 0) << jxErrMsg();
  EXPECT_EQ(jxQryGetNumParams(h), 1);
  EXPECT_STREQ(jxQryGetParamName(h, 1), "region");
  EXPECT_EQ(jxQryFree(h), 0);
  EXPECT_EQ(settled(), before);
}

TEST_F(DamagedQueryFiles, SeededMutationRun) {
  std::vector<std::string> seeds;
  for (const char* g :
       {"new_one_parameter.jxf", "foreign_sections.jxf", "line_feeds_only.jxf", "older_oem.jxf"})
    seeds.push_back(golden(g));
  seeds.push_back(readAll(std::string(DBAPI_TEST_DATA) + "/golden/jxquery_life.jxf"));
  testkit::FuzzGuard guard(20000);
  testkit::FuzzRandom rnd(0x0B1EC75EEDull);
  const std::string path = dir.File("mutant.jxf");
  unsigned refused = 0;
  for (unsigned i = 0; i < 500; ++i) {
    putFile(path, mutateQueryFile(seeds[i % seeds.size()], &rnd));
    guard.Begin("mutant " + std::to_string(i) + " of seed " + std::to_string(i % seeds.size()));
    std::string message;
    const int16_t h = openAndFree(path, &message);
    guard.End();
    if (!h) {
      ++refused;
      EXPECT_NE(jxErr(), 0) << i;
      EXPECT_FALSE(message.empty()) << i;
      EXPECT_FALSE(testkit::LooksLikeAnAssertion(message)) << i << ": " << message;
    }
    EXPECT_EQ(settled(), before) << i;
  }
  // Both roads were taken.
  EXPECT_GT(refused, 20u);
  EXPECT_LT(refused, 490u);
}

}  // namespace
