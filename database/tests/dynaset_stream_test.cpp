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

void Put(Bytes& b, const std::string& text) {
  uint32_t n = (uint32_t)text.size() + 1;
  for (int i = 0; i < 4; ++i) b.push_back((uint8_t)(n >> (8 * i)));
  for (char c : text) b.push_back((uint8_t)c);
  b.push_back(0);
}

// The block of a Dynaset bound to the named database of the test module: revision 1,
// the reference by name, flag 1 and the source's state, no parent.
Bytes ByReference(const std::string& dbName, uint8_t state) {
  Bytes b = {1, 0x12, TestModule()};
  Put(b, dbName);
  b.insert(b.end(), {1, 0, state, 0});
  return b;
}

// Unbound: revision 1, a null reference, kind 0, flag 0, no parent.
const Bytes kUnbound = {1, 0, 0, 0, 0, 0, 0, 0, 0};

bool Dirty(iDynaset* d) { return (d->storeObj()->flags() & InterObjRep::kFlagDirty) != 0; }

std::string LoadError(iDynaset* d, const Bytes& b) {
  try {
    LoadBytes(*d, b);
  } catch (ObjectLoadFailed& e) {
    return e.what();
  }
  return "";
}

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
  EXPECT_TRUE(Dirty(inl));
  SaveBytes(*inl, TRUE);
  EXPECT_FALSE(Dirty(inl));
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
  std::string error = LoadError(d, newer);
  EXPECT_NE(std::string::npos, error.find("Dynaset")) << error;
  EXPECT_EQ(nullptr, d->pdGetDatabase());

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
  for (size_t n = 0; n < good.size(); ++n) cases.push_back({"cut at " + std::to_string(n), Bytes(good.begin(), good.begin() + (long)n)});
  Bytes flag2 = good;
  flag2[flag2.size() - 3] = 2;
  cases.push_back({"flag 2", flag2});
  Bytes notDb = {1, 0x12, TestModule()};
  Put(notDb, "Damaged");  // a Dynaset where a Database belongs
  notDb.insert(notDb.end(), {0, 0, 0});
  cases.push_back({"database no Database", notDb});
  Bytes badParent = {1, 0, 0, 0, 0, 0, 0, 0, 0x12, TestModule()};
  Put(badParent, "DamageDb");  // a Database where the parent Dynaset belongs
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
