// "ObjectHierarchy" as a published class: its prototype and members, the answers
// without a window, the settings' bad input, the block (golden tail, round trip, newer
// revisions and cut blocks refused naming "ObjectHierarchy", the object as it was), the
// copy and the text unload.
#include <gtest/gtest.h>

#include "controlkit.h"
#include "guiobjects2/iwobjecthierarchy.h"
#include "store/groups.h"

namespace {

using namespace controlkit;

// Results come back as text, so the tests compare with "-1" or "0" even for numbers. The type
// defaults to Long; an expression giving text has to pass "String".
std::string Value(const std::string& expr, const char* type = "Long") { return RunBasicValue(expr, type); }

// The static's initialiser runs the lambda once per process, so each test can call this first,
// whatever order or filter the tests run with, without defining the types twice. HsKid is both a
// child type of HsRoot and the one member of HsGroup; the counts in the window part of the next
// test rest on that.
void MakeObjects() {
  static bool made = [] {
    std::string error;
    EXPECT_TRUE(
        ReadObjects("Type HsRoot\nEnd Type\nType HsKid From HsRoot\nEnd Type\n"
                    "Type HsGroup From Group\nEnd Type\n"
                    "Begin Code\n  HsGroup.Add(HsKid)\nEnd Code\n",
                    &error))
        << error;
    // True even when the read failed: the failure is reported once, by the expectation above, and
    // a later call does not try again.
    return true;
  }();
  (void)made;
}

TEST(ObjectHierarchyClass, IsPublishedWithItsMembers) {
  Published();
  InterObjRep* proto = ObjectStore::find("ObjectHierarchy");
  ASSERT_NE(nullptr, proto);
  EXPECT_STREQ("Orvanel.ObjectHierarchy", proto->progId());
  EXPECT_EQ(ObjectStore::find("Control"), proto->parent());
  // Looked up one by one with the name streamed, so a failure says which member is missing.
  for (const char* f : {"Font",
                        "Group",
                        "ListCount",
                        "ListIndex",
                        "RestrictToModule",
                        "RootObject",
                        "SelObject",
                        "ShowDynamics",
                        "ShowEmbeds",
                        "ShowStatics",
                        "Text",
                        "Clear",
                        "AddItem",
                        "RemoveItem",
                        "ItemIndex",
                        "CopySelectedObject",
                        "DestroySelectedObject",
                        "List",
                        "Refresh",
                        "Reset",
                        "ExpandItem",
                        "CollapseItem",
                        "ExpandAll",
                        "CollapseAll",
                        "TextUnload"})
    EXPECT_NE(nullptr, proto->findField(f)) << f;
  for (const char* e : {"Click", "DblClick", "GotFocus", "LostFocus", "KeyDown", "KeyUp", "KeyPress"})
    EXPECT_NE(nullptr, proto->findEventDef(e)) << e;
}

TEST(ObjectHierarchyClass, AnswersWithoutAWindowAndIgnoresBadSettings) {
  MakeObjects();
  IWForm* f = FormWith("HsForm", "ObjectHierarchy", "T", {"Click"});
  ASSERT_NE(nullptr, f);
  IWObjectHierarchy* t = Embedded<IWObjectHierarchy>(f, "T");
  ASSERT_NE(nullptr, t);
  // No window: -1, null or "" and nothing done.
  EXPECT_EQ("-1", Value("HsForm.T.ListCount"));
  EXPECT_EQ("-1", Value("HsForm.T.ListIndex"));
  EXPECT_EQ("-1", Value("HsForm.T.AddItem(HsRoot)"));
  EXPECT_EQ("-1", Value("HsForm.T.RemoveItem(0)"));
  EXPECT_EQ("-1", Value("HsForm.T.ItemIndex(HsRoot)"));
  EXPECT_EQ("", Value("HsForm.T.Text", "String"));
  // Run as one program: each statement has to pass quietly with no window. The checks after it
  // show that nothing was selected and that no HsNone object was made.
  RunBasic(
      "HsForm.T.Reset\nHsForm.T.ExpandAll\nHsForm.T.CollapseAll\nHsForm.T.Refresh\nHsForm.T.Clear\n"
      "HsForm.T.ExpandItem(0)\nHsForm.T.CopySelectedObject(\"HsNone\")\nHsForm.T.DestroySelectedObject\n"
      "HsForm.T.SelObject = HsRoot");
  EXPECT_EQ(nullptr, t->imList(0));
  EXPECT_EQ(nullptr, t->pdGetSelObject());
  EXPECT_EQ(nullptr, ObjectStore::find("HsNone"));
  // Defaults and the settings' bad input.
  EXPECT_EQ("-1", Value("HsForm.T.ShowStatics"));
  EXPECT_EQ("0", Value("HsForm.T.ShowDynamics"));
  EXPECT_EQ("0", Value("HsForm.T.ShowEmbeds"));
  EXPECT_EQ("-1", Value("HsForm.T.RestrictToModule"));
  // Both values must be refused: had either been stored, the property would read something other
  // than the -1 it started with. 254, set next, is accepted.
  RunBasic("HsForm.T.RestrictToModule = 300\nHsForm.T.RestrictToModule = -2");
  EXPECT_EQ("-1", Value("HsForm.T.RestrictToModule"));
  RunBasic("HsForm.T.RestrictToModule = 254");
  EXPECT_EQ("254", Value("HsForm.T.RestrictToModule"));
  // The restriction goes back to -1 first, so that the listing made further down is not limited to
  // module 254.
  RunBasic("HsForm.T.RestrictToModule = -1\nHsForm.T.Group = HsGroup");
  EXPECT_EQ(ObjectStore::find("HsGroup"), t->pdGetGroup());
  RunBasic("HsForm.T.Group = HsRoot");  // not a group: ignored
  EXPECT_EQ(ObjectStore::find("HsGroup"), t->pdGetGroup());
  // Group and RootObject exclude each other: setting one clears the other. The test ends this part
  // with Group set, which is what Reset lists below.
  RunBasic("HsForm.T.RootObject = HsRoot");
  EXPECT_EQ(nullptr, t->pdGetGroup());
  RunBasic("HsForm.T.Group = HsGroup");
  EXPECT_EQ(nullptr, t->pdGetRootObject());
  // With the window (filled by "Reset", as every listing is): the group's members, the
  // list and its bad indexes.
  f->imShow();
  // The count tells the two states apart: -1 was the answer without a window, 0 is a window whose
  // list is still empty.
  EXPECT_EQ("0", Value("HsForm.T.ListCount"));
  RunBasic("HsForm.T.Reset");
  EXPECT_EQ("1", Value("HsForm.T.ListCount"));
  EXPECT_EQ(ObjectStore::find("HsKid"), t->imList(0));
  // With one row only index 0 is valid, so -1 and 1 test both sides of the range.
  EXPECT_EQ(nullptr, t->imList(-1));
  EXPECT_EQ(nullptr, t->imList(1));
  EXPECT_EQ("0", Value("HsForm.T.ItemIndex(HsKid)"));
  EXPECT_EQ("-1", Value("HsForm.T.ItemIndex(HsRoot)"));
  EXPECT_EQ("-1", Value("HsForm.T.AddItem(Nothing)"));
  EXPECT_EQ("1", Value("HsForm.T.AddItem(HsRoot)"));   // after HsKid by name
  EXPECT_EQ("-1", Value("HsForm.T.AddItem(HsRoot)"));  // shown already
  // Drops the events logged so far, so that the exact comparison below sees only those of the two
  // assignments. The second one selects the row already selected and must add no further Click.
  ClearLog(f);
  RunBasic("HsForm.T.ListIndex = 1\nHsForm.T.ListIndex = 1");
  EXPECT_EQ("Click,", Events(f));
  RunBasic("HsForm.T.ExpandAll");
  // The rows are HsKid, HsRoot and HsKid again as HsRoot's child. Being listed at the top does not
  // keep an object from also appearing under its parent; collapsing leaves the two top rows.
  EXPECT_EQ("3", Value("HsForm.T.ListCount"));  // HsRoot opened: HsKid below it
  RunBasic("HsForm.T.CollapseAll");
  EXPECT_EQ("2", Value("HsForm.T.ListCount"));
  f->imUnload();
}

TEST(ObjectHierarchyClass, BlocksCarryFlagsAndReferencesAndRejectNewerRevisions) {
  MakeObjects();
  HiddenParent holder;
  Owned<IWObjectHierarchy> t(new IWObjectHierarchy(nullptr));
  t->SetShowFlags(TObjectHierarchy::ShowStatics | TObjectHierarchy::ShowEmbeds);
  t->pdSetRootObject(ObjectStore::find("HsKid"));
  Bytes block = SaveBlock(*t);
  // Checked before the loop below indexes the first three bytes.
  ASSERT_GT(block.size(), 6u);
  for (size_t at : {0, 1, 2}) EXPECT_EQ(1, block[at]) << at;  // hierarchy, control, window
  // The tail: flags (statics | embeds), a null Group, RootObject by name (tag 2 with the
  // indirect kind 1 above it, module, length with the NUL, text).
  const std::string name = "HsKid";
  // For HsKid the length is 5 + 1 = 6, written as 6, 0, 0, 0, and the whole tail is 1 + 1 + 1 + 1
  // + 4 + 6 = 14 bytes. 0x12 holds kind 1 in the high half and tag 2 in the low half.
  Bytes tail = {0x05, 0, 0x12, ObjectStore::find("HsKid")->module(), uint8_t(name.size() + 1), 0, 0, 0};
  tail.insert(tail.end(), name.begin(), name.end());
  tail.push_back(0);
  ASSERT_GT(block.size(), tail.size());
  // Only the end of the block is compared, so what lies between the revision bytes and this tail
  // is not fixed here.
  EXPECT_TRUE(std::equal(tail.begin(), tail.end(), block.end() - (long)tail.size()));
  Owned<IWObjectHierarchy> copy(new IWObjectHierarchy(nullptr));
  LoadBlock(*copy, block);
  EXPECT_EQ(-1, copy->pdGetShowEmbeds());
  EXPECT_EQ(0, copy->pdGetShowDynamics());
  EXPECT_EQ(ObjectStore::find("HsKid"), copy->pdGetRootObject());
  EXPECT_EQ(block, SaveBlock(*copy));
  // One revision byte is raised at a time, each on a fresh object, so every level's own check has
  // to refuse the block.
  for (size_t at : {0, 1, 2}) {
    Bytes newer = block;
    newer[at] = 2;
    Owned<IWObjectHierarchy> g(new IWObjectHierarchy(nullptr));
    try {
      LoadBlock(*g, newer);
      ADD_FAILURE() << "loaded a newer revision at " << at;
    } catch (const ObjectLoadFailed& e) {
      EXPECT_NE(std::string::npos, std::string(e.what()).find("'ObjectHierarchy'")) << e.what();
    }
    // A new object shows statics only, while the block holds statics and embeds, so flags taken
    // from a refused block would be noticed.
    EXPECT_EQ(TObjectHierarchy::ShowStatics, g->GetShowFlags());  // the object as it was
    EXPECT_EQ(nullptr, g->pdGetRootObject());
  }
  // Cuts off the "d" of HsKid and its NUL. The flags come before the cut and are still readable,
  // so a load must not store them until the rest has been read too.
  Bytes cut(block.begin(), block.end() - 2);
  Owned<IWObjectHierarchy> g(new IWObjectHierarchy(nullptr));
  try {
    LoadBlock(*g, cut);
    ADD_FAILURE() << "loaded a cut block";
  } catch (const ObjectLoadFailed& e) {
    EXPECT_NE(std::string::npos, std::string(e.what()).find("'ObjectHierarchy'")) << e.what();
  }
  EXPECT_EQ(nullptr, g->pdGetRootObject());
  EXPECT_EQ(TObjectHierarchy::ShowStatics, g->GetShowFlags());

  // The copy takes the flags, the restriction and both references.
  Owned<IWObjectHierarchy> c(new IWObjectHierarchy(nullptr));
  // Set after the block was saved, so it reaches the copy through clone alone.
  t->SetRestrictModule(254);
  c->clone(*t);
  EXPECT_EQ(t->GetShowFlags(), c->GetShowFlags());
  EXPECT_EQ(254, c->GetRestrictModule());
  EXPECT_EQ(ObjectStore::find("HsKid"), c->pdGetRootObject());
}

TEST(ObjectHierarchyClass, TextUnloadWritesItsFields) {
  MakeObjects();
  IWForm* f = FormWith("HsForm2", "ObjectHierarchy", "T", {});
  ASSERT_NE(nullptr, f);
  RunBasic("HsForm2.T.ShowDynamics = True\nHsForm2.T.RootObject = HsRoot");
  // Written out as a function because TextUnload hands back two things: its result and the text it
  // puts in s. Both are returned in one string, split by "|".
  BasicOutcome out = BasicRunner::CompileAndRun(
      "Function F() As String\n  Dim s As String\n  Dim r As Integer\n  r = HsForm2.T.TextUnload(\"  \", s)\n"
      "  F = r & \"|\" & s\nEnd Function\n",
      "F");
  ASSERT_TRUE(out.ok) << out.error;
  // Position 0 means the string starts with "-1|", that is, TextUnload answered True.
  EXPECT_EQ(0u, out.result.find("-1|")) << out.result;
  const size_t root = out.result.find("RootObject");
  const size_t dyn = out.result.find("ShowDynamics");
  EXPECT_NE(std::string::npos, root) << out.result;
  EXPECT_NE(std::string::npos, dyn) << out.result;
  // The order of the fields is part of what is tested: RootObject is written before ShowDynamics.
  EXPECT_LT(root, dyn);
  EXPECT_NE(std::string::npos, out.result.find("HsRoot")) << out.result;
  f->imUnload();
}

}  // namespace
