// samples/csvdemo.obo run by ovrun on a copy of samples/people.csv: the file afterwards
// and the exit code (the rows walked).
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "testkit/testkit.h"
#include "textkit.h"

namespace {

TEST(CsvDemo, WalksChangesAddsAndWritesTheFile) {
  testkit::TestDataDir dir("ovdb_csvdemo");
  EXPECT_EQ(3u, textkit::RunSample(dir, "csvdemo.obo", "people.csv", "CsvDemo"));
  EXPECT_EQ(textkit::Golden("csvdemo_people.csv"), textkit::ReadFile(dir.File("people.csv")));
}

}  // namespace
