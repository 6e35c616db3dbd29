// What the guides say of a record set, tried as a user's program: ovrun runs a form whose
// "RecordSet" is over a table another program made (a delimited text file, a SQLite and a
// PostgreSQL table made through the test's own connection), the program reports what it
// read, and the table is read back afterwards.
// - The set's own Fields("x") is the whole column, a value a line; the current row's value
//   is CurrentRecord.Fields("x").
// - Update writes the bound box's edit without raising "Validate": a handler that drops
//   every edit cannot refuse it. A move and UpdateAll raise it.
// - An error UpdateAll raises in "CanClose" ends the application after its box, and the
//   edit not yet written is lost; caught, with the answer 0, the form stays open with it.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>

#include "formrunkit.h"
#include "odbckit.h"
#include "pg_support.h"
#include "testkit/testkit.h"
#include "textkit.h"

namespace {

using odbckit::Peer;

enum class Store { Delimited, Sqlite, Postgres };

struct Source {
  const char* name;
  Store store;
};

const Source kSources[] = {
    {"delimited", Store::Delimited}, {"sqlite", Store::Sqlite}, {"postgres", Store::Postgres}};

// The rows Ann Oslo, Bob Rome, Cy Lima: the file people.txt or the table guidepeople
// (made anew); read back as "name|city;...".
class People {
 public:
  People(Store store, const testkit::TestDataDir& dir) : store_(store), dir_(dir) {
    if (store == Store::Delimited) {
      textkit::WriteFile(dir.File("people.txt"), "NAME;CITY\r\nAnn;Oslo\r\nBob;Rome\r\nCy;Lima\r\n");
      made = true;
      return;
    }
    peer_.reset(new Peer(store == Store::Sqlite ? odbckit::kDsn : "OrvanelPostgres"));
    table_.reset(new odbckit::Table(*peer_, "guidepeople",
                                    "id INTEGER PRIMARY KEY, name VARCHAR(20), city VARCHAR(20)",
                                    {"1, 'Ann', 'Oslo'", "2, 'Bob', 'Rome'", "3, 'Cy', 'Lima'"}));
    made = table_->made;
  }
  // The Basic lines that point Form1.Rows at it.
  std::string Opening() const {
    if (store_ == Store::Delimited)
      return "  Form1.Rows.DatabaseType = \"DelimitedAscii\"\n  Form1.Rows.Connect = \"people.txt\"\n";
    return std::string("  Form1.Rows.Connect = \"") +
           (store_ == Store::Sqlite ? odbckit::kDsn : "OrvanelPostgres") +
           "\"\n  Form1.Rows.RecordSource = \"SELECT * FROM guidepeople ORDER BY id\"\n";
  }
  // Another program moves Ann to Bergen.
  bool MoveAnn() {
    if (store_ == Store::Delimited) {
      textkit::WriteFile(dir_.File("people.txt"), "NAME;CITY\r\nAnn;Bergen\r\nBob;Rome\r\nCy;Lima\r\n");
      return textkit::ReadFile(dir_.File("people.txt")).find("Bergen") != std::string::npos;
    }
    return peer_->Run("UPDATE guidepeople SET city = 'Bergen' WHERE id = 1") == 0;
  }
  std::string Rows() {
    if (store_ != Store::Delimited) return peer_->Rows("SELECT name, city FROM guidepeople ORDER BY id");
    // The lines after the names, "name;city" each: as the database's rows read.
    std::string text = textkit::ReadFile(dir_.File("people.txt")), rows;
    for (char c : text.substr(text.find('\n') + 1)) {
      if (c == ';')
        rows += '|';
      else if (c == '\n')
        rows += ';';
      else if (c != '\r')
        rows += c;
    }
    if (!rows.empty() && rows.back() == ';') rows.pop_back();
    return rows;
  }
  bool made = false;

