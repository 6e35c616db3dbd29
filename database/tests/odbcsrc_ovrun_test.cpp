// Record sets over ODBC in a program ovrun runs, on SQLite and PostgreSQL:
// - a row another program changed since the set read it: Update is refused (and again
//   when tried again, the edit kept); the move that leaves the row drops the edit and
//   reads the row afresh, so that the set shows the other program's value and a new edit
//   of the row is written. A Delete of a changed row is refused once, the row then shown
//   as the database holds it; a second Delete deletes it;
// - two sets on one "ODBC" object: a write by the second set (Update) or by ExecuteSQL
//   never shortens the first set's walk, which still finds every row;
// - AutoUpdate False, edits of three rows held back, one of them changed by another
//   program: UpdateAll is refused once and writes the two others, the refused row keeps
//   its edit; the next UpdateAll drops it and reads the row afresh, whether the set
//   stands on another row or on that one.
// "Another program" is a second "ODBC" object, on a connection of its own. The program
// tells what it saw in a box; the test reads the tables back.
#include <gtest/gtest.h>

#include <windows.h>

#include <utility>
#include <memory>
#include <string>
#include <vector>

#include "odbckit.h"
#include "pg_support.h"

namespace {

using namespace odbckit;
using textkit::Boxes;
using textkit::RunProgram;

// Each database the test runs on (SQLite; PostgreSQL where its server runs), with a
// connection of the test's own and two tables of five rows (id, task "t1" to "t5") made
// by it, as another program makes them; the Startup lines that run the program's Run
// for each, by name and data source.
struct Databases {
  struct Db {
    std::string name, dsn;
    std::unique_ptr<Peer> peer;
    std::unique_ptr<Table> tables[2];
  };
  std::vector<Db> all;
  bool made = true;

  Databases(const char* first, const char* second) {
    const std::vector<std::string> rows = {"1, 't1'", "2, 't2'", "3, 't3'", "4, 't4'", "5, 't5'"};
    const bool postgres = PostgresServer::available();
    for (int i = 0; i < (postgres ? 2 : 1); ++i) {
      Db d;
      d.name = i ? "postgres" : "sqlite";
      d.dsn = i ? "OrvanelPostgres" : kDsn;
      const std::string columns =
          std::string(i ? "id SERIAL PRIMARY KEY" : "id INTEGER PRIMARY KEY") + ", task TEXT";
      d.peer.reset(new Peer(d.dsn));
      d.tables[0].reset(new Table(*d.peer, first, columns, rows));
      d.tables[1].reset(new Table(*d.peer, second, columns, rows));
      made = made && d.tables[0]->made && d.tables[1]->made;
      all.push_back(std::move(d));
    }
  }

  std::string startup() const {
    std::string lines;
    for (const Db& d : all) lines += "    Run \"" + d.name + "\", \"" + d.dsn + "\"\n";
    return lines;
  }
};

const char kProgram[] = R"(Begin Code
  ModuleManager.PublishObjectDLL("ovdb")
End Code

Type Rows From Dynaset
End Type

Type Other From ODBC
End Type

Type Shared From ODBC
End Type

Type First From Dynaset
End Type

Type Second From Dynaset
End Type

Type Sets From Application
  Declare Function MessageBoxA Lib "user32" (ByVal owner As Long, ByVal text As String, ByVal title As String, ByVal style As Long) As Long
  Dim Report As String

  Function Task(ds As Dynaset) As String
    Task = ds.CurrentRecord.Fields("task").Value()
  End Function

  ' "written", "refused" (another program changed the row) or the error's text.
  Function Written(ds As Dynaset, ByVal deleting As Integer) As String
    Try
      If deleting Then
        ds.Delete
      Else
        ds.Update
      End If
      Written = "written"
    Catch DatabaseError(text As String)
      Written = text
      If InStr(text, "modified or deleted by another user") > 0 Then Written = "refused"
    End Try
  End Function

