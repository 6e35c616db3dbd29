// The stream block of "RecordSet": golden bytes (the revision, the Dynaset's block, the
// group reference), a round trip after which bound windows register again as they
// load, a later revision and a group reference to something that is no "Group".
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "guiobjects1/idatacontrol.h"
#include "guiobjects1/iwwindow.h"
#include "iwwindow_kit.h"
#include "store/groups.h"

namespace {

using namespace windowkit;

std::string Hex(const Bytes& b) {
  std::string out;
  char two[4];
  for (uint8_t c : b) {
    snprintf(two, sizeof two, "%02x", c);
    out += two;
  }
  return out;
}

InterObjRep* NewSet(const char* name) {
  TestApp();
  ObjectStore::PublishObjectDLL("oviui1");
  OpenModuleResource open(TestModule());
  static std::vector<Faultp<InterObjRep>>* kept = new std::vector<Faultp<InterObjRep>>;
  PrimInterObj r(ObjectStore::find("RecordSet"), name, 0);
  kept->push_back(r);
  return r.get();
}

long Bound(InterObjRep* set) {
  iGroup* g = iGroup::Native(DataControlOf(set)->pdGetControls());
  return g ? g->pdGetCount() : 0;
}

// A record set block with an unbound Dynaset and a by-name group reference to obj (tag
// 2, the module, the full name as a counted string with its zero).
Bytes BlockNaming(InterObjRep* obj) {
  Bytes b = {0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, obj->module()};
  std::string name = obj->fullName();
  uint32_t n = (uint32_t)name.size() + 1;
  for (int i = 0; i < 4; ++i) b.push_back((uint8_t)(n >> (8 * i)));
  for (char c : name) b.push_back((uint8_t)c);
  b.push_back(0);
  return b;
}

// An unbound Dynaset's block: its revision, a null database reference, kind 0, no
// source, a null parent.
const char* kUnboundDynaset = "01" "00" "00000000" "0000" "00";

TEST(RecordSetStream, GoldenBytes) {
  InterObjRep* set = NewSet("GoldSet");
  IDataControl* dc = DataControlOf(set);
  ASSERT_NE(nullptr, dc);
  EXPECT_EQ(std::string("01") + kUnboundDynaset + "00", Hex(SaveBlock(*dc)));
  // Bound windows are not part of the block (the group is the run's own): each window
  // registers again when it loads.
  InterObjRep* w = NewWindow("GoldW");
  IWWindow::Native(w)->pdSetDataSource(set);
  EXPECT_EQ(1, Bound(set));
  EXPECT_EQ(std::string("01") + kUnboundDynaset + "00", Hex(SaveBlock(*dc)));
  IWWindow::Native(w)->pdSetDataSource(nullptr);
}

TEST(RecordSetStream, RoundTripWithWindowsRegisteringAgain) {
  InterObjRep* set = NewSet("TripSet");
  IDataControl* dc = DataControlOf(set);
  InterObjRep* w = NewWindow("TripW");
  IWWindow::Native(w)->pdSetDataField("NAME");
  IWWindow::Native(w)->pdSetDataSource(set);
  Bytes setBlock = SaveBlock(*dc);
  Bytes windowBlock = SaveBlock(*IWWindow::Native(w));

  InterObjRep* loaded = NewSet("TripLoaded");
  LoadBlock(*DataControlOf(loaded), setBlock);
  EXPECT_EQ(Hex(setBlock), Hex(SaveBlock(*DataControlOf(loaded))));
  EXPECT_EQ(0, Bound(loaded));
  // The window's block names its record set: loading it binds it there again.
  InterObjRep* w2 = NewWindow("TripW2");
  LoadBlock(*IWWindow::Native(w2), windowBlock);
  EXPECT_EQ(set, IWWindow::Native(w2)->pdGetDataSource());
  EXPECT_EQ(2, Bound(set));
  IWWindow::Native(w)->pdSetDataSource(nullptr);
  IWWindow::Native(w2)->pdSetDataSource(nullptr);
  EXPECT_EQ(0, Bound(set));
}

TEST(RecordSetStream, AGroupReferenceIsReadBack) {
  InterObjRep* set = NewSet("RefSet");
  InterObjRep* group = nullptr;
  {
    OpenModuleResource open(TestModule());
    static PrimInterObj* keep = new PrimInterObj(iGroup::PO_GetObject(), "KeptGroup", 0);
    group = keep->get();
  }
  ASSERT_NE(nullptr, iGroup::Native(group));
  LoadBlock(*DataControlOf(set), BlockNaming(group));
  EXPECT_EQ(group, DataControlOf(set)->pdGetControls());
}

TEST(RecordSetStream, LaterRevisionsAndForeignGroupsFail) {
  InterObjRep* set = NewSet("FailSet");
  InterObjRep* notAGroup = NewWindow("NotAGroup");
  Bytes foreign = BlockNaming(notAGroup);
  struct Case {
    const char* what;
    Bytes block;
  } cases[] = {
      {"revision 2", {0x02, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {"a window for the group", foreign},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      LoadBlock(*DataControlOf(set), c.block);
      ADD_FAILURE() << "loaded";
    } catch (const ObjectLoadFailed& e) {
      EXPECT_NE(std::string::npos, std::string(e.what()).find("RecordSet")) << e.what();
    }
    EXPECT_EQ(nullptr, DataControlOf(set)->pdGetControls());
    EXPECT_EQ(0, Bound(set));
  }
}

}  // namespace
