// Forms over text files end to end: ovrun.exe shows a form whose two text boxes are bound
// through a "RecordSet" to a delimited or a fixed-width file; the test presses the form's
// buttons and types into its boxes as a person would, from this process, and reads the
// file back byte for byte. The program asks before its form closes with rows changed but
// not written (Update keeps a text file's rows in memory; UpdateAll writes the file).
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "boundformkit.h"

namespace {

using boundform::AwaitBox;
using boundform::Press;
using boundform::SelectAll;
using boundform::Type;

// The form program; "%DATABASE%" becomes the kind's settings of Form1.Data1.
const char kProgram[] = R"(' A form over the text file people.txt.
Begin Code
  ModuleManager.PublishObjectDLL("oviui1")
  ModuleManager.PublishObjectDLL("oviui2")
End Code

Type Form1 From Form
  Type Data1 From RecordSet
  End Type
  Type NameBox From TextBox
  End Type
  Type CityBox From TextBox
  End Type
  Type NextRow From Button
  End Type
  Type AddRow From Button
  End Type
  Type DeleteRow From Button
  End Type
  Type SaveAll From Button
  End Type
  Dim Unsaved As Integer

  ' Rows kept in memory since the file was last written: edits taken from the boxes,
  ' added and deleted rows.
  Sub Data1_Validate(state As Long, save As Long)
    If state <> 6 And (save Or state = 5 Or state = 7) Then
      Unsaved = True
    End If
  End Sub

  Function HasUnsaved() As Integer
    HasUnsaved = Unsaved Or NameBox.DataChanged Or CityBox.DataChanged
  End Function

  Sub NextRow_Click()
    Data1.MoveNext
  End Sub

  Sub AddRow_Click()
    Data1.AddNew
  End Sub

  Sub DeleteRow_Click()
    Data1.Delete
    Data1.MoveNext
    If Data1.EOF And Not Data1.BOF Then Data1.MoveLast
  End Sub

  Sub SaveAll_Click()
    Data1.UpdateAll
    Unsaved = False
  End Sub
End Type

Type TextForm From Application
  Declare Function MessageBoxA Lib "user32" (ByVal owner As Long, ByVal text As String, ByVal title As String, ByVal style As Long) As Long

  Sub Startup()
    MainForm = Form1
    Form1.Data1.MoveFirst
  End Sub

  ' With rows changed but not written: "Yes" writes the file, "No" drops the changes,
  ' "Cancel" keeps the form open.
  Function CanClose() As Integer
    Dim answer As Long
    CanClose = True
    If Form1.HasUnsaved() = False Then
      Exit Function
    End If
    answer = MessageBoxA(0, "Save the changes to " & Form1.Data1.Connect & "?", "Text form", &H2023)
    If answer = 2 Then
      CanClose = False
    ElseIf answer = 6 Then
      Form1.SaveAll_Click
    End If
  End Function

  Sub Shutdown()
    ExitCode = 40 + Form1.Data1.CurrentRecordNumber + 1
  End Sub
End Type

Begin Code
  Form1.Caption = "Orvanel text form"
  Form1.Move 1500, 1500, 6000, 3200
%DATABASE%
  Form1.Data1.Connect = "people.txt"
  Form1.NameBox.Move 300, 300, 3000, 400
  Form1.NameBox.DataField = "%NAME%"
  Set Form1.NameBox.DataSource = Form1.Data1
  Form1.CityBox.Move 300, 900, 3000, 400
  Form1.CityBox.DataField = "%CITY%"
  Set Form1.CityBox.DataSource = Form1.Data1
  Form1.NextRow.Caption = "Next"
  Form1.NextRow.Move 300, 1600, 1200, 500
  Form1.AddRow.Caption = "Add"
  Form1.AddRow.Move 1600, 1600, 1200, 500
  Form1.DeleteRow.Caption = "Delete"
  Form1.DeleteRow.Move 2900, 1600, 1200, 500
  Form1.SaveAll.Caption = "Save"
  Form1.SaveAll.Move 4200, 1600, 1200, 500
End Code
)";

// A kind of text file: its settings, field names, the fixture's three rows, the file
// after the edit, delete and add of EditAddDeleteThroughTheBoxes, and a city the file
// cannot hold.
struct Kind {
  const char* name;
  const char* database;
  const char* nameField;
  const char* cityField;
  const char* start;
  const char* golden;
  const char* unfit;
};

