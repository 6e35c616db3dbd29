// A form of bound boxes over a table, worked by the real mouse and keys while ovrun runs
// it: its buttons begin a transaction, delete, move on, add a row at the start or the
// end, put the boxes' text into the row without writing it, read every row into a list
// (Row(i), as a list's refill does), roll back, save (Update, then UpdateAll) and show
// the row the record set stands on. Each road of a transaction (a row deleted before the
// row shown, a row added before it, the row shown deleted, a row added at the end and
// shown, an edit saved, an edit put and rows read past it, a new row put and rows read
// past it) ends with Rollback on SQLite and PostgreSQL, AutoUpdate True and False, all
// in one run. After the Rollback the boxes, the record set and the next Update agree on
// one row: the row shown before, found again (the row that now holds its number, or the
// last row, when it went with the transaction); the table read back by the test's own
// connection holds what was committed and nothing the transaction did.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "formrunkit.h"
#include "odbckit.h"
#include "pg_support.h"
#include "testkit/owndatabase.h"

namespace {

using odbckit::Peer;

const char kCaption[] = "Rollback roads";
const char kRows[] = "1|r1;2|r2;3|r3;4|r4";

// One step of a road: a button pressed, or a box typed over ("id" or "label").
struct Step {
  const char* button;
  const char* box;
  const char* text;
};

Step Press(const char* caption) { return {caption, nullptr, nullptr}; }
Step Type(const char* box, const char* text) { return {nullptr, box, text}; }

struct Road {
  const char* name;
  std::vector<Step> steps;
  const char* before;  // "id|label" the boxes show before the Rollback
  const char* after;   // and after it: the row the set and the next Update have too
};

std::vector<Road> Roads() {
  return {
      {"delete before", {Press("Begin"), Press("Delete"), Press("Next"), Press("Next")}, "3|r3", "3|r3"},
      {"add before",
       {Press("Begin"), Press("Next"), Press("First"), Type("id", "0"), Type("label", "n0"), Press("Save"),
        Press("Next"), Press("Next")},
       "2|r2",
       "2|r2"},
      {"delete current", {Press("Begin"), Press("Next"), Press("Delete")}, "3|r3", "3|r3"},
      {"add at end",
       {Press("Begin"), Press("New"), Type("id", "5"), Type("label", "n5"), Press("Save")},
       "5|n5",
       "4|r4"},
      {"edit only", {Press("Begin"), Press("Next"), Type("label", "EDITED"), Press("Save")}, "2|EDITED", "2|r2"},
      {"rows read past an edit",
       {Press("Begin"), Type("label", "UNWRITTEN"), Press("Put"), Press("Read")},
       "1|UNWRITTEN",
       "1|r1"},
      {"rows read past a new row",
       {Press("Begin"), Press("Next"), Press("New"), Type("id", "20"), Type("label", "NEWROW"), Press("Put"),
        Press("Read")},
       "20|NEWROW",
       "4|r4"},
  };
}

struct Case {
  std::string table;  // also the form's caption while the case runs
  bool postgres;
  bool autoUpdate;
  const Road* road;
};

const char kProgram[] = R"(Begin Code
  ModuleManager.PublishObjectDLL("ovdb")
  ModuleManager.PublishObjectDLL("oviui1")
  ModuleManager.PublishObjectDLL("oviui2")
End Code

Type Lite From ODBC
End Type

Type Pg From ODBC
End Type

Type RoadForm From Form
  Dim Index As Integer
  Type Data1 From RecordSet
  End Type
  Type IdBox From TextBox
  End Type
  Type LabelBox From TextBox
  End Type
  Type Shown From Label
  End Type
  Type RowList From ListBox
  End Type
  Type NextCase From Button
  End Type
  Type BeginTx From Button
  End Type
  Type DeleteRow From Button
  End Type
  Type NextRow From Button
  End Type
  Type AddFirst From Button
  End Type
  Type AddNewRow From Button
  End Type
  Type PutRow From Button
  End Type
  Type ReadRows From Button
  End Type
  Type RollbackAll From Button
  End Type
  Type SaveRow From Button
  End Type
  Type ShowRow From Button
  End Type

  Sub OpenCase(db As ODBC, ByVal auto As Integer, ByVal table As String)
    ' A case that failed half way leaves no transaction to the next one.
    If Index > 1 Then
      Try
        Data1.Database.Rollback
      Catch DatabaseError(text As String)
      End Try
    End If
    db.AutoUpdate = auto
    Set Data1.Database = db
    Data1.RecordSource = "SELECT id, label FROM " & table & " ORDER BY id"
    Shown.Caption = ""
    RoadForm.Caption = table
  End Sub

  Sub BeginTx_Click()
    Data1.Database.BeginTrans
  End Sub

  Sub DeleteRow_Click()
    Data1.Delete
  End Sub

  Sub NextRow_Click()
    Data1.MoveNext
  End Sub

  ' A new row at the start, current: the record set's CurrentRecord adds it there.
  Sub AddFirst_Click()
    Data1.CurrentRecord.AddAt 0
  End Sub

