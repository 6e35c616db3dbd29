// The ODBC record source on the SQLite test data source through Basic and the Dynaset:
// walking rows, positioning and its fetches (checked in the library's call trace), lazy
// reads, selections, and editing tables of the test's own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "odbckit.h"
#include "tool/idatabuffer.h"

namespace {

using namespace odbckit;

std::string Cell(iDynaset* ds, long col) {
  InterObj row(ds->pdGetCurrentRecord());
  iDynaset* cur = iDynaset::Native(row.get());
  iDynaset* cell = cur ? iDynaset::Native(cur->imColumn(col)) : nullptr;
  return cell ? Text(cell->pdGetValue()) : "<none>";
}

TEST(OdbcSource, WalksTheRowsOfATableUntilEof) {
  Bound b("Walk", "numbered");
  ASSERT_EQ("", b.opened);
  EXPECT_EQ("id, label, amount\r\n", Basic("Print Walk.FieldList"));
  EXPECT_EQ("row 1\r\n", Basic("Print Walk.CurrentRecord.Fields(\"label\").Value()"));
  EXPECT_EQ("300\r\n", Basic("Dim n As Long\nn = 0\nDo Until Walk.EOF\n  n = n + 1\n  Walk.MoveNext\nLoop\nPrint n"));
  EXPECT_EQ(300, b.dynaset->pdGetRowsRead());
  EXPECT_EQ(-1, b.dynaset->pdGetReadComplete());
  EXPECT_EQ("", Basic("WalkDb.Close"));
}

TEST(OdbcSource, SelectTextRunsAsItStands) {
  Bound b("Sel2", "  select label FROM numbered WHERE id > 298 ORDER BY id");
  ASSERT_EQ("", b.opened);
  EXPECT_EQ("select label FROM numbered WHERE id > 298 ORDER BY id\r\nrow 299\r\nrow 300\r\n",
            Basic("Print Sel2.RecordSource\nPrint Sel2.Value()"));
  EXPECT_EQ("", Basic("Sel2Db.Close"));
}

TEST(OdbcSource, ConnectOnAnUnboundDynasetMakesAnOdbcDatabase) {
  iDynaset* ds = NewDynaset("Unbound");
  EXPECT_EQ("1\r\n\r\n-1\r\n",
            Basic("Unbound.Connect = \"OrvanelTest\"\nPrint Unbound.DatabaseType\nPrint Unbound.RecordSource\n"
                  "Print Unbound.Database.Connected"));
  EXPECT_EQ("OrvanelTest", Text(ds->pdGetConnect()));
  EXPECT_EQ("row 2\r\n", Basic("Unbound.RecordSource = \"numbered\"\nPrint Unbound.Row(1).Column(1).Value()"));
  EXPECT_EQ("", Basic("Unbound.Database.Close"));
}

TEST(OdbcSource, BadSqlRaisesTheDriversTextWithoutPrefix) {
  Bound b("Bad");
  ASSERT_EQ("", b.opened);
  std::string out = Basic("Bad.RecordSource = \"SELEC nothing FROM numbered\"");
  ASSERT_EQ(0u, out.find("error: ")) << out;
  EXPECT_NE(std::string::npos, out.find("Unexpected text at end of SQL query: 'FROM'")) << out;
  EXPECT_EQ(std::string::npos, out.find('[')) << out;
  EXPECT_EQ(0, b.source()->hstmt());
  // An unknown table: the driver's own text; the source keeps no statement.
  std::string unknown = StoreErrorOf([&] { b.dynaset->pdSetRecordSource("no_such_table"); });
  EXPECT_NE(std::string::npos, unknown.find("no such table")) << unknown;
  EXPECT_NE('[', unknown[0]) << unknown;
  EXPECT_EQ(0, b.source()->hstmt());
  // A hundred failures leave no handle behind: the next statement gets the same handle.
  b.dynaset->pdSetRecordSource("numbered");
  int16_t first = b.source()->hstmt();
  for (int i = 0; i < 100; ++i) EXPECT_NE("", StoreErrorOf([&] { b.dynaset->pdSetRecordSource("nope"); }));
  b.dynaset->pdSetRecordSource("numbered");
  EXPECT_EQ(first, b.source()->hstmt());
  EXPECT_EQ("", Basic("BadDb.Close"));
}

TEST(OdbcSource, MovesFetchSequentiallyOrByNumber) {
  Bound b("Moves", "numbered");
  ASSERT_EQ("", b.opened);
  OdbcSource* s = b.source();
  Trace trace("moves");
  b.dynaset->imMoveNext();
  b.dynaset->imMoveNext();
  b.dynaset->imMovePrev();
  b.dynaset->pdSetCurrentRecordNumber(9);
  b.dynaset->pdSetCurrentRecordNumber(9);
  std::vector<std::string> lines = trace.Stop();
  EXPECT_EQ(2u, Calls(lines, "jxFetchNext").size());
  EXPECT_EQ(1u, Calls(lines, "jxFetchPrev").size());
  EXPECT_EQ(std::vector<std::string>{"jxFetchRandom (" + std::to_string(s->hstmt()) + ", 10)"},
            Calls(lines, "jxFetchRandom"));
  EXPECT_EQ("row 10", Cell(b.dynaset, 1));
  EXPECT_EQ(0, b.dynaset->pdGetBOF());
  b.dynaset->pdSetCurrentRecordNumber(0);
  b.dynaset->imMovePrev();
  EXPECT_EQ(-1, b.dynaset->pdGetBOF());
  // MoveLast counts the rows.
  b.dynaset->imMoveLast();
  EXPECT_EQ(300, b.dynaset->pdGetRowsRead());
  EXPECT_EQ(299, b.dynaset->pdGetCurrentRecordNumber());
  EXPECT_EQ("row 300", Cell(b.dynaset, 1));
  EXPECT_EQ(0, b.dynaset->pdGetEOF());
  b.dynaset->imMoveNext();
  EXPECT_EQ(-1, b.dynaset->pdGetEOF());
  // A row beyond the count fetches nothing once the count is known.
  Trace after("moves_after");
  b.dynaset->pdSetCurrentRecordNumber(400);
  EXPECT_TRUE(Calls(after.Stop(), "jxFetch").empty());
  EXPECT_EQ(-1, b.dynaset->pdGetEOF());
  EXPECT_EQ("", Basic("MovesDb.Close"));
}

TEST(OdbcSource, AnEmptyResultIsBofAndEof) {
  Bound b("Empty", "SELECT * FROM numbered WHERE id < 0");
  ASSERT_EQ("", b.opened);
  EXPECT_EQ("-1|-1|0|-1\r\n", Basic("Print Empty.BOF & \"|\" & Empty.EOF & \"|\" & Empty.RowsRead & \"|\" & "
                                    "Empty.CurrentRecordNumber"));
  EXPECT_EQ("", Basic("EmptyDb.Close"));
}

TEST(OdbcSource, ColumnsAreReadLazilyOncePerRow) {
  Bound b("Lazy", "SELECT id, label, amount FROM numbered");
  ASSERT_EQ("", b.opened);
  OdbcSource* s = b.source();
  s->imMoveRandom(4);
  Trace trace("lazy");
  EXPECT_EQ("6.25", s->columnValue(2));
  std::vector<std::string> lines = trace.Stop();
  std::vector<std::string> reads = Calls(lines, "jxValCharBuf");
  ASSERT_EQ(3u, reads.size());
  // Numbers are read with the library's default length (a non-zero one is refused).
  EXPECT_NE(std::string::npos, reads[0].find(", 1, \"\", 0)")) << reads[0];
  EXPECT_NE(std::string::npos, reads[2].find(", 3, \"\", 0)")) << reads[2];
  EXPECT_EQ("5", s->columnValue(0));
  EXPECT_EQ("row 5", s->columnValue(1));
  Trace again("lazy_again");
  EXPECT_EQ("6.25", s->columnValue(2));
  EXPECT_EQ(0u, CallCount(again.Stop()));
  EXPECT_EQ("", Basic("LazyDb.Close"));
}

TEST(OdbcSource, LongValuesAndDatesAreReadWhole) {
  Bound b("Memo", "SELECT body FROM memos ORDER BY id");
  ASSERT_EQ("", b.opened);
  OdbcSource* s = b.source();
  s->imMoveRandom(3);
  std::string memo = s->columnValue(0);
  ASSERT_EQ(70000u, memo.size());
  EXPECT_EQ("abcdefghij", memo.substr(69990));
  s->imMoveRandom(1);
  EXPECT_EQ("", s->columnValue(0));  // NULL
  b.dynaset->pdSetRecordSource("SELECT c_date, c_double FROM alltypes WHERE c_date IS NOT NULL");
  EXPECT_NE("", s->columnValue(0));
  EXPECT_NE("", s->columnValue(1));
  EXPECT_EQ("", Basic("MemoDb.Close"));
}

TEST(OdbcSource, SelectionsOverRowsAndColumns) {
  Bound b("Sel", "SELECT id, label FROM numbered WHERE id <= 5 ORDER BY id");
  ASSERT_EQ("", b.opened);
  EXPECT_EQ("", Basic("SelDb.FieldDelimiter = \";\""));
  EXPECT_EQ("2;row 2\r\n", Basic("Print Sel.Row(1).Value()"));
  EXPECT_EQ("2;row 2\r\n3;row 3\r\n4;row 4\r\n", Basic("Print Sel.Rows(1, 3).Value()"));
  EXPECT_EQ("row 1\r\nrow 2\r\nrow 3\r\nrow 4\r\nrow 5\r\n", Basic("Print Sel.Column(1).Value()"));
  EXPECT_EQ("4\r\n", Basic("Print Sel.Rows(1, 3).Row(2).Column(0).Value()"));
  EXPECT_EQ("1;row 1\r\n", Basic("Print Sel.Row(0).Columns(0, 2).Value()"));
  // ValueData: each cell with its terminating zero.
  InterObj row(b.dynaset->imRow(2));
  InterObj buffer(PrimInterObj(ObjectStore::find("DataBuffer"), ObjectStore::kTempModule, (tInterObjType)1).get());
  long n = iDynaset::Native(row.get())->imValueData(&buffer);
  EXPECT_EQ(std::string("3\0row 3\0", 8), std::string(iDataBuffer::Native(buffer.get())->Data(), (size_t)n));
  EXPECT_EQ("", Basic("SelDb.Close"));
}

// One table of selections read over a text source and an ODBC source holding the same
// rows: both narrow a selection's chain alike, the ODBC source bounding the columns by
// the result's. (The Dynaset refuses a negative start or number before a source sees it,
// and a Column past the fields its selection covers: a value starting with "!" is the
// DatabaseError expected.)
TEST(OdbcSource, SelectionsReadAsTheTextSourceReadsThem) {
  testkit::TestDataDir dir("ovdb_same_selections");
  const std::string path = dir.File("same.txt");
  textkit::WriteFile(path, "id;label\r\n1;row 1\r\n2;row 2\r\n3;row 3\r\n4;row 4\r\n5;row 5");
  ASSERT_NE(nullptr, NewObject("DelimitedAscii", "SameTxtDb"));
  ASSERT_NE(nullptr, NewDynaset("SameTxt"));
  ASSERT_EQ("", Basic("SameTxtDb.Connect = \"" + path + "\"\nSet SameTxt.Database = SameTxtDb\n"));
  Bound b("SameOdbc", "SELECT id, label FROM numbered WHERE id <= 5 ORDER BY id");
  ASSERT_EQ("", b.opened);
  ASSERT_EQ("", Basic("SameOdbcDb.FieldDelimiter = \";\""));
  struct Case {
    const char* selection;
    std::string value;
  } const cases[] = {
      {"Row(1)", "2;row 2"},
      {"Rows(1, 3)", "2;row 2\r\n3;row 3\r\n4;row 4"},
      {"Rows(3, 5)", "4;row 4\r\n5;row 5"},  // as far as the rows go
      {"Rows(1, 3).Rows(1, 5)", "3;row 3\r\n4;row 4"},
      {"Rows(1, 3).Row(2).Column(0)", "4"},
      {"Rows(1, 3).Row(3)", ""},
      {"Column(1)", "row 1\r\nrow 2\r\nrow 3\r\nrow 4\r\nrow 5"},
      {"Row(0).Columns(0, 2)", "1;row 1"},
      {"Row(4).Columns(1, 5)", "row 5"},
      {"Row(1).Column(1)", "row 2"},
      {"Row(1).Columns(0, 2).Column(1)", "row 2"},
      {"Row(1).Columns(1, 1).Columns(1, 1)", ""},
      {"Rows(1, 3).Columns(3, 2)", "\r\n\r\n"},
      // Past the fields: refused, where it once answered "" on every row.
      {"Column(2)", "!Column: There is no field 2 (FieldCount is 2)."},
      {"Row(3).Column(7)", "!Column: There is no field 7 (FieldCount is 2)."},
      {"CurrentRecord.Column(2)", "!Column: There is no field 2 (FieldCount is 2)."},
      {"Columns(1, 1).Column(1)", "!Column: There is no field 1 (FieldCount is 1)."},
      {"Columns(1, 1).Column(0)", "row 1\r\nrow 2\r\nrow 3\r\nrow 4\r\nrow 5"},
  };
  for (const Case& k : cases) {
    for (const char* ds : {"SameTxt.", "SameOdbc."}) {
      std::string out = Basic(std::string("Print ") + ds + k.selection + ".Value()");
      if (k.value[0] != '!') {
        EXPECT_EQ(k.value + "\r\n", out) << ds << k.selection;
        continue;
      }
      EXPECT_EQ(0u, out.find("error: ")) << ds << k.selection << ": " << out;
      EXPECT_NE(std::string::npos, out.find(k.value.substr(1))) << ds << k.selection << ": " << out;
    }
  }
  EXPECT_EQ("", Basic("SameOdbcDb.Close"));
}

}  // namespace
