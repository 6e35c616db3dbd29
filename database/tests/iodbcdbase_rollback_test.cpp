// A program run by ovrun edits a row of a Dynaset inside BeginTrans, writes it with
// Update and rolls the transaction back; then it edits the same row again and writes it
// (at once, or after moving away and back), and walks the set. On SQLite (a database
// file of the test's own) and PostgreSQL, with AutoUpdate on and off, all in one run:
// the program reports what the set showed in a box, and the table is read back through
// a connection of the test's own. A row added in the transaction refuses an edit after
// the rollback (Basic run in the test's own process).
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "odbckit.h"
#include "pg_support.h"
#include "testkit/owndatabase.h"

namespace {

using namespace odbckit;

struct Scenario {
  std::string tag;      // names the objects and the table
  std::string connect;  // the ODBC object's Connect
  bool autoUpdate;
  bool moveBetween;  // MoveFirst, MoveNext between the rollback and the second edit
};

std::string Table(const Scenario& s) { return "rb_" + s.tag; }

// The statements of one scenario: each appends a line "<tag>: <the row before the
// rollback>/<the row after it>|<the labels of the walk>" to s.
std::string Statements(const Scenario& s) {
  const std::string db = "Db" + s.tag, set = "Set" + s.tag;
  const std::string label = set + ".CurrentRecord.Fields(\"label\")";
  std::string text = "    " + db + ".Connect = \"" + s.connect + "\"\n";
  text += "    " + db + ".AutoUpdate = " + (s.autoUpdate ? "True" : "False") + "\n";
  text += "    Set " + set + ".Database = " + db + "\n";
  text += "    " + set + ".RecordSource = \"SELECT id, label FROM " + Table(s) + " ORDER BY id\"\n";
  text += "    " + set + ".MoveNext\n";
  text += "    " + db + ".BeginTrans\n";
  text += "    " + label + ".Modify \"taken back\"\n";
  text += "    " + set + ".Update\n";
  text += "    s = s & \"" + s.tag + ": \" & " + label + ".Value() & \"/\"\n";
  text += "    " + db + ".Rollback\n";
  text += "    s = s & " + label + ".Value() & \"|\"\n";
  if (s.moveBetween) text += "    " + set + ".MoveFirst\n    " + set + ".MoveNext\n";
  text += "    " + label + ".Modify \"kept\"\n";
  text += "    " + set + ".Update\n";
  text += "    " + set + ".MoveFirst\n";
  text += "    Do Until " + set + ".EOF\n";
  text += "      s = s & " + label + ".Value() & \";\"\n";
  text += "      " + set + ".MoveNext\n";
  text += "    Loop\n";
  text += "    s = s & Chr(10)\n";
  text += "    " + db + ".Close\n";
  return text;
}

std::string Program(const std::vector<Scenario>& scenarios) {
  std::string text = "Begin Code\n  ModuleManager.PublishObjectDLL(\"ovdb\")\nEnd Code\n\n";
  for (const Scenario& s : scenarios)
    text += "Type Db" + s.tag + " From ODBC\nEnd Type\n\nType Set" + s.tag + " From Dynaset\nEnd Type\n\n";
  text += "Type RolledBack From Application\n";
  text += "  Declare Function MessageBoxA Lib \"user32\" (ByVal owner As Long, ByVal text As String, "
          "ByVal title As String, ByVal style As Long) As Long\n\n";
  text += "  Sub Startup()\n    Dim s As String\n";
  for (const Scenario& s : scenarios) text += Statements(s);
  text += "    MessageBoxA 0, s, \"Rolled back\", 0\n  End Sub\nEnd Type\n";
  return text;
}

TEST(OdbcRollback, AnEditAfterItIsWrittenAndTheSetShowsTheTable) {
  testkit::OwnDatabase own("ovdb_rollback");
  std::vector<Scenario> scenarios;
  for (bool autoUpdate : {false, true}) {
    for (bool move : {false, true}) {
      const std::string kind = std::string(autoUpdate ? "auto" : "held") + (move ? "moved" : "");
      scenarios.push_back({"lite" + kind, own.Connect(), autoUpdate, move});
      if (PostgresServer::available()) scenarios.push_back({"pg" + kind, POSTGRES_DSN, autoUpdate, move});
    }
  }
  Peer lite(own.Connect());
  Peer pg(POSTGRES_DSN);
  std::vector<std::unique_ptr<odbckit::Table>> tables;
  for (const Scenario& s : scenarios) {
    Peer& peer = s.tag.rfind("pg", 0) == 0 ? pg : lite;
    tables.emplace_back(new odbckit::Table(peer, Table(s), "id INTEGER PRIMARY KEY, label VARCHAR(20)",
                                           {"1, 'r1'", "2, 'r2'", "3, 'r3'"}));
    ASSERT_TRUE(tables.back()->made) << s.tag;
  }
  testkit::TestDataDir dir("ovdb_rollback");
  testkit::ProcessOutcome out = textkit::RunProgram(dir, "rollback.obo", Program(scenarios), "RolledBack");
  ASSERT_TRUE(out.finished);
  ASSERT_EQ(1u, out.boxes.size()) << textkit::Boxes(out);
  std::string expected;
  for (const Scenario& s : scenarios) expected += s.tag + ": taken back/r2|r1;kept;r3;\n";
  EXPECT_EQ(expected, out.boxes[0].text);
  for (const Scenario& s : scenarios) {
    Peer& peer = s.tag.rfind("pg", 0) == 0 ? pg : lite;
    EXPECT_EQ("r1;kept;r3", peer.Rows("SELECT label FROM " + Table(s) + " ORDER BY id")) << s.tag;
  }
}

// The rows a Rollback meets: none to roll back, a second Rollback, an edit or a new row put
// and rows read past it (Row, as a list's refill does), a row added in the middle before
// the set's row, a second set over the connection standing on a row the first deleted,
// rows held back before the transaction and written by UpdateAll in it. Each set stands
// on its row afterwards (found again), nothing rolled back is written by any later move,
// Update or UpdateAll, and an edit after the Rollback lands in the row the set shows.
// Dynasets in a program run by ovrun on SQLite and PostgreSQL, AutoUpdate on and off; the
// program reports the sets' rows ("number:id|label") in a box, the tables are read back.
struct Road {
  const char* name;
  const char* body;  // Basic lines: One and Other the sets, D the database, seen the report
  const char* seen;
  const char* rows;  // the table afterwards
};

const Road kRoads[] = {
    {"nothing to roll back",
     "One.MoveNext\n"
     "seen = Tried(D) & \",\" & Row(One)\n"
     "One.CurrentRecord.Fields(\"label\").Modify \"kept\"\nOne.Update\nOne.UpdateAll\n",
     "refused,1:2|r2", "1|r1;2|kept;3|r3;4|r4"},
    {"two rollbacks",
     "One.MoveNext\nD.BeginTrans\nOne.CurrentRecord.Fields(\"label\").Modify \"gone\"\n"
     "seen = Tried(D) & \",\" & Tried(D) & \",\" & Row(One)\n"
     "One.Update\nOne.MoveFirst\nOne.UpdateAll\n",
     "rolled back,refused,1:2|r2", "1|r1;2|r2;3|r3;4|r4"},
    {"an edit read past",
     "D.BeginTrans\nOne.CurrentRecord.Fields(\"label\").Modify \"UNWRITTEN\"\n"
     "x = One.Row(2).Fields(\"label\").Value()\n"
     "seen = Tried(D) & \",\" & Row(One)\n"
     "One.MoveNext\nOne.Update\nOne.UpdateAll\nOne.MoveFirst\nOne.UpdateAll\n",
     "rolled back,0:1|r1", "1|r1;2|r2;3|r3;4|r4"},
    {"a new row read past",
     "One.MoveNext\nD.BeginTrans\nOne.AddNew\nOne.CurrentRecord.Fields(\"id\").Modify \"20\"\n"
     "One.CurrentRecord.Fields(\"label\").Modify \"NEWROW\"\n"
     "x = One.Row(1).Fields(\"label\").Value()\n"
     "seen = Tried(D) & \",\" & Row(One)\n"
     "One.MoveNext\nOne.Update\nOne.UpdateAll\nOne.MoveFirst\nOne.UpdateAll\n",
     "rolled back,3:4|r4", "1|r1;2|r2;3|r3;4|r4"},
    {"a row added in the middle",
     "One.MoveNext\nOne.MoveNext\nD.BeginTrans\nOne.AddAt 1\nOne.CurrentRecord.Fields(\"id\").Modify \"10\"\n"
     "One.CurrentRecord.Fields(\"label\").Modify \"mid\"\nOne.Update\nOne.CurrentRecordNumber = 3\n"
     "seen = Row(One) & \",\" & Tried(D) & \",\" & Row(One)\n"
     "One.CurrentRecord.Fields(\"label\").Modify \"kept\"\nOne.Update\nOne.UpdateAll\n",
     "3:3|r3,rolled back,2:3|r3", "1|r1;2|r2;3|kept;4|r4"},
    {"a second set on a row the first deleted",
     "Other.MoveNext\nD.BeginTrans\nOne.MoveNext\nOne.Delete\n"
     "seen = Tried(D) & \",\" & Row(One) & \"/\" & Row(Other)\n"
     "Other.CurrentRecord.Fields(\"label\").Modify \"second\"\nOther.Update\nOther.UpdateAll\n",
     "rolled back,2:3|r3/1:2|r2", "1|r1;2|second;3|r3;4|r4"},
    {"held rows written by UpdateAll",
     "One.CurrentRecord.Fields(\"label\").Modify \"before\"\nOne.MoveNext\nD.BeginTrans\n"
     "One.CurrentRecord.Fields(\"label\").Modify \"inside\"\nOne.UpdateAll\n"
     "seen = Tried(D) & \",\" & Row(One)\n"
     "One.MoveNext\nOne.UpdateAll\n",
     "rolled back,1:2|r2", "1|before;2|r2;3|r3;4|r4"},
};

std::string RoadTable(const std::string& db, bool autoUpdate, size_t road) {
  return "rbr_" + db + (autoUpdate ? "_auto_" : "_held_") + std::to_string(road + 1);
}

TEST(OdbcRollback, EverySetStandsOnItsRowAndNothingRolledBackIsWritten) {
  testkit::OwnDatabase own("ovdb_rollback_roads");
  Peer lite(own.Connect());
  Peer pg(POSTGRES_DSN);
  struct Run {
    std::string db, connect;
    bool autoUpdate;
  };
  std::vector<Run> runs;
  for (bool autoUpdate : {true, false}) {
    runs.push_back({"lite", own.Connect(), autoUpdate});
    if (PostgresServer::available()) runs.push_back({"pg", POSTGRES_DSN, autoUpdate});
  }
  std::vector<std::unique_ptr<odbckit::Table>> tables;
  std::string text = "Begin Code\n  ModuleManager.PublishObjectDLL(\"ovdb\")\nEnd Code\n\n";
  text += "Type D From ODBC\nEnd Type\n\nType One From Dynaset\nEnd Type\n\nType Other From Dynaset\nEnd Type\n\n";
  text += "Type Roads From Application\n";
  text += "  Declare Function MessageBoxA Lib \"user32\" (ByVal owner As Long, ByVal text As String, "
          "ByVal title As String, ByVal style As Long) As Long\n\n";
  text += "  Function Row(ds As Dynaset) As String\n"
          "    If ds.BOF Or ds.EOF Then\n      Row = \"none\"\n    Else\n"
          "      Row = ds.CurrentRecordNumber & \":\" & ds.CurrentRecord.Fields(\"id\").Value() & \"|\" & "
          "ds.CurrentRecord.Fields(\"label\").Value()\n    End If\n  End Function\n\n";
  text += "  Function Tried(db As ODBC) As String\n    Try\n      db.Rollback\n      Tried = \"rolled back\"\n"
          "    Catch DatabaseError(why As String)\n      Tried = \"refused\"\n    End Try\n  End Function\n\n";
  text += "  Function Road(ByVal table As String, ByVal which As Integer) As String\n"
          "    Dim seen As String, x As String\n"
          "    Set One.Database = D\n    One.RecordSource = \"SELECT id, label FROM \" & table & \" ORDER BY id\"\n"
          "    Set Other.Database = D\n    Other.RecordSource = \"SELECT id, label FROM \" & table & \" ORDER BY id\"\n";
  for (size_t r = 0; r < sizeof kRoads / sizeof kRoads[0]; ++r) {
    text += std::string(r ? "    ElseIf" : "    If") + " which = " + std::to_string(r + 1) + " Then\n";
    std::string body = kRoads[r].body;
    for (size_t at = 0; at < body.size();) {
      size_t end = body.find('\n', at);
      text += "      " + body.substr(at, end - at) + "\n";
      at = end + 1;
    }
  }
  text += "    End If\n    Road = seen\n  End Function\n\n";
  text += "  Sub Startup()\n    Dim all As String\n";
  for (const Run& run : runs) {
    text += "    D.Connect = \"" + run.connect + "\"\n    D.AutoUpdate = " + (run.autoUpdate ? "True" : "False") + "\n";
    for (size_t r = 0; r < sizeof kRoads / sizeof kRoads[0]; ++r) {
      const std::string table = RoadTable(run.db, run.autoUpdate, r);
      tables.emplace_back(new odbckit::Table(run.db == "pg" ? pg : lite, table,
                                             "id INTEGER PRIMARY KEY, label VARCHAR(20)",
                                             {"1, 'r1'", "2, 'r2'", "3, 'r3'", "4, 'r4'"}));
      ASSERT_TRUE(tables.back()->made) << table;
      text += "    all = all & \"" + table + ": \" & Road(\"" + table + "\", " + std::to_string(r + 1) +
              ") & Chr(10)\n";
    }
  }
  text += "    MessageBoxA 0, all, \"Roads\", 0\n  End Sub\nEnd Type\n";
  testkit::TestDataDir dir("ovdb_rollback_roads");
  testkit::ProcessOutcome out = textkit::RunProgram(dir, "roads.obo", text, "Roads");
  ASSERT_TRUE(out.finished);
  ASSERT_EQ(1u, out.boxes.size()) << textkit::Boxes(out);
  std::string expected;
  for (const Run& run : runs)
    for (size_t r = 0; r < sizeof kRoads / sizeof kRoads[0]; ++r)
      expected += RoadTable(run.db, run.autoUpdate, r) + ": " + kRoads[r].seen + "\n";
  EXPECT_EQ(expected, out.boxes[0].text);
  for (const Run& run : runs) {
    for (size_t r = 0; r < sizeof kRoads / sizeof kRoads[0]; ++r) {
      const std::string table = RoadTable(run.db, run.autoUpdate, r);
      Peer& peer = run.db == "pg" ? pg : lite;
      EXPECT_EQ(kRoads[r].rows, peer.Rows("SELECT id, label FROM " + table + " ORDER BY id"))
          << table << " (" << kRoads[r].name << ")";
    }
  }
}

}  // namespace
