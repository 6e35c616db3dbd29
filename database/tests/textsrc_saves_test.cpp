// Text tables written as a program run by ovrun writes them, the file read back byte for
// byte: SaveFile onto the table's own file under any spelling, a file changed since it was
// read (by a second Dynaset, or by another program while a form edits it), UpdateAll
// after Disconnect, FirstLineAsFieldNames changed after reading, the layout refusals,
// values that would not read back, a file another database object holds open (and one it
// has read to its end and let go), the set's own writes before its UpdateAll, and two
// copies of a form application over one table.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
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

// People in rows of 15 bytes (fixed: in columns 6 and 10 wide, 18 bytes).
std::string People(int rows, bool fixed) {
  std::string file = fixed ? "NAME  CITY      \r\n" : "NAME;CITY\r\n";
  char row[32];
  for (int i = 1; i <= rows; ++i) {
    snprintf(row, sizeof row, fixed ? "P%04d Town%03d   \r\n" : "P%04d;Town%03d\r\n", i, i / 10);
    file += row;
  }
  return file;
}

// 1,000 people: far more than the first chunk read.
std::string Thousand() { return People(1000, false); }

// 5,000 people: more than one read of the file takes in, so that a reader part way
// through it holds it.
std::string FiveThousand(bool fixed = false) { return People(5000, fixed); }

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

// A second DelimitedAscii "OtherFile" and its set "Others" (the program's Types), and an
// application app that binds both to people.txt, edits row 0 through each, then runs then.
std::string BothEdit(const std::string& app, const std::string& then) {
  return "Type OtherFile From DelimitedAscii\nEnd Type\n\nType Others From Dynaset\nEnd Type\n\n" +
         App(app, "    PeopleFile.Connect = \"people.txt\"\n    OtherFile.Connect = \"people.txt\"\n"
                  "    Set People.Database = PeopleFile\n    Set Others.Database = OtherFile\n"
                  "    People.CurrentRecord.Fields(\"CITY\").Modify \"Bergen\"\n"
                  "    Others.CurrentRecord.Fields(\"NAME\").Modify \"Anna\"\n" +
                      then);
}

// Two DelimitedAscii objects on one file, each with an edit, the other one part way through
// the file: the first UpdateAll says which object holds the file; once that one is
// disconnected, it writes.
TEST(TextSource, AFileHeldByAnotherDatabaseSaysWhy) {
  testkit::TestDataDir dir("ovdb_held_by_other");
  const std::string people = FiveThousand();
  WriteFile(dir.File("people.txt"), people);
  const std::string apps =
      BothEdit("Held", "    People.UpdateAll\n    ExitCode = 7\n") +
      App("Released", "    PeopleFile.Connect = \"people.txt\"\n    OtherFile.Connect = \"people.txt\"\n"
                      "    Set People.Database = PeopleFile\n"
                      "    People.CurrentRecord.Fields(\"CITY\").Modify \"Bergen\"\n"
                      "    OtherFile.Disconnect\n    People.UpdateAll\n    ExitCode = 8\n");
  testkit::ProcessOutcome out = RunProgram(dir, "held.obo", Program("DelimitedAscii", {"People"}, apps), "Held");
  ASSERT_TRUE(out.finished);
  EXPECT_TRUE(Shows(out, "Cannot write file people.txt: the database object OtherFile has it open")) << Boxes(out);
  EXPECT_TRUE(ReadFile(dir.File("people.txt")) == people);
  out = RunProgram(dir, "held.obo", Program("DelimitedAscii", {"People"}, apps), "Released");
  ASSERT_TRUE(out.finished);
  EXPECT_EQ("", Boxes(out));
  EXPECT_EQ(8u, out.exitCode);
  std::string edited = people;
  edited.replace(edited.find("P0001;Town000"), 13, "P0001;Bergen");
  EXPECT_TRUE(ReadFile(dir.File("people.txt")) == edited);
}

// A database that has read its file to the end holds it no longer: another object's
// UpdateAll writes, and the first one's own UpdateAll is then refused as the file changed.
TEST(TextSource, AFileReadToItsEndIsNotHeld) {
  testkit::TestDataDir dir("ovdb_read_to_end");
  WriteFile(dir.File("people.txt"), kPeople);
  const std::string apps = BothEdit("BothEdit", "    People.UpdateAll\n    Others.UpdateAll\n    ExitCode = 7\n");
  testkit::ProcessOutcome out =
      RunProgram(dir, "toend.obo", Program("DelimitedAscii", {"People"}, apps), "BothEdit");
  ASSERT_TRUE(out.finished);
  EXPECT_TRUE(Shows(out, "Update: file people.txt was changed after its rows were read")) << Boxes(out);
  EXPECT_EQ("NAME;CITY\r\nAnn;Bergen\r\nBob;Rome\r\n", ReadFile(dir.File("people.txt")));
}

