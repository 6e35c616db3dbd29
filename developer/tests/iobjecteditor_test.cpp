// "ObjectEditor": its stream block (golden bytes, old and newer revisions, blocks cut
// short), a derived editor's block around it, the "RefreshReason" enumeration, and
// "Enabled" from Basic.
#include <gtest/gtest.h>

#include "developer/dllinstance.h"
#include "developer/iobjecteditor.h"
#include "developer/objecteditormgr.h"
#include "devkit.h"
#include "store/enum.h"

// A derived editor as the developer tools' editors are built: its revision byte, the
// ObjectEditor part, then one byte of its own.
class TestEditor : public POClass<TestEditor, IObjectEditor> {
 public:
  explicit TestEditor(IUnknown* outer) : POClass(outer) {}
  static Faultp<InterObjRep>* PO_Object;
  static const POClassRow& PO_Row() {
    static const POClassRow row = {nullptr, "TestEditor", nullptr, nullptr, nullptr};
    return row;
  }
  void PO_Read(OCLStream& s, unsigned) {
    UCHAR b = 0;
    s.read(&b);
    own = b;
  }
  void PO_Write(OCLStream& s) { s.write((UCHAR)own); }
  uint8_t own = 7;
};
Faultp<InterObjRep>* TestEditor::PO_Object = nullptr;

namespace {

using namespace devkit;

// The class a load failure names, or "" when it loaded.
template <class T>
std::string LoadFailure(T& o, const Bytes& b) {
  try {
    LoadBytes(o, b);
    return "";
  } catch (const ObjectLoadFailed& e) {
    return e.arg(0);
  }
}

IObjectEditor* NewEditor(const char* name) {
  Publish();
  return IObjectEditor::Native(storekit::KeptObject(TestModule(), IObjectEditor::PO_GetObject(), name));
}

bool Changed(IObjectEditor* e) { return (e->storeObj()->flags() & InterObjRep::kFlagDirty) != 0; }

TEST(ObjectEditorStream, TheBlockTable) {
  IObjectEditor* ed = NewEditor("StreamEd");
  ASSERT_NE(nullptr, ed);
  EXPECT_EQ((Bytes{1, 1}), SaveBytes(*ed));  // a new editor is enabled
  EXPECT_EQ(-1, ed->pdGetEnabled());
  struct Case {
    Bytes in;
    const char* fails;  // the class named, "" when it loads
    uint8_t flags;      // after the load
    bool changed;
  };
  const Case kCases[] = {
      {{1, 0}, "", 0x00, false},
      {{1, 0x81}, "", 0x81, false},  // the other bits are kept
      {{0, 0}, "", 0x00, true},      // an old block is written again
      {{2, 0}, "ObjectEditor", 0x41, false},
      {{1}, "ObjectEditor", 0x41, false},  // cut short
      {{}, "ObjectEditor", 0x41, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.in));
    LoadBytes(*ed, {1, 0x41});
    ed->storeObj()->setFlag(InterObjRep::kFlagDirty, false);
    EXPECT_EQ(c.fails, LoadFailure(*ed, c.in));
    EXPECT_EQ(c.flags, ed->flags());
    EXPECT_EQ(c.changed, Changed(ed));
    EXPECT_EQ((Bytes{1, c.flags}), SaveBytes(*ed));
    EXPECT_EQ((c.flags & 1) ? -1 : 0, ed->pdGetEnabled());
  }
}

TEST(ObjectEditorStream, TheManagerWritesItsRevisionAlone) {
  Publish();
  ObjectEditorMgr* mgr = ObjectEditorMgr::Native(ObjectStore::find("ObjectEditorMgr"));
  ASSERT_NE(nullptr, mgr);
  EXPECT_EQ((Bytes{1}), SaveBytes(*mgr));
  EXPECT_EQ("", LoadFailure(*mgr, {1}));
  EXPECT_EQ("", LoadFailure(*mgr, {0}));
  EXPECT_EQ("ObjectEditorMgr", LoadFailure(*mgr, {2}));
  EXPECT_EQ("ObjectEditorMgr", LoadFailure(*mgr, {}));
  EXPECT_EQ((Bytes{1}), SaveBytes(*mgr));
}

