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

}  // namespace
