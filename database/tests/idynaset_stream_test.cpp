// The Dynaset's stream block and text unload: golden bytes for a database saved by
// reference and for an unbound Dynaset, loading them back, revisions, damaged blocks
// (which leave the Dynaset unbound), and the "DatabaseType" line through the text
// object file reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "dynkit.h"
#include "parser/ovparse.h"

namespace {

using namespace dynkit;

// The block of a Dynaset bound to the named database of the test module: revision 1,
// the reference by name, flag 1 and the source's state, no parent.
Bytes ByReference(const std::string& dbName, uint8_t state) {
  Bytes b = {1, 0x12, TestModule()};
  PutText(b, dbName);
  b.insert(b.end(), {1, 0, state, 0});
  return b;
}

// Unbound: revision 1, a null reference, kind 0, flag 0, no parent.
const Bytes kUnbound = {1, 0, 0, 0, 0, 0, 0, 0, 0};

bool Dirty(iDynaset* d) { return (d->storeObj()->flags() & InterObjRep::kFlagDirty) != 0; }

TEST(DynasetStream, GoldenBlocks) {
  iDynaset* d = NewDynaset("GoldRef");
  d->pdSetDatabase(NewMemoryDatabase("GoldDb"));
  // The memory source read everything: its state is the read-complete flag.
  EXPECT_EQ(ByReference("GoldDb", 0x02), SaveBytes(*d));
  iDynaset* u = NewDynaset("GoldUnbound");
  EXPECT_EQ(kUnbound, SaveBytes(*u));
  // A database the store cannot find again (no name) is written inline: kind 0.
  PrimInterObj unnamed(ObjectStore::find("MemoryDatabase"), ObjectStore::kTempModule, (tInterObjType)1);
  iDynaset* inl = NewDynaset("GoldInline");
  inl->pdSetDatabase(unnamed.get());
  EXPECT_EQ(kUnbound, SaveBytes(*inl));
  // Saving clears the dirty mark when asked to.
  EXPECT_EQ(S_OK, inl->IsDirty());
  SaveBytes(*inl);
  EXPECT_EQ(S_OK, inl->IsDirty());
  SaveBytes(*inl, TRUE);
  EXPECT_EQ(S_FALSE, inl->IsDirty());
  TakeLog();
}

TEST(DynasetStream, LoadBindsTheSourceWithItsState) {
  NewMemoryDatabase("LoadDb");
  iDynaset* d = NewDynaset("Loaded");
  LoadBytes(*d, ByReference("LoadDb", 0x06));
  ASSERT_NE(nullptr, d->pdGetDatabase());
  EXPECT_EQ(ObjectStore::find("LoadDb"), d->pdGetDatabase());
  ASSERT_NE(nullptr, d->recSource());
  EXPECT_EQ(0x06, d->recSource()->flags());
  EXPECT_EQ(-1, d->pdGetNoMatch());
  EXPECT_NE(nullptr, d->pdGetCurrentRecord());
  EXPECT_EQ(ByReference("LoadDb", 0x06), SaveBytes(*d));
  // Unbound again from the unbound block, with the source released.
  int gone = SourcesDestroyed();
  LoadBytes(*d, kUnbound);
  EXPECT_EQ(nullptr, d->pdGetDatabase());
  EXPECT_EQ(nullptr, d->recSource());
  EXPECT_EQ(gone + 1, SourcesDestroyed());
  TakeLog();
}

TEST(DynasetStream, RevisionsAboveOneFailAndZeroMarksChanged) {
  NewMemoryDatabase("RevDb");
  iDynaset* d = NewDynaset("Revisions");
  Bytes newer = ByReference("RevDb", 0x02);
  newer[0] = 2;
  d->pdSetDatabase(ObjectStore::find("RevDb"));
  std::string error = LoadError(d, newer);
  EXPECT_NE(std::string::npos, error.find("Dynaset")) << error;
  EXPECT_EQ(nullptr, d->pdGetDatabase());  // left unbound

  Bytes old = ByReference("RevDb", 0x02);
  old[0] = 0;
  d->storeObj()->setFlag(InterObjRep::kFlagDirty, false);
  LoadBytes(*d, old);
  EXPECT_TRUE(Dirty(d));
  EXPECT_EQ(ObjectStore::find("RevDb"), d->pdGetDatabase());
  TakeLog();
}

// Cut and damaged blocks fail with ObjectLoadFailed("Dynaset") and leave the Dynaset
// unbound, whatever it was bound to before.
TEST(DynasetStream, DamagedBlocksLeaveTheDynasetUnbound) {
  InterObjRep* db = NewMemoryDatabase("DamageDb");
  iDynaset* d = NewDynaset("Damaged");
  Bytes good = ByReference("DamageDb", 0x02);
  std::vector<std::pair<std::string, Bytes>> cases;
  for (size_t n = 0; n < good.size(); ++n)
    cases.push_back({"cut at " + std::to_string(n), Bytes(good.begin(), good.begin() + (long)n)});
  Bytes flag2 = good;
  flag2[flag2.size() - 3] = 2;
  cases.push_back({"flag 2", flag2});
  Bytes notDb = {1, 0x12, TestModule()};
  PutText(notDb, "Damaged");  // a Dynaset where a Database belongs
  notDb.insert(notDb.end(), {0, 0, 0});
  cases.push_back({"database no Database", notDb});
  Bytes badParent = {1, 0, 0, 0, 0, 0, 0, 0, 0x12, TestModule()};
  PutText(badParent, "DamageDb");  // a Database where the parent Dynaset belongs
  cases.push_back({"parent no Dynaset", badParent});
  Bytes badTag = kUnbound;
  badTag[1] = 0x07;
  cases.push_back({"bad reference tag", badTag});
  for (const auto& c : cases) {
    d->pdSetDatabase(db);
    ASSERT_NE(nullptr, d->recSource()) << c.first;
    std::string error = LoadError(d, c.second);
    EXPECT_NE(std::string::npos, error.find("Dynaset")) << c.first << ": " << error;
    EXPECT_EQ(nullptr, d->pdGetDatabase()) << c.first;
    EXPECT_EQ(nullptr, d->recSource()) << c.first;
    EXPECT_EQ(nullptr, d->parentDynaset()) << c.first;
  }
  TakeLog();
}

// The text unload's "DatabaseType" line reads back through the text object file reader.
TEST(DynasetTextUnload, DatabaseTypeLineReadsBack) {
  iDynaset* d = NewDynaset("Unloaded");
  d->pdSetDatabase(NewMemoryDatabase("UnloadedDb"));
  ValString cmds("");
  EXPECT_EQ(-1, d->imTextUnload("  ", &cmds));
  EXPECT_EQ("  .DatabaseType = \"None\"\n", cmds.str());

  // Read back as a Code block on the object: the entry text is taken, and kind 0 is the
  // kind the Dynaset has, so it stays bound.
  std::string path = "dynaset_unload.txt";
  {
    std::ofstream f(path, std::ios::binary);
    f << "Begin Code\n With Unloaded\n" << cmds.str() << " End With\nEnd Code\n";
  }
  ASSERT_NE(nullptr, d->pdGetDatabase());
  InterObj none;
  OpenModuleResource open(TestModule());
  EXPECT_EQ(1, ParserReadTextObjectFile(path.c_str(), none, 1));
  EXPECT_EQ(ObjectStore::find("UnloadedDb"), d->pdGetDatabase());  // kind 0 already
  std::remove(path.c_str());
  TakeLog();
}

}  // namespace

