// Record sets over ODBC writing values of column types the databases keep in their own
// forms, in a program ovrun runs, on SQLite and PostgreSQL (where its server runs); the
// tables are made and read back by the test's own ODBC connection, as another program's:
// - a value the database keeps in another form than it was typed (PostgreSQL's boolean
//   typed "true", jsonb with its keys in another order, inet with its mask, an array, an
//   interval; SQLite's "1.50" in a DECIMAL(10,2) or MONEY column, which keep the real 1.5):
//   the row's column is written, then another column of the row twice, each write lands
//   (the set reads back what the database keeps, so the next write compares with it);
// - PostgreSQL's numeric without a precision: every digit typed is written, a whole
//   number as it is, psql's own text of the table shows them, and the set reads them so.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <string>
#include <vector>

#include "pg_support.h"
#include "testkit/odbcpeer.h"
#include "testkit/testkit.h"

namespace {

// The program in file run by ovrun in the folder, its boxes answered.
testkit::ProcessOutcome RunProgram(const testkit::TestDataDir& dir, const std::string& file,
                                   const std::string& text) {
  std::ofstream(dir.File(file), std::ios::binary) << text;
  testkit::ProcessBoxes boxes;
  return boxes.Run("\"" + testkit::ProgramFolder() + "\\ovrun.exe\" " + file + " -app Types", 120000,
                   dir.Path().c_str());
}

// The boxes a run showed, "caption: text" one a line.
std::string Boxes(const testkit::ProcessOutcome& out) {
  std::string all;
  for (const testkit::AnsweredBox& b : out.boxes) all += b.caption + ": " + b.text + "\n";
  return all;
}

// The program: a set over the table, AutoUpdate on; Startup's lines follow it, then the
// report is shown in a box.
const char kProgram[] = R"(Begin Code
  ModuleManager.PublishObjectDLL("ovdb")
End Code

Type Kept From Dynaset
End Type

Type Types From Application
  Declare Function MessageBoxA Lib "user32" (ByVal owner As Long, ByVal text As String, ByVal title As String, ByVal style As Long) As Long
  Dim Report As String

  ' "written", or the refusal's text, for an Update of the current row.
  Function Written() As String
    Try
      Kept.Update
      Written = "written"
    Catch DatabaseError(text As String)
      Written = text
    End Try
  End Function

  ' The row at the position: the column written with the text typed, then note twice.
  Function ThreeWrites(ByVal at As Long, ByVal column As String, ByVal typed As String) As String
    Dim seen As String
    Kept.CurrentRecordNumber = at
    Kept.CurrentRecord.Fields(column).Modify typed
    seen = Written()
    Kept.CurrentRecord.Fields("note").Modify "1"
    seen = seen & "," & Written()
    Kept.CurrentRecord.Fields("note").Modify "2"
    ThreeWrites = seen & "," & Written()
  End Function

  ' The row at the position: the column written with the text typed; what the set shows.
  Function Shown(ByVal at As Long, ByVal column As String, ByVal typed As String) As String
    Dim seen As String
    Kept.CurrentRecordNumber = at
    Kept.CurrentRecord.Fields(column).Modify typed
    seen = Written()
    Shown = seen & " " & Kept.CurrentRecord.Fields(column).Value()
  End Function

  ' Every row's column as the set reads it afresh.
  Function Walked(ByVal column As String) As String
    Dim seen As String
    Kept.Refresh
    Kept.MoveFirst
    Do Until Kept.EOF
      seen = seen & Kept.CurrentRecord.Fields(column).Value() & ";"
      Kept.MoveNext
    Loop
    Walked = seen
  End Function

  Sub Startup()
)";

const char kProgramEnd[] = R"(    MessageBoxA 0, Report, "Types", 0
  End Sub
End Type
)";

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

std::string Opening(const std::string& dsn, const std::string& table) {
  return "    Kept.Connect = " + Quoted(dsn) +
         "\n    Kept.Database.AutoUpdate = True\n"
         "    Kept.RecordSource = " +
         Quoted("SELECT * FROM " + table + " ORDER BY id") + "\n";
}

// One value typed into its column of a row of its own.
struct KeptCase {
  const char* column;
  const char* type;
  const char* typed;
  const char* holds;  // a condition on the row once written
};

struct Database {
  const char* name;
  const char* dsn;
  bool postgres;
  std::vector<KeptCase> cases;
};

const Database kDatabases[] = {
    {"SQLite",
     "OrvanelTest",
     false,
     {
         {"dc", "DECIMAL(10,2)", "1.50", "dc = 1.5"},
         {"mo", "MONEY", "1.50", "mo = 1.5"},
         {"nm", "NUMERIC", "2.50", "nm = 2.5"},
         {"d", "DATE", "1/5/2026", "date(d) = '2026-01-05'"},
     }},
    {"PostgreSQL",
     "OrvanelPostgres",
     true,
     {
         {"b", "boolean", "true", "b = true"},
         {"jb", "jsonb", "{\"b\":2,\"a\":1}", "jb = '{\"a\":1,\"b\":2}'::jsonb"},
         {"ip", "inet", "10.0.0.1/32", "ip = '10.0.0.1/32'::inet"},
         {"ia", "int[]", "{1, 2}", "ia = '{1,2}'::int[]"},
         {"iv", "interval", "90 minutes", "iv = '90 minutes'::interval"},
         {"nu", "numeric", "1.50", "nu = 1.5"},
     }},
};

