// Text tables written as a program run by ovrun writes them, the file read back byte for
// byte: SaveFile onto the table's own file under any spelling, a file changed since it was
// read (by a second Dynaset, or by another program while a form edits it), UpdateAll
// after Disconnect, FirstLineAsFieldNames changed after reading, the layout refusals,
// values that would not read back, and a file another database object holds open.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "formrunkit.h"
#include "textkit.h"

namespace {

using namespace textkit;

// The frame of a program: ovdb published, a DelimitedAscii or FixedAscii "PeopleFile",
// the Dynasets named, and the applications given (each "Type <Name> From Application").
std::string Program(const std::string& kind, const std::vector<std::string>& sets, const std::string& apps) {
  std::string text = "Begin Code\n  ModuleManager.PublishObjectDLL(\"ovdb\")\nEnd Code\n\n";
  text += "Type PeopleFile From " + kind + "\nEnd Type\n\n";
  for (const std::string& s : sets) text += "Type " + s + " From Dynaset\nEnd Type\n\n";
  return text + apps;
}

// An application whose Startup runs the statements.
std::string App(const std::string& name, const std::string& statements) {
  return "Type " + name + " From Application\n  Sub Startup()\n" + statements + "  End Sub\nEnd Type\n\n";
}

bool Shows(const testkit::ProcessOutcome& out, const std::string& text) {
  return out.boxes.size() == 1 && out.boxes[0].text.find(text) != std::string::npos;
}

// 1,000 people in rows of 15 bytes: far more than the first chunk read.
std::string Thousand() {
  std::string file = "NAME;CITY\r\n";
  char row[32];
  for (int i = 1; i <= 1000; ++i) {
    snprintf(row, sizeof row, "P%04d;Town%03d\r\n", i, i / 10);
    file += row;
  }
  return file;
}

// The table's own file under any spelling: every row read before it is written over, the
// write whole before it replaces the file, and UpdateAll after it finds the file as the
// table holds it.
TEST(TextSource, SaveFileOntoItsOwnFileAnySpelling) {
  const std::string people = Thousand();
  std::string edited = people;
  edited.replace(edited.find("P0311;Town031"), 13, "P0311;Bergen");
  testkit::TestDataDir dir("ovdb_savefile_own");
  const std::string folder = dir.Path().substr(dir.Path().find_last_of("\\/") + 1);
  for (const std::string& spelling : {std::string("people.csv"), std::string("PEOPLE.CSV"),
                                      std::string(".\\people.csv"), dir.File("people.csv"),
                                      "..\\" + folder + "\\people.csv"}) {
    SCOPED_TRACE(spelling);
    WriteFile(dir.File("people.csv"), people);
    testkit::ProcessOutcome out = RunProgram(
        dir, "saver.obo",
        Program("DelimitedAscii", {"People"},
                App("Saver", "    Dim i As Long\n    PeopleFile.Connect = \"people.csv\"\n"
                             "    Set People.Database = PeopleFile\n"
                             "    For i = 1 To 310\n      People.MoveNext\n    Next i\n"
                             "    People.CurrentRecord.Fields(\"CITY\").Modify \"Bergen\"\n"
                             "    People.SaveFile \"" + spelling + "\"\n"
                             "    People.UpdateAll\n    People.MoveLast\n"
                             "    ExitCode = People.RowsRead - 900\n")),
        "Saver");
    ASSERT_TRUE(out.finished);
    EXPECT_EQ("", Boxes(out));
    EXPECT_EQ(100u, out.exitCode);  // 1,000 rows walked after the save
    EXPECT_TRUE(ReadFile(dir.File("people.csv")) == edited)
        << ReadFile(dir.File("people.csv")).size() << " bytes, not " << edited.size();
  }
}

const char kPeople[] = "NAME;CITY\r\nAnn;Oslo\r\nBob;Rome\r\n";

// Set B read the file before set A wrote it: B's UpdateAll is refused naming the file, and
// A's change stays. The same while a form edits the file and another program writes it.
TEST(TextSource, AFileChangedSinceItWasReadIsNotOverwritten) {
  testkit::TestDataDir dir("ovdb_changed_file");
  WriteFile(dir.File("people.txt"), kPeople);
  testkit::ProcessOutcome out = RunProgram(
      dir, "twosets.obo",
      Program("DelimitedAscii", {"SetA", "SetB"},
              App("TwoSets", "    PeopleFile.Connect = \"people.txt\"\n"
                             "    Set SetA.Database = PeopleFile\n    Set SetB.Database = PeopleFile\n"
                             "    SetA.CurrentRecord.Fields(\"CITY\").Modify \"Bergen\"\n    SetA.UpdateAll\n"
                             "    SetB.CurrentRecord.Fields(\"NAME\").Modify \"Anna\"\n    SetB.UpdateAll\n"
                             "    ExitCode = 7\n")),
      "TwoSets");
  ASSERT_TRUE(out.finished);
  EXPECT_TRUE(Shows(out, "Update: file people.txt was changed after its rows were read")) << Boxes(out);
  EXPECT_EQ("NAME;CITY\r\nAnn;Bergen\r\nBob;Rome\r\n", ReadFile(dir.File("people.txt")));

  // A form edits the city; another program rewrites the file; "Save" is refused and the
  // other program's file stays.
  testkit::TestDataDir formDir("ovdb_changed_file_form");
  WriteFile(formDir.File("people.txt"), kPeople);
  WriteFile(formDir.File("edit.obo"),
            formrun::TableFormProgram("Editor", "Orvanel changed file", "Changed file", "DelimitedAscii", "", false));
  const std::string other = "NAME;CITY\r\nAnn;Oslo\r\nBob;Rome\r\nCy;Lima\r\n";
  testkit::ProcessBoxes boxes;
  boxes.Answer("Changed file", IDNO);
  std::string seen;
  out = formrun::Run(
      formDir.Path(), "edit.obo", "Editor", "Orvanel changed file", "Ann", boxes,
      [&](formrun::Form& w) -> std::string {
        STEP(formrun::BoxShows(w.cityBox, "Oslo"), "at the start");
        boundform::SelectAll(w.cityBox);
        boundform::Type(w.cityBox, "Hull");
        STEP(formrun::BoxShows(w.cityBox, "Hull"), "typing \"Hull\"");
        WriteFile(formDir.File("people.txt"), other);  // the other program
        STEP(boundform::Press(w.form, "Save"), "saving");
        boundform::AwaitBox(w.pid);  // the refusal
        if (ReadFile(formDir.File("people.txt")) != other) return std::string("the file was written over");
        return boundform::CloseAndWait(w.form, w.pid);
      },
      &seen);
  EXPECT_EQ("ok", seen);
  ASSERT_TRUE(out.finished);
  ASSERT_EQ(1u, out.boxes.size()) << Boxes(out);
  EXPECT_NE(std::string::npos, out.boxes[0].text.find("Update: file people.txt was changed after its rows were read"))
      << out.boxes[0].text;
  EXPECT_EQ(other, ReadFile(formDir.File("people.txt")));
}

// An edit and Disconnect in either order: UpdateAll says why it writes nothing.
TEST(TextSource, UpdateAllAfterDisconnectIsRefused) {
  const char* const orders[] = {
      "    People.CurrentRecord.Fields(\"CITY\").Modify \"Bergen\"\n    PeopleFile.Disconnect\n",
      "    PeopleFile.Disconnect\n    People.CurrentRecord.Fields(\"CITY\").Modify \"Bergen\"\n",
  };
  for (const char* order : orders) {
    SCOPED_TRACE(order);
    testkit::TestDataDir dir("ovdb_disconnect");
    WriteFile(dir.File("people.txt"), kPeople);
    testkit::ProcessOutcome out = RunProgram(
        dir, "disconnect.obo",
        Program("DelimitedAscii", {"People"},
                App("Disconnected", std::string("    PeopleFile.Connect = \"people.txt\"\n"
                                                "    Set People.Database = PeopleFile\n") +
                                        order + "    People.UpdateAll\n    ExitCode = 7\n")),
        "Disconnected");
    ASSERT_TRUE(out.finished);
    EXPECT_TRUE(Shows(out, "Update: the rows were read from people.txt, but the database was disconnected"))
        << Boxes(out);
    EXPECT_EQ(kPeople, ReadFile(dir.File("people.txt")));
  }
}

// The switch changed after the file was read: UpdateAll keeps the name line as the file had
// it (or adds none), with an edit, a new row, on both kinds. Refresh then reads by it.
TEST(TextSource, TheSwitchChangedAfterReadingKeepsTheNameLine) {
  const struct {
    const char* name;
    const char* kind;
    const char* settings;
    const char* file;
    const char* edit;
    const char* written;
  } cases[] = {
      {"NamesThenFalse", "DelimitedAscii", "", "NAME;CITY\r\nAnn;Oslo\r\n",
       "People.CurrentRecord.Fields(\"CITY\").Modify \"Bergen\"\n    PeopleFile.FirstLineAsFieldNames = False\n",
       "NAME;CITY\r\nAnn;Bergen\r\n"},
      {"NoNamesThenTrue", "DelimitedAscii", "PeopleFile.FirstLineAsFieldNames = False\n",
       "NAME;CITY\r\nAnn;Oslo\r\n",
       "People.CurrentRecord.Column(1).Modify \"PLACE\"\n    PeopleFile.FirstLineAsFieldNames = True\n",
       "NAME;PLACE\r\nAnn;Oslo\r\n"},
      {"AddNewThenFalse", "DelimitedAscii", "", "NAME;CITY\r\nAnn;Oslo\r\n",
       "People.AddNew\n    People.CurrentRecord.Column(0).Modify \"Dan\"\n"
       "    PeopleFile.FirstLineAsFieldNames = False\n",
       "NAME;CITY\r\nAnn;Oslo\r\nDan;\r\n"},
      {"FixedThenFalse", "FixedAscii", "PeopleFile.FieldWidthList = \"6,10\"\n",
       "NAME  CITY      \r\nAnn   Oslo      \r\n",
       "People.CurrentRecord.Fields(\"CITY\").Modify \"Bergen\"\n    PeopleFile.FirstLineAsFieldNames = False\n",
       "NAME  CITY      \r\nAnn   Bergen    \r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testkit::TestDataDir dir(std::string("ovdb_switch_") + c.name);
    WriteFile(dir.File("people.txt"), c.file);
    testkit::ProcessOutcome out = RunProgram(
        dir, "switch.obo",
        Program(c.kind, {"People"},
                App("Switch", std::string("    ") + c.settings + "    PeopleFile.Connect = \"people.txt\"\n"
                                  "    Set People.Database = PeopleFile\n    " + c.edit +
                                  "    People.UpdateAll\n    People.Refresh\n    People.MoveLast\n"
                                  "    ExitCode = People.RowsRead\n")),
        "Switch");
    ASSERT_TRUE(out.finished);
    EXPECT_EQ("", Boxes(out));
    EXPECT_EQ(c.written, ReadFile(dir.File("people.txt")));
    // Read again by the switch as set now.
    std::string rows = c.written;
    long lines = 0;
    for (size_t at = 0; (at = rows.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
    bool namesNow = std::string(c.edit).find("= True") != std::string::npos;
    EXPECT_EQ((DWORD)(namesNow ? lines - 1 : lines), out.exitCode);
  }
}

// The road of a 2-field fixed-width file: FieldIndex past the fields and FieldCount 0 are
// refused naming the value, so FieldWidth and an edit keep to the file's layout.
TEST(TextSource, LayoutRefusalsKeepTheRowsRead) {
  testkit::TestDataDir dir("ovdb_layout");
  const char kFixed[] = "NAME  CITY      \r\nAnn   Oslo      \r\n";
  const struct {
    const char* statement;
    const char* refusal;
  } cases[] = {
      {"PeopleFile.FieldIndex = 2", "Illegal FieldIndex. 2 is no field: the fields are 0 to 1."},
      {"PeopleFile.FieldIndex = -1", "Illegal FieldIndex. -1 is no field"},
      {"PeopleFile.FieldCount = 0", "Illegal FieldCount. 0 is no count of fields"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statement);
    WriteFile(dir.File("people.txt"), kFixed);
    testkit::ProcessOutcome out = RunProgram(
        dir, "layout.obo",
        Program("FixedAscii", {"People"},
                App("Layout", std::string("    PeopleFile.FieldWidthList = \"6,10\"\n"
                                          "    PeopleFile.Connect = \"people.txt\"\n"
                                          "    Set People.Database = PeopleFile\n"
                                          "    People.CurrentRecord.Fields(\"CITY\").Modify \"Bergen\"\n"
                                          "    People.UpdateAll\n    ") +
                                  c.statement + "\n    PeopleFile.FieldWidth = 5\n    ExitCode = 7\n")),
        "Layout");
    ASSERT_TRUE(out.finished);
    EXPECT_TRUE(Shows(out, c.refusal)) << Boxes(out);
    EXPECT_EQ("NAME  CITY      \r\nAnn   Bergen    \r\n", ReadFile(dir.File("people.txt")));
  }
}

// A value holding Chr(0), and one that would run into a field delimiter "::" beside it, are
// refused naming the field; the file stays.
TEST(TextSource, ValuesThatWouldNotReadBackAreRefused) {
  const struct {
    const char* name;
    const char* settings;
    const char* file;
    const char* statement;
    const char* refusal;
  } cases[] = {
      {"Nul", "", "NAME;CITY\r\nAnn;Oslo\r\n",
       "People.CurrentRecord.Fields(\"CITY\").Modify \"Os\" & Chr(0) & \"lo\"",
       "The value of field CITY holds Chr(0): the file cannot hold it."},
      {"NulInRow", "", "NAME;CITY\r\nAnn;Oslo\r\n", "People.CurrentRecord.Modify \"Eve;Os\" & Chr(0) & \"lo\"",
       "The value of field CITY holds Chr(0)"},
      {"NulFixed", "PeopleFile.FieldWidthList = \"6,10\"\n", "NAME  CITY      \r\nAnn   Oslo      \r\n",
       "People.CurrentRecord.Fields(\"NAME\").Modify \"A\" & Chr(0)", "The value of field NAME holds Chr(0)"},
      {"DelimiterAfter", "PeopleFile.FieldDelimiter = \"::\"\n", "NAME::CITY\r\nAnn::Oslo\r\n",
       "People.CurrentRecord.Fields(\"NAME\").Modify \"Ann:\"",
       "The value of field NAME would run into the field delimiter \"::\" beside it and read back as \"Ann\""},
      // Fields cut at runs of ";": an empty middle field would join its neighbours.
      {"EmptyBetweenRuns", "PeopleFile.FieldDelimiterExpr = \";+\"\n", "A;B;C\r\n1;2;3\r\n",
       "People.CurrentRecord.Fields(\"B\").Modify \"\"",
       "The value of field B would run into the field delimiter \";\" beside it and read back as \"3\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testkit::TestDataDir dir(std::string("ovdb_readback_") + c.name);
    WriteFile(dir.File("people.txt"), c.file);
    bool fixed = std::string(c.name) == "NulFixed";
    testkit::ProcessOutcome out = RunProgram(
        dir, "values.obo",
        Program(fixed ? "FixedAscii" : "DelimitedAscii", {"People"},
                App("Values", std::string("    ") + c.settings + "    PeopleFile.Connect = \"people.txt\"\n"
                                  "    Set People.Database = PeopleFile\n    " + c.statement +
                                  "\n    People.UpdateAll\n    ExitCode = 7\n")),
        "Values");
    ASSERT_TRUE(out.finished);
    EXPECT_TRUE(Shows(out, c.refusal)) << Boxes(out);
    EXPECT_EQ(c.file, ReadFile(dir.File("people.txt")));
  }
}

// Two DelimitedAscii objects on one file, each with an edit: the first UpdateAll says which
// object holds the file; once that one is disconnected, it writes.
TEST(TextSource, AFileHeldByAnotherDatabaseSaysWhy) {
  testkit::TestDataDir dir("ovdb_held_by_other");
  WriteFile(dir.File("people.txt"), kPeople);
  const std::string apps =
      "Type OtherFile From DelimitedAscii\nEnd Type\n\nType Others From Dynaset\nEnd Type\n\n" +
      App("Held", "    PeopleFile.Connect = \"people.txt\"\n    OtherFile.Connect = \"people.txt\"\n"
                  "    Set People.Database = PeopleFile\n    Set Others.Database = OtherFile\n"
                  "    People.CurrentRecord.Fields(\"CITY\").Modify \"Bergen\"\n"
                  "    Others.CurrentRecord.Fields(\"NAME\").Modify \"Anna\"\n"
                  "    People.UpdateAll\n    ExitCode = 7\n") +
      App("Released", "    PeopleFile.Connect = \"people.txt\"\n    OtherFile.Connect = \"people.txt\"\n"
                      "    Set People.Database = PeopleFile\n"
                      "    People.CurrentRecord.Fields(\"CITY\").Modify \"Bergen\"\n"
                      "    OtherFile.Disconnect\n    People.UpdateAll\n    ExitCode = 8\n");
  testkit::ProcessOutcome out = RunProgram(dir, "held.obo", Program("DelimitedAscii", {"People"}, apps), "Held");
  ASSERT_TRUE(out.finished);
  EXPECT_TRUE(Shows(out, "Cannot write file people.txt: the database object OtherFile has it open")) << Boxes(out);
  EXPECT_EQ(kPeople, ReadFile(dir.File("people.txt")));
  out = RunProgram(dir, "held.obo", Program("DelimitedAscii", {"People"}, apps), "Released");
  ASSERT_TRUE(out.finished);
  EXPECT_EQ("", Boxes(out));
  EXPECT_EQ(8u, out.exitCode);
  EXPECT_EQ("NAME;CITY\r\nAnn;Bergen\r\nBob;Rome\r\n", ReadFile(dir.File("people.txt")));
}

}  // namespace