  Function Refused(ByVal dsn As String) As String
    Dim seen As String, x As Long
    Rows.DatabaseType = "ODBC"
    Rows.Connect = dsn
    Rows.RecordSource = "SELECT * FROM afresh_todo ORDER BY id"
    Other.Connect = dsn
    Rows.CurrentRecord.Fields("task").Modify "mine"
    x = Other.ExecuteSQL("UPDATE afresh_todo SET task = 'theirs' WHERE id = 1")
    seen = Written(Rows, False) & "," & Written(Rows, False) & "," & Task(Rows)
    Rows.MoveNext
    seen = seen & " " & Rows.Row(0).Fields("task").Value()
    Rows.MovePrev
    seen = seen & "," & Task(Rows)
    Rows.CurrentRecord.Fields("task").Modify "again"
    seen = seen & "," & Written(Rows, False)
    Rows.MoveNext
    x = Other.ExecuteSQL("UPDATE afresh_todo SET task = 'moved' WHERE id = 2")
    seen = seen & " " & Written(Rows, True) & "," & Task(Rows) & "," & Written(Rows, True) & "," & Task(Rows)
    Refused = seen
  End Function

  Function Walked(ds As Dynaset) As String
    Dim n As Long
    Do Until ds.EOF
      n = n + 1
      ds.MoveNext
    Loop
    Walked = n & ":" & ds.Row(4).Fields("task").Value()
  End Function

  Function Walks(ByVal dsn As String) As String
    Dim seen As String, x As Long
    Shared.Connect = dsn
    Set First.Database = Shared
    First.RecordSource = "SELECT * FROM afresh_walk ORDER BY id"
    Set Second.Database = Shared
    Second.RecordSource = "SELECT * FROM afresh_walk ORDER BY id"
    Second.MoveNext
    Second.CurrentRecord.Fields("task").Modify "w2"
    Second.Update
    seen = Task(First) & " " & Walked(First)
    First.Refresh
    x = Shared.ExecuteSQL("UPDATE afresh_walk SET task = 'w5' WHERE id = 5")
    seen = seen & " " & Task(First) & " " & Walked(First)
    Walks = seen
  End Function

  Sub Run(ByVal name As String, ByVal dsn As String)
    Try
      Report = Report & name & ": " & Refused(dsn) & " / " & Walks(dsn) & Chr(10)
    Catch DatabaseError(text As String)
      Report = Report & name & ": error " & text & Chr(10)
    End Try
    Rows.Database.Close
    Other.Close
    Shared.Close
  End Sub

  Sub Startup()
)";

const char kProgramEnd[] = R"(    MessageBoxA 0, Report, "Sets", 0
  End Sub
End Type
)";

// Refused: two refusals with the edit kept; row 0 read afresh after the move; the new
// edit written; the Delete of the changed row 1 refused, the row shown afresh, then
// deleted (row 2 takes its place). Walks: the first set stands on its first row and
// walks all five after each write (the rows as its statement read them: the table holds
// ExecuteSQL's change).
const char kSeen[] =
    "refused,refused,mine theirs,theirs,written refused,moved,written,t3 / t1 5:t5 t1 5:t5";

TEST(OdbcSets, ARefusedRowIsReadAfreshAndAWriteNeverShortensAWalk) {
  testkit::TestDataDir dir("ovdb_odbcsrc_ovrun");
  Databases dbs("afresh_todo", "afresh_walk");
  ASSERT_TRUE(dbs.made);
  std::string want;
  for (const Databases::Db& d : dbs.all) want += d.name + ": " + kSeen + "\n";

  testkit::ProcessOutcome out =
      RunProgram(dir, "sets.obo", std::string(kProgram) + dbs.startup() + kProgramEnd, "Sets");
  ASSERT_TRUE(out.finished);
  EXPECT_EQ("Sets: " + want + "\n", Boxes(out));
  for (const Databases::Db& d : dbs.all) {
    SCOPED_TRACE(d.dsn);
    EXPECT_EQ("1|again;3|t3;4|t4;5|t5", d.peer->Rows("SELECT * FROM afresh_todo ORDER BY id"));
    EXPECT_EQ("1|t1;2|w2;3|t3;4|t4;5|w5", d.peer->Rows("SELECT * FROM afresh_walk ORDER BY id"));
  }
}