// A value written into a column of a type the database keeps in its own form, then the
// row's note twice: three writes from one set, each written; the table holds the value
// and the last note.
TEST(RecordSetTypes, ValuesKeptInAnotherFormAreWrittenAgain) {
  for (const Database& db : kDatabases) {
    SCOPED_TRACE(db.name);
    if (db.postgres && !PostgresServer::available()) continue;
    testkit::OdbcPeer peer(std::string("DSN=") + db.dsn);
    ASSERT_TRUE(peer.Connected());
    const std::string table = std::string("ovtypes_kept_") + (db.postgres ? "pg" : "lite");
    std::string columns = "id integer PRIMARY KEY, note integer";
    for (const KeptCase& k : db.cases) columns += std::string(", ") + k.column + " " + k.type;
    peer.Exec("DROP TABLE IF EXISTS " + table);
    ASSERT_EQ("", peer.Exec("CREATE TABLE " + table + "(" + columns + ")"));
    std::string startup = Opening(db.dsn, table);
    for (size_t r = 0; r < db.cases.size(); ++r) {
      ASSERT_EQ("", peer.Exec("INSERT INTO " + table + "(id, note) VALUES(" + std::to_string(r + 1) + ", 0)"));
      startup += "    Report = Report & ThreeWrites(" + std::to_string(r) + ", " + Quoted(db.cases[r].column) +
                 ", " + Quoted(db.cases[r].typed) + ") & Chr(10)\n";
    }
    testkit::TestDataDir dir(std::string("ovdb_types_kept_") + (db.postgres ? "pg" : "lite"));
    testkit::ProcessOutcome out = RunProgram(dir, "kept.obo", kProgram + startup + kProgramEnd);
    ASSERT_TRUE(out.finished);
    std::string want = "Types: ";
    for (size_t r = 0; r < db.cases.size(); ++r) want += "written,written,written\n";
    EXPECT_EQ(want + "\n", Boxes(out));
    for (size_t r = 0; r < db.cases.size(); ++r) {
      SCOPED_TRACE(db.cases[r].typed);
      EXPECT_EQ("1", peer.Value("SELECT COUNT(*) FROM " + table + " WHERE id = " + std::to_string(r + 1) +
                                " AND note = 2 AND " + db.cases[r].holds));
    }
    peer.Exec("DROP TABLE IF EXISTS " + table);
  }
}

// PostgreSQL's numeric without a precision, which its driver describes with six decimals:
// each number typed into the set is written with every digit, a whole number as it is;
// psql's own text of the table and the set reading it afresh show them.
TEST(RecordSetTypes, NumericWithoutPrecisionKeepsEveryDigit) {
  REQUIRE_POSTGRES();
  testkit::OdbcPeer peer("DSN=OrvanelPostgres");
  ASSERT_TRUE(peer.Connected());
  const char* const typed[] = {"1.23456789", "0.000000001", "12345678901234567890.123456789", "5", "-2.5"};
  const std::string table = "ovtypes_numeric";
  peer.Exec("DROP TABLE IF EXISTS " + table);
  ASSERT_EQ("", peer.Exec("CREATE TABLE " + table + "(id integer PRIMARY KEY, v numeric)"));
  std::string startup = Opening("OrvanelPostgres", table), want = "Types: ", walked;
  for (int r = 0; r < 5; ++r) {
    ASSERT_EQ("", peer.Exec("INSERT INTO " + table + " VALUES(" + std::to_string(r + 1) + ", 0)"));
    startup += "    Report = Report & Shown(" + std::to_string(r) + ", \"v\", " + Quoted(typed[r]) + ") & Chr(10)\n";
    want += std::string("written ") + typed[r] + "\n";
    walked += std::string(typed[r]) + ";";
  }
  startup += "    Report = Report & Walked(\"v\") & Chr(10)\n";
  testkit::TestDataDir dir("ovdb_types_numeric");
  testkit::ProcessOutcome out = RunProgram(dir, "numeric.obo", kProgram + startup + kProgramEnd);
  ASSERT_TRUE(out.finished);
  EXPECT_EQ(want + walked + "\n\n", Boxes(out));
  for (int r = 0; r < 5; ++r)
    EXPECT_EQ(typed[r], peer.Value("SELECT format('%s', v) FROM " + table + " WHERE id = " + std::to_string(r + 1)));
  peer.Exec("DROP TABLE IF EXISTS " + table);
}

}  // namespace
