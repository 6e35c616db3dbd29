// Rows the database changes by itself as they are written, and values it keeps in
// another form or at a length past the drivers' limits, written three times from one
// record set by a program ovrun runs, on SQLite ("OrvanelTest") and PostgreSQL
// ("OrvanelPostgres"). Each case has a table of its own, made by plain SQL through the
// test's connection with its triggers and types: a counter and a time stamp a trigger
// sets, a generated column, a boolean typed "true", jsonb, inet, an integer array, an
// interval, "1.50" into a DECIMAL, text of 70000 characters (the row made holding 70000),
// of 8191 and of a megabyte. In each table:
// - a set with AutoUpdate on writes row 2 three times (Update each time): every write
//   lands;
// - the same set writes row 3 twice, the test changes the row as another program would
//   (a file tells each side when), and the third write is refused with "modified or
//   deleted by another user": the other program's value stays;
// - a set with AutoUpdate off edits rows 4 and 5 through Row(n), then row 1 with its own
//   value (the row it stands on), and writes them with one UpdateAll, three times (no
//   Update first: the edits of rows 4 and 5 are held back and written by UpdateAll's
//   apply): row 4's writes all land, row 5's third is refused after the other program's
//   change and the other's value stays.
// The tables are read back through the test's connection, and the long texts through
// the sets, whole.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "long_text_support.h"
#include "setrunkit.h"
#include "testkit/postgres.h"
#include "testkit/testkit.h"