const char kHeldProgram[] = R"(Begin Code
  ModuleManager.PublishObjectDLL("ovdb")
End Code

Type Held From Dynaset
End Type

Type HeldDb From ODBC
End Type

Type Other From ODBC
End Type

Type Watch From Dynaset
End Type

Type HeldSets From Application
  Declare Function MessageBoxA Lib "user32" (ByVal owner As Long, ByVal text As String, ByVal title As String, ByVal style As Long) As Long
  Dim Report As String

  ' "saved", "refused" (another program changed a row) or the error's text.
  Function Saved() As String
    Try
      Held.UpdateAll
      Saved = "saved"
    Catch DatabaseError(text As String)
      Saved = text
      If InStr(text, "modified or deleted by another user") > 0 Then Saved = "refused"
    End Try
  End Function

  Function Task(ByVal row As Long) As String
    Task = Held.Row(row).Fields("task").Value()
  End Function

  ' Rows 1 and 2 as the other program reads them.
  Function Stored(ByVal tableName As String) As String
    Watch.RecordSource = "SELECT task FROM " & tableName & " WHERE id IN (2, 3) ORDER BY id"
    Stored = Watch.Row(0).Fields("task").Value() & Watch.Row(1).Fields("task").Value()
  End Function

  ' Rows 0 to 2 edited through Row, then row 4 (its value unchanged): a Modify makes its
  ' row current without a move's write, so each edit is held back as the statement
  ' leaves its row. Then the set moves to row current, and another program changes row 0.
  Function Kept(ByVal tableName As String, ByVal current As Long) As String
    Dim seen As String, x As Long, i As Long
    Held.RecordSource = "SELECT * FROM " & tableName & " ORDER BY id"
    For i = 0 To 2
      Held.Row(i).Fields("task").Modify "h" & (i + 1)
    Next i
    Held.Row(4).Fields("task").Modify "t5"
    Held.CurrentRecordNumber = current
    x = Other.ExecuteSQL("UPDATE " & tableName & " SET task = 'theirs' WHERE id = 1")
    seen = Saved() & "," & Task(0) & "," & Stored(tableName)
    seen = seen & " " & Saved() & "," & Task(0)
    Held.Row(0).Fields("task").Modify "mine"
    Kept = seen & " " & Saved()
  End Function

  Sub Run(ByVal name As String, ByVal dsn As String)
    Try
      HeldDb.Connect = dsn
      HeldDb.AutoUpdate = False
      Set Held.Database = HeldDb
      Other.Connect = dsn
      Set Watch.Database = Other
      Report = Report & name & ": " & Kept("held_left", 4) & " / " & Kept("held_current", 0) & Chr(10)
    Catch DatabaseError(text As String)
      Report = Report & name & ": error " & text & Chr(10)
    End Try
    HeldDb.Close
    Other.Close
  End Sub

  Sub Startup()
)";

const char kHeldProgramEnd[] = R"(    MessageBoxA 0, Report, "Held", 0
  End Sub
End Type
)";

// Each round: the first UpdateAll refused, row 0 showing its edit, rows 1 and 2 written;
// the second saves and row 0 shows the other program's value; a new edit of it is saved.
const char kHeldSeen[] = "refused,h1,h2h3 saved,theirs saved";

TEST(OdbcSets, ARefusedHeldRowNeverBlocksTheOthers) {
  testkit::TestDataDir dir("ovdb_odbcsrc_ovrun_held");
  Databases dbs("held_left", "held_current");
  ASSERT_TRUE(dbs.made);
  std::string want;
  for (const Databases::Db& d : dbs.all) want += d.name + ": " + kHeldSeen + " / " + kHeldSeen + "\n";

  testkit::ProcessOutcome out =
      RunProgram(dir, "held.obo", std::string(kHeldProgram) + dbs.startup() + kHeldProgramEnd, "HeldSets");
  ASSERT_TRUE(out.finished);
  EXPECT_EQ("Held: " + want + "\n", Boxes(out));
  for (const Databases::Db& d : dbs.all) {
    SCOPED_TRACE(d.dsn);
    for (const std::string table : {"held_left", "held_current"})
      EXPECT_EQ("1|mine;2|h2;3|h3;4|t4;5|t5", d.peer->Rows("SELECT * FROM " + table + " ORDER BY id"))
          << table;
  }
}