  Sub AddNewRow_Click()
    Data1.AddNew
  End Sub

  ' The boxes' text into the row, not written.
  Sub PutRow_Click()
    Data1.CurrentRecord.Fields("id").Modify IdBox.Text
    Data1.CurrentRecord.Fields("label").Modify LabelBox.Text
    IdBox.DataChanged = False
    LabelBox.DataChanged = False
  End Sub

  ' Every row read, as a list's refill does.
  Sub ReadRows_Click()
    Dim i As Long
    RowList.Clear
    For i = 0 To Data1.RowsRead - 1
      RowList.AddItem Data1.Row(i).Fields("label").Value()
    Next i
  End Sub

  Sub RollbackAll_Click()
    Data1.Database.Rollback
  End Sub

  Sub SaveRow_Click()
    Data1.Update
    Data1.UpdateAll
  End Sub

  Sub ShowRow_Click()
    Shown.Caption = Data1.CurrentRecordNumber & ":" & Data1.CurrentRecord.Fields("id").Value() & "|" & Data1.CurrentRecord.Fields("label").Value()
  End Sub
)";

std::string Program(const std::vector<Case>& cases, const std::string& liteConnect) {
  std::string text = kProgram;
  text += "\n  Sub NextCase_Click()\n    Index = Index + 1\n";
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    text += std::string(i ? "    ElseIf" : "    If") + " Index = " + std::to_string(i + 1) + " Then\n";
    text += std::string("      OpenCase ") + (c.postgres ? "Pg" : "Lite") + ", " +
            (c.autoUpdate ? "True" : "False") + ", \"" + c.table + "\"\n";
  }
  if (!cases.empty()) text += "    End If\n";
  text += "  End Sub\nEnd Type\n\n";
  text += "Type Roads From Application\n  Sub Startup()\n";
  text += "    Lite.Connect = \"" + liteConnect + "\"\n";
  if (PostgresServer::available()) text += "    Pg.Connect = \"OrvanelPostgres\"\n";
  text += "    MainForm = RoadForm\n  End Sub\nEnd Type\n\n";
  text += "Begin Code\n";
  text += "  RoadForm.Caption = \"" + std::string(kCaption) + "\"\n";
  text += "  RoadForm.Move 1500, 1500, 9000, 6000\n";
  text += "  RoadForm.IdBox.Move 300, 300, 1500, 400\n";
  text += "  RoadForm.IdBox.DataField = \"id\"\n";
  text += "  Set RoadForm.IdBox.DataSource = RoadForm.Data1\n";
  text += "  RoadForm.LabelBox.Move 2100, 300, 3000, 400\n";
  text += "  RoadForm.LabelBox.DataField = \"label\"\n";
  text += "  Set RoadForm.LabelBox.DataSource = RoadForm.Data1\n";
  text += "  RoadForm.Shown.Move 300, 900, 4800, 400\n";
  text += "  RoadForm.RowList.Move 5400, 300, 3000, 2600\n";
  const char* buttons[][2] = {{"NextCase", "Case"},   {"BeginTx", "Begin"},     {"DeleteRow", "Delete"},
                              {"NextRow", "Next"},    {"AddFirst", "First"},  {"AddNewRow", "New"},
                              {"PutRow", "Put"},      {"ReadRows", "Read"},   {"RollbackAll", "Rollback"},
                              {"SaveRow", "Save"},       {"ShowRow", "Show"}};
  for (size_t i = 0; i < sizeof buttons / sizeof buttons[0]; ++i) {
    const int x = 300 + (int)(i % 6) * 1400, y = 3300 + (int)(i / 6) * 700;
    text += std::string("  RoadForm.") + buttons[i][0] + ".Caption = \"" + buttons[i][1] + "\"\n";
    text += std::string("  RoadForm.") + buttons[i][0] + ".Move " + std::to_string(x) + ", " + std::to_string(y) +
            ", 1200, 500\n";
  }
  text += "End Code\n";
  return text;
}

// The running form: its frame, the two boxes (the id's left of the label's) and the
// label the set's row is shown in.
struct RoadFormWindows {
  DWORD pid = 0;
  HWND form = nullptr, idBox = nullptr, labelBox = nullptr, shown = nullptr;
};

std::string FindRoadForm(RoadFormWindows& w) {
  formrun::FormWithBoxes found;
  std::string missing = formrun::FindFormWithBoxes(found, kCaption, 2);
  w.pid = found.pid;
  w.form = found.form;
  if (!missing.empty()) return missing;
  w.idBox = found.boxes[0];
  w.labelBox = found.boxes[1];
  std::vector<HWND> labels = boundform::ChildrenOfClass(w.form, "OrvanelLabel");
  if (labels.size() != 1) return "the form lacks its label";
  w.shown = labels[0];
  return "";
}

std::string BoxesShow(const RoadFormWindows& w, const std::string& row) {
  return formrun::BoxesShow(w.idBox, w.labelBox, row);
}

std::string Click(const RoadFormWindows& w, const char* caption) { return formrun::PressButton(w.form, caption); }