namespace {

using setrunkit::kFileMembers;
using setrunkit::Quoted;
using setrunkit::Sql;

// One write of a case: the field and the value as a Basic expression.
struct Write {
  const char* field;
  std::string value;
};

// A table of one case: its columns after "id", the SQL that adds its triggers ("%t" the
// table), the columns its rows are made with after the id and their values, the three
// writes, what the table then holds in a row written three times (an SQL condition), and
// the other program's change with what the table holds after it.
struct Case {
  const char* name;
  std::string columns;
  std::vector<std::string> triggers;
  std::string made;
  std::string values;
  std::vector<Write> writes;
  std::string written;
  std::string others;
  std::string othersHeld;
  int length = 0;  // of tx in the rows written three times, read through the sets
};

std::string Replaced(std::string text, const std::string& table) {
  for (size_t at = text.find("%t"); at != std::string::npos; at = text.find("%t", at + table.size()))
    text.replace(at, 2, table);
  return text;
}

const std::vector<Write> kNames = {{"name", "\"second\""}, {"name", "\"third\""}, {"name", "\"fourth\""}};
std::vector<Write> ValueThenNotes(const char* field, const std::string& value) {
  return {{field, value}, {"note", "\"1\""}, {"note", "\"2\""}};
}

std::vector<Case> Cases(bool pg) {
  // A trigger on a change of name, in each database's way.
  auto onName = [pg](const std::string& sets) -> std::vector<std::string> {
    if (pg)
      return {"CREATE OR REPLACE FUNCTION %t_f() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN " + sets +
                  " RETURN NEW; END $$",
              "CREATE TRIGGER %t_g BEFORE UPDATE ON %t FOR EACH ROW EXECUTE FUNCTION %t_f()"};
    return {"CREATE TRIGGER %t_g AFTER UPDATE OF name ON %t BEGIN UPDATE %t SET " + sets + " WHERE id = NEW.id; END"};
  };
  const std::string text = pg ? "text" : "TEXT", integer = pg ? "integer" : "INTEGER";
  const std::string note = ", note " + integer;
  std::vector<Case> cases = {
      {"trigger counter", "name " + text + ", n " + integer + " DEFAULT 0" + note,
       onName(pg ? "NEW.n := OLD.n + 1;" : "n = n + 1"), "name, n, note", "'first', 0, 0", kNames, "name = 'fourth' AND n = 3",
       "name = 'theirs'", "name = 'theirs' AND n = 3"},
      {"time stamp", "name " + text + ", stamp " + (pg ? "timestamp" : "TEXT") + note,
       onName(pg ? "NEW.stamp := clock_timestamp();" : "stamp = strftime('%Y-%m-%d %H:%M:%f', 'now')"),
       "name, stamp, note", "'first', NULL, 0", kNames, "name = 'fourth' AND stamp IS NOT NULL", "name = 'theirs'",
       "name = 'theirs' AND stamp IS NOT NULL"},
      {"generated column", "name " + text + ", up " + text + " GENERATED ALWAYS AS (upper(name)) STORED" + note, {},
       "name, note", "'first', 0", kNames, "name = 'fourth' AND up = 'FOURTH'", "name = 'theirs'",
       "name = 'theirs' AND up = 'THEIRS'"},
      // SQLite's BOOLEAN is a number to its driver: true is typed 1 there ("true" is refused
      // as no number when it is put).
      {"boolean typed true", std::string("b ") + (pg ? "boolean" : "BOOLEAN") + note, {}, "b, note", "false, 0",
       ValueThenNotes("b", pg ? "\"true\"" : "\"1\""), pg ? "b AND note = 2" : "b = 1 AND note = 2", "note = 77",
       pg ? "b AND note = 77" : "b = 1 AND note = 77"},
      {"jsonb", std::string("j ") + (pg ? "jsonb" : "JSON") + note, {}, "j, note", "NULL, 0",
       ValueThenNotes("j", Quoted("{\"b\":2,\"a\":1}")),
       pg ? "j = '{\"a\":1,\"b\":2}'::jsonb AND note = 2" : "j = '{\"b\":2,\"a\":1}' AND note = 2", "note = 77",
       pg ? "j = '{\"a\":1,\"b\":2}'::jsonb AND note = 77" : "j = '{\"b\":2,\"a\":1}' AND note = 77"},
      {"inet", std::string("a ") + (pg ? "inet" : "INET") + note, {}, "a, note", "NULL, 0", ValueThenNotes("a", "\"10.0.0.1/32\""),
       pg ? "a = '10.0.0.1'::inet AND note = 2" : "a = '10.0.0.1/32' AND note = 2", "note = 77",
       pg ? "a = '10.0.0.1'::inet AND note = 77" : "a = '10.0.0.1/32' AND note = 77"},
      {"array", std::string("a ") + (pg ? "integer[]" : "TEXT") + note, {}, "a, note", "NULL, 0", ValueThenNotes("a", "\"{1, 2}\""),
       pg ? "a = '{1,2}' AND note = 2" : "a = '{1, 2}' AND note = 2", "note = 77",
       pg ? "a = '{1,2}' AND note = 77" : "a = '{1, 2}' AND note = 77"},
      {"interval", std::string("a ") + (pg ? "interval" : "INTERVAL") + note, {}, "a, note", "NULL, 0",
       ValueThenNotes("a", "\"90 minutes\""),
       pg ? "a = '90 minutes'::interval AND note = 2" : "a = '90 minutes' AND note = 2", "note = 77",
       pg ? "a = '90 minutes'::interval AND note = 77" : "a = '90 minutes' AND note = 77"},
      {"decimal 1.50", std::string("a ") + (pg ? "numeric(10,2)" : "DECIMAL(10,2)") + note, {}, "a, note", "NULL, 0",
       ValueThenNotes("a", "\"1.50\""), "a = 1.5 AND note = 2", "note = 77", "a = 1.5 AND note = 77"},
      {"long text 70000", "tx " + text + note, {}, "tx, note", LettersSql(pg, 70000) + ", 0",
       {{"tx", "Letters(70001)"}, {"note", "\"1\""}, {"tx", "Letters(70002)"}},
       "tx = " + LettersSql(pg, 70002) + " AND note = 1", "note = 77",
       "tx = " + LettersSql(pg, 70001) + " AND note = 77", 70002},
      {"text 8191", "tx " + text + note, {}, "tx, note", "'short', 0",
       {{"tx", "Letters(8191)"}, {"note", "\"1\""}, {"tx", "String(8191, \"q\")"}},
       "tx = " + RepeatSql(pg, 'q', 8191) + " AND note = 1", "note = 77",
       "tx = " + LettersSql(pg, 8191) + " AND note = 77", 8191},
      {"text of a megabyte", "tx " + text + note, {}, "tx, note", "'short', 0",
       {{"tx", "Letters(1048576)"}, {"note", "\"1\""}, {"tx", "String(1048576, \"q\")"}},
       "tx = " + RepeatSql(pg, 'q', 1048576) + " AND note = 1", "note = 77",
       "tx = " + LettersSql(pg, 1048576) + " AND note = 77", 1048576},
  };
  return cases;
}

std::string TableOf(bool pg, size_t c) {
  return std::string("ovrewrite_") + (pg ? "pg" : "lite") + "_" + std::to_string(c) + "_" +
         std::to_string(GetCurrentProcessId());
}

// The statements of one step in a Try: its outcome goes to the report as
// "<case> <row> <step> ok" or "... refused: <reason>".
std::string Step(const std::string& label, const std::string& statements, const std::string& after) {
  return "    Try\n" + statements + "      Report = Report & \"" + label + " ok\" & Chr(10)\n" +
         "    Catch DatabaseError(reason As String)\n"
         "      Report = Report & \"" + label + " refused: \" & reason & Chr(10)\n" + after + "    End Try\n";
}

// Step s (from 0) of every case: the direct set's rows 2 and 3 (positions 0 and 1), each
// written with Update; the held set's rows 4 and 5 (Row(1), Row(2)) edited and written
// with one UpdateAll, the set standing on row 1.
std::string Steps(const std::vector<Case>& cases, size_t s) {
  std::string out;
  for (size_t c = 0; c < cases.size(); ++c) {
    const Write& w = cases[c].writes[s];
    const std::string direct = "D" + std::to_string(c), held = "H" + std::to_string(c);
    const std::string label = std::to_string(c) + " ";
    for (int position = 0; position < 2; ++position)
      out += Step(label + std::to_string(position + 2) + " " + std::to_string(s),
                  "      " + direct + ".CurrentRecordNumber = " + std::to_string(position) + "\n      " + direct +
                      ".CurrentRecord.Fields(\"" + w.field + "\").Modify " + w.value + "\n      " + direct +
                      ".Update\n",
                  "      Try\n        " + direct + ".Refresh\n      Catch DatabaseError(again As String)\n      End Try\n");
    // Row 1 (the stand) is made current last with its own note: UpdateAll writes it, as
    // it begins, unchanged, and rows 4 and 5 through the library's apply.
    out += Step(label + "held " + std::to_string(s),
                "      " + held + ".Row(1).Fields(\"" + w.field + "\").Modify " + w.value + "\n      " + held +
                    ".Row(2).Fields(\"" + w.field + "\").Modify " + w.value + "\n      " + held +
                    ".Row(0).Fields(\"note\").Modify \"0\"\n      " + held + ".UpdateAll\n",
                "");
  }
  return out;
}

// The length of tx in the rows written three times as each set reads it (row 2 through
// the set with AutoUpdate on, row 4 through the other), reported as "<case> length
// <set>" and the number.
std::string Lengths(const std::vector<Case>& cases) {
  std::string out;
  for (size_t c = 0; c < cases.size(); ++c) {
    if (!cases[c].length) continue;
    const std::string n = std::to_string(c);
    out += "    Report = Report & \"" + n + " length direct \" & Len(D" + n +
           ".Row(0).Fields(\"tx\").Value()) & Chr(10)\n"
           "    Report = Report & \"" + n + " length held \" & Len(H" + n + ".Row(1).Fields(\"tx\").Value()) & Chr(10)\n";
  }
  return out;
}

std::string Program(bool pg, const std::vector<Case>& cases) {
  const std::string dsn = pg ? "OrvanelPostgres" : "OrvanelTest";
  std::string types, open;
  for (size_t c = 0; c < cases.size(); ++c) {
    const std::string d = "D" + std::to_string(c), h = "H" + std::to_string(c), table = TableOf(pg, c);
    types += "Type " + d + " From Dynaset\nEnd Type\n\nType " + h + " From Dynaset\nEnd Type\n\n";
    // Both sets read to their ends, so that no statement holds a table another writes.
    open += "    Set " + d + ".Database = DirectDb\n    " + d + ".RecordSource = \"SELECT * FROM " + table +
            " WHERE id IN (2, 3) ORDER BY id\"\n    " + d + ".MoveLast\n    Set " + h +
            ".Database = HeldDb\n    " + h + ".RecordSource = \"SELECT * FROM " + table +
            " WHERE id IN (1, 4, 5) ORDER BY id\"\n    " + h + ".MoveLast\n    " + h + ".MoveFirst\n";
  }
  return "Begin Code\n  ModuleManager.PublishObjectDLL(\"ovdb\")\nEnd Code\n\n"
         "Type DirectDb From ODBC\nEnd Type\n\nType HeldDb From ODBC\nEnd Type\n\n" +
         types + "Type Rewrites From Application\n" + kFileMembers +
         "  Function Letters(ByVal n As Long) As String\n"
         "    Dim s As String\n"
         "    s = \"abcdefghijklmnopqrstuvwxyz\"\n"
         "    Do While Len(s) < n\n      s = s & s\n    Loop\n"
         "    Letters = Left(s, n)\n"
         "  End Function\n\n"
         "  Sub Startup()\n"
         "    Dim waited As Long\n"
         "    DirectDb.Connect = \"" + dsn + "\"\n"
         "    DirectDb.AutoUpdate = True\n"
         "    HeldDb.Connect = \"" + dsn + "\"\n"
         "    HeldDb.AutoUpdate = False\n" +
         open + Steps(cases, 0) + Steps(cases, 1) +
         "    Save \"ready.txt\", \"ready\"\n"
         "    Do While GetFileAttributesA(\"go.txt\") = -1 And waited < 6000\n"
         "      Sleep 10\n      waited = waited + 1\n    Loop\n" +
         Steps(cases, 2) + Lengths(cases) +
         "    Save \"results.txt\", Report\n"
         "    ExitCode = 0\n"
         "  End Sub\n"
         "End Type\n";
}

void RunCases(bool pg) {
  const std::string dsn = pg ? "OrvanelPostgres" : "OrvanelTest";
  Sql sql(dsn);
  ASSERT_TRUE(sql.ok()) << "no ODBC connection to \"" << dsn << "\"";
  const std::vector<Case> cases = Cases(pg);
  for (size_t c = 0; c < cases.size(); ++c) {
    const Case& k = cases[c];
    const std::string t = TableOf(pg, c);
    sql.Exec("DROP TABLE IF EXISTS " + t);
    ASSERT_EQ("", sql.Exec("CREATE TABLE " + t + "(id integer PRIMARY KEY, " + k.columns + ")")) << k.name;
    for (const std::string& trigger : k.triggers) ASSERT_EQ("", sql.Exec(Replaced(trigger, t))) << k.name;
    for (int id = 1; id <= 5; ++id)
      ASSERT_EQ("", sql.Exec("INSERT INTO " + t + "(id, " + k.made + ") VALUES(" + std::to_string(id) + ", " +
                             k.values + ")"))
          << k.name;
  }
  testkit::TestDataDir dir(std::string("ovdb_rewrites_") + (pg ? "pg" : "lite"));
  std::ofstream(dir.File("rewrites.obo"), std::ios::binary) << Program(pg, cases);
  // The other program: once the program has written every row twice, it changes rows 3
  // and 5 of each table and says so.
  std::string changed = "the program never wrote its rows";
  std::thread other([&] {
    for (DWORD start = GetTickCount(); GetTickCount() - start < 150000; Sleep(10)) {
      if (GetFileAttributesA(dir.File("ready.txt").c_str()) == INVALID_FILE_ATTRIBUTES) continue;
      changed = "";
      for (size_t c = 0; c < cases.size() && changed.empty(); ++c)
        changed = sql.Exec("UPDATE " + TableOf(pg, c) + " SET " + cases[c].others + " WHERE id IN (3, 5)");
      std::ofstream(dir.File("go.txt")) << "go";
      return;
    }
  });
  testkit::ProcessBoxes boxes;
  testkit::ProcessOutcome out = boxes.Run(
      "\"" + testkit::ProgramFolder() + "\\ovrun.exe\" rewrites.obo -app Rewrites", 180000, dir.Path().c_str());
  other.join();
  EXPECT_EQ("", changed);
  ASSERT_TRUE(out.finished);
  EXPECT_TRUE(out.boxes.empty()) << out.boxes[0].caption << ": " << out.boxes[0].text;
  std::map<std::string, std::string> outcomes;
  std::ifstream results(dir.File("results.txt"));
  for (std::string line; std::getline(results, line);) {
    // "<case> <row> <step> outcome": the key is the first three words.
    size_t at = 0;
    for (int words = 0; words < 3 && at != std::string::npos; ++words) at = line.find(' ', at + 1);
    if (at != std::string::npos) outcomes[line.substr(0, at)] = line.substr(at + 1);
  }
  for (size_t c = 0; c < cases.size(); ++c) {
    const Case& k = cases[c];
    SCOPED_TRACE(k.name);
    const std::string t = TableOf(pg, c), label = std::to_string(c) + " ";
    for (const char* row : {"2", "3", "held"})
      for (int s = 0; s < 3; ++s) {
        const bool refused = s == 2 && std::string(row) != "2";
        const std::string got = outcomes[label + row + " " + std::to_string(s)];
        EXPECT_EQ(refused ? "refused" : "ok", got.substr(0, got.find(':'))) << "row " << row << ", write " << s + 1
                                                                             << ": " << got;
        if (refused) {
          EXPECT_NE(std::string::npos, got.find("modified or deleted by another user")) << got;
        }
      }
    if (k.length) {
      for (const char* set : {"direct", "held"})
        EXPECT_EQ(std::to_string(k.length), outcomes[label + "length " + set]) << set;
    }
    for (int id = 2; id <= 5; ++id) {
      const bool theirs = id == 3 || id == 5;
      EXPECT_EQ("1", sql.Value("SELECT COUNT(*) FROM " + t + " WHERE id = " + std::to_string(id) + " AND (" +
                               (theirs ? k.othersHeld : k.written) + ")"))
          << "row " << id << " should hold " << (theirs ? k.othersHeld : k.written);
    }
    sql.Exec("DROP TABLE IF EXISTS " + t);
    if (pg) sql.Exec("DROP FUNCTION IF EXISTS " + t + "_f()");
  }
}

TEST(RecordSetRewrites, ThreeWritesOfEachRowOnSqlite) { RunCases(false); }

TEST(RecordSetRewrites, ThreeWritesOfEachRowOnPostgres) {
  REQUIRE_POSTGRES();
  RunCases(true);
}

}  // namespace
