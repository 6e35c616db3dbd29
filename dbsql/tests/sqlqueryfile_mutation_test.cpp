// A seeded mutation run over query files through the reader: the golden files and files
// the writer makes, with bytes flipped, dropped, doubled and cut, line ends and the
// layout's own marks ("',", "(", "[PARAMETERS]") put in at random places. No case may
// crash or hang; a failure is status 1 with a message; a success hands out a well-formed
// parameter block with as many entries as its count.
#include "queryfile_support.h"
#include "testkit/testkit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(QueryFileMutation, TheReaderNeverCrashesAndAlwaysExplains) {
  testkit::TestDataDir dir("qf-mutation");
  std::vector<std::string> seeds;
  for (const char* g :
       {"new_one_parameter.jxf", "foreign_sections.jxf", "line_feeds_only.jxf", "older_oem.jxf"})
    seeds.push_back(golden(g));
  {
    ThreadErrors errors;
    uint32_t header = 0xFFFFFFFFu;
    const std::string params = block({entry(1, "a", "b", "c", "d"), entry(12, "x", "", "", ""),
                                      entry(207, "long", std::string(900, 'p'), "", "")});
    ASSERT_EQ(sqlWriteQueryFile("SELECT *\r\nFROM t\r\n\r\nWHERE a = :a", nullptr, &header,
                                dir.File("made.jxf").c_str(), "Src", params.data()),
              0)
        << errors.lastText();
    seeds.push_back(fileBytes(dir.File("made.jxf")));
  }
  testkit::FuzzGuard guard(20000);
  testkit::FuzzRandom rnd(0x5EED0F1Eull);
  const std::string path = dir.File("mutant.jxf");
  unsigned failures = 0;
  for (unsigned i = 0; i < 600; ++i) {
    const std::string bytes = mutateQueryFile(seeds[i % seeds.size()], &rnd);
    putFile(path, bytes);
    guard.Begin("mutant " + std::to_string(i) + " of seed " + std::to_string(i % seeds.size()));
    ThreadErrors errors;
    QueryFileRead r(path);
    guard.End();
    if (r.status) {
      ++failures;
      EXPECT_EQ(r.status, 1) << i;
      EXPECT_TRUE(r.statementNull) << i;
      EXPECT_FALSE(errors.lastText().empty()) << i;
      EXPECT_FALSE(testkit::LooksLikeAnAssertion(errors.lastText())) << i << ": " << errors.lastText();
    } else {
      EXPECT_FALSE(r.statementNull || r.sourceNull || r.blockNull) << i;
    }
    if (!r.blockNull) {
      // The block's entries, walked as a caller walks them, are as many as the count.
      unsigned entries = 0;
      for (size_t p = 0; p < r.parameters.size() && r.parameters[p]; ++entries) {
        ++p;
        for (int k = 0; k < 4; ++k) p = r.parameters.find('\0', p) + 1;
      }
      EXPECT_EQ(entries, r.count) << i;
    }
  }
  // Both roads were taken.
  EXPECT_GT(failures, 20u);
  EXPECT_LT(failures, 590u);
}

}  // namespace