const Kind kKinds[] = {
    {"delimited with a header",
     "  Form1.Data1.DatabaseType = \"DelimitedAscii\"\n"
     "  Form1.Data1.Database.FieldDelimiter = \";\"\n"
     "  Form1.Data1.Database.FirstLineAsFieldNames = True",
     "NAME", "CITY", "NAME;CITY\r\nAvery;Leeds\r\nBlake;York\r\nCasey;Bath\r\n",
     "NAME;CITY\r\nAvery;Hull\r\nCasey;Bath\r\nDana;Derby\r\n", "Le;eds"},
    {"fixed-width without a header",
     "  Form1.Data1.DatabaseType = \"FixedAscii\"\n"
     "  Form1.Data1.Database.FieldWidthList = \"6,8\"\n"
     "  Form1.Data1.Database.FirstLineAsFieldNames = False",
     "FIELD_0", "FIELD_1", "Avery Leeds   \r\nBlake York    \r\nCasey Bath    \r\n",
     "Avery Hull    \r\nCasey Bath    \r\nDana  Derby   \r\n", "Leedshire"},
};

std::string Replaced(std::string text, const std::string& key, const std::string& value) {
  for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
    text.replace(at, key.size(), value);
  return text;
}

bool WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  return out.good();
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// The running form's windows.
using TextFormWindows = boundform::BoundForm;

std::string FindForm(TextFormWindows& w) { return boundform::FindBoundForm(w, "Orvanel text form", "Avery"); }

// Waits up to 10 s until the boxes show name and city: "" then, otherwise what they showed.
std::string Shows(const TextFormWindows& w, const std::string& name, const std::string& city) {
  std::string seen;
  for (DWORD start = GetTickCount(); GetTickCount() - start < 10000; Sleep(20)) {
    seen = "\"" + testkit::TextOf(w.nameBox) + "\", \"" + testkit::TextOf(w.cityBox) + "\"";
    if (seen == "\"" + name + "\", \"" + city + "\"") return "";
  }
  return seen;
}

// Waits up to 10 s until the file holds bytes: "" then, otherwise what it held.
std::string FileHolds(const std::string& path, const std::string& bytes) {
  std::string seen;
  for (DWORD start = GetTickCount(); GetTickCount() - start < 10000; Sleep(50))
    if ((seen = ReadBytes(path)) == bytes) return "";
  return "\"" + seen + "\"";
}

class TextForms : public ::testing::TestWithParam<Kind> {
 protected:
  TextForms() : dir_("oviui2_textforms") {}

  std::string File() const { return dir_.File("people.txt"); }

  // Runs the form program over the kind's file, answering the program's boxes as boxes
  // says, while drive works the form from another thread; drive must report "ok".
  testkit::ProcessOutcome Run(testkit::ProcessBoxes& boxes,
                              const std::function<std::string(TextFormWindows&)>& drive) {
    const Kind& k = GetParam();
    std::string program = Replaced(kProgram, "%DATABASE%", k.database);
    program = Replaced(program, "%NAME%", k.nameField);
    program = Replaced(program, "%CITY%", k.cityField);
    EXPECT_TRUE(WriteBytes(dir_.File("textform.obo"), program));
    EXPECT_TRUE(WriteBytes(File(), k.start));
    std::string seen;
    std::thread driver([&] {
      TextFormWindows w;
      seen = FindForm(w);
      if (seen.empty()) seen = drive(w);
      if (seen == "ok") return;
      testkit::Screenshot(boundform::Artefact("textforms_failed.png"));
      boundform::Terminate(w.pid);
    });
    testkit::ProcessOutcome out = boxes.Run(
        "\"" + testkit::ProgramFolder() + "\\ovrun.exe\" textform.obo -app TextForm", 120000, dir_.Path().c_str());
    driver.join();
    EXPECT_EQ("ok", seen) << "exit code " << out.exitCode << ", " << out.boxes.size() << " boxes"
                          << (out.boxes.empty() ? "" : ", the first: " + out.boxes[0].caption + ": " + out.boxes[0].text);
    return out;
  }

  testkit::TestDataDir dir_;
};