// The table's rows as the test's own connection reads them.
std::string Table(Peer& peer, const std::string& table) {
  return peer.Rows("SELECT id, label FROM " + table + " ORDER BY id");
}

// One case, from opening its table to the write after the Rollback; "" when each step
// showed what it should.
std::string RunCase(const RoadFormWindows& w, const Case& c, Peer& peer) {
  STEP(Click(w, "Case"), "the next case");
  if (!testkit::WaitForCaption(w.form, c.table)) return "the case's table was not opened";
  STEP(BoxesShow(w, "1|r1"), "opened");
  for (const Step& s : c.road->steps) {
    if (s.button) {
      STEP(Click(w, s.button), "pressing");
    } else {
      STEP(formrun::TypeOver(std::string(s.box) == "id" ? w.idBox : w.labelBox, s.text), "typing");
    }
  }
  STEP(BoxesShow(w, c.road->before), "before the Rollback");
  STEP(Click(w, "Rollback"), "rolling back");
  STEP(BoxesShow(w, c.road->after), "after the Rollback");
  if (Table(peer, c.table) != kRows) return "after the Rollback the table holds " + Table(peer, c.table);
  // The record set stands on the row the boxes show.
  const std::string after = c.road->after;
  const std::string id = after.substr(0, after.find('|'));
  const std::string number = std::to_string(std::stoi(id) - 1);
  STEP(Click(w, "Show"), "showing the set's row");
  if (!testkit::WaitForCaption(w.shown, number + ":" + after))
    return "the set stands on " + testkit::CaptionOf(w.shown) + ", not " + number + ":" + after;
  // The next Update writes that row.
  STEP(formrun::TypeOver(w.labelBox, "TYPED"), "typing after the Rollback");
  STEP(Click(w, "Save"), "saving after the Rollback");
  STEP(BoxesShow(w, id + "|TYPED"), "saved");
  std::string expected = kRows;
  expected.replace(expected.find(after), after.size(), id + "|TYPED");
  for (DWORD start = GetTickCount(); GetTickCount() - start < 10000 && Table(peer, c.table) != expected; Sleep(50)) {
  }
  if (Table(peer, c.table) != expected) return "the table holds " + Table(peer, c.table) + ", not " + expected;
  return "";
}

TEST(RollbackForm, EveryRoadLeavesTheBoxesTheSetAndUpdateOnOneRow) {
  testkit::OwnDatabase own("ovdb_rollback_form");
  Peer lite(own.Connect());
  std::unique_ptr<Peer> pg;
  if (PostgresServer::available()) pg.reset(new Peer(POSTGRES_DSN));
  const std::vector<Road> roads = Roads();
  std::vector<Case> cases;
  std::vector<std::unique_ptr<odbckit::Table>> tables;
  for (bool postgres : {false, true}) {
    if (postgres && !pg) continue;
    for (bool autoUpdate : {true, false}) {
      for (size_t r = 0; r < roads.size(); ++r) {
        Case c{std::string("rbf_") + (postgres ? "pg" : "lite") + (autoUpdate ? "_auto_" : "_held_") +
                   std::to_string(r + 1),
               postgres, autoUpdate, &roads[r]};
        tables.emplace_back(new odbckit::Table(postgres ? *pg : lite, c.table, "id INTEGER PRIMARY KEY, label VARCHAR(20)",
                                               {"1, 'r1'", "2, 'r2'", "3, 'r3'", "4, 'r4'"}));
        ASSERT_TRUE(tables.back()->made) << c.table;
        cases.push_back(c);
      }
    }
  }
  testkit::TestDataDir dir("ovdb_rollback_form");
  textkit::WriteFile(dir.File("roads.obo"), Program(cases, own.Connect()));
  testkit::ProcessBoxes boxes;
  std::vector<std::string> failures;
  std::string seen;
  std::thread driver([&] {
    RoadFormWindows w;
    seen = FindRoadForm(w);
    if (!seen.empty()) {
      boundform::Terminate(w.pid);
      return;
    }
    for (const Case& c : cases) {
      std::string failed = RunCase(w, c, c.postgres ? *pg : lite);
      if (!failed.empty()) failures.push_back(c.table + " (" + c.road->name + "): " + failed);
    }
    if (!failures.empty()) testkit::Screenshot(boundform::Artefact("rollback_form_failed.png"));
    seen = boundform::CloseAndWait(w.form, w.pid);
    if (seen != "ok") boundform::Terminate(w.pid);
  });
  testkit::ProcessOutcome out = boxes.Run(
      "\"" + testkit::ProgramFolder() + "\\ovrun.exe\" roads.obo -app Roads", 400000, dir.Path().c_str());
  driver.join();
  EXPECT_EQ(seen, "ok");
  EXPECT_TRUE(out.finished);
  EXPECT_TRUE(out.boxes.empty()) << textkit::Boxes(out);
  std::string all;
  for (const std::string& f : failures) all += f + "\n";
  EXPECT_EQ(all, "");
}

}  // namespace