// A set's own writes are no other program's change: after SaveFile of a view (rows,
// columns) or of the set without its name line onto its own file, and after Disconnect and
// Connect to the same file spelled otherwise, UpdateAll writes what the set holds: every
// row, the edits made before and after, the name line as the file was read. Both kinds, in
// one run.
TEST(TextSource, ItsOwnWritesNeverBlockItsUpdateAll) {
  const std::string delimited = "NAME;CITY\r\nAnn;Oslo\r\nBob;Rome\r\nCy;Lima\r\nDee;Kiev\r\nEve;Riga\r\nFay;Bonn\r\n";
  const std::string fixed =
      "NAME  CITY      \r\nAnn   Oslo      \r\nBob   Rome      \r\nCy    Lima      \r\n"
      "Dee   Kiev      \r\nEve   Riga      \r\nFay   Bonn      \r\n";
  const struct {
    const char* name;
    bool fixed;
    const char* between;  // after the first edit, before the second: {F} the database, {S} the set, @ the file
  } cases[] = {
      {"Rows", false, "{S}.Rows(0, 4).SaveFile \"@\""},
      {"Columns", false, "{S}.Columns(0, 1).SaveFile \"@\""},
      {"NoNameLine", false, "{F}.FirstLineAsFieldNames = False\n    {S}.SaveFile \"@\""},
      {"RowsNoNameLine", false, "{F}.FirstLineAsFieldNames = False\n    {S}.Rows(1, 2).SaveFile \"@\""},
      {"Reconnect", false, "{F}.Disconnect\n    {F}.Connect = \".\\@\""},
      {"FixedRows", true, "{S}.Rows(0, 4).SaveFile \"@\""},
      {"FixedColumns", true, "{S}.Columns(0, 1).SaveFile \"@\""},
      {"FixedNoNameLine", true, "{F}.FirstLineAsFieldNames = False\n    {S}.SaveFile \"@\""},
      {"FixedReconnect", true, "{F}.Disconnect\n    {F}.Connect = \".\\@\""},
  };
  testkit::TestDataDir dir("ovdb_own_writes");
  std::string program = "Begin Code\n  ModuleManager.PublishObjectDLL(\"ovdb\")\nEnd Code\n\n";
  std::string statements;
  int n = 0;
  for (const auto& c : cases) {
    const std::string file = std::string(c.name) + ".txt", no = std::to_string(++n);
    WriteFile(dir.File(file), c.fixed ? fixed : delimited);
    program += "Type File" + no + " From " + (c.fixed ? "FixedAscii" : "DelimitedAscii") + "\nEnd Type\n\n";
    program += "Type Set" + no + " From Dynaset\nEnd Type\n\n";
    std::string between = c.between;
    for (const auto& r : {std::make_pair("{F}", "File" + no), std::make_pair("{S}", "Set" + no),
                          std::make_pair("@", file)})
      for (size_t at; (at = between.find(r.first)) != std::string::npos;) between.replace(at, strlen(r.first), r.second);
    statements += std::string(c.fixed ? "    File" + no + ".FieldWidthList = \"6,10\"\n" : "") + "    File" + no +
                  ".Connect = \"" + file + "\"\n    Set Set" + no + ".Database = File" + no + "\n    Set" + no +
                  ".Row(5).Fields(\"CITY\").Modify \"Bergen\"\n    " + between + "\n    Set" + no +
                  ".Row(0).Fields(\"CITY\").Modify \"Hull\"\n    Set" + no + ".UpdateAll\n";
  }
  program += App("OwnWrites", statements + "    ExitCode = " + std::to_string(n) + "\n");
  testkit::ProcessOutcome out = RunProgram(dir, "ownwrites.obo", program, "OwnWrites");
  ASSERT_TRUE(out.finished);
  EXPECT_EQ("", Boxes(out));
  EXPECT_EQ((DWORD)n, out.exitCode);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string want = c.fixed ? fixed : delimited;
    const std::string oslo = c.fixed ? "Oslo      " : "Oslo", bonn = c.fixed ? "Bonn      " : "Bonn";
    want.replace(want.find(oslo), oslo.size(), c.fixed ? "Hull      " : "Hull");
    want.replace(want.find(bonn), bonn.size(), c.fixed ? "Bergen    " : "Bergen");
    EXPECT_EQ(want, ReadFile(dir.File(std::string(c.name) + ".txt")));
  }
}