// Row 1 edited, the next row deleted, a row added, and "Save": the file is the golden one;
// nothing is left to ask about when the form closes.
TEST_P(TextForms, EditAddDeleteThroughTheBoxes) {
  const Kind& k = GetParam();
  testkit::ProcessBoxes boxes;
  testkit::ProcessOutcome out = Run(boxes, [&](TextFormWindows& w) -> std::string {
    STEP(Shows(w, "Avery", "Leeds"), "at the start");
    SelectAll(w.cityBox);
    Type(w.cityBox, "Hull");
    STEP(Shows(w, "Avery", "Hull"), "typing \"Hull\"");
    STEP(Press(w.form, "Next"), "moving");
    STEP(Shows(w, "Blake", "York"), "after \"Next\"");
    STEP(Press(w.form, "Delete"), "deleting");
    STEP(Shows(w, "Casey", "Bath"), "after \"Delete\"");
    STEP(Press(w.form, "Add"), "adding");
    STEP(Shows(w, "", ""), "after \"Add\"");
    Type(w.nameBox, "Dana");
    Type(w.cityBox, "Derby");
    STEP(Shows(w, "Dana", "Derby"), "typing the new row");
    STEP(Press(w.form, "Save"), "saving");
    STEP(FileHolds(File(), k.golden), "the file after \"Save\"");
    return boundform::CloseAndWait(w.form, w.pid);
  });
  ASSERT_TRUE(out.finished);
  EXPECT_TRUE(out.boxes.empty()) << out.boxes[0].caption << ": " << out.boxes[0].text;
  EXPECT_EQ(43u, out.exitCode);  // 40 plus the new third row
  EXPECT_EQ(k.golden, ReadBytes(File()));
}

// A city the file cannot hold is refused naming the field; the box keeps the text, the
// file is unchanged, and closing asks: "No" leaves the file as it was.
TEST_P(TextForms, AValueTheFileCannotHoldIsRefused) {
  const Kind& k = GetParam();
  testkit::ProcessBoxes boxes;
  boxes.Answer("Text form", IDNO);
  testkit::ProcessOutcome out = Run(boxes, [&](TextFormWindows& w) -> std::string {
    STEP(Shows(w, "Avery", "Leeds"), "at the start");
    SelectAll(w.cityBox);
    Type(w.cityBox, k.unfit);
    STEP(Shows(w, "Avery", k.unfit), "typing the city");
    STEP(Press(w.form, "Save"), "saving");
    AwaitBox(w.pid);  // the refusal, answered
    STEP(Shows(w, "Avery", k.unfit), "after the refused \"Save\"");
    STEP(FileHolds(File(), k.start), "the file after the refused \"Save\"");
    return boundform::CloseAndWait(w.form, w.pid);
  });
  ASSERT_TRUE(out.finished);
  ASSERT_EQ(2u, out.boxes.size());
  EXPECT_EQ("DatabaseError", out.boxes[0].caption);
  EXPECT_NE(std::string::npos, out.boxes[0].text.find(k.cityField)) << out.boxes[0].text;
  EXPECT_EQ("Text form", out.boxes[1].caption);
  EXPECT_EQ("Save the changes to people.txt?", out.boxes[1].text);
  EXPECT_EQ(41u, out.exitCode);
  EXPECT_EQ(k.start, ReadBytes(File()));
}

// An edit not yet written: closing asks; "Cancel" keeps the form, "Yes" writes the file.
TEST_P(TextForms, ClosingAsksBeforeEditsAreLost) {
  const Kind& k = GetParam();
  testkit::ProcessBoxes boxes;
  boxes.Answer("Text form", IDCANCEL);
  boxes.Answer("Text form", IDYES);
  testkit::ProcessOutcome out = Run(boxes, [&](TextFormWindows& w) -> std::string {
    STEP(Shows(w, "Avery", "Leeds"), "at the start");
    SelectAll(w.cityBox);
    Type(w.cityBox, "Hull");
    STEP(Shows(w, "Avery", "Hull"), "typing \"Hull\"");
    if (!testkit::CloseForm(w.form)) return std::string("the form could not be closed");
    AwaitBox(w.pid);  // the question, answered "Cancel"
    STEP(Shows(w, "Avery", "Hull"), "after \"Cancel\"");
    if (!IsWindowVisible(w.form)) return std::string("the form went after \"Cancel\"");
    return boundform::CloseAndWait(w.form, w.pid);
  });
  ASSERT_TRUE(out.finished);
  ASSERT_EQ(2u, out.boxes.size());
  for (const auto& box : out.boxes) EXPECT_EQ("Text form", box.caption);
  EXPECT_EQ(41u, out.exitCode);
  std::string edited = k.start;
  edited.replace(edited.find("Leeds"), 5, std::string(k.start).find(';') != std::string::npos ? "Hull" : "Hull ");
  EXPECT_EQ(edited, ReadBytes(File()));
}

INSTANTIATE_TEST_SUITE_P(Kinds, TextForms, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                           return std::string(info.index == 0 ? "Delimited" : "Fixed");
                         });

}  // namespace
