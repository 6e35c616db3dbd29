// samples/csvdemo.obo run by ovrun on a copy of samples/people.csv: the walk of CsvDemo
// (the file afterwards and the exit code, the rows walked), and the form of CsvEdit
// worked with real input, asking before edits not yet written are lost.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "formrunkit.h"
#include "testkit/testkit.h"
#include "textkit.h"

namespace {

const char kPeople[] = "NAME;CITY\r\nAnn;Oslo\r\nBob;Rome\r\nCy;Lima\r\n";
const char kQuestion[] =
    "Save the changes to people.csv? Yes saves them, No discards them, Cancel goes back to the form.";

TEST(CsvDemo, WalksChangesAddsAndWritesTheFile) {
  testkit::TestDataDir dir("ovdb_csvdemo");
  EXPECT_EQ(3u, textkit::RunSample(dir, "csvdemo.obo", "people.csv", "CsvDemo"));
  EXPECT_EQ(textkit::Golden("csvdemo_people.csv"), textkit::ReadFile(dir.File("people.csv")));
}

// Closing the form with an edit not written asks; each answer does what it says:
// Save writes the file, Discard leaves it, Cancel keeps the form open with the edit (then
// "Save" writes it and the close asks no more).
TEST(CsvDemo, AsksBeforeClosingWithUnwrittenEdits) {
  const struct {
    const char* answer;
    int id;
    size_t boxes;
    const char* file;
  } cases[] = {
      {"Save", IDYES, 1, "NAME;CITY\r\nAnn;Hull\r\nBob;Rome\r\nCy;Lima\r\n"},
      {"Discard", IDNO, 1, kPeople},
      {"Cancel", IDCANCEL, 1, "NAME;CITY\r\nAnn;Hull\r\nBob;Rome\r\nCy;Lima\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    testkit::TestDataDir dir("ovdb_csvdemo_form");
    ASSERT_TRUE(textkit::CopySample(dir, "csvdemo.obo"));
    ASSERT_TRUE(textkit::CopySample(dir, "people.csv"));
    ASSERT_EQ(kPeople, textkit::ReadFile(dir.File("people.csv")));
    testkit::ProcessBoxes boxes;
    boxes.Answer("CsvEdit", c.id);
    std::string seen;
    testkit::ProcessOutcome out = formrun::Run(
        dir.Path(), "csvdemo.obo", "CsvEdit", "People", "Ann", boxes,
        [&](formrun::Form& w) -> std::string {
          STEP(formrun::BoxShows(w.cityBox, "Oslo"), "at the start");
          boundform::SelectAll(w.cityBox);
          boundform::Type(w.cityBox, "Hull");
          STEP(formrun::BoxShows(w.cityBox, "Hull"), "typing \"Hull\"");
          if (c.id != IDCANCEL) return boundform::CloseAndWait(w.form, w.pid);
          if (!testkit::CloseForm(w.form)) return std::string("the form could not be closed");
          boundform::AwaitBox(w.pid);  // the question, answered "Cancel"
          if (!IsWindowVisible(w.form)) return std::string("the form went after \"Cancel\"");
          STEP(formrun::BoxShows(w.cityBox, "Hull"), "after \"Cancel\"");
          STEP(boundform::Press(w.form, "Save"), "saving");
          return boundform::CloseAndWait(w.form, w.pid);
        },
        &seen);
    EXPECT_EQ("ok", seen);
    ASSERT_TRUE(out.finished);
    ASSERT_EQ(c.boxes, out.boxes.size());
    EXPECT_EQ("CsvEdit", out.boxes[0].caption);
    EXPECT_EQ(kQuestion, out.boxes[0].text);
    EXPECT_EQ(41u, out.exitCode);  // 40 plus the first row, shown
    EXPECT_EQ(c.file, textkit::ReadFile(dir.File("people.csv")));
  }
}

}  // namespace
