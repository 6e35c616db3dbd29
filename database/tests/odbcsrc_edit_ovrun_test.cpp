// Rows of every column type written through Dynasets by a program ovrun runs, on SQLite
// ("OrvanelTest") and PostgreSQL ("OrvanelPostgres", at its default level): the test makes
// the table by plain SQL through its own ODBC connection and fills it with values in the
// forms each database accepts (fractions of seconds or none, a 'T' between date and time,
// padded text, a date holding a time or a day number, binary fractions in a decimal, an
// integer holding a fraction, text longer than its column, NULL), every row holding them
// in every column. Then one run of the program per database:
// - a set with AutoUpdate on writes each column of its rows alone, then again together
//   with another column (two writes of one row in one set): every write lands;
// - a set with AutoUpdate off, standing on a row of its own, holds back edits of a column
//   of some of its rows (through Row, no Update) and writes them with UpdateAll, then
//   again with another column: every write lands, each through the held-back road;
// - a set with AutoUpdate off reads its rows, tells the test (a file), and once the test
//   has changed them as another program would (a file back), writes each: a change of the
//   column written, or of another column of the row, refuses the write with "modified or
//   deleted by another user" and keeps the other program's value; a Delete of a changed
//   row is refused, one of an unchanged row done;
// - on PostgreSQL, new rows of a table whose key takes the next number of a sequence it
//   does not own show that number, and are written again and deleted by it.
// The table is read back through the test's connection, row by row.
// Apart, on both: a table whose names another program stored with capitals, edited,
// shortened and grown through a set over "SELECT *", and over "SELECT p.*" of its alias.
#include <gtest/gtest.h>
#include <windows.h>

#include <stdio.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "setrunkit.h"
#include "testkit/postgres.h"
#include "testkit/testkit.h"