 private:
  Store store_;
  const testkit::TestDataDir& dir_;
  std::unique_ptr<Peer> peer_;
  std::unique_ptr<odbckit::Table> table_;
};

// A form over the people: a record set, two bound boxes; "Validate" notes each action
// (and drops every edit when DropEdits is set); the application reports into report.txt.
// startup is the end of "Startup", canClose the body of "CanClose".
std::string Program(const People& people, const std::string& startup, const std::string& canClose) {
  return R"(Begin Code
  ModuleManager.PublishObjectDLL("oviui1")
  ModuleManager.PublishObjectDLL("oviui2")
End Code

Type Form1 From Form
  Type Rows From RecordSet
  End Type
  Type NameBox From TextBox
  End Type
  Type CityBox From TextBox
  End Type
  Dim Validated As String
  Dim DropEdits As Integer

  Sub Rows_Validate(state As Long, save As Long)
    Validated = Validated & state & "/" & save & " "
    If DropEdits Then save = 0
  End Sub
End Type

Type Guide From Application
  Declare Function CreateFileA Lib "kernel32" (ByVal fileName As String, ByVal access As Long, ByVal share As Long, ByVal security As Long, ByVal disposition As Long, ByVal attributes As Long, ByVal template As Long) As Long
  Declare Function WriteFile Lib "kernel32" (ByVal handle As Long, ByVal text As String, ByVal length As Long, written As Long, ByVal overlapped As Long) As Long
  Declare Function CloseHandle Lib "kernel32" (ByVal handle As Long) As Long
  Dim Refused As Integer

  Sub Report(text As String)
    Tell "report.txt", text
  End Sub

  Sub Tell(file As String, text As String)
    Dim h As Long, n As Long
    h = CreateFileA(file, &H40000000, 0, 0, 2, &H80, 0)
    WriteFile h, text, Len(text), n, 0
    CloseHandle h
  End Sub

  Sub Startup()
    Dim s As String
    Form1.Show
    Form1.Rows.MoveFirst
)" + startup +
         R"(  End Sub

  Function CanClose() As Integer
)" + canClose +
         R"(  End Function

  Sub Shutdown()
    Tell "shutdown.txt", "shutdown"
    If ExitCode = 0 Then ExitCode = 5
  End Sub
End Type

Begin Code
  Form1.Caption = "Guide"
  Form1.Move 1500, 1500, 6000, 3200
)" + people.Opening() +
         R"(  Form1.NameBox.Move 300, 300, 3000, 400
  Form1.NameBox.DataField = "NAME"
  Set Form1.NameBox.DataSource = Form1.Rows
  Form1.CityBox.Move 300, 800, 3000, 400
  Form1.CityBox.DataField = "CITY"
  Set Form1.CityBox.DataSource = Form1.Rows
End Code
)";
}

// No main form: the run ends after "Startup".
const char kReadsAndUpdates[] = R"(    Form1.DropEdits = True
    s = "column " & Form1.Rows.Fields("NAME").Value() & "|current " & Form1.Rows.CurrentRecord.Fields("NAME").Value()
    Form1.Rows.MoveNext
    Form1.NameBox.Text = "Bobby"
    Form1.Validated = ""
    Form1.Rows.Update
    s = s & "|update " & Form1.Validated
    Form1.NameBox.Text = "Robert"
    Form1.Rows.MoveNext
    s = s & "|move " & Form1.Validated
    Form1.Validated = ""
    Form1.Rows.UpdateAll
    s = s & "|updateall " & Form1.Validated
    Report s
)";

TEST(RecordSetGuide, FieldsIsTheColumnAndUpdateIsNotValidated) {
  for (const Source& s : kSources) {
    SCOPED_TRACE(s.name);
    if (s.store == Store::Postgres && !PostgresServer::available()) continue;
    testkit::TestDataDir dir("ovdb_recordset_guide");
    People people(s.store, dir);
    ASSERT_TRUE(people.made);
    textkit::WriteFile(dir.File("guide.obo"), Program(people, kReadsAndUpdates, "    CanClose = True\n"));
    testkit::ProcessBoxes boxes;
    testkit::ProcessOutcome out = boxes.Run(
        "\"" + testkit::ProgramFolder() + "\\ovrun.exe\" guide.obo -app Guide", 120000, dir.Path().c_str());
    ASSERT_TRUE(out.finished);
    for (const auto& b : out.boxes) ADD_FAILURE() << "box: " << b.caption << ": " << b.text;
    // The column, a name a line; Update raised nothing; the move raised MoveNext (3)
    // with the edit, which the handler dropped; UpdateAll raised 6.
    EXPECT_EQ("column Ann\r\nBob\r\nCy|current Ann|update |move 3/-1 |updateall 6/0 ",
              textkit::ReadFile(dir.File("report.txt")));
    EXPECT_EQ("Ann|Oslo;Bobby|Rome;Cy|Lima", people.Rows());
  }
}

