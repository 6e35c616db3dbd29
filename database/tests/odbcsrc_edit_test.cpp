// Editing through the ODBC record source on tables the test makes and drops: Put through
// the field's format, refused texts, new rows written once with their values, moves that
// write nothing, Delete, DeleteAll, UpdateAll, locks and the read-only switch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "odbckit.h"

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
  Editing e("ed_types", "id INTEGER PRIMARY KEY, n INTEGER, d NUMERIC(10,2), f DOUBLE, t VARCHAR(20), dt DATE",
            {"1, 1, 1.5, 2.5, 'a', '2001-02-03'"});
  // The date column read and written through a mask.
  EXPECT_EQ("", e.Run("ed_typesDs.FieldIndex = 5\ned_typesDs.FieldFormat = \"Mmmm D, YYYY\""));
  EXPECT_EQ("", e.Run("Set r = ed_typesDs.CurrentRecord\nr.Column(1).Modify \"42\"\nr.Column(2).Modify \"7.25\"\n"
                      "r.Column(3).Modify \"0.5\"\nr.Column(4).Modify \"text\"\n"
                      "r.Column(5).Modify \"March 4, 2005\"\ned_typesDs.Update"));
  EXPECT_EQ("1|42|7.25|0.5|text|2005-03-04", e.peer.Rows("SELECT * FROM ed_types"));
}

TEST(OdbcEdit, ATextThatDoesNotConvertIsRefusedAndTheRowKept) {
  Editing e("ed_refuse", "id INTEGER PRIMARY KEY, n INTEGER", {"1, 5"});
  std::string out = e.Run("On Error Goto caught\ned_refuseDs.CurrentRecord.Column(1).Modify \"12x\"\nPrint \"none\"\n"
                          "End\ncaught:\nPrint Err.Number <> 0\n");
  EXPECT_EQ(std::string::npos, out.find("none")) << out;
  EXPECT_EQ("", e.Run("ed_refuseDs.Update"));
  EXPECT_EQ("1|5", e.peer.Rows("SELECT * FROM ed_refuse"));
  // A text that converts with a cut shows the stored value, not the text put.
  EXPECT_EQ("12\r\n", e.Run("Set c = ed_refuseDs.CurrentRecord.Column(1)\nc.Modify \"12.7\"\nPrint c.Value()"));
  EXPECT_EQ("", e.Run("ed_refuseDs.Update"));
  EXPECT_EQ("1|12", e.peer.Rows("SELECT * FROM ed_refuse"));
}

TEST(OdbcEdit, AddNewWritesOneRowWithItsValues) {
  Editing e("ed_add", "id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL", {"1, 'one'"});
  Trace trace("addnew");
  EXPECT_EQ("", e.Run("ed_addDs.AddNew\nSet r = ed_addDs.CurrentRecord\nr.Column(0).Modify \"7\"\n"
                      "r.Column(1).Modify \"seven\"\ned_addDs.Update"));
  std::vector<std::string> lines = trace.Stop();
  EXPECT_EQ(1u, Calls(lines, "jxRecUpdate").size());
  EXPECT_EQ("1|one;7|seven", e.peer.Rows("SELECT * FROM ed_add ORDER BY id"));
  EXPECT_EQ(2, e.ds()->pdGetRowsRead());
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
  ASSERT_EQ(0, jxBeginTran(e.bound.odbc->hdbc()));
  e.ds()->imLockRecord();
  EXPECT_EQ(0, e.source()->lastLock());
  EXPECT_EQ(0, jxRollback(e.bound.odbc->hdbc()));
  // Outside a transaction the library refuses, and the refusal is an error.
  EXPECT_NE("", StoreErrorOf([&] { e.ds()->imLockRecord(); }));
}

TEST(OdbcEdit, ReadOnlyRefusesAndFalseEditsAgain) {
  Editing e("ed_ro", "id INTEGER PRIMARY KEY, v INTEGER", {"1, 1"});
  EXPECT_EQ("-1|0\r\nDatabase is ReadOnly.\r\n",
            e.Run("ed_roDsDb.ReadOnly = True\nPrint ed_roDsDb.ReadOnly & \"|\" & ed_roDsDb.AutoUpdate\n"
                  "On Error Goto caught\ned_roDs.CurrentRecord.Column(1).Modify \"2\"\nEnd\n"
                  "caught:\nPrint Err.Description\n"));
  EXPECT_EQ("0\r\n", e.Run("ed_roDsDb.ReadOnly = False\nPrint ed_roDsDb.ReadOnly\ned_roDsDb.AutoUpdate = True\n"
                           "ed_roDs.CurrentRecord.Column(1).Modify \"2\"\ned_roDs.Update"));
  EXPECT_EQ("1|2", e.peer.Rows("SELECT * FROM ed_ro"));
}

}  // namespace
