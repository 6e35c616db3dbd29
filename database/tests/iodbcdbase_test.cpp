// "ODBC": Connect's normalisation (the text the library got, from its trace), the error
// routine's cleaning, statements run for Basic, Close and Refresh, the stream block, and
// field formats kept by a saved Dynaset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "odbckit.h"
#include "store/field.h"

namespace {

using namespace odbckit;
using storekit::Bytes;
using storekit::LoadBytes;
using storekit::SaveBytes;

// Appends a text as the stream block holds it: a four-byte count, low byte first, that includes
// the closing zero, then the characters and that zero. "ab" becomes 3,0,0,0,'a','b',0. A null
// pointer becomes a count of 0 with nothing after it, so it stays distinct from "", which is
// 1,0,0,0,0.
void PutText(Bytes& b, const char* text) {
  if (!text) {
    for (int i = 0; i < 4; ++i) b.push_back(0);
    return;
  }
  uint32_t n = (uint32_t)std::string(text).size() + 1;
  for (int i = 0; i < 4; ++i) b.push_back((unsigned char)(n >> (8 * i)));
  for (uint32_t i = 0; i < n; ++i) b.push_back((unsigned char)text[i]);
}

// The data source methods in their published order.
TEST(OdbcDatabase, DataSourceMethodsInOrder) {
  NewOdbc("Ordered");
  InterObjRep* proto = ObjectStore::find("ODBC");
  ASSERT_NE(nullptr, proto);
  SignatureRep* sig = proto->signature();
  std::vector<std::string> methods;
  // A missing signature skips the loop, so the test fails on an empty list instead of reading
  // through a null pointer.
  for (int i = 0; sig && i < sig->fieldCount(); ++i) {
    std::string name = sig->field(i)->name();
    // Other members may stand between these four; the test fixes their order among themselves and
    // that none comes twice.
    if (name == "Refresh" || name == "ManageDataSources" || name == "SetDatabase" || name == "CreateDataSource")
      methods.push_back(name);
  }
  EXPECT_EQ((std::vector<std::string>{"Refresh", "ManageDataSources", "SetDatabase", "CreateDataSource"}), methods);
}

// The cases share one object and run in order. The blank text comes last, so it has to clear what
// the earlier cases left behind as well as make no call.
TEST(OdbcDatabase, ConnectNormalisesTheText) {
  struct Case {
    const char* text;
    const char* connect;  // what jxConnect gets; null: no call
  } cases[] = {
      {"OrvanelTest", "DSN=OrvanelTest"},
      {"dsn = OrvanelTest", "DSN=OrvanelTest"},
      {"DSN=OrvanelTest;UID=x", "DSN=OrvanelTest;UID=x"},
      {"DRIVER={Orvanel No Such Driver};DATABASE=x.db", "DRIVER={Orvanel No Such Driver};DATABASE=x.db"},
      {"DSNTEST", "DSN=DSNTEST"},
      {"DSN OrvanelTest", "DSN=OrvanelTest"},
      {"DSN OrvanelTest;UID=x", "DSN=OrvanelTest;UID=x"},
      {"   ", nullptr},
  };
  iOdbcDBase* db = NewOdbc("Normal");
  for (const Case& c : cases) {
    Trace trace("connect");
    // A refused connection is allowed here. The trace holds the text handed to jxConnect whether
    // or not the source could be opened, so the driver that does not exist still tests the
    // normalising.
    std::string error = StoreErrorOf([&] { db->pdSetConnect(c.text); });
    std::vector<std::string> calls = Calls(trace.Stop(), "jxConnect");
    if (!c.connect) {
      EXPECT_TRUE(calls.empty()) << c.text;
      EXPECT_EQ("", Text(db->pdGetConnect()));
      EXPECT_EQ(0, db->pdGetConnected());
      continue;
    }
    ASSERT_EQ(1u, calls.size()) << c.text;
    EXPECT_EQ(std::string("jxConnect (\"") + c.connect + "\")", calls[0]) << c.text;
    // Connect reads back as it was typed, not as it was normalised: "dsn = OrvanelTest" stays so.
    // This holds for a connection that was made, hence the condition.
    if (error.empty()) {
      EXPECT_EQ(c.text, Text(db->pdGetConnect()));
    }
  }
  db->imDisconnect();
}

// One bracketed group is cut, the first, with inner brackets counted: "[outer [inner]]rest" leaves
// "rest", while "[SQLite]" stays because "[JXLIB]" went before it. The group may also stand at the
// end, where the blank in front of it stays. A bracket that is not closed leaves the text as it
// was.
TEST(OdbcDatabase, ErrorTextsLoseTheirBracketedPrefixOnly) {
  struct Case {
    const char* text;
    const char* cleaned;
  } cases[] = {
      {"[JXLIB][SQLite]no such table: x", "[SQLite]no such table: x"},
      {"[outer [inner]]rest", "rest"},
      {"near \"SELEC\": syntax error [code 1]", "near \"SELEC\": syntax error "},
      {"no such column: jxname in ajx_table", "no such column: jxname in ajx_table"},
      {"[unclosed", "[unclosed"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.cleaned, iOdbcDBase::CleanMessage(c.text)) << c.text;
}

TEST(OdbcDatabase, ExecuteOpenTableAndExecuteSql) {
  Peer peer;
  Table t(peer, "db_exec", "id INTEGER PRIMARY KEY, v INTEGER", {"1, 1", "2, 2", "3, 3"});
  iOdbcDBase* db = NewOdbc("Exec");
  // Not connected: Nothing and 0.
  EXPECT_EQ(nullptr, db->imExecute("SELECT 1"));
  EXPECT_EQ(nullptr, db->imOpenTable("customers"));
  // The table still has its three rows afterwards, which the read through the peer below confirms.
  EXPECT_EQ("0\r\n", Basic("Print Exec.ExecuteSQL(\"DELETE FROM db_exec\")"));
  EXPECT_EQ("", Basic("Exec.Connect = \"OrvanelTest\""));
  EXPECT_EQ("row 3\r\nBlake\r\n", Basic("Dim d As Dynaset\nDim c As Dynaset\nSet d = Exec.Execute(\"SELECT label FROM numbered WHERE id = 3\")\n"
                                        "Print d.Value()\nSet c = Exec.OpenTable(\"customers\")\n"
                                        "Print c.Row(1).Fields(\"name\").Value()"));
  // The answer is the number of rows changed: ids 2 and 3 are above 1, so 2.
  EXPECT_EQ("2\r\n", Basic("Print Exec.ExecuteSQL(\"UPDATE db_exec SET v = 9 WHERE id > 1\")"));
  EXPECT_EQ("1|1;2|9;3|9", peer.Rows("SELECT * FROM db_exec ORDER BY id"));
  // Close, then Refresh connects again with the same text.
  EXPECT_EQ("0\r\n", Basic("Exec.Close\nPrint Exec.Connected"));
  // Close empties the visible Connect, yet Refresh below connects with the old text, so the object
  // has to keep that text apart from the property.
  EXPECT_EQ("", Text(db->pdGetConnect()));
  EXPECT_EQ("-1\r\nOrvanelTest\r\n", Basic("Exec.Refresh\nPrint Exec.Connected\nPrint Exec.Connect"));
  // Connect with a blank text closes for good: Refresh has nothing to connect with.
  EXPECT_EQ("0\r\n", Basic("Exec.Connect = \"\"\nExec.Refresh\nPrint Exec.Connected"));
}

TEST(OdbcDatabase, TransactionsFromBasic) {
  Peer peer;
  Table t(peer, "db_tran", "id INTEGER PRIMARY KEY, v INTEGER", {"1, 1"});
  iOdbcDBase* db = NewOdbc("Tran");
  // The connection made here outlasts this piece of Basic; the next piece begins its transaction
  // without setting Connect again.
  EXPECT_EQ("", Basic("Dim x As Long\nTran.Connect = \"OrvanelTest\"\nTran.BeginTrans\n"
                      "x = Tran.ExecuteSQL(\"UPDATE db_tran SET v = 2\")\nTran.Rollback"));
  // The peer reads through another connection, so it sees what the transaction left in the table
  // and not what Tran holds.
  EXPECT_EQ("1|1", peer.Rows("SELECT * FROM db_tran"));
  EXPECT_EQ("", Basic("Dim x As Long\nTran.BeginTrans\nx = Tran.ExecuteSQL(\"UPDATE db_tran SET v = 3\")\n"
                      "Tran.CommitTrans"));
  EXPECT_EQ("1|3", peer.Rows("SELECT * FROM db_tran"));
  // A commit without a transaction is the library's error.
  std::string out = Basic("Tran.CommitTrans");
  // An error raised inside Basic arrives as printed text and not as a C++ exception, so the output
  // is searched for it.
  EXPECT_NE(std::string::npos, out.find("error: ")) << out;
  db->imDisconnect();
}

TEST(OdbcDatabase, RefreshConnectsWhenNotConnected) {
  iOdbcDBase* db = NewOdbc("Again");
  EXPECT_EQ("-1\r\n", Basic("Again.Connect = \"OrvanelTest\"\nPrint Again.Connected"));
  // A connection that went away underneath: Refresh makes a new one.
  jxDisconnect(db->hdbc());
  // Connected notices that the handle was closed behind the object's back. Connect was not emptied
  // as Close would do, so Refresh still has its text.
  EXPECT_EQ("0\r\n-1\r\nOrvanelTest\r\n",
            Basic("Print Again.Connected\nAgain.Refresh\nPrint Again.Connected\nPrint Again.Connect"));
  db->imDisconnect();
}

TEST(OdbcDatabase, StreamBlock) {
  iOdbcDBase* db = NewOdbc("Stream");
  db->pdSetFieldDelimiter(";");
  db->pdSetAutoUpdate(-1);
  db->pdSetQueryTimeout(30);
  // The block is two leading bytes, three texts (Connect first, FieldDelimiter last), one byte for
  // AutoUpdate, then the timeout and a zero. AutoUpdate is -1 in the property but 1 in the block.
  Bytes want = {1, 1};
  PutText(want, "");
  PutText(want, "");
  PutText(want, ";");
  want.push_back(1);
  want.push_back(30);
  want.push_back(0);
  EXPECT_EQ(want, SaveBytes(*db));
  // A FieldDelimiter never set is a null string.
  Bytes fresh = {1, 1};
  PutText(fresh, "");
  PutText(fresh, "");
  PutText(fresh, nullptr);
  fresh.push_back(0);
  // An object nobody has set up saves a timeout of 60 and AutoUpdate off.
  fresh.push_back(60);
  fresh.push_back(0);
  EXPECT_EQ(fresh, SaveBytes(*NewOdbc("StreamFresh")));

  // Loading takes the settings and does not connect.
  Bytes stored = {1, 1};
  PutText(stored, "OrvanelTest");
  PutText(stored, "");
  PutText(stored, "|");
  stored.push_back(1);
  stored.push_back(15);
  stored.push_back(0);
  iOdbcDBase* back = NewOdbc("StreamBack");
  // The trace starts after the object is made, so it counts the calls of the load alone.
  Trace trace("load");
  LoadBytes(*back, stored);
  EXPECT_EQ(0u, CallCount(trace.Stop()));
  EXPECT_EQ("OrvanelTest", Text(back->pdGetConnect()));
  EXPECT_EQ("|", Text(back->pdGetFieldDelimiter()));
  EXPECT_EQ(-1, back->pdGetAutoUpdate());
  EXPECT_EQ(15, back->pdGetQueryTimeout());
  EXPECT_EQ(0, back->pdGetConnected());
  // Saving what was loaded gives the same bytes, so Connect survives a save even though the object
  // is not connected.
  EXPECT_EQ(stored, SaveBytes(*back));

  Bytes newer = stored;
  // The first byte is the revision. Raising it alone must stop the load; if nothing is thrown,
  // error stays empty and the search below fails.
  newer[0] = 2;
  std::string error;
  try {
    LoadBytes(*back, newer);
  } catch (ObjectLoadFailed& e) {
    error = e.what();
  }
  EXPECT_NE(std::string::npos, error.find("ODBC")) << error;
}

TEST(OdbcDatabase, FieldFormatsSurviveASavedDynaset) {
  Bound b("Formats", "SELECT id, label, amount FROM numbered");
  ASSERT_EQ("", b.opened);
  // FieldIndex picks the field that FieldFormat reads and writes. It counts from 0, so 2 is
  // amount.
  b.dynaset->pdSetFieldIndex(2);
  b.dynaset->pdSetFieldFormat("#,##0.00");
  Bytes saved = SaveBytes(*b.dynaset);
  iDynaset* back = NewDynaset("FormatsBack");
  Trace trace("dynaset_load");
  LoadBytes(*back, saved);
  EXPECT_EQ(0u, CallCount(trace.Stop()));
  back->imRefresh();
  back->pdSetFieldIndex(2);
  EXPECT_EQ("#,##0.00", Text(back->pdGetFieldFormat()));
  // The label field had no format; finding none here shows that the stored format went back to its
  // own field and did not spread.
  back->pdSetFieldIndex(1);
  EXPECT_EQ("", Text(back->pdGetFieldFormat()));
  b.odbc->imDisconnect();
}

}  // namespace