TEST(ObjectEditorStream, ADerivedEditorFramesTheEditorPart) {
  App();
  TestEditor ed(nullptr);
  EXPECT_EQ((Bytes{1, 1, 1, 7}), SaveBytes(ed));
  EXPECT_EQ("", LoadFailure(ed, {1, 1, 0x80, 9}));
  EXPECT_FALSE(ed.enabled());
  EXPECT_EQ(0x80, ed.flags());
  EXPECT_EQ(9, ed.own);
  EXPECT_EQ("TestEditor", LoadFailure(ed, {2, 1, 1, 3}));
  EXPECT_EQ("ObjectEditor", LoadFailure(ed, {1, 2, 1, 3}));
  EXPECT_EQ((Bytes{1, 1, 0x80, 9}), SaveBytes(ed));  // failed before the editor part
  // Its own field cut off: the editor part read before it stays.
  EXPECT_EQ("TestEditor", LoadFailure(ed, {1, 1, 1}));
  EXPECT_EQ((Bytes{1, 1, 1, 9}), SaveBytes(ed));
}

TEST(RefreshReason, TheEntriesInTheirOrder) {
  Publish();
  EnumRep* e = EnumRep::find("RefreshReason");
  ASSERT_NE(nullptr, e);
  const std::pair<const char*, int32_t> kEntries[] = {
      {"NoReason", 0},       {"AddedObject", 1},     {"RenamedObject", 3},   {"DeletedObject", 2},
      {"AddedProperty", 4},  {"DeletedProperty", 5}, {"ChangedProperty", 6}, {"AddedEmbed", 7},
      {"DeletedEmbed", 8},   {"ChangedEmbedId", 9},  {"AddedMethod", 10},    {"DeletedMethod", 11},
      {"ChangedMethod", 12}, {"ResetAll", 13},       {"ModuleLoaded", 14},   {"ModuleUnloaded", 15}};
  ASSERT_EQ(16, e->entries().entries());
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(kEntries[i].first, e->entries().at(i).text);
    EXPECT_EQ(kEntries[i].second, e->entries().at(i).value);
  }
  EXPECT_EQ(ObjectStore::find("ObjectEditor")->module(), e->module());

  // Defining another editor class's members leaves it as it was.
  IObjectEditor::DefineRefreshReason(TestModule());
  SignatureRep sig(nullptr);
  SignatureRep* base = sig.makeCompBase();
  TestEditor ed(nullptr);
  ed.PO_DefineFields(sig);
  EXPECT_TRUE(sig.isCompFieldsDefined());
  EXPECT_NE(nullptr, base->findOwnField("Enabled"));
  EXPECT_NE(nullptr, base->findOwnEventDef("Refresh"));
  EXPECT_EQ(e, EnumRep::find("RefreshReason"));
  EXPECT_EQ(16, e->entries().entries());
}

TEST(ObjectEditor, DisablingEditsNothingOnce) {
  Publish();
  std::string error;
  ASSERT_TRUE(ReadObjects(std::string(TagsType()) + TargetType("EnTarget") + EditorType("EnEd"), &error))
      << error;
  IObjectEditor* ed = IObjectEditor::Native(ObjectStore::find("EnEd"));
  ASSERT_NE(nullptr, ed);
  EXPECT_EQ("-1", BasicValue("EnEd.Enabled"));
  ASSERT_TRUE(RunBasic("EnEd.Enabled = False").ok);
  EXPECT_FALSE(ed->enabled());
  EXPECT_EQ("Edit(Nothing),", TakeLog("EnEd"));
  ASSERT_TRUE(RunBasic("EnEd.Enabled = True").ok);
  EXPECT_TRUE(ed->enabled());
  EXPECT_EQ("", TakeLog("EnEd"));
  // An editor without an "Edit" of its own is disabled quietly.
  IObjectEditor* bare = NewEditor("BareEd");
  size_t reports = App().reports.size();
  bare->pdSetEnabled(0);
  EXPECT_FALSE(bare->enabled());
  EXPECT_EQ(reports, App().reports.size());
  EXPECT_EQ((Bytes{1, 0}), SaveBytes(*bare));
}

}  // namespace