// "CanClose" writes the edit typed into the name box with UpdateAll, after another
// program moved Ann: the write is refused. Uncaught, the error's box comes and the run
// ends ("Shutdown" runs, the exit code is a run-time error's), the edit lost; caught, the
// close is refused and the form stays with the edit, until a second close (the program
// then gives up).
TEST(RecordSetGuide, AnErrorOfUpdateAllInCanCloseEndsTheRunUnlessCaught) {
  const char kUncaught[] = "    Form1.Rows.UpdateAll\n    CanClose = True\n";
  const char kCaught[] =
      "    If Refused Then\n      CanClose = True\n      Exit Function\n    End If\n"
      "    Try\n      Form1.Rows.UpdateAll\n      CanClose = True\n"
      "    Catch DatabaseError(text As String)\n      Refused = True\n      Report \"refused: \" & text\n"
      "      CanClose = 0\n    End Try\n";
  for (const Source& s : kSources) {
    if (s.store == Store::Postgres && !PostgresServer::available()) continue;
    for (bool caught : {false, true}) {
      SCOPED_TRACE(std::string(s.name) + (caught ? ", caught" : ", not caught"));
      testkit::TestDataDir dir("ovdb_recordset_guide_close");
      People people(s.store, dir);
      ASSERT_TRUE(people.made);
      textkit::WriteFile(dir.File("guide.obo"),
                         Program(people, "    MainForm = Form1\n", caught ? kCaught : kUncaught));
      testkit::ProcessBoxes boxes;
      boxes.Answer("DatabaseError", IDOK);
      std::string seen;
      testkit::ProcessOutcome out = formrun::Run(
          dir.Path(), "guide.obo", "Guide", "Guide", "Ann", boxes,
          [&](formrun::Form& w) -> std::string {
            boundform::SelectAll(w.nameBox);
            boundform::Type(w.nameBox, "Anna");
            STEP(formrun::BoxShows(w.nameBox, "Anna"), "typing");
            if (!people.MoveAnn()) return std::string("the other program could not move Ann");
            if (!caught) return boundform::CloseAndWait(w.form, w.pid);
            if (!testkit::CloseForm(w.form)) return std::string("the form could not be closed");
            for (DWORD start = GetTickCount(); GetTickCount() - start < 10000; Sleep(20))
              if (textkit::ReadFile(dir.File("report.txt")).find("refused") == 0) break;
            if (!IsWindowVisible(w.form)) return std::string("the form went after a refused close");
            STEP(formrun::BoxShows(w.nameBox, "Anna"), "after the refused close");
            return boundform::CloseAndWait(w.form, w.pid);
          },
          &seen);
      EXPECT_EQ("ok", seen);
      ASSERT_TRUE(out.finished);
      if (caught) {
        EXPECT_TRUE(out.boxes.empty()) << out.boxes[0].caption << ": " << out.boxes[0].text;
        EXPECT_EQ(5u, out.exitCode);
        EXPECT_EQ(0u, textkit::ReadFile(dir.File("report.txt")).find("refused: "));
      } else {
        ASSERT_EQ(1u, out.boxes.size());
        EXPECT_EQ("DatabaseError", out.boxes[0].caption);
        EXPECT_NE(std::string::npos, out.boxes[0].text.find("CanClose")) << out.boxes[0].text;
        EXPECT_EQ(DWORD(-1), out.exitCode);
      }
      // "Shutdown" ran; the other program's change stands, and the edit was never written.
      EXPECT_EQ("shutdown", textkit::ReadFile(dir.File("shutdown.txt")));
      EXPECT_EQ("Ann|Bergen;Bob|Rome;Cy|Lima", people.Rows());
    }
  }
}

}  // namespace
