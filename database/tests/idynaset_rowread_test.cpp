// Reading rows through views never moves a Dynaset's current row: a program run by ovrun
// reads Row(n), Rows(n, k), Column and Fields (and a row past the last) of a set on every
// kind of source (SQLite, PostgreSQL, DelimitedAscii, FixedAscii) while its current row
// holds an edit; the edit goes into that row with Update, Delete deletes the current row,
// and a new row is written once with its values. On both databases with AutoUpdate True,
// another connection sees nothing written by a read. The program tells what it saw in a
// box; the test reads the tables and files back.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "odbckit.h"
#include "pg_support.h"

namespace {

using namespace odbckit;
using textkit::Boxes;
using textkit::RunProgram;

// Walk(ds) reads through every kind of view while row 1 holds an edit, writes it, moves
// on, deletes the current row and adds one; its report is one line of what it saw. Early
// (AutoUpdate True) reads while row 0 holds an edit and while a new row is open, and says
// what another connection (Peer) sees then and after Update.
const char kProgram[] = R"(Begin Code
  ModuleManager.PublishObjectDLL("ovdb")
End Code

Type Rows From Dynaset
End Type

Type Peer From Dynaset
End Type

Type RowReads From Application
  Declare Function MessageBoxA Lib "user32" (ByVal owner As Long, ByVal text As String, ByVal title As String, ByVal style As Long) As Long
  Dim Report As String

  Function Here(ds As Dynaset) As String
    Here = " " & ds.CurrentRecordNumber & ":" & ds.CurrentRecord.Fields("task").Value()
  End Function

  Function Walk(ds As Dynaset) As String
    Dim seen As String, lines As String
    lines = Chr(13) & Chr(10)
    ds.MoveLast
    ds.MoveFirst
    ds.MoveNext
    ds.CurrentRecord.Fields("task").Modify "edited"
    seen = ds.Row(3).Fields("task").Value() & "," & ds.Rows(2, 2).Fields("task").Value() & ","
    seen = seen & ds.Fields("task").Value() & "," & ds.Column(0).Row(4).Value() & "," & ds.Row(9).Value()
    seen = seen & Here(ds)
    ds.Update
    ds.MoveNext
    seen = seen & " " & ds.Row(0).Fields("task").Value() & Here(ds)
    ds.Delete
    seen = seen & Here(ds)
    ds.AddNew
    ds.CurrentRecord.Fields("task").Modify "added"
    seen = seen & " " & ds.Row(0).Fields("task").Value() & "," & ds.Row(4).Fields("task").Value() & Here(ds)
    ds.Update
    ds.UpdateAll
    Walk = seen
  End Function

  Function Early(ByVal dsn As String, ByVal table As String) As String
    Dim seen As String
    Rows.DatabaseType = "ODBC"
    Rows.Connect = dsn
    Rows.Database.AutoUpdate = True
    Rows.RecordSource = "SELECT * FROM " & table & " ORDER BY id"
    Peer.DatabaseType = "ODBC"
    Peer.Connect = dsn
    Peer.RecordSource = "SELECT * FROM " & table & " ORDER BY id"
    Rows.CurrentRecord.Fields("task").Modify "kept"
    seen = Rows.Row(2).Fields("task").Value() & Here(Rows)
    Peer.Refresh
    seen = seen & " " & Peer.CurrentRecord.Fields("task").Value()
    Rows.Update
    Peer.Refresh
    seen = seen & " " & Peer.CurrentRecord.Fields("task").Value()
    Rows.AddNew
    Rows.CurrentRecord.Fields("task").Modify "new"
    seen = seen & " " & Rows.Row(1).Fields("task").Value() & Here(Rows)
    Peer.Refresh
    Peer.MoveLast
    seen = seen & " " & Peer.RowsRead
    Rows.Update
    Peer.Refresh
    Peer.MoveLast
    seen = seen & " " & Peer.RowsRead & Here(Rows)
    Early = seen
  End Function

  Sub Run(ByVal name As String, ByVal kind As String, ByVal connect As String, ByVal widths As String)
    Dim seen As String
    Try
      Rows.DatabaseType = kind
      If widths <> "" Then Rows.Database.FieldWidthList = widths
      Rows.Connect = connect
      If kind = "ODBC" Then Rows.RecordSource = "SELECT * FROM rowread_todo ORDER BY id"
      seen = Walk(Rows)
    Catch DatabaseError(text As String)
      seen = "error: " & text
    End Try
    Report = Report & name & ":" & seen & Chr(10)
  End Sub

  Sub Startup()
)";

const char kProgramEnd[] = R"(    MessageBoxA 0, Report, "Row reads", 0
  End Sub
End Type
)";

// What Walk reports on every kind of source: row 1 current with its edit through every
// read (the whole column shows it), the row past the last reads ""; after Update and
// MoveNext row 2, after Delete row 2 shows the row that followed; the new row at 4.
const char kWalked[] = "t4,t3\r\nt4,t1\r\nedited\r\nt3\r\nt4\r\nt5,5, 1:edited t1 2:t3 2:t4 t1,added 4:added";
// The same of a FixedAscii file, whose values fill their columns.
const char kWalkedFixed[] =
    "t4      ,t3      \r\nt4      ,t1      \r\nedited  \r\nt3      \r\nt4      \r\nt5      ,5   , 1:edited  "
    " t1       2:t3       2:t4       t1      ,added    4:added   ";

