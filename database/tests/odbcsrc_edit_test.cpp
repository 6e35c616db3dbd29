// Editing through the ODBC record source on tables the test makes and drops: Put through
// the field's format, refused texts, new rows written once with their values, moves that
// write nothing, Delete, DeleteAll, UpdateAll, locks and the read-only switch; a text
// longer than a sized column refused, a long one written whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_driver.h"
#include "odbckit.h"
#include "pg_support.h"

namespace {

using namespace odbckit;

// "<name>" over the table of that name (made by the test), with AutoUpdate on.
struct Editing {
  Editing(const std::string& name, const std::string& columns, const std::vector<std::string>& rows)
      : table(peer, name, columns, rows), bound(name + "Ds") {
    EXPECT_TRUE(table.made);
    EXPECT_EQ("", bound.opened);
    EXPECT_EQ("", Basic(bound.db + ".AutoUpdate = True\n" + bound.ds + ".RecordSource = \"SELECT * FROM " + name +
                        " ORDER BY 1\""));
  }
  ~Editing() { Basic(bound.db + ".Close"); }
  std::string Run(const std::string& statements) { return Basic(statements); }
  OdbcSource* source() { return bound.source(); }
  iDynaset* ds() { return bound.dynaset; }
  Peer peer;
  Table table;
  Bound bound;
};

TEST(OdbcEdit, PutsEveryTypeThroughTheFieldFormat) {
  Editing e("src_types", "id INTEGER PRIMARY KEY, n INTEGER, d NUMERIC(10,2), f DOUBLE, t VARCHAR(20), dt DATE",
            {"1, 1, 1.5, 2.5, 'a', '2001-02-03'"});
  // The date column read and written through a mask.
  EXPECT_EQ("", e.Run("src_typesDs.FieldIndex = 5\nsrc_typesDs.FieldFormat = \"Mmmm D, YYYY\""));
  EXPECT_EQ("", e.Run("Dim r As Dynaset\nSet r = src_typesDs.CurrentRecord\nr.Column(1).Modify \"42\"\nr.Column(2).Modify \"7.25\"\n"
                      "r.Column(3).Modify \"0.5\"\nr.Column(4).Modify \"text\"\n"
                      "r.Column(5).Modify \"March 4, 2005\"\nsrc_typesDs.Update"));
  EXPECT_EQ("1|42|7.25|0.5|text|3/4/2005", e.peer.Rows("SELECT * FROM src_types"));
}

// The statement executed again keeps the fields' formats and the current field: after
// each way the set is opened anew, FieldIndex and FieldFormat read as set, and a date
// typed in the mask's form is written through it.
TEST(OdbcEdit, FieldFormatsOutliveTheStatementOpenedAgain) {
  struct Case {
    const char* how;
    const char* run;  // "%S" stands for the set, "%D" for its database
  } const cases[] = {
      {"Refresh", "%S.Refresh\n"},
      {"Refresh after the connection closed", "%D.Close\n%D.Refresh\n%S.Refresh\n"},
      {"a new row read back", "%S.AddNew\n%S.CurrentRecord.Column(1).Modify \"9\"\n%S.Update\n%S.MoveFirst\n"},
      {"Refresh twice", "%S.Refresh\n%S.Refresh\n"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    const std::string t = "ed_masks" + std::to_string(++n), ds = t + "Ds";
    Editing e(t, "id INTEGER PRIMARY KEY, n INTEGER, dt DATE", {"1, 1, '2001-02-03'"});
    std::string run = c.run;
    for (size_t at; (at = run.find('%')) != std::string::npos;) run.replace(at, 2, run[at + 1] == 'S' ? ds : ds + "Db");
    EXPECT_EQ("", e.Run(ds + ".FieldIndex = 2\n" + ds + ".FieldFormat = \"Mmmm D, YYYY\"\n" + ds + ".FieldIndex = 1\n" +
                        ds + ".FieldFormat = \"#0\"\n" + ds + ".FieldIndex = 2\n" + run))
        << run;
    EXPECT_EQ("2|Mmmm D, YYYY|#0\r\n", e.Run("Dim f As String\nf = " + ds + ".FieldIndex & \"|\" & " + ds +
                                             ".FieldFormat\n" + ds + ".FieldIndex = 1\nPrint f & \"|\" & " + ds +
                                             ".FieldFormat"));
    EXPECT_EQ("", e.Run(ds + ".CurrentRecord.Column(2).Modify \"March 4, 2005\"\n" + ds + ".Update"));
    EXPECT_EQ("1|1|3/4/2005", e.peer.Rows("SELECT * FROM " + t + " WHERE id = 1"));
  }
}

TEST(OdbcEdit, ModifyWritesTheSelectedCellsWithTheFieldDelimiter) {
  Editing e("ed_cells", "id INTEGER PRIMARY KEY, a VARCHAR(10), b VARCHAR(10)",
            {"1, 'a1', 'b1'", "2, 'a2', 'b2'", "3, 'a3', 'b3'"});
  EXPECT_EQ("", e.Run("ed_cellsDsDb.FieldDelimiter = \";\"\n"
                      "ed_cellsDs.Rows(1, 2).Columns(1, 2).Modify \"x2;y2\" & Chr(13) & Chr(10) & \"x3\"\n"
                      "ed_cellsDs.Update"));
  EXPECT_EQ("1|a1|b1;2|x2|y2;3|x3|<null>", e.peer.Rows("SELECT * FROM ed_cells ORDER BY id"));
  EXPECT_EQ("x2;y2\r\nx3;\r\n", e.Run("Print ed_cellsDs.Rows(1, 2).Columns(1, 2).Value()"));
  EXPECT_EQ("a1\r\nx2\r\nx3\r\n", e.Run("Print ed_cellsDs.Column(1).Value()"));
}

TEST(OdbcEdit, ATextThatDoesNotConvertIsRefusedAndTheRowKept) {
  Editing e("ed_refuse", "id INTEGER PRIMARY KEY, n INTEGER", {"1, 5"});
  std::string out = e.Run("ed_refuseDs.CurrentRecord.Column(1).Modify \"12x\"");
  EXPECT_EQ(0u, out.find("error: ")) << out;
  EXPECT_EQ("", e.Run("ed_refuseDs.Update"));
  EXPECT_EQ("1|5", e.peer.Rows("SELECT * FROM ed_refuse"));
  // A text that converts with a cut shows the stored value, not the text put.
  EXPECT_EQ("12\r\n", e.Run("Dim c As Dynaset\nSet c = ed_refuseDs.CurrentRecord.Column(1)\nc.Modify \"12.7\"\nPrint c.Value()"));
  EXPECT_EQ("", e.Run("ed_refuseDs.Update"));
  EXPECT_EQ("1|12", e.peer.Rows("SELECT * FROM ed_refuse"));
}

// A change of an existing row the database refuses stays pending: every move refuses with
// the driver's text until the change is corrected, and Refresh drops it.
TEST(OdbcEdit, ARefusedChangeBlocksTheMovesUntilRefreshDropsIt) {
  Editing e("ed_nn", "id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL", {"1, 'one'", "2, 'two'"});
  std::string refused = e.Run("ed_nnDs.CurrentRecord.Column(1).Modify \"\"\ned_nnDs.Update");
  EXPECT_NE(std::string::npos, refused.find("NOT NULL")) << refused;
  std::string moved = e.Run("ed_nnDs.MoveNext");
  EXPECT_NE(std::string::npos, moved.find("NOT NULL")) << moved;
  EXPECT_EQ("", e.Run("ed_nnDs.Refresh"));
  EXPECT_EQ("0one\r\n", e.Run("Print ed_nnDs.CurrentRecordNumber; ed_nnDs.CurrentRecord.Column(1).Value()"));
  EXPECT_EQ("1two\r\n", e.Run("ed_nnDs.MoveNext\nPrint ed_nnDs.CurrentRecordNumber; ed_nnDs.CurrentRecord.Column(1).Value()"));
  EXPECT_EQ("", e.Run("ed_nnDs.MoveFirst\ned_nnDs.Update"));
  EXPECT_EQ("1|one;2|two", e.peer.Rows("SELECT * FROM ed_nn ORDER BY id"));
}

// A Modify with no current row is refused naming the call; nothing is written.
TEST(OdbcEdit, ModifyWithoutARowIsRefused) {
  Editing e("ed_norow", "id INTEGER PRIMARY KEY, name VARCHAR(20)", {"1, 'one'", "2, 'two'"});
  std::string out = e.Run("ed_norowDs.MoveLast\ned_norowDs.MoveNext\ned_norowDs.CurrentRecord.Column(1).Modify \"x\"");
  EXPECT_NE(std::string::npos, out.find("Modify: There is no current row.")) << out;
  EXPECT_EQ("two\r\n", e.Run("ed_norowDs.MoveLast\nPrint ed_norowDs.CurrentRecord.Column(1).Value()"));
  EXPECT_EQ("1|one;2|two", e.peer.Rows("SELECT * FROM ed_norow ORDER BY id"));
}

TEST(OdbcEdit, AddNewWritesOneRowWithItsValues) {
  Editing e("ed_add", "id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL", {"1, 'one'"});
  Trace trace("addnew");
  EXPECT_EQ("", e.Run("Dim r As Dynaset\ned_addDs.AddNew\nSet r = ed_addDs.CurrentRecord\nr.Column(0).Modify \"7\"\n"
                      "r.Column(1).Modify \"seven\"\ned_addDs.Update"));
  std::vector<std::string> lines = trace.Stop();
  EXPECT_EQ(1u, Calls(lines, "jxRecUpdate").size());
  EXPECT_EQ("1|one;7|seven", e.peer.Rows("SELECT * FROM ed_add ORDER BY id"));
  EXPECT_EQ(2, e.ds()->pdGetRowsRead());
}

// A key the database assigns is shown once the new row is written, without a move: the
// row is found again by the values written, and stays current. AutoUpdate False writes
// a new row at Update too.
TEST(OdbcEdit, AddNewShowsTheKeyTheDatabaseGave) {
  for (std::string autoUpdate : {"True", "False"}) {
    SCOPED_TRACE(autoUpdate);
    const std::string t = "ed_newid" + autoUpdate, ds = t + "Ds";
    Editing e(t, "id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL, city VARCHAR(20)",
              {"1, 'one', 'a'", "2, 'two', 'b'"});
    EXPECT_EQ("", e.Run("Dim r As Dynaset\n" + ds + "Db.AutoUpdate = " + autoUpdate + "\n" + ds + ".Refresh\n" + ds +
                        ".AddNew\nSet r = " + ds + ".CurrentRecord\nr.Column(1).Modify \"three\"\n"
                        "r.Column(2).Modify \"c\"\n" + ds + ".Update"));
    EXPECT_EQ("1|one|a;2|two|b;3|three|c", e.peer.Rows("SELECT * FROM " + t + " ORDER BY id"));
    EXPECT_EQ("2 3 three c\r\n", e.Run("Dim r As Dynaset\nSet r = " + ds + ".CurrentRecord\nPrint " + ds +
                                        ".CurrentRecordNumber & \" \" & r.Column(0).Value() & \" \" & "
                                        "r.Column(1).Value() & \" \" & r.Column(2).Value()"));
    // The same row after moving away and back.
    EXPECT_EQ("3\r\n", e.Run(ds + ".MovePrev\n" + ds + ".MoveNext\nPrint " + ds + ".CurrentRecord.Column(0).Value()"));
    EXPECT_EQ(3, e.ds()->pdGetRowsRead());
  }
}

// A new row written with the values another row holds shows the key the database gave
// it, never the other row's, and its edit goes into it alone.
TEST(OdbcEdit, AddNewLikeAnotherRowTakesNoOtherKey) {
  Editing e("ed_twin", "id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL", {"1, 'one'", "2, 'two'"});
  EXPECT_EQ("", e.Run("ed_twinDs.AddNew\ned_twinDs.CurrentRecord.Column(1).Modify \"two\"\ned_twinDs.Update"));
  EXPECT_EQ("1|one;2|two;3|two", e.peer.Rows("SELECT * FROM ed_twin ORDER BY id"));
  EXPECT_EQ("2 3two\r\n", e.Run("Dim r As Dynaset\nSet r = ed_twinDs.CurrentRecord\n"
                                 "Print ed_twinDs.CurrentRecordNumber & \" \" & r.Column(0).Value() & r.Column(1).Value()"));
  EXPECT_EQ("", e.Run("ed_twinDs.CurrentRecord.Column(1).Modify \"three\"\ned_twinDs.Update"));
  EXPECT_EQ("1|one;2|two;3|three", e.peer.Rows("SELECT * FROM ed_twin ORDER BY id"));
}

TEST(OdbcEdit, AddAtOpensASlotThatUpdateWrites) {
  Editing e("ed_addat", "id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL", {"1, 'one'", "2, 'two'"});
  Trace trace("addat");
  EXPECT_EQ("", e.Run("Dim r As Dynaset\ned_addatDs.AddAt 1\nSet r = ed_addatDs.CurrentRecord\n"
                      "r.Column(0).Modify \"5\"\nr.Column(1).Modify \"five\"\ned_addatDs.Update"));
  EXPECT_EQ(1u, Calls(trace.Stop(), "jxRecUpdate").size());
  EXPECT_EQ(1, e.ds()->pdGetCurrentRecordNumber());
  EXPECT_EQ("1|one;2|two;5|five", e.peer.Rows("SELECT * FROM ed_addat ORDER BY id"));
}

TEST(OdbcEdit, MovesOverUnchangedRowsWriteNothing) {
  Editing e("ed_moves", "id INTEGER PRIMARY KEY, v INTEGER", {"1, 1", "2, 2", "3, 3"});
  Trace trace("nowrite");
  EXPECT_EQ("", e.Run("ed_movesDs.MoveNext\ned_movesDs.MoveNext\ned_movesDs.MovePrev\ned_movesDs.MoveFirst"));
  EXPECT_TRUE(Calls(trace.Stop(), "jxRecUpdate").empty());
  // A changed row is written by the move.
  Trace changed("write");
  EXPECT_EQ("", e.Run("ed_movesDs.CurrentRecord.Column(1).Modify \"10\"\ned_movesDs.MoveNext"));
  EXPECT_EQ(1u, Calls(changed.Stop(), "jxRecUpdate").size());
  EXPECT_EQ("1|10;2|2;3|3", e.peer.Rows("SELECT * FROM ed_moves ORDER BY id"));
}

TEST(OdbcEdit, DeleteThenUpdateAndTheNextMoveFetchesByNumber) {
  Editing e("ed_delete", "id INTEGER PRIMARY KEY, v INTEGER", {"1, 1", "2, 2", "3, 3", "4, 4"});
  EXPECT_EQ("", e.Run("ed_deleteDs.MoveNext\ned_deleteDs.Delete\ned_deleteDs.Update"));
  EXPECT_EQ("1|1;3|3;4|4", e.peer.Rows("SELECT * FROM ed_delete ORDER BY id"));
  EXPECT_EQ("3", Text(iDynaset::Native(InterObj(e.ds()->pdGetCurrentRecord()).get())->pdGetValue()).substr(0, 1));
  e.Run("ed_deleteDs.Delete");
  Trace trace("afterdelete");
  EXPECT_EQ("", e.Run("ed_deleteDs.MoveNext"));
  std::vector<std::string> lines = trace.Stop();
  EXPECT_TRUE(Calls(lines, "jxFetchNext").empty());
  EXPECT_EQ(1u, Calls(lines, "jxFetchRandom").size());
  // Edit answers without the library.
  Trace edit("edit");
  e.ds()->imEdit();
  EXPECT_EQ(0u, CallCount(edit.Stop()));
  EXPECT_EQ(kEditModify, e.ds()->pdGetEditMode());
}

TEST(OdbcEdit, DeleteAllDeletesExactlyTheSelectedRows) {
  Editing e("ed_delall", "id INTEGER PRIMARY KEY", {"1", "2", "3", "4", "5", "6", "7"});
  EXPECT_EQ("", e.Run("ed_delallDs.Rows(2, 3).DeleteAll"));
  EXPECT_EQ("1;2;6;7", e.peer.Rows("SELECT * FROM ed_delall ORDER BY id"));
}

TEST(OdbcEdit, UpdateAllWritesTheHeldBackChanges) {
  Editing e("ed_all", "id INTEGER PRIMARY KEY, v INTEGER", {"1, 1", "2, 2"});
  EXPECT_EQ("", e.Run("ed_allDsDb.AutoUpdate = False\ned_allDs.Refresh\n"
                      "ed_allDs.CurrentRecord.Column(1).Modify \"5\"\ned_allDs.MoveNext\n"
                      "ed_allDs.CurrentRecord.Column(1).Modify \"6\"\ned_allDs.UpdateAll"));
  EXPECT_EQ("1|5;2|6", e.peer.Rows("SELECT * FROM ed_all ORDER BY id"));
}

TEST(OdbcEdit, LockRecordInsideATransaction) {
  Editing e("ed_lock", "id INTEGER PRIMARY KEY, v INTEGER", {"1, 1"});
  // Outside a transaction the library refuses the lock.
  e.ds()->imLockRecord();
  EXPECT_EQ(4145, e.source()->lastLock());
  ASSERT_EQ(0, jxBeginTran(e.bound.odbc->hdbc()));
  Trace trace("lock");
  e.ds()->imLockRecord();
  EXPECT_EQ(1u, Calls(trace.Stop(), "jxRecLock").size());
  // SQLite has no row locks: the library says so instead of asking for a transaction.
  EXPECT_NE(4145, e.source()->lastLock());
  EXPECT_EQ(0, jxRollback(e.bound.odbc->hdbc()));
}

TEST(OdbcEdit, ReadOnlyRefusesAndFalseEditsAgain) {
  Editing e("ed_ro", "id INTEGER PRIMARY KEY, v INTEGER", {"1, 1"});
  EXPECT_EQ("-1|0\r\n", e.Run("ed_roDsDb.ReadOnly = True\nPrint ed_roDsDb.ReadOnly & \"|\" & ed_roDsDb.AutoUpdate"));
  std::string out = e.Run("ed_roDs.CurrentRecord.Column(1).Modify \"2\"");
  EXPECT_NE(std::string::npos, out.find("error: Database is ReadOnly.")) << out;
  EXPECT_EQ("0\r\n", e.Run("ed_roDsDb.ReadOnly = False\nPrint ed_roDsDb.ReadOnly\ned_roDsDb.AutoUpdate = True\n"
                           "ed_roDs.CurrentRecord.Column(1).Modify \"2\"\ned_roDs.Update"));
  EXPECT_EQ("1|2", e.peer.Rows("SELECT * FROM ed_ro"));
}

// "%S" in run stands for ds, "%D" for its database.
std::string ForSet(std::string run, const std::string& ds) {
  for (size_t at; (at = run.find('%')) != std::string::npos;) run.replace(at, 2, run[at + 1] == 'S' ? ds : ds + "Db");
  return run;
}

// A table "contacts" of a test's own on the data source: its id numbered by the database
// (SQLite's INTEGER PRIMARY KEY, a PostgreSQL serial) and three rows.
struct Contacts {
  Contacts(const std::string& dsn, const std::string& name)
      : peer(dsn),
        table(peer, name,
              std::string(dsn == kDsn ? "id INTEGER PRIMARY KEY" : "id SERIAL PRIMARY KEY") +
                  ", name VARCHAR(20) NOT NULL, city VARCHAR(20)",
              {"1, 'Avery', 'Leeds'", "2, 'Blake', 'York'", "3, 'Casey', 'Bath'"}) {
    if (dsn != kDsn) peer.Run("SELECT setval('" + name + "_id_seq', 3)");
  }
  Peer peer;
  Table table;
};

struct DataSource {
  const char* name;
  const char* dsn;
};
const DataSource kSources[] = {{"Sqlite", kDsn}, {"Postgres", "OrvanelPostgres"}};
bool Reachable(const DataSource& d) { return d.dsn == std::string(kDsn) || PostgresServer::available(); }

// A text longer than a column declared with a size is never cut: where the library would
// cut it (SQLite, which keeps any length, its declared size aside) Modify refuses it,
// naming the field, and the row keeps its value; PostgreSQL, which refuses it itself,
// refuses the Update with its own message. A text column takes any length.
TEST(OdbcEdit, TextLongerThanASizedColumnIsRefusedNeverCut) {
  for (const DataSource& d : kSources) {
    if (!Reachable(d)) continue;
    SCOPED_TRACE(d.name);
    const bool pg = d.dsn != std::string(kDsn);
    Peer peer(d.dsn);
    Table t(peer, "ed_sized", "id INTEGER PRIMARY KEY, v20 VARCHAR(20), tx TEXT", {"1, 'x', 'y'"});
    ASSERT_TRUE(t.made);
    const std::string ds = std::string("sized") + d.name;
    Bound b(ds, "SELECT * FROM ed_sized", d.dsn);
    ASSERT_EQ("", b.opened);
    ASSERT_EQ("", Basic(b.db + ".AutoUpdate = True"));
    const std::string modify =
        Basic(ds + ".CurrentRecord.Fields(\"v20\").Modify \"abcdefghijklmnopqrstuvwxyz1234\"");
    const std::string update = Basic(ds + ".Update");
    if (!pg) {
      EXPECT_NE(std::string::npos,
                modify.find("The text for the field \"v20\" is 30 characters long; the column holds 20."))
          << modify;
      EXPECT_EQ("", update);
    } else {
      EXPECT_EQ("", modify);
      EXPECT_NE(std::string::npos, update.find("too long")) << update;
      EXPECT_EQ("", Basic(ds + ".Refresh"));
    }
    EXPECT_EQ("1|x|y", peer.Rows("SELECT * FROM ed_sized"));
    EXPECT_EQ("", Basic(ds + ".CurrentRecord.Fields(\"tx\").Modify String(100000, \"t\")\n" + ds + ".Update"));
    EXPECT_EQ("100000", peer.Rows("SELECT length(tx) FROM ed_sized WHERE tx LIKE 't%t'"));
    EXPECT_EQ("100000\r\n", Basic("Print Len(" + ds + ".CurrentRecord.Fields(\"tx\").Value())"));
    Basic(b.db + ".Close");
  }
}

// A database whose way of telling a new row's number the layer does not know (the
// scripted driver): the new row written by a set is found again by the value written
// that compares exactly, and the set shows the key the database gave it.
TEST(OdbcEdit, ANewRowOfAnUnknownDatabaseIsFoundByItsValues) {
  REQUIRE_FAKE_DRIVER();
  FakeDriver fake("ovdb_found_again",
                  "result SELECT A, B FROM T\ncolumns A:text B:int\nrow x | 1\nrow y | 2\n"
                  "result SPECIALCOLUMNS\ncolumns SCOPE:short COLUMN_NAME:text DATA_TYPE:short\nrow 2 | B | 4\n"
                  "rowcount UPDATE 1\nrowcount INSERT 1\n"
                  "result SELECT B FROM T WHERE\ncolumns B:int\nrow 7\n");
  Bound b("FoundAgain", "SELECT A, B FROM T", fake.connect());
  ASSERT_EQ("", b.opened);
  ASSERT_EQ("", Basic(b.db + ".AutoUpdate = True"));
  EXPECT_EQ("7\r\n", Basic("FoundAgain.AddNew\nFoundAgain.CurrentRecord.Fields(\"A\").Modify \"new\"\n"
                            "FoundAgain.Update\nPrint FoundAgain.CurrentRecord.Fields(\"B\").Value()"));
  EXPECT_EQ(1u, fake.count("SELECT B FROM T WHERE A = ?")) << fake.log();
  Basic(b.db + ".Close");
}

// Changes held back for three rows (AutoUpdate False, each Modify moving off the row it
// changed) outlive a new row written with its id left to the database, or given: the
// new row shows its id, and UpdateAll writes the three changes once.
TEST(OdbcEdit, HeldBackChangesOutliveANewRow) {
  for (const DataSource& d : kSources) {
    if (!Reachable(d)) continue;
    for (bool given : {false, true}) {
      SCOPED_TRACE(std::string(d.name) + (given ? " id given" : " id by the database"));
      const std::string t = std::string("ed_held") + d.name + (given ? "Given" : "Numbered");
      Contacts c(d.dsn, t);
      ASSERT_TRUE(c.table.made);
      Bound b(t, "", d.dsn);
      ASSERT_EQ("", b.opened);
      const std::string id = given ? "%S.CurrentRecord.Fields(\"id\").Modify \"9\"\n" : "";
      EXPECT_EQ("3 " + std::string(given ? "9" : "4") + "|Dana|Oslo\r\n",
                Basic(ForSet("%D.AutoUpdate = False\n%D.FieldDelimiter = \"|\"\n"
                             "%S.RecordSource = \"SELECT * FROM " + t + " ORDER BY 1\"\n"
                             "%S.Row(0).Fields(\"city\").Modify \"Hull\"\n"
                             "%S.Row(1).Fields(\"city\").Modify \"Cork\"\n"
                             "%S.Row(2).Fields(\"city\").Modify \"Kent\"\n"
                             "%S.Row(0).Fields(\"name\").Modify \"Ava\"\n"
                             "%S.AddNew\n" + id + "%S.CurrentRecord.Fields(\"name\").Modify \"Dana\"\n"
                             "%S.CurrentRecord.Fields(\"city\").Modify \"Oslo\"\n%S.Update\n"
                             "Print %S.CurrentRecordNumber & \" \" & %S.CurrentRecord.Value()\n",
                             t)));
      // Moving away and back (over no row holding a change: a move writes the row it
      // leaves) shows the id; an edit of the new row goes into it.
      EXPECT_EQ("3 " + std::string(given ? "9" : "4") + "|Dana|Oslo\r\n",
                Basic(ForSet("%S.MoveFirst\n%S.MoveLast\nPrint %S.CurrentRecordNumber & \" \" & %S.CurrentRecord.Value()\n"
                             "%S.CurrentRecord.Fields(\"city\").Modify \"Rome\"\n%S.MoveFirst\n",
                             t)));
      EXPECT_EQ(std::string(given ? "9" : "4") + "|Dana|Rome", c.peer.Rows("SELECT * FROM " + t + " WHERE id > 3"));
      // AddNew wrote the row it left (row 0, changed last); the other two are held back.
      EXPECT_EQ("1|Ava|Hull;2|Blake|York;3|Casey|Bath", c.peer.Rows("SELECT * FROM " + t + " WHERE id < 4 ORDER BY id"));
      EXPECT_EQ("3 " + std::string(given ? "9" : "4") + "|Dana|Rome\r\n",
                Basic(ForSet("%S.MoveLast\n%S.UpdateAll\nPrint %S.CurrentRecordNumber & \" \" & %S.CurrentRecord.Value()\n",
                             t)));
      EXPECT_EQ("1|Ava|Hull;2|Blake|Cork;3|Casey|Kent;" + std::string(given ? "9" : "4") + "|Dana|Rome",
                c.peer.Rows("SELECT * FROM " + t + " ORDER BY id"));
      // The new row is the statement's own again: an edit goes into it.
      EXPECT_EQ("", Basic(ForSet("%S.MoveFirst\n%S.MoveLast\n%S.CurrentRecord.Fields(\"city\").Modify \"Nice\"\n"
                                 "%S.Update\n", t)));
      EXPECT_EQ(std::string(given ? "9" : "4") + "|Dana|Nice", c.peer.Rows("SELECT * FROM " + t + " WHERE id > 3"));
      Basic(t + "Db.Close");
    }
  }
}

// The new row shown while changes are held back can be deleted: it goes, and UpdateAll
// still writes the held-back changes.
TEST(OdbcEdit, ANewRowShownWhileChangesAreHeldBackCanBeDeleted) {
  const std::string t = "ed_heldgone";
  Contacts c(kDsn, t);
  ASSERT_TRUE(c.table.made);
  Bound b(t, "", kDsn);
  ASSERT_EQ("", b.opened);
  EXPECT_EQ("3 4|Dana|Oslo\r\n3 0 3 \r\n",
            Basic(ForSet("%D.AutoUpdate = False\n%D.FieldDelimiter = \"|\"\n"
                         "%S.RecordSource = \"SELECT * FROM " + t + " ORDER BY 1\"\n"
                         "%S.Row(1).Fields(\"city\").Modify \"Cork\"\n%S.Row(0).Fields(\"city\").Modify \"Hull\"\n"
                         "%S.AddNew\n%S.CurrentRecord.Fields(\"name\").Modify \"Dana\"\n"
                         "%S.CurrentRecord.Fields(\"city\").Modify \"Oslo\"\n%S.Update\n"
                         "Print %S.CurrentRecordNumber & \" \" & %S.CurrentRecord.Value()\n%S.Delete\n"
                         "Print %S.CurrentRecordNumber & \" \" & %S.BOF & \" \" & %S.RowsRead & \" \" & %S.CurrentRecord.Value()\n",
                         t)));
  EXPECT_EQ("1|Hull", c.peer.Rows("SELECT id, city FROM " + t + " WHERE id = 1 OR id > 3 ORDER BY id"));
  EXPECT_EQ("", Basic(ForSet("%S.UpdateAll\n", t)));
  EXPECT_EQ("1|Avery|Hull;2|Blake|Cork;3|Casey|Bath", c.peer.Rows("SELECT * FROM " + t + " ORDER BY id"));
  Basic(t + "Db.Close");
}

// New rows one after another, each shown whole before the next: every one is written
// once and shows the id the database gave it, with AutoUpdate on and off.
TEST(OdbcEdit, NewRowsInARowShowTheirIds) {
  for (const DataSource& d : kSources) {
    if (!Reachable(d)) continue;
    for (std::string autoUpdate : {"True", "False"}) {
      SCOPED_TRACE(std::string(d.name) + " AutoUpdate " + autoUpdate);
      const std::string t = std::string("ed_rows") + d.name + autoUpdate;
      Contacts c(d.dsn, t);
      ASSERT_TRUE(c.table.made);
      Bound b(t, "", d.dsn);
      ASSERT_EQ("", b.opened);
      EXPECT_EQ("", Basic(ForSet("%D.AutoUpdate = " + autoUpdate + "\n%D.FieldDelimiter = \"|\"\n"
                                 "%S.RecordSource = \"" + t + "\"\n", t)));
      std::string shown;
      for (const char* name : {"Dana", "Eve", "Fay"}) {
        shown += Basic(ForSet(std::string("%S.AddNew\n%S.CurrentRecord.Fields(\"name\").Modify \"") + name +
                              "\"\n%S.Update\nPrint %S.CurrentRecord.Value()\n", t));
      }
      EXPECT_EQ("4|Dana|\r\n5|Eve|\r\n6|Fay|\r\n", shown);
      EXPECT_EQ("1|Avery|Leeds;2|Blake|York;3|Casey|Bath;4|Dana|<null>;5|Eve|<null>;6|Fay|<null>",
                c.peer.Rows("SELECT * FROM " + t + " ORDER BY id"));
      EXPECT_EQ("5|Eve|\r\n", Basic(ForSet("%S.MovePrev\nPrint %S.CurrentRecord.Value()\n", t)));
      Basic(t + "Db.Close");
    }
  }
}

}  // namespace