namespace {

using setrunkit::kFileMembers;
using setrunkit::Modify;
using setrunkit::Quoted;
using setrunkit::Sql;
using setrunkit::Step;

// One column of the table: its type, the forms the table holds in it (SQL; the first is
// the value every row keeps there unless the row is about another form of it), and the
// values of the runs: the program's two (as typed into the set) with what the table then
// holds (SQL conditions), and the other program's (SQL) with its condition.
struct ColumnCase {
  const char* name;
  const char* type;
  std::vector<const char*> forms;
  const char* first;
  const char* firstHeld;
  const char* second;
  const char* secondHeld;
  const char* others;
  const char* othersHeld;
};

struct Database {
  const char* dsn;
  bool postgres;
  std::vector<ColumnCase> columns;
};

std::string Repeat(char c, int n) { return std::string(static_cast<size_t>(n), c); }

const std::string kLongW = Repeat('w', 300), kLongX = Repeat('x', 300);

// SQLite: the types as its driver reports them, each holding what SQLite keeps of the
// values the test stores (a DATE holding a time or a day number, a DECIMAL a binary
// fraction, an INTEGER 2.5, a VARCHAR(5) ten characters).
Database Sqlite() {
  return {"OrvanelTest",
          false,
          {
              {"i", "INTEGER", {"2.5", "42", "NULL"}, "7", "i = 7", "8", "i = 8", "99", "i = 99"},
              {"tx", "TEXT", {"'text'", "printf('%.3000c', 't')", "NULL"}, "new", "tx = 'new'", "newer",
               "tx = 'newer'", "'theirs'", "tx = 'theirs'"},
              {"vs", "VARCHAR(20)", {"'short'", "NULL"}, "new", "vs = 'new'", "newer", "vs = 'newer'", "'theirs'",
               "vs = 'theirs'"},
              {"vl", "VARCHAR(1000)", {"printf('%.600c', 'v')", "NULL"}, kLongW.c_str(),
               "vl = printf('%.300c', 'w')", kLongX.c_str(), "vl = printf('%.300c', 'x')",
               "printf('%.700c', 'o')", "vl = printf('%.700c', 'o')"},
              {"v5", "VARCHAR(5)", {"'abcdefghij'", "'abc'", "NULL"}, "xy", "v5 = 'xy'", "xyz", "v5 = 'xyz'",
               "'other'", "v5 = 'other'"},
              {"ch", "CHAR(8)", {"'ab'", "'ab      '", "NULL"}, "xy", "rtrim(ch) = 'xy'", "xyz", "rtrim(ch) = 'xyz'",
               "'zz'", "rtrim(ch) = 'zz'"},
              {"fl", "FLOAT", {"0.1", "1e-300", "0.1 + 0.2", "NULL"}, "2.25", "fl = 2.25", "3.5", "fl = 3.5", "9.75",
               "fl = 9.75"},
              {"rl", "REAL", {"0.1", "NULL"}, "2.25", "rl = 2.25", "3.5", "rl = 3.5", "9.75", "rl = 9.75"},
              {"nm", "NUMERIC", {"1.1 * 1.1", "2", "NULL"}, "4.5", "nm = 4.5", "5.5", "nm = 5.5", "9.75",
               "nm = 9.75"},
              {"dc", "DECIMAL(10,2)", {"0.1 + 0.2", "1.5", "NULL"}, "4.5", "dc = 4.5", "5.5", "dc = 5.5", "9.75",
               "dc = 9.75"},
              {"d", "DATE", {"'2026-01-05 10:30:00'", "'2026-01-05'", "2461045.5", "NULL"}, "2/2/2026",
               "date(d) = '2026-02-02'", "3/3/2026", "date(d) = '2026-03-03'", "'2026-04-04'",
               "d = '2026-04-04'"},
              {"t", "TIME", {"'10:20:30.5'", "'10:20:30'", "'10:20'", "NULL"}, "11:00:00 AM",
               "time(t) = '11:00:00'", "12:30:00 PM", "time(t) = '12:30:00'", "'13:14:15'", "t = '13:14:15'"},
              {"ts", "TIMESTAMP",
               {"'2026-01-05T10:30:00'", "'2026-01-05 10:30:00'", "'2026-01-05 10:30'",
                "'2026-01-05 10:30:00.123456'", "NULL"},
               "2/1/2026 8:00:00 AM", "datetime(ts) = '2026-02-01 08:00:00'", "2/1/2026 9:15:00 AM",
               "datetime(ts) = '2026-02-01 09:15:00'", "'2026-04-04 04:04:04'", "ts = '2026-04-04 04:04:04'"},
              {"dt", "DATETIME", {"'2026-01-05 10:30'", "'2026-01-05 10:30:00'", "NULL"}, "2/1/2026 8:00:00 AM",
               "datetime(dt) = '2026-02-01 08:00:00'", "2/1/2026 9:15:00 AM", "datetime(dt) = '2026-02-01 09:15:00'",
               "'2026-04-04 04:04:04'", "dt = '2026-04-04 04:04:04'"},
              {"b", "BOOLEAN", {"1", "0", "NULL"}, "0", "b = 0", "1", "b = 1", "7", "b = 7"},
          }};
}

// PostgreSQL: NUMERIC without a precision holding more decimals than the layer keeps,
// fractions of seconds, time zones, padded and full CHAR, booleans, floats near their
// ends.
Database Postgres() {
  return {"OrvanelPostgres",
          true,
          {
              {"i", "integer", {"42", "NULL"}, "7", "i = 7", "8", "i = 8", "99", "i = 99"},
              {"tx", "text", {"'text'", "repeat('t', 3000)", "NULL"}, "new", "tx = 'new'", "newer", "tx = 'newer'",
               "'theirs'", "tx = 'theirs'"},
              {"vs", "varchar(20)", {"'short'", "NULL"}, "new", "vs = 'new'", "newer", "vs = 'newer'", "'theirs'",
               "vs = 'theirs'"},
              {"vl", "varchar(1000)", {"repeat('v', 600)", "NULL"}, kLongW.c_str(), "vl = repeat('w', 300)",
               kLongX.c_str(), "vl = repeat('x', 300)", "repeat('o', 700)", "vl = repeat('o', 700)"},
              {"ch", "char(8)", {"'ab'", "'abcdefgh'", "NULL"}, "xy", "ch = 'xy'", "xyz", "ch = 'xyz'", "'zz'",
               "ch = 'zz'"},
              {"fl", "float8", {"0.1", "1e-300", "0.30000000000000004", "NULL"}, "2.25", "fl = 2.25", "3.5",
               "fl = 3.5", "9.75", "fl = 9.75"},
              {"rl", "real", {"0.1", "NULL"}, "2.25", "rl = 2.25", "3.5", "rl = 3.5", "9.75", "rl = 9.75"},
              {"nm", "numeric", {"1.23456789", "0.000000001", "NULL"}, "4.5", "nm = 4.5", "5.5", "nm = 5.5", "9.75",
               "nm = 9.75"},
              {"dc", "numeric(10,2)", {"0.1", "12345678.99", "NULL"}, "4.5", "dc = 4.5", "5.5", "dc = 5.5", "9.75",
               "dc = 9.75"},
              {"d", "date", {"'2026-01-05'", "NULL"}, "2/2/2026", "d = '2026-02-02'", "3/3/2026", "d = '2026-03-03'",
               "'2026-04-04'", "d = '2026-04-04'"},
              {"t", "time", {"'10:20:30.5'", "'10:20:30'", "NULL"}, "11:00:00 AM", "t = '11:00:00'", "12:30:00 PM",
               "t = '12:30:00'", "'13:14:15'", "t = '13:14:15'"},
              {"ts", "timestamp",
               {"'2026-01-05 10:30:00.123456'", "'2026-01-05 10:30:00'", "'2026-01-05T10:30'", "NULL"},
               "2/1/2026 8:00:00 AM", "ts = '2026-02-01 08:00:00'", "2/1/2026 9:15:00 AM",
               "ts = '2026-02-01 09:15:00'", "'2026-04-04 04:04:04'", "ts = '2026-04-04 04:04:04'"},
              {"tz", "timestamptz", {"'2026-01-05 10:30:00.5+03'", "'2026-01-05 10:30:00+00'", "NULL"},
               "2/1/2026 8:00:00 AM", "tz = '2026-02-01 08:00:00+00'", "2/1/2026 9:15:00 AM",
               "tz = '2026-02-01 09:15:00+00'", "'2026-04-04 04:04:04+00'", "tz = '2026-04-04 04:04:04+00'"},
              // The other program turns the value over (NULL to true): "" asks for that
              // condition by the row's form.
              {"b", "boolean", {"true", "false", "NULL"}, "0", "b = false", "1", "b = true", "NOT coalesce(b, false)",
               ""},
          }};
}

// What a row of the table is for.
enum Role {
  WRITTEN,         // the set with AutoUpdate on writes the column, then it and note: both land
  SAME_CHANGED,    // the other program changes the column; the set's write of it is refused
  OTHER_CHANGED,   // the other program changes the column; the set's write of note is refused
  NOTE_CHANGED,    // the other program changes note; the set's write of the column is refused
  DELETE_CHANGED,  // the other program changes the column; the set's Delete is refused
  DELETE_KEPT,     // nobody changes the row; the set's Delete takes it away
  HELD_WRITTEN,    // the set with AutoUpdate off writes the column, then it and note again,
                   // each time held back and written by UpdateAll: both land
  STAND            // the row the set with AutoUpdate off stands on while the others are held
};

struct Row {
  int id;
  Role role;
  size_t column;
  size_t form;
};

// The rows of the table: every form of every column written; the refusals for every form,
// the refusal of a column's write after a change of another column and the Deletes once per
// column. Reduced (the emulated lane): the first form of every second column.
std::vector<Row> Plan(const Database& db) {
  std::vector<Row> rows;
  const bool reduced = testkit::Rounds(0, 1) == 1;
  int written = 1, held = 10000;
  rows.push_back({held++, STAND, 0, 0});
  for (size_t c = 0; c < db.columns.size(); ++c) {
    if (reduced && c % 2) continue;
    const size_t forms = reduced ? 1 : db.columns[c].forms.size();
    for (size_t f = 0; f < forms; ++f) {
      rows.push_back({written++, WRITTEN, c, f});
      rows.push_back({held++, SAME_CHANGED, c, f});
      rows.push_back({held++, OTHER_CHANGED, c, f});
      rows.push_back({held++, HELD_WRITTEN, c, f});
    }
    rows.push_back({held++, NOTE_CHANGED, c, 0});
    if (!reduced) rows.push_back({held++, DELETE_CHANGED, c, 0});
  }
  rows.push_back({written++, DELETE_KEPT, 0, 0});
  return rows;
}

// Edits of the held set's row at position, held back (a Modify through Row leaves the row
// it left without a move's write), then a Modify of the row the set stands on (position
// 0, with its own note), which makes that row current: UpdateAll writes it as it begins,
// unchanged, and every edit held back goes through the library's apply.
std::string HeldEdits(int position, const std::vector<std::pair<const char*, const char*>>& edits) {
  std::string out;
  for (const auto& e : edits)
    out += "      Held.Row(" + std::to_string(position) + ").Fields(\"" + e.first + "\").Modify " + Quoted(e.second) +
           "\n";
  return out + "      Held.Row(0).Fields(\"note\").Modify \"0\"\n      Held.UpdateAll\n";
}

// PostgreSQL: new rows of a table whose key's default takes the next number of a
// sequence the key does not own ("Fresh", AutoUpdate on): each shows the number it was
// given once written, and is written again and deleted by it.
std::string FreshRows(const std::string& table) {
  return "    Fresh.Connect = \"OrvanelPostgres\"\n"
         "    Fresh.Database.AutoUpdate = True\n"
         "    Fresh.RecordSource = \"SELECT * FROM " + table + " ORDER BY id\"\n"
         "    Try\n"
         "      Fresh.AddNew\n"
         "      Fresh.CurrentRecord.Fields(\"name\").Modify \"new\"\n"
         "      Fresh.Update\n"
         "      Report = Report & \"fresh \" & Fresh.CurrentRecord.Fields(\"id\").Value() & Chr(10)\n"
         "      Fresh.CurrentRecord.Fields(\"name\").Modify \"renamed\"\n"
         "      Fresh.Update\n"
         "      Fresh.AddNew\n"
         "      Fresh.CurrentRecord.Fields(\"name\").Modify \"gone\"\n"
         "      Fresh.Update\n"
         "      Report = Report & \"fresh \" & Fresh.CurrentRecord.Fields(\"id\").Value() & Chr(10)\n"
         "      Fresh.Delete\n"
         "    Catch DatabaseError(reason As String)\n"
         "      Report = Report & \"fresh refused: \" & reason & Chr(10)\n"
         "    End Try\n";
}

// The program: "Direct" (AutoUpdate on) over the rows below 10000, "Held" (off) over the
// others; Held reads every row and every value, then the program waits for the test.
// fresh: the table of FreshRows, or "" for none.
std::string Program(const Database& db, const std::string& table, const std::vector<Row>& rows,
                    const std::string& fresh) {
  std::string direct, held, heldRoad;
  int directAt = 0, heldAt = 0;
  for (const Row& r : rows) {
    const ColumnCase& c = db.columns[r.column];
    switch (r.role) {
      case WRITTEN:
        direct += Step(r.id, "Direct", directAt++,
                       Modify("Direct", c.name, c.first) + "      Direct.Update\n" +
                           Modify("Direct", c.name, c.second) + Modify("Direct", "note", "1") +
                           "      Direct.Update\n",
                       true);
        break;
      case DELETE_KEPT:
        direct += Step(r.id, "Direct", directAt, "      Direct.Delete\n", true);
        break;
      case SAME_CHANGED:
        held += Step(r.id, "Held", heldAt++, Modify("Held", c.name, c.first) + "      Held.Update\n", false);
        break;
      case OTHER_CHANGED:
        held += Step(r.id, "Held", heldAt++, Modify("Held", "note", "1") + "      Held.Update\n", false);
        break;
      case NOTE_CHANGED:
        held += Step(r.id, "Held", heldAt++, Modify("Held", c.name, c.first) + "      Held.Update\n", false);
        break;
      case DELETE_CHANGED:
        // A refused Delete leaves the row where it was.
        held += Step(r.id, "Held", heldAt++, "      Held.Delete\n", false);
        break;
      case HELD_WRITTEN:
        heldRoad += Step(r.id, "Held", 0,
                         HeldEdits(heldAt, {{c.name, c.first}}) + HeldEdits(heldAt, {{c.name, c.second}, {"note", "1"}}),
                         false);
        ++heldAt;
        break;
      case STAND:
        ++heldAt;
        break;
    }
  }
  return "Begin Code\n  ModuleManager.PublishObjectDLL(\"ovdb\")\nEnd Code\n\n"
         "Type Direct From Dynaset\nEnd Type\n\nType Held From Dynaset\nEnd Type\n\n"
         "Type Fresh From Dynaset\nEnd Type\n\n"
         "Type Writes From Application\n" +
         kFileMembers +
         "  Sub Startup()\n"
         "    Dim i As Long\n    Dim seen As String\n    Dim waited As Long\n"
         "    Direct.Connect = \"" + std::string(db.dsn) + "\"\n"
         "    Direct.Database.AutoUpdate = True\n"
         "    Direct.RecordSource = \"SELECT * FROM " + table + " WHERE id < 10000 ORDER BY id\"\n"
         "    Held.Connect = \"" + std::string(db.dsn) + "\"\n"
         "    Held.Database.AutoUpdate = False\n"
         "    Held.RecordSource = \"SELECT * FROM " + table + " WHERE id >= 10000 ORDER BY id\"\n"
         "    Held.MoveFirst\n"
         "    Do While Held.EOF = False\n"
         "      For i = 0 To Held.FieldCount - 1\n"
         "        seen = Held.CurrentRecord.Column(i).Value()\n"
         "      Next i\n"
         "      Held.MoveNext\n"
         "    Loop\n"
         "    Save \"read.txt\", \"read\"\n" +
         direct + (fresh.empty() ? std::string() : FreshRows(fresh)) + heldRoad +
         "    Do While GetFileAttributesA(\"go.txt\") = -1 And waited < 6000\n"
         "      Sleep 10\n      waited = waited + 1\n    Loop\n" +
         held +
         "    Save \"results.txt\", Report\n"
         "    ExitCode = 0\n"
         "  End Sub\n"
         "End Type\n";
}

// The table: id, every column of the cases, note; each row holds every column's first
// form but the row's own column, which holds its row's form.
std::string MakeTable(Sql& sql, const Database& db, const std::string& table, const std::vector<Row>& rows) {
  sql.Exec("DROP TABLE IF EXISTS " + table);
  std::string columns = "id INTEGER PRIMARY KEY";
  for (const ColumnCase& c : db.columns) columns += std::string(", ") + c.name + " " + c.type;
  std::string failed = sql.Exec("CREATE TABLE " + table + "(" + columns + ", note INTEGER)");
  for (const Row& r : rows) {
    if (!failed.empty()) break;
    std::string values = std::to_string(r.id);
    for (size_t c = 0; c < db.columns.size(); ++c)
      values += std::string(", ") + db.columns[c].forms[c == r.column ? r.form : 0];
    failed = sql.Exec("INSERT INTO " + table + " VALUES(" + values + ", 0)");
  }
  return failed;
}

// The other program's changes once the program has read the rows.
std::string ChangeRows(Sql& sql, const Database& db, const std::string& table, const std::vector<Row>& rows) {
  for (const Row& r : rows) {
    const ColumnCase& c = db.columns[r.column];
    std::string set;
    if (r.role == SAME_CHANGED || r.role == OTHER_CHANGED || r.role == DELETE_CHANGED)
      set = std::string(c.name) + " = " + c.others;
    else if (r.role == NOTE_CHANGED)
      set = "note = 77";
    else
      continue;
    const std::string failed = sql.Exec("UPDATE " + table + " SET " + set + " WHERE id = " + std::to_string(r.id));
    if (!failed.empty()) return failed;
  }
  return "";
}

// What each row must hold afterwards (SQL conditions), and the outcome of its step.
struct Expected {
  std::string outcome;  // "ok" or "refused"
  std::string holds;    // a condition on the row; "" when the row is gone
};

Expected ExpectedOf(const Database& db, const Row& r) {
  const ColumnCase& c = db.columns[r.column];
  switch (r.role) {
    case WRITTEN:
    case HELD_WRITTEN:
      return {"ok", std::string(c.secondHeld) + " AND note = 1"};
    case SAME_CHANGED:
    case OTHER_CHANGED:
    case DELETE_CHANGED: {
      const std::string held = *c.othersHeld ? std::string(c.othersHeld)
                                             : std::string(c.name) + " = NOT coalesce(" + c.forms[r.form] + ", false)";
      return {"refused", held + " AND note = 0"};
    }
    case NOTE_CHANGED:
      return {"refused", "note = 77"};
    case DELETE_KEPT:
      return {"ok", ""};
    case STAND:
      return {"ok", "note = 0"};
  }
  return {};
}

const char* RoleName(Role r) {
  switch (r) {
    case WRITTEN:
      return "written alone, then with note";
    case SAME_CHANGED:
      return "written after another program changed it";
    case OTHER_CHANGED:
      return "note written after another program changed the column";
    case NOTE_CHANGED:
      return "written after another program changed note";
    case DELETE_CHANGED:
      return "deleted after another program changed the column";
    case DELETE_KEPT:
      return "deleted, unchanged";
    case HELD_WRITTEN:
      return "written held back and UpdateAll, then again with note";
    case STAND:
      return "stood on while the others were held back";
  }
  return "";
}

void RunTable(const Database& db) {
  Sql sql(db.dsn);
  ASSERT_TRUE(sql.ok()) << "no ODBC connection to \"" << db.dsn << "\"";
  const std::string table = std::string("ovwrites_") + (db.postgres ? "pg" : "lite") + "_" +
                            std::to_string(GetCurrentProcessId());
  const std::vector<Row> rows = Plan(db);
  const std::string made = MakeTable(sql, db, table, rows);
  ASSERT_EQ("", made);
  const std::string fresh = db.postgres ? table + "_fresh" : "", sequence = fresh + "_numbers";
  if (db.postgres) {
    sql.Exec("DROP TABLE IF EXISTS " + fresh);
    sql.Exec("DROP SEQUENCE IF EXISTS " + sequence);
    ASSERT_EQ("", sql.Exec("CREATE SEQUENCE " + sequence + " START 500"));
    ASSERT_EQ("", sql.Exec("CREATE TABLE " + fresh + "(id integer PRIMARY KEY DEFAULT nextval('" + sequence +
                           "'), name varchar(20))"));
    ASSERT_EQ("", sql.Exec("INSERT INTO " + fresh + " VALUES(1, 'one')"));
  }
  testkit::TestDataDir dir(std::string("ovdb_writes_") + (db.postgres ? "pg" : "lite"));
  std::ofstream(dir.File("writes.obo"), std::ios::binary) << Program(db, table, rows, fresh);
  // The other program: as soon as the rows are read, it changes them and says so.
  std::string changed = "the program never read its rows";
  std::thread other([&] {
    for (DWORD start = GetTickCount(); GetTickCount() - start < 90000; Sleep(10)) {
      if (GetFileAttributesA(dir.File("read.txt").c_str()) == INVALID_FILE_ATTRIBUTES) continue;
      changed = ChangeRows(sql, db, table, rows);
      std::ofstream(dir.File("go.txt")) << "go";
      return;
    }
  });
  testkit::ProcessBoxes boxes;
  testkit::ProcessOutcome out = boxes.Run(
      "\"" + testkit::ProgramFolder() + "\\ovrun.exe\" writes.obo -app Writes", 120000, dir.Path().c_str());
  other.join();
  EXPECT_EQ("", changed);
  ASSERT_TRUE(out.finished);
  EXPECT_TRUE(out.boxes.empty()) << out.boxes[0].caption << ": " << out.boxes[0].text;
  std::map<int, std::string> outcomes;
  std::string freshReport;
  std::ifstream results(dir.File("results.txt"));
  for (std::string line; std::getline(results, line);) {
    if (line.compare(0, 6, "fresh ") == 0) freshReport += line + ";";
    std::istringstream words(line);
    int id = 0;
    std::string outcome;
    if (words >> id >> outcome) outcomes[id] = line.substr(line.find(' ') + 1);
  }
  int written = 0, refused = 0;
  for (const auto& o : outcomes) ++(o.second.compare(0, 2, "ok") == 0 ? written : refused);
  printf("%s: %zu rows, %d steps done, %d refused\n", db.dsn, rows.size(), written, refused);
  for (const Row& r : rows) {
    const ColumnCase& c = db.columns[r.column];
    SCOPED_TRACE(std::string(c.type) + " holding " + c.forms[r.form] + ", " + RoleName(r.role) + " (row " +
                 std::to_string(r.id) + ")");
    const Expected want = ExpectedOf(db, r);
    const std::string& got = outcomes[r.id];
    if (r.role != STAND) {
      EXPECT_EQ(want.outcome, got.substr(0, got.find(':'))) << got;
    }
    if (want.outcome == "refused") {
      EXPECT_NE(std::string::npos, got.find("modified or deleted by another user")) << got;
    }
    const std::string where = " FROM " + table + " WHERE id = " + std::to_string(r.id);
    if (want.holds.empty()) {
      EXPECT_EQ("0", sql.Value("SELECT COUNT(*)" + where));
    } else {
      EXPECT_EQ("1", sql.Value("SELECT COUNT(*)" + where + " AND " + want.holds))
          << sql.Value("SELECT " + std::string(c.name) + where) << " | note "
          << sql.Value("SELECT note" + where);
    }
  }
  if (db.postgres) {
    EXPECT_EQ("fresh 500;fresh 501;", freshReport);
    EXPECT_EQ("500", sql.Value("SELECT id FROM " + fresh + " WHERE name = 'renamed'"));
    EXPECT_EQ("2", sql.Value("SELECT COUNT(*) FROM " + fresh));
    sql.Exec("DROP TABLE IF EXISTS " + fresh);
    sql.Exec("DROP SEQUENCE IF EXISTS " + sequence);
  }
  sql.Exec("DROP TABLE IF EXISTS " + table);
}

TEST(RecordSetWrites, EveryTypeAndFormOnSqlite) { RunTable(Sqlite()); }

TEST(RecordSetWrites, EveryTypeAndFormOnPostgres) {
  REQUIRE_POSTGRES();
  RunTable(Postgres());
}

// A table another program made with names in capitals, quoted so that they are stored
// as written: a program edits it through a set over "SELECT *" (a row written, one
// deleted, one added and written again), and every statement the set builds must name
// the table and its columns as stored. "offset" is a small-letter name that PostgreSQL
// reads as a keyword bare. The key is numbered by the database.
struct CapitalsCase {
  const char* dsn;
  bool postgres;
  const char* key;  // the type of id
};

// qualified: the set's text is "SELECT p.* FROM ... p", its columns named by the star of
// the alias.
std::string CapitalsProgram(const std::string& dsn, const std::string& table, bool qualified) {
  const std::string edit = Modify("People", "CITY", "Paris") + Modify("People", "Street", "Rue") +
                           Modify("People", "offset", "10") + "      People.Update\n";
  const std::string add = "      People.AddNew\n" + Modify("People", "CITY", "Rome") +
                          Modify("People", "Street", "Via") + Modify("People", "offset", "40") +
                          "      People.Update\n"
                          "      Report = Report & \"new \" & People.CurrentRecord.Fields(\"id\").Value()"
                          " & Chr(10)\n" +
                          Modify("People", "Street", "Corso") + "      People.Update\n";
  return "Begin Code\n  ModuleManager.PublishObjectDLL(\"ovdb\")\nEnd Code\n\n"
         "Type People From Dynaset\nEnd Type\n\n"
         "Type Capitals From Application\n" +
         kFileMembers + "  Sub Startup()\n    People.Connect = " + Quoted(dsn) +
         "\n    People.Database.AutoUpdate = True\n    People.RecordSource = " +
         Quoted(qualified ? "SELECT p.* FROM \"" + table + "\" p ORDER BY id" : "SELECT * FROM \"" + table + "\" ORDER BY id") +
         "\n" + Step(1, "People", 0, edit, true) +
         Step(2, "People", 1, "      People.Delete\n", true) + Step(3, "People", 0, add, true) +
         "    Save \"results.txt\", Report\n    ExitCode = 0\n  End Sub\nEnd Type\n";
}

void RunCapitals(const CapitalsCase& db, bool qualified) {
  SCOPED_TRACE(std::string(db.dsn) + (qualified ? ", SELECT p.*" : ", SELECT *"));
  Sql sql(db.dsn);
  ASSERT_TRUE(sql.ok()) << "no ODBC connection to \"" << db.dsn << "\"";
  const std::string table =
      std::string("People_") + (db.postgres ? "Pg" : "Lite") + "_" + std::to_string(GetCurrentProcessId());
  const std::string quoted = "\"" + table + "\"";
  sql.Exec("DROP TABLE IF EXISTS " + quoted);
  ASSERT_EQ("", sql.Exec("CREATE TABLE " + quoted + "(id " + db.key +
                         " PRIMARY KEY, \"CITY\" text, \"Street\" varchar(40), \"offset\" integer)"));
  ASSERT_EQ("", sql.Exec("INSERT INTO " + quoted + "(\"CITY\", \"Street\", \"offset\") VALUES" +
                         "('Oslo', 'Main', 1), ('Bergen', 'Quay', 2), ('Tromso', 'Dock', 3)"));
  testkit::TestDataDir dir(std::string("ovdb_capitals_") + (db.postgres ? "pg" : "lite"));
  std::ofstream(dir.File("capitals.obo"), std::ios::binary) << CapitalsProgram(db.dsn, table, qualified);
  testkit::ProcessBoxes boxes;
  testkit::ProcessOutcome out =
      boxes.Run("\"" + testkit::ProgramFolder() + "\\ovrun.exe\" capitals.obo -app Capitals", 60000,
                dir.Path().c_str());
  ASSERT_TRUE(out.finished);
  EXPECT_TRUE(out.boxes.empty()) << out.boxes[0].caption << ": " << out.boxes[0].text;
  std::ifstream results(dir.File("results.txt"));
  std::stringstream report;
  report << results.rdbuf();
  EXPECT_EQ("1 ok\n2 ok\nnew 4\n3 ok\n", report.str());
  struct Held {
    const char* row;
    const char* condition;
    const char* count;
  } holds[] = {
      {"written", "id = 1 AND \"CITY\" = 'Paris' AND \"Street\" = 'Rue' AND \"offset\" = 10", "1"},
      {"deleted", "id = 2", "0"},
      {"left alone", "id = 3 AND \"CITY\" = 'Tromso' AND \"Street\" = 'Dock' AND \"offset\" = 3", "1"},
      {"added, written again", "id = 4 AND \"CITY\" = 'Rome' AND \"Street\" = 'Corso' AND \"offset\" = 40",
       "1"},
      {"all", "1 = 1", "3"},
  };
  for (const Held& h : holds)
    EXPECT_EQ(h.count, sql.Value("SELECT COUNT(*) FROM " + quoted + " WHERE " + h.condition)) << h.row;
  sql.Exec("DROP TABLE IF EXISTS " + quoted);
}

TEST(OdbcSets, NamesInCapitalsAreWrittenAsStored) {
  const CapitalsCase cases[] = {{"OrvanelTest", false, "INTEGER"}, {"OrvanelPostgres", true, "serial"}};
  for (const CapitalsCase& c : cases) {
    if (c.postgres && !testkit::PostgresServer::available()) continue;
    for (bool qualified : {false, true}) RunCapitals(c, qualified);
  }
}

}  // namespace
