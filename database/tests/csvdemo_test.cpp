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

// Types city over Ann's "Oslo", the row the form shows first: "" once the box shows it.
std::string TypeAnnsCity(formrun::Form& w, const std::string& city) {
  STEP(formrun::BoxShows(w.cityBox, "Oslo"), "at the start");
  boundform::SelectAll(w.cityBox);
  boundform::Type(w.cityBox, city);
  STEP(formrun::BoxShows(w.cityBox, city), "typing \"" + city + "\"");
  return "";
}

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
          STEP(TypeAnnsCity(w, "Hull"), "editing");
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

// Other roads to edits not yet written: a row edited and left with "Next", a row added,
// and a save that Yes finds refused (a ";" in a field): each close asks; Yes saves, No
// leaves the file; a refused save is told and keeps the form open with the edit, which
// corrected is saved by the next close's Yes.
TEST(CsvDemo, AsksBeforeClosingAfterEveryKindOfEdit) {
  const struct {
    const char* name;
    int answer;
    const char* file;
    unsigned exitCode;
  } cases[] = {
      {"edited, then Next; Yes", IDYES, "NAME;CITY\r\nAnn;Hull\r\nBob;Rome\r\nCy;Lima\r\n", 42},
      {"edited, then Next; No", IDNO, kPeople, 42},
      {"a row added; Yes", IDYES, "NAME;CITY\r\nAnn;Oslo\r\nBob;Rome\r\nCy;Lima\r\nDan;Paris\r\n", 44},
      {"a row added; No", IDNO, kPeople, 44},
      {"Yes finds the save refused", IDYES, "NAME;CITY\r\nAnn;Hull\r\nBob;Rome\r\nCy;Lima\r\n", 41},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = c.name;
    const bool added = name.find("added") != std::string::npos;
    const bool refused = name.find("refused") != std::string::npos;
    testkit::TestDataDir dir("ovdb_csvdemo_edits");
    ASSERT_TRUE(textkit::CopySample(dir, "csvdemo.obo"));
    ASSERT_TRUE(textkit::CopySample(dir, "people.csv"));
    testkit::ProcessBoxes boxes;
    boxes.Answer("CsvEdit", c.answer);
    if (refused) {
      boxes.Answer("CsvEdit", IDOK);  // the refusal told
      boxes.Answer("CsvEdit", IDYES);
    }
    std::string seen;
    testkit::ProcessOutcome out = formrun::Run(
        dir.Path(), "csvdemo.obo", "CsvEdit", "People", "Ann", boxes,
        [&](formrun::Form& w) -> std::string {
          STEP(formrun::BoxShows(w.cityBox, "Oslo"), "at the start");
          if (added) {
            STEP(boundform::Press(w.form, "Add"), "adding");
            STEP(formrun::BoxShows(w.nameBox, ""), "after \"Add\"");
            boundform::Type(w.nameBox, "Dan");
            boundform::Type(w.cityBox, "Paris");
            STEP(formrun::BoxShows(w.cityBox, "Paris"), "typing the new row");
          } else {
            STEP(TypeAnnsCity(w, refused ? "Hull;x" : "Hull"), "editing");
          }
          if (!added && !refused) {
            STEP(boundform::Press(w.form, "Next"), "leaving the row");
            STEP(formrun::BoxShows(w.nameBox, "Bob"), "after \"Next\"");
          }
          if (refused) {
            if (!testkit::CloseForm(w.form)) return std::string("the form could not be closed");
            boundform::AwaitBox(w.pid);  // the question, answered "Yes"
            boundform::AwaitBox(w.pid);  // the refusal
            if (!IsWindowVisible(w.form)) return std::string("the form went after the refused save");
            STEP(formrun::BoxShows(w.cityBox, "Hull;x"), "after the refused save");
            boundform::SelectAll(w.cityBox);
            boundform::Type(w.cityBox, "Hull");
            STEP(formrun::BoxShows(w.cityBox, "Hull"), "correcting the city");
          }
          return boundform::CloseAndWait(w.form, w.pid);
        },
        &seen);
    EXPECT_EQ("ok", seen);
    ASSERT_TRUE(out.finished);
    ASSERT_EQ(refused ? 3u : 1u, out.boxes.size());
    EXPECT_EQ("CsvEdit", out.boxes[0].caption);
    EXPECT_EQ(kQuestion, out.boxes[0].text);
    if (refused) {
      EXPECT_NE(std::string::npos, out.boxes[1].text.find("not saved")) << out.boxes[1].text;
      EXPECT_NE(std::string::npos, out.boxes[1].text.find("CITY")) << out.boxes[1].text;
      EXPECT_EQ(kQuestion, out.boxes[2].text);
    }
    EXPECT_EQ(c.exitCode, out.exitCode);
    EXPECT_EQ(c.file, textkit::ReadFile(dir.File("people.csv")));
  }
}

// A Save refused because another program wrote the file after CsvEdit read it: the edit,
// taken into its row but never written, still counts as unsaved, so that closing the form
// asks (No leaves the other program's file as it is) rather than drop it without a word.
TEST(CsvDemo, AsksBeforeClosingAfterARefusedSave) {
  const char kTheirs[] = "NAME;CITY\r\nAnn;Oslo\r\nBob;Rome\r\nCy;Lima\r\nEve;Kiev\r\n";
  testkit::TestDataDir dir("ovdb_csvdemo_changed");
  ASSERT_TRUE(textkit::CopySample(dir, "csvdemo.obo"));
  ASSERT_TRUE(textkit::CopySample(dir, "people.csv"));
  testkit::ProcessBoxes boxes;
  boxes.Answer("CsvEdit", IDNO);
  std::string seen;
  testkit::ProcessOutcome out = formrun::Run(
      dir.Path(), "csvdemo.obo", "CsvEdit", "People", "Ann", boxes,
      [&](formrun::Form& w) -> std::string {
        STEP(TypeAnnsCity(w, "Hull"), "editing");
        textkit::WriteFile(dir.File("people.csv"), kTheirs);
        STEP(boundform::Press(w.form, "Save"), "saving");
        boundform::AwaitBox(w.pid);  // the refusal
        STEP(formrun::BoxShows(w.cityBox, "Hull"), "after the refused save");
        return boundform::CloseAndWait(w.form, w.pid);
      },
      &seen);
  EXPECT_EQ("ok", seen);
  ASSERT_TRUE(out.finished);
  ASSERT_EQ(2u, out.boxes.size()) << textkit::Boxes(out);
  EXPECT_NE(std::string::npos, out.boxes[0].text.find("changed after its rows were read")) << out.boxes[0].text;
  EXPECT_EQ("CsvEdit", out.boxes[1].caption);
  EXPECT_EQ(kQuestion, out.boxes[1].text);
  EXPECT_EQ(kTheirs, textkit::ReadFile(dir.File("people.csv")));
}

}  // namespace