// People of three rows (id, name NOT NULL, city), made by the test's connection as
// another program makes them.
const char* const kPeopleRows[] = {"1, 'Ann', 'Oslo'", "2, 'Bob', 'Rome'", "3, 'Cy', 'Kyiv'"};

const char kUnwrittenProgram[] = R"(Begin Code
  ModuleManager.PublishObjectDLL("ovdb")
End Code

Type People From Dynaset
End Type

Type PeopleDb From ODBC
End Type

Type Other From ODBC
End Type

Type Watch From Dynaset
End Type

Type Unwritten From Application
  Declare Function MessageBoxA Lib "user32" (ByVal owner As Long, ByVal text As String, ByVal title As String, ByVal style As Long) As Long
  Dim Report As String

  ' "saved", or what the refusal names: "changed" (another program changed a row),
  ' "null" (a new row without its name), both, or the error's text.
  Function Saved() As String
    Dim named As String
    Try
      People.UpdateAll
      Saved = "saved"
    Catch DatabaseError(text As String)
      If InStr(text, "modified or deleted by another user") > 0 Then named = "changed"
      If InStr(LCase(text), "null") > 0 Then named = named & "null"
      If named = "" Then named = text
      Saved = named
    End Try
  End Function

  Function City(ByVal row As Long) As String
    City = People.Row(row).Fields("city").Value()
  End Function

  ' What another program reads of a row's city.
  Function Stored(ByVal tableName As String, ByVal id As Long) As String
    Watch.RecordSource = "SELECT city FROM " & tableName & " WHERE id = " & id
    Stored = Watch.Row(0).Fields("city").Value()
  End Function

  ' Rows 0 and 1 edited through Row: the Modify of row 1 makes it the current row, and
  ' AddNew writes the row it leaves (row 0's edit was held back as the statement left
  ' it). Another program changes row 1 afterwards; nothing of it is held back, so
  ' UpdateAll writes the rest and the other program's value stands. Then the same with
  ' the other program's change before AddNew: AddNew's write is refused, the edit kept,
  ' and UpdateAll says so before it drops the edit and reads the row afresh.
  Function AfterANewRow(ByVal tableName As String) As String
    Dim seen As String, x As Long
    People.RecordSource = "SELECT * FROM " & tableName & " ORDER BY id"
    People.Row(0).Fields("city").Modify "Bergen"
    People.Row(1).Fields("city").Modify "Paris"
    People.AddNew
    seen = Stored(tableName, 2)
    People.CurrentRecord.Fields("name").Modify "Dan"
    x = Other.ExecuteSQL("UPDATE " & tableName & " SET city = 'Lima' WHERE id = 2")
    seen = seen & "," & Saved() & "," & Stored(tableName, 1) & "," & City(1)
    People.Row(2).Fields("city").Modify "Riga"
    x = Other.ExecuteSQL("UPDATE " & tableName & " SET city = 'Pisa' WHERE id = 3")
    Try
      People.AddNew
      seen = seen & " added"
    Catch DatabaseError(text As String)
      If InStr(text, "modified or deleted by another user") > 0 Then text = "refused"
      seen = seen & " " & text
    End Try
    AfterANewRow = seen & "," & Saved() & "," & Saved() & "," & City(2)
  End Function

  ' Rows 0 and 2 edited, a new row without its name; another program changes row 0.
  ' UpdateAll names both, and writes row 2; with the name given, the next one writes the
  ' new row and reads row 0 afresh.
  Function BesideAFailingNewRow(ByVal tableName As String) As String
    Dim seen As String, x As Long
    People.RecordSource = "SELECT * FROM " & tableName & " ORDER BY id"
    People.Row(0).Fields("city").Modify "Bergen"
    People.Row(2).Fields("city").Modify "Minsk"
    People.AddNew
    People.CurrentRecord.Fields("city").Modify "Nowhere"
    x = Other.ExecuteSQL("UPDATE " & tableName & " SET city = 'Lima' WHERE id = 1")
    seen = Saved() & "," & City(0)
    People.CurrentRecord.Fields("name").Modify "Dan"
    BesideAFailingNewRow = seen & " " & Saved() & "," & City(0)
  End Function

  Sub Run(ByVal name As String, ByVal dsn As String)
    Try
      PeopleDb.Connect = dsn
      PeopleDb.AutoUpdate = False
      Set People.Database = PeopleDb
      Other.Connect = dsn
      Set Watch.Database = Other
      Report = Report & name & ": " & AfterANewRow("unwritten_new") & " / " & BesideAFailingNewRow("unwritten_null") & Chr(10)
    Catch DatabaseError(text As String)
      Report = Report & name & ": error " & text & Chr(10)
    End Try
    PeopleDb.Close
    Other.Close
  End Sub

  Sub Startup()
)";