// Two copies of a form application over one text table, worked as a person would. A copy
// that has read a small table to its end holds it no longer: the other copy's "Save"
// writes, and its own "Save" is then refused as the file changed. A copy part way through a
// large table holds it: the other's "Save" says another program has it open, and the file
// stays as it was.
TEST(TextSource, TwoCopiesOfAnApplicationOverOneTable) {
  const struct {
    const char* name;
    bool fixed;
    std::string bytes;
    bool held;
  } cases[] = {
      {"Small", false, kPeople, false},
      {"LargeFixed", true, FiveThousand(true), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testkit::TestDataDir dir(std::string("ovdb_two_copies_") + c.name);
    WriteFile(dir.File("people.txt"), c.bytes);
    const std::string kind = c.fixed ? "FixedAscii" : "DelimitedAscii";
    const std::string settings = c.fixed ? "  Form1.Data1.Database.FieldWidthList = \"6,10\"\n" : "";
    WriteFile(dir.File("copya.obo"), formrun::TableFormProgram("CopyA", "Orvanel copy A", "Copy A", kind, settings, false));
    WriteFile(dir.File("copyb.obo"), formrun::TableFormProgram("CopyB", "Orvanel copy B", "Copy B", kind, settings, false));
    const std::string first = c.fixed ? "P0001" : "Ann", city = c.fixed ? "Town000" : "Oslo";
    std::string afterA = c.bytes;
    if (!c.held) afterA.replace(afterA.find("Oslo"), 4, "Hull");
    testkit::ProcessOutcome outA;
    std::string seenA;
    testkit::ProcessBoxes boxesB;
    boxesB.Answer("Copy B", IDNO);  // were closing to ask "Save the changes?": no
    std::string seenB;
    testkit::ProcessOutcome outB = formrun::Run(
        dir.Path(), "copyb.obo", "CopyB", "Orvanel copy B", first, boxesB,
        [&](formrun::Form& b) -> std::string {
          STEP(formrun::BoxShows(b.cityBox, city), "copy B at the start");
          // Copy A, while copy B shows its first row: the city edited and saved.
          testkit::ProcessBoxes boxesA;
          boxesA.Answer("Copy A", IDNO);
          outA = formrun::Run(
              dir.Path(), "copya.obo", "CopyA", "Orvanel copy A", first, boxesA,
              [&](formrun::Form& a) -> std::string {
                STEP(formrun::BoxShows(a.cityBox, city), "copy A at the start");
                boundform::SelectAll(a.cityBox);
                boundform::Type(a.cityBox, "Hull");
                STEP(formrun::BoxShows(a.cityBox, "Hull"), "copy A typing \"Hull\"");
                STEP(boundform::Press(a.form, "Save"), "copy A saving");
                if (c.held) {
                  boundform::AwaitBox(a.pid);  // the refusal
                } else {
                  for (DWORD start = GetTickCount(); ReadFile(dir.File("people.txt")) != afterA; Sleep(20))
                    if (GetTickCount() - start > 10000) return std::string("copy A's save did not reach the file");
                }
                return boundform::CloseAndWait(a.form, a.pid);
              },
              &seenA);
          if (c.held) return boundform::CloseAndWait(b.form, b.pid);
          // Copy B's own edit of the row copy A changed: refused, copy A's file stays.
          boundform::SelectAll(b.cityBox);
          boundform::Type(b.cityBox, "Lima");
          STEP(formrun::BoxShows(b.cityBox, "Lima"), "copy B typing \"Lima\"");
          STEP(boundform::Press(b.form, "Save"), "copy B saving");
          boundform::AwaitBox(b.pid);
          return boundform::CloseAndWait(b.form, b.pid);
        },
        &seenB);
    EXPECT_EQ("ok", seenB);
    EXPECT_EQ("ok", seenA);
    ASSERT_TRUE(outA.finished && outB.finished);
    if (c.held) {
      ASSERT_EQ(1u, outA.boxes.size()) << Boxes(outA);
      EXPECT_NE(std::string::npos,
                outA.boxes[0].text.find("Cannot write file people.txt: another program has it open"))
          << outA.boxes[0].text;
      EXPECT_EQ("", Boxes(outB));
    } else {
      EXPECT_EQ("", Boxes(outA));
      ASSERT_EQ(1u, outB.boxes.size()) << Boxes(outB);
      EXPECT_NE(std::string::npos,
                outB.boxes[0].text.find("Update: file people.txt was changed after its rows were read"))
          << outB.boxes[0].text;
    }
    EXPECT_TRUE(ReadFile(dir.File("people.txt")) == afterA);
  }
}

}  // namespace