std::string Lines(const std::vector<std::string>& rows) {
  std::string all;
  for (const std::string& r : rows) all += r + "\r\n";
  return all;
}

TEST(RowReads, NeverMoveTheCurrentRowOnAnyKindOfSource) {
  testkit::TestDataDir dir("ovdb_rowread");
  const bool postgres = PostgresServer::available();
  Peer sqlite(kDsn);
  const std::vector<std::string> rows = {"1, 't1', 'no'", "2, 't2', 'no'", "3, 't3', 'no'", "4, 't4', 'no'",
                                         "5, 't5', 'no'"};
  Table sqliteTodo(sqlite, "rowread_todo", "id INTEGER PRIMARY KEY, task VARCHAR(20), done VARCHAR(5)", rows);
  Table sqliteEarly(sqlite, "rowread_early", "id INTEGER PRIMARY KEY, task VARCHAR(20), done VARCHAR(5)",
                    {"1, 'e1', 'no'", "2, 'e2', 'no'", "3, 'e3', 'no'"});
  ASSERT_TRUE(sqliteTodo.made && sqliteEarly.made);
  std::unique_ptr<Peer> pg;
  std::unique_ptr<Table> pgTodo, pgEarly;
  if (postgres) {
    pg.reset(new Peer("OrvanelPostgres"));
    pgTodo.reset(
        new Table(*pg, "rowread_todo", "id SERIAL PRIMARY KEY, task VARCHAR(20), done VARCHAR(5)", rows));
    pgEarly.reset(new Table(*pg, "rowread_early", "id SERIAL PRIMARY KEY, task VARCHAR(20), done VARCHAR(5)",
                            {"1, 'e1', 'no'", "2, 'e2', 'no'", "3, 'e3', 'no'"}));
    ASSERT_TRUE(pgTodo->made && pgEarly->made);
    pg->Run("SELECT setval('rowread_todo_id_seq', 5)");
    pg->Run("SELECT setval('rowread_early_id_seq', 3)");
  }
  textkit::WriteFile(dir.File("todo.txt"),
                     "id;task;done\r\n1;t1;no\r\n2;t2;no\r\n3;t3;no\r\n4;t4;no\r\n5;t5;no\r\n");
  textkit::WriteFile(dir.File("todo.fix"),
                     "id  task    done\r\n1   t1      no  \r\n2   t2      no  \r\n3   t3      no  \r\n"
                     "4   t4      no  \r\n5   t5      no  \r\n");

  std::string startup = "    Run \"sqlite\", \"ODBC\", \"OrvanelTest\", \"\"\n";
  std::string want = std::string("sqlite:") + kWalked + "\n";
  if (postgres) {
    startup += "    Run \"postgres\", \"ODBC\", \"OrvanelPostgres\", \"\"\n";
    want += std::string("postgres:") + kWalked + "\n";
  }
  startup +=
      "    Run \"delimited\", \"DelimitedAscii\", \"todo.txt\", \"\"\n"
      "    Run \"fixed\", \"FixedAscii\", \"todo.fix\", \"4,8,4\"\n"
      "    Report = Report & \"early sqlite:\" & Early(\"OrvanelTest\", \"rowread_early\") & Chr(10)\n";
  want += std::string("delimited:") + kWalked + "\nfixed:" + kWalkedFixed + "\n";
  // The read while row 0 holds "kept" writes nothing; Update writes it. The new row is
  // written by Update alone (3 rows seen before it, 4 after), and shows its key.
  const char early[] = "e3 0:kept e1 kept e2 3:new 3 4 3:new";
  want += std::string("early sqlite:") + early + "\n";
  if (postgres) {
    startup +=
        "    Report = Report & \"early postgres:\" & Early(\"OrvanelPostgres\", \"rowread_early\") & "
        "Chr(10)\n";
    want += std::string("early postgres:") + early + "\n";
  }

  testkit::ProcessOutcome out =
      RunProgram(dir, "rowreads.obo", std::string(kProgram) + startup + kProgramEnd, "RowReads");
  ASSERT_TRUE(out.finished);
  EXPECT_EQ("Row reads: " + want + "\n", Boxes(out));

  // Row 1 took the edit, row 2 (t3) went, the new row came once.
  const std::string table = "1|t1|no;2|edited|no;4|t4|no;5|t5|no;6|added|<null>";
  EXPECT_EQ(table, sqlite.Rows("SELECT * FROM rowread_todo ORDER BY id"));
  EXPECT_EQ("1|kept|no;2|e2|no;3|e3|no;4|new|<null>", sqlite.Rows("SELECT * FROM rowread_early ORDER BY id"));
  if (postgres) {
    EXPECT_EQ(table, pg->Rows("SELECT * FROM rowread_todo ORDER BY id"));
    EXPECT_EQ("1|kept|no;2|e2|no;3|e3|no;4|new|<null>", pg->Rows("SELECT * FROM rowread_early ORDER BY id"));
  }
  EXPECT_EQ(Lines({"id;task;done", "1;t1;no", "2;edited;no", "4;t4;no", "5;t5;no", ";added;"}),
            textkit::ReadFile(dir.File("todo.txt")));
  EXPECT_EQ(Lines({"id  task    done", "1   t1      no  ", "2   edited  no  ", "4   t4      no  ",
                   "5   t5      no  ", "    added       "}),
            textkit::ReadFile(dir.File("todo.fix")));
}

}  // namespace
