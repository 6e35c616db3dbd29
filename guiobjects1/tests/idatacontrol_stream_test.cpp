// The stream block of "RecordSet": golden bytes (the revision, the Dynaset's block, the
// group reference), a round trip after which bound windows register again as they
// load, a later revision and a group reference to something that is no "Group"; record
// sets over text files saved as a block and as a text unload, coming back with their
// rows and showing them in a bound window.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "formkit.h"
#include "guiobjects1/idatacontrol.h"
#include "guiobjects1/iwwindow.h"
#include "store/groups.h"
#include "store/valstring.h"

namespace {

using namespace formkit;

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

// A form whose record set RS is shown by the button A: its caption is the value of A's
// field in the current row.
const char* kShownBody =
    "  Type RS From RecordSet\n  End Type\n"
    "  Type A From Button\n  End Type\n"
    "  Sub A_Update(ByVal value As String)\n    A.Caption = value\n  End Sub\n";

bool Dirty(InterObjRep* o) { return (o->flags() & InterObjRep::kFlagDirty) != 0; }

// A record set over a text file comes back from its block and from its text unload with
// the file's rows cut by its own settings, whether the bound window registers before
// the set's block is read (a form's controls in that order) or after; loading the block,
// or reading the text, leaves the set unmarked.
TEST(RecordSetStream, TextSetsComeBackWithTheirRows) {
  struct Case {
    const char* name;
    const char* settings;  // Basic, "Db." standing for the record set's database
    std::string bytes;
    const char* field;     // A's DataField
    const char* fields;    // FieldList
    long rows;             // RowsRead after MoveLast
    const char* row1;      // Row(1).Value()
    const char* shown1;    // A's caption on row 1
  };
  const Case cases[] = {
      {"Semi", "DatabaseType = 2\n", "Name;City\r\nAnn;Oslo\r\nBob;Rome\r\n", "City", "Name, City", 2,
       "Bob;Rome", "Rome"},
      {"BarLf",
       "DatabaseType = 2\nDb.FieldDelimiter = \"|\"\nDb.RowDelimiter = Chr(10)\n"
       "Db.FirstLineAsFieldNames = False\n",
       "Ann|Oslo\nBob|Rome\nCy|Lima\n", "FIELD_1", "FIELD_0, FIELD_1", 3, "Bob|Rome", "Rome"},
      {"FixedHead", "DatabaseType = 3\nDb.FieldWidthList = \"4,8,3\"\n",
       "NameCity    Zip\r\nAnn Oslo    123\r\nBob Rome    456\r\n", "City", "Name, City, Zip", 2,
       "Bob Rome    456", "Rome"},
      {"FixedBare", "DatabaseType = 3\nDb.FieldWidthList = \"4,8,3\"\nDb.FirstLineAsFieldNames = False\n",
       "Ann Oslo    123\r\nBob Rome    456\r\n", "FIELD_2", "FIELD_0, FIELD_1, FIELD_2", 2, "Bob Rome    456",
       "456"},
  };
  testkit::TestDataDir dir("oviui1_textsets");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir.File(std::string(c.name) + ".txt");
    std::ofstream(path, std::ios::binary) << c.bytes;
    std::string form = std::string("TextSet") + c.name;
    ASSERT_NE(nullptr, MakeForm(form, kShownBody));
    std::string settings = c.settings;
    for (size_t at = 0; (at = settings.find("Db.", at)) != std::string::npos; at += form.size() + 13)
      settings.replace(at, 3, form + ".RS.Database.");
    settings.insert(0, form + ".RS.");
    RunBasic(settings + form + ".RS.Connect = \"" + path + "\"\n" + form + ".A.DataField = \"" + c.field +
             "\"\nSet " + form + ".A.DataSource = " + form + ".RS\n");
    InterObjRep* set = ObjectStore::find(form.c_str())->findEmbed("RS");
    Bytes block = SaveBlock(*DataControlOf(set));
    ValString unload("");
    DataControlOf(set)->imTextUnload("  ", &unload);

    auto check = [&](const std::string& back, const char* how) {
      SCOPED_TRACE(how);
      InterObjRep* loaded = ObjectStore::find(back.c_str())->findEmbed("RS");
      EXPECT_EQ(c.fields, TextOf(loaded->evalIMember("FieldList", nullptr)));
      RunBasic(back + ".RS.CurrentRecordNumber = 1");
      EXPECT_EQ(c.shown1, TextOf(ObjectStore::find(back.c_str())->findEmbed("A")->evalIMember("Caption", nullptr)));
      RunBasic(back + ".RS.MoveLast");
      EXPECT_EQ(std::to_string(c.rows), RunBasicValue(back + ".RS.RowsRead"));
      EXPECT_EQ(c.row1, RunBasicValue(back + ".RS.Row(1).Value()", "String"));
    };
    // The block, the window bound before it is read and after.
    for (bool windowFirst : {true, false}) {
      std::string back = form + (windowFirst ? "WindowFirst" : "SetFirst");
      ASSERT_NE(nullptr, MakeForm(back, kShownBody));
      InterObjRep* loaded = ObjectStore::find(back.c_str())->findEmbed("RS");
      std::string bind = back + ".A.DataField = \"" + c.field + "\"\nSet " + back + ".A.DataSource = " + back + ".RS\n";
      if (windowFirst) RunBasic(bind);
      loaded->setFlag(InterObjRep::kFlagDirty, false);
      LoadBlock(*DataControlOf(loaded), block);
      EXPECT_FALSE(Dirty(loaded));  // it holds what was saved
      if (!windowFirst) RunBasic(bind);
      check(back, windowFirst ? "block, window first" : "block, set first");
    }
    // The text unload, read by the text object file reader into a form whose window is
    // bound by the same text after the set's lines.
    std::string back = form + "Text";
    ASSERT_NE(nullptr, MakeForm(back, kShownBody));
    InterObjRep* fromText = ObjectStore::find(back.c_str())->findEmbed("RS");
    fromText->setFlag(InterObjRep::kFlagDirty, false);
    std::string error;
    ASSERT_TRUE(ReadObjects("Begin Code\n With " + back + ".RS\n" + unload.str() + " End With\n " + back +
                                ".A.DataField = \"" + c.field + "\"\n Set " + back + ".A.DataSource = " + back +
                                ".RS\nEnd Code\n",
                            &error))
        << error << "\n" << unload.str();
    EXPECT_FALSE(Dirty(fromText));  // it holds what was unloaded
    check(back, "text unload");
  }
}

}  // namespace
