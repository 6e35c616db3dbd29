// The database objects' settings in a text module file, as ovrun saves and loads them: an
// "ODBC", a "DelimitedAscii" and a "FixedAscii" declared in the module and the same kinds
// inline in Dynasets keep every setting through ModuleManager.SaveModule and a new run;
// a width list earlier versions saved ("" after FieldCount = 0, a width of 0) loads with
// one message and the rest of its block.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "textkit.h"

namespace {

using namespace textkit;

const char kDeclarations[] = R"(Begin Code
  ModuleManager.PublishObjectDLL("ovdb")
End Code

Type Odbc1 From ODBC
End Type

Type Delim1 From DelimitedAscii
End Type

Type Fixed1 From FixedAscii
End Type

Type SetOdbc From Dynaset
End Type

Type SetDelim From Dynaset
End Type

Type SetFixed From Dynaset
End Type

)";

// Setup gives every object settings other than its defaults and saves the module; Check,
// in a run of the saved module, counts the settings it finds (one bit each).
const char kApps[] = R"(Type Setup From Application
  Sub Startup()
    Odbc1.Connect = "OrvanelTest"
    Odbc1.AutoUpdate = False
    Odbc1.QueryTimeout = 7
    Odbc1.FieldDelimiter = "|"
    Delim1.RowDelimiter = Chr(10)
    Delim1.FieldDelimiter = "|"
    Delim1.FieldDelimiterExpr = "[|]+"
    Delim1.FirstLineAsFieldNames = False
    Delim1.Connect = "people.txt"
    Fixed1.FieldWidthList = "6,10"
    Fixed1.FirstLineAsFieldNames = False
    Fixed1.Connect = "fixed.txt"
    SetOdbc.DatabaseType = "ODBC"
    SetOdbc.Connect = "OrvanelTest"
    SetOdbc.Database.QueryTimeout = 9
    SetDelim.DatabaseType = "DelimitedAscii"
    SetDelim.Database.FieldDelimiter = "|"
    SetDelim.Database.RowDelimiter = Chr(10)
    SetDelim.Connect = "people.txt"
    SetFixed.DatabaseType = "FixedAscii"
    SetFixed.Database.FieldWidthList = "6,10"
    SetFixed.Connect = "fixed.txt"
    If ModuleManager.SaveModule(Setup) Then ExitCode = 1
  End Sub
End Type

Type Check From Application
  Sub Startup()
    Dim n As Long
    SetDelim.MoveLast
    If Odbc1.Connect = "OrvanelTest" And Odbc1.AutoUpdate = False Then n = n + 1
    If Odbc1.QueryTimeout = 7 And Odbc1.FieldDelimiter = "|" Then n = n + 2
    If Delim1.RowDelimiter = Chr(10) And Delim1.FieldDelimiter = "|" Then n = n + 4
    If Delim1.FieldDelimiterExpr = "[|]+" And Delim1.FirstLineAsFieldNames = False Then n = n + 8
    If Delim1.Connect = "people.txt" Then n = n + 16
    If Fixed1.FieldWidthList = "6, 10" And Fixed1.FirstLineAsFieldNames = False And Fixed1.Connect = "fixed.txt" Then n = n + 32
    If SetOdbc.Connect = "OrvanelTest" And SetOdbc.Database.QueryTimeout = 9 Then n = n + 64
    If SetDelim.Database.FieldDelimiter = "|" And SetDelim.Connect = "people.txt" And SetDelim.RowsRead = 2 Then n = n + 128
    If SetFixed.Database.FieldWidthList = "6, 10" And SetFixed.Connect = "fixed.txt" Then n = n + 256
    ExitCode = n
  End Sub
End Type
)";

TEST(ModuleFiles, EveryDatabaseKindKeepsItsSettings) {
  testkit::TestDataDir dir("ovdb_db_settings");
  WriteFile(dir.File("people.txt"), "NAME|CITY\nAnn|Oslo\nBob|Rome\n");
  WriteFile(dir.File("fixed.txt"), "NAME  CITY      \r\nAnn   Oslo      \r\n");
  testkit::ProcessOutcome out = RunProgram(dir, "settings.obo", std::string(kDeclarations) + kApps, "Setup");
  ASSERT_TRUE(out.finished);
  EXPECT_EQ("", Boxes(out));
  EXPECT_EQ(1u, out.exitCode);
  const std::string saved = ReadFile(dir.File("settings.obo"));
  for (const char* line : {"  With Fixed1\n", "    .FieldWidthList = \"6, 10\"\n", "    .Connect = \"fixed.txt\"\n",
                           "  With Delim1\n", "    .FieldDelimiterExpr = \"[|]+\"\n", "  With Odbc1\n",
                           "    .QueryTimeout = 7\n", "    .Database.FieldWidthList := \"6, 10\"\n"})
    EXPECT_NE(std::string::npos, saved.find(line)) << line << "\n" << saved;

  // The saved module, run again: every setting is back.
  testkit::ProcessBoxes boxes;
  out = boxes.Run("\"" + ProgramFolder() + "\\ovrun.exe\" settings.obo -app Check", 60000, dir.Path().c_str());
  ASSERT_TRUE(out.finished);
  EXPECT_EQ("", Boxes(out));
  EXPECT_EQ(511u, out.exitCode);
}

// A module as earlier versions wrote it: an empty list (after FieldCount = 0) at module
// level and a 0 width inline. Each is reported once; the widths are the defaults, and
// Connect and the rows of the block are there.
TEST(ModuleFiles, AWidthListRefusedNowStillLoads) {
  testkit::TestDataDir dir("ovdb_db_old_lists");
  WriteFile(dir.File("fixed.txt"), "NAME  CITY      \r\nAnn   Oslo      \r\nBob   Rome      \r\n");
  const std::string module = R"(Begin Code
  ModuleManager.PublishObjectDLL("ovdb")
End Code

Type Fixed2 From FixedAscii
End Type

Type SetFixed2 From Dynaset
End Type

Type Check From Application
  Sub Startup()
    Dim n As Long
    If Fixed2.FieldWidthList = "10, 10, 10, 10" And Fixed2.Connect = "fixed.txt" Then n = n + 1
    If SetFixed2.Database.FieldWidthList = "10, 10, 10, 10" And SetFixed2.Connect = "fixed.txt" Then n = n + 2
    SetFixed2.MoveLast
    ExitCode = n + 10 * SetFixed2.RowsRead
  End Sub
End Type

Begin Code
  With Fixed2
    .FieldWidthList = ""
    .FirstLineAsFieldNames = "True"
    .Connect = "fixed.txt"
  End With  'Fixed2
  With SetFixed2
    .DatabaseType = "FixedAscii"
    .Database.FirstLineAsFieldNames := True
    .Database.FieldWidthList := "6,0"
    .Connect = "fixed.txt"
    .RecordSource = ""
  End With  'SetFixed2
End Code
)";
  testkit::ProcessOutcome out = RunProgram(dir, "old.obo", module, "Check");
  ASSERT_TRUE(out.finished);
  ASSERT_EQ(2u, out.boxes.size()) << Boxes(out);
  EXPECT_NE(std::string::npos, out.boxes[0].text.find("Illegal FieldWidthList \"\"")) << out.boxes[0].text;
  EXPECT_NE(std::string::npos, out.boxes[1].text.find("Illegal FieldWidthList \"6,0\"")) << out.boxes[1].text;
  EXPECT_EQ(23u, out.exitCode);  // both lists the defaults, both connected, two rows read
}

}  // namespace
