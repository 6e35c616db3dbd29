// Finds of the ODBC record source through Basic: the four directions, values joined by
// OR, the refused targets, and an empty target that asks the library nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "odbckit.h"

namespace {

using namespace odbckit;

// Reads the current row without moving the set, as record number, NoMatch and label joined by
// bars. Record numbers count from 0, so the row with id 7 gives "6|0|row 7" and the line end Print
// adds.
std::string Where(const std::string& ds) {
  return Basic("Print " + ds + ".CurrentRecordNumber & \"|\" & " + ds + ".NoMatch & \"|\" & " + ds +
               ".CurrentRecord.Fields(\"label\").Value()");
}

TEST(OdbcFind, FindsInEveryDirection) {
  Bound b("Finds", "SELECT id, label FROM numbered WHERE id <= 20 ORDER BY id");
  ASSERT_EQ("", b.opened);
  EXPECT_EQ("", Basic("Finds.FindFirst \"label = 'row 7'\""));
  EXPECT_EQ("6|0|row 7\r\n", Where("Finds"));
  EXPECT_EQ("", Basic("Finds.FindNext \"id > 7\""));
  EXPECT_EQ("7|0|row 8\r\n", Where("Finds"));
  // Row 1 also satisfies id < 8; landing on row 7 shows that the search runs backwards from the
  // current row.
  EXPECT_EQ("", Basic("Finds.FindPrev \"id < 8\""));
  EXPECT_EQ("6|0|row 7\r\n", Where("Finds"));
  // The pattern fits row 1 and rows 10 to 19, so the last match is row 19, at number 18.
  EXPECT_EQ("", Basic("Finds.FindLast \"label LIKE 'row 1%'\""));
  EXPECT_EQ("18|0|row 19\r\n", Where("Finds"));
  // Nothing found: NoMatch, and the current row stays readable.
  EXPECT_EQ("", Basic("Finds.FindNext \"label = 'row 99'\""));
  EXPECT_EQ("18|-1|row 19\r\n", Where("Finds"));
  EXPECT_EQ("", Basic("FindsDb.Close"));
}

TEST(OdbcFind, EqualValuesJoinedByOrAreASet) {
  Bound b("OrFind", "SELECT id, label FROM numbered WHERE id <= 20 ORDER BY id");
  ASSERT_EQ("", b.opened);
  EXPECT_EQ("", Basic("OrFind.FindFirst \"label = 'row 3' OR label = 'row 5'\""));
  EXPECT_EQ("2|0|row 3\r\n", Where("OrFind"));
  // The current row 3 fits this target too, so the search has to start after it to reach row 5.
  EXPECT_EQ("", Basic("OrFind.FindNext \"label = 'row 3' OR label = 'row 5'\""));
  EXPECT_EQ("4|0|row 5\r\n", Where("OrFind"));
  // AND with a set.
  EXPECT_EQ("", Basic("OrFind.FindFirst \"label = 'row 3' OR label = 'row 5' AND id > '4'\""));
  // The OR values are grouped before AND applies: row 3 fails id > 4. With SQL's precedence row 3
  // would match first and give number 2.
  EXPECT_EQ("4|0|row 5\r\n", Where("OrFind"));
  EXPECT_EQ("", Basic("OrFindDb.Close"));
}

TEST(OdbcFind, RefusedTargetsAndTheEmptyOne) {
  Bound b("BadFind", "SELECT id, label FROM numbered WHERE id <= 5 ORDER BY id");
  ASSERT_EQ("", b.opened);
  // OR is accepted only between equalities on one field; the third case breaks the first
  // condition, the fourth the second.
  struct Case {
    const char* target;
    const char* error;
  } cases[] = {
      {"nosuch = 'x'", "Invalid Field in Find"},
      {"label ! 'x'", "Invalid operation in Find"},
      {"label < 'row 2' OR label > 'row 4'", "Invalid operation in Find"},
      {"label = 'row 2' OR id = '4'", "Invalid operation in Find"},
  };
  for (const Case& c : cases) {
    std::string out = Basic(std::string("BadFind.FindFirst \"") + c.target + "\"");
    EXPECT_NE(std::string::npos, out.find(c.error)) << c.target << ": " << out;
  }
  // Started after the refused targets, so the trace covers the empty find alone.
  Trace trace("emptyfind");
  EXPECT_EQ("", Basic("BadFind.FindFirst \"\""));
  EXPECT_TRUE(Calls(trace.Stop(), "jxRecFind").empty());
  EXPECT_EQ(-1, b.dynaset->pdGetNoMatch());
  EXPECT_EQ("", Basic("BadFindDb.Close"));
}

}  // namespace