namespace {

using namespace dynkit;

// A kind's settings: every text is a Basic string literal, so quotes and line ends
// survive; and a database the store cannot find again is written inline with them.
TEST(DynasetTextUnload, KindSettingsAreBasicLiterals) {
  InterObjRep* dbObj = NewMemoryDatabase("DelimDb");
  MemoryDatabase* db = dynamic_cast<MemoryDatabase*>(dbObj->ROCDataPtr(0));
  ASSERT_NE(nullptr, db);
  db->setKind(kDatabaseDelimited);
  db->connect = "C:\\data\\a.txt";
  db->firstLine = true;
  db->fieldDelimiter = "\"";
  db->fieldDelimiterExpr = "a\"b";
  db->rowDelimiter = "\r\n";
  db->rowDelimiterExpr = "";
  iDynaset* d = NewDynaset("Delim");
  d->pdSetDatabase(dbObj);
  EXPECT_EQ(kDatabaseDelimited, d->pdGetDatabaseType());
  ValString cmds("");
  d->imTextUnload(" ", &cmds);
  EXPECT_EQ(
      " .DatabaseType = \"DelimitedAscii\"\n"
      " .Database.FirstLineAsFieldNames := True\n"
      " .Database.FieldDelimiter := \"\"\"\"\n"
      " .Database.FieldDelimiterExpr := \"a\"\"b\"\n"
      " .Database.RowDelimiter := Chr$(13) & Chr$(10)\n"
      " .Database.RowDelimiterExpr := \"\"\n"
      " .Connect = \"C:\\data\\a.txt\"\n"
      " .RecordSource = \"\"\n",
      cmds.str());
  // Each literal evaluates to the text it was made from.
  EXPECT_EQ("\"", BasicRunner::ValueOf("\"\"\"\"", "String"));
  EXPECT_EQ("a\"b", BasicRunner::ValueOf("\"a\"\"b\"", "String"));
  EXPECT_EQ("\r\n", BasicRunner::ValueOf("Chr$(13) & Chr$(10)", "String"));

  // Written inline when the database has no name: the kind, then its settings.
  PrimInterObj unnamed(ObjectStore::find("MemoryDatabase"), ObjectStore::kTempModule, (tInterObjType)1);
  MemoryDatabase* u = dynamic_cast<MemoryDatabase*>(unnamed->ROCDataPtr(0));
  u->setKind(kDatabaseDelimited);
  u->firstLine = true;
  u->fieldDelimiter = ",";
  u->connect = "x";
  iDynaset* in = NewDynaset("DelimInline");
  in->pdSetDatabase(unnamed.get());
  Bytes want = {1, 0, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  auto put = [&](const std::string& t) {
    uint32_t n = (uint32_t)t.size() + 1;
    for (int i = 0; i < 4; ++i) want.push_back((uint8_t)(n >> (8 * i)));
    for (char c : t) want.push_back((uint8_t)c);
    want.push_back(0);
  };
  for (const char* t : {",", "", "", "", "x", ""}) put(t);
  want.insert(want.end(), {0, 0, 0});  // flag 0, no parent
  EXPECT_EQ(want, SaveBytes(*in));
  TakeLog();
}

}  // namespace