// After a new row: row 1 written by AddNew, the other program's change after it standing;
// with the change before AddNew, AddNew refused and UpdateAll dropping the edit. Beside
// a failing new row: both named, row 0's edit kept, row 2 written; then saved.
const char kUnwrittenSeen[] = "Paris,saved,Bergen,Paris refused,saved,saved,Pisa / changednull,Bergen saved,Lima";

TEST(OdbcSets, AnUpdateAllNamesEveryRowItCouldNotWrite) {
  testkit::TestDataDir dir("ovdb_odbcsrc_ovrun_unwritten");
  struct Made {
    std::string name, dsn;
    std::unique_ptr<Peer> peer;
    std::unique_ptr<Table> tables[2];
  };
  std::vector<Made> dbs;
  std::string startup, want;
  for (int i = 0; i < (PostgresServer::available() ? 2 : 1); ++i) {
    Made d;
    d.name = i ? "postgres" : "sqlite";
    d.dsn = i ? "OrvanelPostgres" : kDsn;
    const std::string columns =
        std::string(i ? "id SERIAL PRIMARY KEY" : "id INTEGER PRIMARY KEY") + ", name TEXT NOT NULL, city TEXT";
    d.peer.reset(new Peer(d.dsn));
    const std::vector<std::string> rows(std::begin(kPeopleRows), std::end(kPeopleRows));
    d.tables[0].reset(new Table(*d.peer, "unwritten_new", columns, rows));
    d.tables[1].reset(new Table(*d.peer, "unwritten_null", columns, rows));
    ASSERT_TRUE(d.tables[0]->made && d.tables[1]->made);
    // A serial key goes on after the rows given.
    if (i) d.peer->Run("SELECT setval(pg_get_serial_sequence('unwritten_new', 'id'), 3)");
    if (i) d.peer->Run("SELECT setval(pg_get_serial_sequence('unwritten_null', 'id'), 3)");
    startup += "    Run \"" + d.name + "\", \"" + d.dsn + "\"\n";
    want += d.name + ": " + kUnwrittenSeen + "\n";
    dbs.push_back(std::move(d));
  }
  testkit::ProcessOutcome out = RunProgram(dir, "unwritten.obo",
                                           std::string(kUnwrittenProgram) + startup + kHeldProgramEnd, "Unwritten");
  ASSERT_TRUE(out.finished);
  EXPECT_EQ("Held: " + want + "\n", Boxes(out));
  for (const Made& d : dbs) {
    SCOPED_TRACE(d.dsn);
    EXPECT_EQ("Ann|Bergen;Bob|Lima;Cy|Pisa;Dan|<null>", d.peer->Rows("SELECT name, city FROM unwritten_new ORDER BY id"));
    EXPECT_EQ("Ann|Lima;Bob|Rome;Cy|Minsk;Dan|Nowhere",
              d.peer->Rows("SELECT name, city FROM unwritten_null ORDER BY id"));
  }
}
}  // namespace
