// The menu model: registration, items and ids, separators, names and captions, popups
// and the refusal of loops, the item-name table's reuse and its full id space, the
// accelerator texts and choices, and the shared "AccelKey".
#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "guiobjects1/dllinstance.h"
#include "imenu_kit.h"
#include "store/enum.h"
#include "store/storeexcept.h"

namespace {

using namespace menukit;

// The same three checks run for each class: its prototype is in the store under its plain name,
// its table row carries that name, and its parent is the one expected. Menu is the root of the
// three, so its parent must be null.
TEST(MenuClasses, PublishedInTheirRowsWithTheirMembers) {
  WindowPrototype();
  struct Case {
    const char* name;
    Oviui1Row row;
    const char* parent;
  } cases[] = {{"Menu", kOviui1Menu, nullptr},
               {"MenuBar", kOviui1MenuBar, "Menu"},
               {"PopupMenu", kOviui1PopupMenu, "Menu"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InterObjRep* proto = ObjectStore::find(c.name);
    ASSERT_NE(nullptr, proto);
    EXPECT_EQ("Orvanel." + std::string(c.name), proto->progId());
    EXPECT_STREQ(c.name, DllInstance::Row(c.row).name);
    if (c.parent)
      EXPECT_EQ(ObjectStore::find(c.parent), proto->parent());
    else
      EXPECT_EQ(nullptr, proto->parent());
    // Asked of all three prototypes, so every one of these members must be reachable from a bar
    // and a popup as well as from Menu itself.
    for (const char* m :
         {"AccelKey", "HMenu", "ItemCount", "InsertItem", "InsertPopup", "RemoveItem", "MoveItem", "SetName",
          "SetCaption", "ItemId", "ItemIdAt", "ItemCaptionAt", "ItemName", "ItemNameAt", "ItemPosition"})
      EXPECT_NE(nullptr, proto->findField(m)) << m;
  }
  InterObjRep* bar = ObjectStore::find("MenuBar");
  InterObjRep* popup = ObjectStore::find("PopupMenu");
  EXPECT_NE(nullptr, bar->findField("TextUnload"));
  EXPECT_EQ(nullptr, bar->findField("InsertSeparator"));
  // The members below are those a bar or a plain Menu may lack: a bar has TextUnload but no
  // InsertSeparator, and Menu has no TextUnload.
  for (const char* m : {"InsertSeparator", "CheckItem", "ItemIsChecked", "SetAccelerator", "TextUnload"})
    EXPECT_NE(nullptr, popup->findField(m)) << m;
  EXPECT_EQ(nullptr, popup->findField("GetAccelerator"));  // the menu editor's, not Basic's
  EXPECT_EQ(nullptr, ObjectStore::find("Menu")->findField("TextUnload"));
}

TEST(MenuModel, SameNameTwiceGivesTwoIdsAndItemIdFindsTheFirst) {
  iPopupMenu* p = NewPopup();
  // -1 means the menu was never used. A menu that was used and then emptied answers 0 instead, as
  // the removal test below shows.
  EXPECT_EQ(-1, p->pdGetItemCount());  // never used
  short a = p->imInsertItem("Open", "&Open", -1);
  EXPECT_EQ(1, p->pdGetItemCount());
  short b = p->imInsertItem("Open", "Open &again", -1);
  short c = p->imInsertItem("Close", "&Close", 0);
  // Ids come back as short, so one above 32767 is negative. The cast to uint16_t restores the real
  // id before it is compared.
  ASSERT_GE((uint16_t)a, 100);
  EXPECT_NE(a, b);
  EXPECT_NE(a, c);
  // Shape writes the entries in order, parted by "|": "I" with name and caption for an item, "P"
  // for a popup, "-" for a separator, and "*" after the "I" for a check mark. Close went in at
  // position 0, so both Open items moved up to 1 and 2.
  EXPECT_EQ("IClose:&Close|IOpen:&Open|IOpen:Open &again", Shape(p));
  EXPECT_EQ(a, p->imId("Open"));
  EXPECT_EQ(1, p->imPos("Open"));
  EXPECT_EQ(-1, p->imId("open"));  // names compare case-sensitively
  EXPECT_EQ(-1, p->imId(""));
  EXPECT_EQ(-1, p->imId(nullptr));
  // The second Open can be reached by position or by id only, since a search by name stops at the
  // first.
  EXPECT_EQ(b, p->imIdAt(2));
  EXPECT_EQ(-1, p->imIdAt(3));
  EXPECT_EQ("Open", Str(p->imName(b)));
  EXPECT_EQ("Close", Str(p->imNameAt(0)));
  EXPECT_EQ("", Str(p->imNameAt(7)));
  EXPECT_STREQ("Open", iMenu::StringId((uint16_t)a));
  for (unsigned id : {0u, 1u, 50u, 99u}) EXPECT_EQ(nullptr, iMenu::StringId(id)) << id;
  // Ids are handed out without gaps from kFirstId, so with three entries they end at kFirstId + 2
  // and kFirstId + 3 names nothing yet.
  EXPECT_EQ(nullptr, iMenu::StringId(MenuItemNames::kFirstId + MenuItemNames::Entries()));
  EXPECT_TRUE(IdsUniqueAndHeld({p}));
}

// Removing an item drops its hold on the id but leaves the table entry with its name, until the id
// is handed out again for another item.
TEST(MenuModel, ARemovedItemsIdStillNamesIt) {
  iPopupMenu* p = NewPopup();
  short id = p->imInsertItem("Gone", "Gone", -1);
  ASSERT_EQ(1, p->imRemoveItem(0));
  EXPECT_STREQ("Gone", iMenu::StringId((uint16_t)id));
  EXPECT_EQ(0u, MenuItemNames::Holders((uint16_t)id));
  EXPECT_EQ(0, p->pdGetItemCount());
  // The menu is empty by now, so even 0 is out of range. -1 means "at the end" when inserting, but
  // it is no position to remove from.
  for (short bad : {-1, 0, 5}) EXPECT_EQ(0, p->imRemoveItem(bad)) << bad;
}

TEST(MenuModel, SeparatorsFollowTheirPositions) {
  iPopupMenu* p = NewPopup();
  p->imInsertItem("A", "A", -1);
  ASSERT_EQ(1, p->imInsertSeparator(-1));
  p->imInsertItem("B", "B", -1);
  ASSERT_EQ(1, p->imInsertSeparator(-1));
  EXPECT_EQ("IA:A|-|IB:B|-", Shape(p));
  // A separator has no id from the name table: it answers its own position. Whatever shifts the
  // entries must therefore renumber the separators too, which the steps below check each time.
  EXPECT_EQ(1, p->imIdAt(1));
  EXPECT_EQ(3, p->imIdAt(3));
  struct Step {
    const char* what;
    // The lambdas capture nothing, so they convert to plain function pointers and get the menu as
    // their argument.
    bool (*run)(iPopupMenu*);
    const char* shape;
  } steps[] = {
      {"insert before", [](iPopupMenu* m) { return m->imInsertItem("C", "C", 0) > 0; }, "IC:C|IA:A|-|IB:B|-"},
      {"move a separator", [](iPopupMenu* m) { return m->imMove(2, 0) == 1; }, "-|IC:C|IA:A|IB:B|-"},
      {"move an item", [](iPopupMenu* m) { return m->imMove(3, 1) == 1; }, "-|IB:B|IC:C|IA:A|-"},
      {"remove", [](iPopupMenu* m) { return m->imRemoveItem(1) == 1; }, "-|IC:C|IA:A|-"},
      {"separator inside", [](iPopupMenu* m) { return m->imInsertSeparator(2) == 1; }, "-|IC:C|-|IA:A|-"},
  };
  // Each step works on the menu the step before left, so their order matters. From C, A, -, B, -
  // the move from 2 to 0 brings the first separator to the front, and the move from 3 to 1 then
  // puts B right after it.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    EXPECT_TRUE(s.run(p));
    EXPECT_EQ(s.shape, Shape(p));
    EXPECT_TRUE(SeparatorsInStep(p));
  }
  // Five entries are left, at positions 0 to 4. A target of 5 is refused and does not mean
  // "append".
  EXPECT_EQ(0, p->imMove(0, 5));
  EXPECT_EQ(0, p->imMove(-1, 0));
  EXPECT_TRUE(IdsUniqueAndHeld({p}));
}

TEST(MenuModel, MoveKeepsIdCheckMarkAndText) {
  iPopupMenu* p = NewPopup();
  short a = p->imInsertItem("Aa", "Alpha", -1);
  p->imInsertItem("Bb", "Beta", -1);
  p->imCheckItem("Aa", 1);
  p->imSetAccelerator("Aa", 15);
  // The target position counts after the item was taken out: moving 0 to 1 in a menu of two makes
  // the first item the last.
  ASSERT_EQ(1, p->imMove(0, 1));
  // The accelerator is part of the item's text, after a tab. Choice 15 is Ctrl+O, since O is the
  // fifteenth letter.
  EXPECT_EQ("IBb:Beta|I*Aa:Alpha\tCtrl+O", Shape(p));
  EXPECT_EQ(a, p->imIdAt(1));
  // A checked item answers -1, the True of Basic, and not 1.
  EXPECT_EQ(-1, p->imItemIsChecked("Aa"));
  EXPECT_EQ(0, p->imItemIsChecked("Bb"));
  p->imCheckItem("Aa", 0);
  EXPECT_EQ(0, p->imItemIsChecked("Aa"));
  p->imCheckItem("Nobody", 1);  // nothing happens
}

TEST(MenuModel, CaptionsKeepTheAcceleratorAndNamesKeepTheId) {
  iPopupMenu* p = NewPopup();
  short id = p->imInsertItem("Save", "&Save", -1);
  p->imSetAccelerator("Save", 19);  // Ctrl+S
  // Only the part before the tab is replaced. TextAt gives the whole text, imCaptAt only the
  // caption.
  ASSERT_EQ(1, p->imSetCaption(0, "Save &as"));
  EXPECT_EQ("Save &as\tCtrl+S", p->TextAt(0));
  EXPECT_EQ("Save &as", Str(p->imCaptAt(0)));
  EXPECT_EQ(1, p->imSetCaption(0, nullptr));  // an empty caption, not a failure
  EXPECT_EQ("\tCtrl+S", p->TextAt(0));
  // The whole text is held to 255 characters, and the caption gives way, not the accelerator. The
  // tab and "Ctrl+S" take 7, so 248 of the 300 characters stay and the tab stands at index 248.
  std::string longer(300, 'x');
  ASSERT_EQ(1, p->imSetCaption(0, longer.c_str()));
  EXPECT_EQ(255u, p->TextAt(0).size());
  EXPECT_EQ("\tCtrl+S", p->TextAt(0).substr(248));

  // Renaming changes the name behind the id and not the id itself, so a command id already in use
  // elsewhere still means this item.
  ASSERT_EQ(1, p->imSetName(0, "SaveAs"));
  EXPECT_EQ(id, p->imIdAt(0));
  EXPECT_STREQ("SaveAs", iMenu::StringId((uint16_t)id));
  EXPECT_EQ(-1, p->imId("Save"));
  // A separator has neither a name nor a caption to set. It answers 0, as do an empty name and a
  // position past the end.
  p->imInsertSeparator(-1);
  EXPECT_EQ(0, p->imSetName(1, "Sep"));
  EXPECT_EQ(0, p->imSetCaption(1, "Sep"));
  EXPECT_EQ(0, p->imSetName(0, ""));
  EXPECT_EQ(0, p->imSetName(9, "X"));
}

// Names are identifiers: anything else would break the "<name>_Click" handler and the
// text form. Refused with the store's invalid-argument error, the menu unchanged.
TEST(MenuModel, NamesThatAreNotIdentifiersAreRefused) {
  iPopupMenu* p = NewPopup();
  p->imInsertItem("Good", "Good", -1);
  // One character more than the longest name taken, which is the 247 checked at the end of this
  // test.
  std::string tooLong(248, 'a');
  for (const char* bad : {"", "a b", "1st", "say\"hi\"", "_x", "a-b", "a.b", "x\ty", tooLong.c_str()}) {
    SCOPED_TRACE(bad);
    // Step 0 tries the name on a new item and step 1 on the existing one, so both ways in must
    // refuse it.
    for (int step = 0; step < 2; ++step) {
      try {
        if (step == 0)
          p->imInsertItem(bad, "caption", -1);
        else
          p->imSetName(0, bad);
        // The empty name may get here, because imSetName answers it with a plain 0 and no throw.
        // Any other name that gets here was accepted.
        if (*bad) ADD_FAILURE() << "taken";
      } catch (const StoreException& e) {
        EXPECT_EQ((unsigned)kMsgInvalidArgument, e.id());
      }
    }
    // Checked after both tries, so neither a half-made item nor a changed name may be left behind.
    EXPECT_EQ("IGood:Good", Shape(p));
  }
  EXPECT_EQ(0, p->imSetName(0, ""));  // empty: the plain 0 of a bad argument
  // An underscore is fine after the first character but not as the first, where "_x" was refused.
  // The last name begins and ends with a byte above 127.
  for (const char* good : {"a", "A_1", "x__", "\xe9t\xe9"})
    EXPECT_TRUE(MenuItemNames::IsItemName(good)) << good;
  EXPECT_TRUE(MenuItemNames::IsItemName(std::string(247, 'b').c_str()));
}

TEST(MenuModel, PopupsAreSharedAndFoundByHandle) {
  iMenuBar* bar = NewBar();
  iPopupMenu* file = NewPopup();
  file->imInsertItem("New", "&New", -1);
  EXPECT_EQ(1, InsertPopup(bar, file, "&File"));
  iPopupMenu* other = NewPopup();
  EXPECT_EQ(1, InsertPopup(other, file, "File again"));
  // iMenu::find knows bars and popups alike, while iPopupMenu::find answers null for the handle of
  // a bar.
  EXPECT_EQ(file, iPopupMenu::find(file->handle()));
  EXPECT_EQ(file, iMenu::find(file->handle()));
  EXPECT_EQ(bar, iMenu::find(bar->handle()));
  EXPECT_EQ(nullptr, iPopupMenu::find(bar->handle()));
  EXPECT_EQ(nullptr, iPopupMenu::find(nullptr));
  // The list holds menus that contain popups. The popup "file" has only a plain item in it, so it
  // is not listed although two menus hold it.
  EXPECT_TRUE(iMenu::InContainerList(bar));
  EXPECT_TRUE(iMenu::InContainerList(other));
  EXPECT_FALSE(iMenu::InContainerList(file));
  // A popup's position has no command id, so the answer is -1. Its name is that of the popup's
  // store object, not one from the item-name table.
  EXPECT_EQ(-1, bar->imIdAt(0));
  EXPECT_EQ(file->storeObj()->name(), Str(bar->imNameAt(0)));
  EXPECT_EQ("&File", Str(bar->imCaptAt(0)));

  // Not a popup: nothing inserted.
  InterObj none;
  EXPECT_EQ(0, bar->imInsertPopup(&none, "x", -1));
  EXPECT_EQ(0, bar->imInsertPopup(nullptr, "x", -1));
  // A menu object of the wrong kind is refused as well: a bar cannot be put inside a bar.
  InterObj aBar(NewBar()->storeObj());
  EXPECT_EQ(0, bar->imInsertPopup(&aBar, "x", -1));
  EXPECT_EQ(1, bar->pdGetItemCount());

  // SetName at a popup position puts another popup there.
  iPopupMenu* edit = NewPopup();
  // At a popup's position the name is looked up as an object. The submenu is exchanged while
  // position and caption stay.
  ASSERT_EQ(1, bar->imSetName(0, edit->storeObj()->name()));
  EXPECT_EQ(edit, iPopupMenu::find(GetSubMenu(bar->handle(), 0)));
  EXPECT_EQ("&File", bar->TextAt(0));
  // "other" still holds this popup. Win32's ModifyMenu destroys a submenu it replaces, which would
  // leave a dead handle there.
  EXPECT_NE(0, IsMenu(file->handle()));  // the popup it replaced lives on
  EXPECT_EQ(0, bar->imSetName(0, "NoSuchObject"));
}

TEST(MenuModel, LoopsAreRefusedNamingThePopup) {
  iPopupMenu* a = NewPopup("LoopA");
  iPopupMenu* b = NewPopup("LoopB");
  iPopupMenu* c = NewPopup("LoopC");
  a->imInsertItem("Ia", "a", -1);
  ASSERT_EQ(1, InsertPopup(a, b, "b"));
  ASSERT_EQ(1, InsertPopup(b, c, "c"));
  struct Case {
    iPopupMenu* into;
    iPopupMenu* popup;
    const char* named;
  } cases[] = {{a, a, "LoopA"}, {b, a, "LoopA"}, {c, a, "LoopA"}, {c, b, "LoopB"}, {c, c, "LoopC"}};
  // With a holding b and b holding c, the cases close loops of one, two and three menus. Putting a
  // into c would give a, b, c, a.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.named);
    std::string before = Shape(k.into);
    try {
      InsertPopup(k.into, k.popup, "loop");
      ADD_FAILURE() << "inserted";
    } catch (const StoreException& e) {
      // The error quotes the popup being inserted, not the menu that was to take it: c taking a
      // names LoopA.
      EXPECT_NE(std::string::npos, std::string(e.what()).find(std::string("'") + k.named + "'")) << e.what();
    }
    EXPECT_EQ(before, Shape(k.into));
  }
  // From Basic: the error names the popup.
  BasicOutcome out = BasicRunner::CompileAndRun(
      "Function F() As Integer\n  F = LoopC.InsertPopup(LoopA, \"loop\", -1)\nEnd Function\n", "F");
  EXPECT_FALSE(out.ok);
  EXPECT_NE(std::string::npos, out.error.find("'LoopA'")) << out.error;
  // Through SetName as well.
  c->imInsertPopup(nullptr, "x", -1);
  // The null popup before this added nothing, so c is still empty and LoopD lands at position 0,
  // where the SetName below aims.
  iPopupMenu* d = NewPopup("LoopD");
  ASSERT_EQ(1, InsertPopup(c, d, "d"));
  // Exchanging LoopD for LoopA would close the same loop as inserting it, so this way in needs the
  // check too, made before LoopD is let go.
  EXPECT_THROW(c->imSetName(0, "LoopA"), StoreException);
  EXPECT_EQ(d, iPopupMenu::find(GetSubMenu(c->handle(), 0)));
  // Not a loop: the same popup twice in one menu, and a popup in two branches.
  EXPECT_EQ(1, InsertPopup(a, c, "c again"));
  EXPECT_EQ(1, InsertPopup(a, c, "c thrice"));
  int count = 0;
  // c can now be reached from a three ways: through b and twice directly. No accelerator was set
  // in any of them, so the merge gives no table and a count of 0.
  EXPECT_EQ(nullptr, a->GetHAccel(count));  // the merge ends
  EXPECT_EQ(0, count);
}

TEST(MenuLife, DestroyingAPopupTakesItOutOfEveryMenuAndABarLeavesItsPopups) {
  iMenuBar* bar = NewBar();
  InterObjRep* popObj = NewMenuObject("PopupMenu", Unique("Dying"));
  iPopupMenu* pop = iPopupMenu::Native(popObj);
  iPopupMenu* keeper = NewPopup();
  keeper->imInsertItem("K", "k", -1);
  pop->imInsertItem("Inside", "inside", -1);
  short insideId = pop->imIdAt(0);
  bar->imInsertItem("Top", "top", -1);
  // The dying popup stands twice in the bar, with another popup between, and once in a second
  // menu. Taking out only the first match, or only one menu's, would leave a dead submenu behind.
  InsertPopup(bar, pop, "one");
  InsertPopup(bar, keeper, "keeper");
  InsertPopup(bar, pop, "two");
  iPopupMenu* holder = NewPopup();
  InsertPopup(holder, pop, "held");
  // Counted after every popup here was made, so the difference below comes from the Destroy alone.
  size_t live = iPopupMenu::LiveCount();
  // The handle is saved because "pop" must not be used once its object is destroyed.
  HMENU h = pop->handle();

  popObj->Destroy();
  EXPECT_EQ(live - 1, iPopupMenu::LiveCount());
  EXPECT_EQ(nullptr, iPopupMenu::find(h));
  EXPECT_EQ(0, IsMenu(h));
  // The items inside the popup die with it and must give up their ids.
  EXPECT_EQ(0u, MenuItemNames::Holders((uint16_t)insideId));
  EXPECT_EQ("ITop:top|P" + std::string(keeper->storeObj()->name()) + ":keeper", Shape(bar));
  EXPECT_EQ("", Shape(holder));

  InterObjRep* barObj = bar->storeObj();
  // Handle and id are read first, since the bar cannot be asked after its Destroy.
  HMENU keeperMenu = keeper->handle();
  short topId = bar->imIdAt(0);
  barObj->Destroy();
  // Win32's DestroyMenu takes submenus down with the menu, so the bar has to detach its popups
  // before its own handle goes.
  EXPECT_NE(0, IsMenu(keeperMenu));
  EXPECT_EQ(keeper, iPopupMenu::find(keeperMenu));
  EXPECT_EQ("IK:k", Shape(keeper));
  EXPECT_EQ(0u, MenuItemNames::Holders((uint16_t)topId));
}

TEST(MenuLife, CloneCopiesItemsWithNewIdsAndSharesPopups) {
  iMenuBar* src = NewBar();
  iPopupMenu* pop = NewPopup();
  pop->imInsertItem("PopItem", "p", -1);
  pop->imSetAccelerator("PopItem", 51);
  src->imInsertItem("Copied", "&Copied", -1);
  InsertPopup(src, pop, "&Pop");
  iMenuBar* copy = NewBar();
  copy->clone(*src);
  EXPECT_EQ(Shape(src), Shape(copy));
  // A copied item needs an id of its own, or one command would stand for two items. The popup is
  // not copied: both bars hold the same handle.
  EXPECT_NE(src->imIdAt(0), copy->imIdAt(0));
  EXPECT_EQ(pop->handle(), GetSubMenu(copy->handle(), 1));
  EXPECT_TRUE(iMenu::InContainerList(copy));
  EXPECT_TRUE(IdsUniqueAndHeld({src, copy, pop}));
  // A bar copies only from a bar, a popup only from a popup; a popup's accelerator
  // entries stay its own.
  iPopupMenu* p2 = NewPopup();
  // A refused copy does not even create the menu handle, so the count stays at the -1 of a menu
  // never used.
  p2->clone(*src);
  EXPECT_EQ(-1, p2->pdGetItemCount());
  p2->clone(*pop);
  // The accelerator text comes along as part of the item's text (choice 51 is F5, four after F1 at
  // 47), but no entry is made in the copy's own table.
  EXPECT_EQ("IPopItem:p\tF5", Shape(p2));
  EXPECT_EQ(0u, p2->accelTable().inUse());
}

// Ids are unique among live items however many items come and go.
TEST(MenuIds, UniqueAmongLiveItemsAfter70000InsertRemoveCycles) {
  iPopupMenu* a = NewPopup();
  iMenuBar* b = NewBar();
  for (int i = 0; i < 20; ++i) a->imInsertItem(("Keep" + std::to_string(i)).c_str(), "keep", -1);
  unsigned entriesBefore = MenuItemNames::Entries();
  std::vector<unsigned> kept = Ids(a);
  // 70000 inserts are more than the 65536 values of a 16-bit id, so ids must be reused while the
  // twenty kept items still hold theirs.
  for (int cycle = 0; cycle < 70000; ++cycle) {
    // Cycles 0, 3, 6 and so on go to the bar, the others to the popup. The casts give both
    // branches the one type the conditional needs.
    iMenu* m = cycle % 3 ? (iMenu*)a : (iMenu*)b;
    // Positions run from 0 to 6. The bar is empty at each insert, so a position past its end, such
    // as 3 in cycle 3, must still take the item.
    short id = m->imInsertItem("Cycled", "cycled", (short)(cycle % 7));
    ASSERT_GE((uint16_t)id, MenuItemNames::kFirstId) << cycle;
    // The check of all ids runs every thousandth cycle only, while the new item is still in its
    // menu.
    if (cycle % 1000 == 0) {
      ASSERT_TRUE(IdsUniqueAndHeld({a, b})) << cycle;
    }
    // Found by name, because the item may not stand at the position asked for.
    ASSERT_EQ(1, m->imRemoveItem(m->imPos("Cycled"))) << cycle;
  }
  EXPECT_TRUE(IdsUniqueAndHeld({a, b}));
  // Reuse must pass over ids that are still held: the twenty first items keep exactly the ids they
  // had.
  EXPECT_EQ(kept, Ids(a));
  // Fresh ids until every id was handed out once, then the freed ones again.
  EXPECT_GT(entriesBefore, 0u);
  EXPECT_EQ((unsigned)MenuItemNames::kCapacity, MenuItemNames::Entries());
}

// When every id is held the insert is refused with a clear error and nothing changes;
// one id freed makes room again.
TEST(MenuIds, AFullIdSpaceRefusesCleanly) {
  // These popups are made without a store object, and the vector owns them until it is cleared
  // below.
  std::vector<Owned<iPopupMenu>> menus;
  unsigned made = 0;
  for (;;) {
    // A new menu is begun after every 1000 items, so Filler0 to Filler999 are in the first.
    if (menus.empty() || menus.back()->pdGetItemCount() >= 1000) menus.emplace_back(new iPopupMenu(nullptr));
    iPopupMenu* m = menus.back().get();
    try {
      m->imInsertItem(("Filler" + std::to_string(made)).c_str(), "f", -1);
      ++made;
    } catch (const StoreException& e) {
      EXPECT_NE(std::string::npos, std::string(e.what()).find("No menu command id is free")) << e.what();
      break;
    }
    // The loop is meant to end by the exception. A 16-bit id cannot tell 70000 items apart, so
    // getting this far would mean ids given out twice.
    ASSERT_LT(made, 70000u);
  }
  EXPECT_EQ((unsigned)MenuItemNames::kCapacity, MenuItemNames::Entries());
  Owned<iPopupMenu> probe(new iPopupMenu(nullptr));
  EXPECT_THROW(probe->imInsertItem("One", "one", -1), StoreException);
  // 0 and not -1: the refused insert had already brought the menu into use, but left no item in
  // it.
  EXPECT_EQ(0, probe->pdGetItemCount());
  std::vector<iMenu*> all;
  for (auto& m : menus) all.push_back(m.get());
  EXPECT_TRUE(IdsUniqueAndHeld(all));
  // One freed: the next insert takes exactly that id.
  short freed = menus[3]->imIdAt(10);
  ASSERT_EQ(1, menus[3]->imRemoveItem(10));
  EXPECT_EQ(freed, probe->imInsertItem("One", "one", -1));
  // The reused id now carries the new item's name and no longer the filler's.
  EXPECT_STREQ("One", iMenu::StringId((uint16_t)freed));
  menus.clear();  // every id free again
  // "probe" still holds the freed id itself, so its neighbour is asked.
  EXPECT_EQ(0u, MenuItemNames::Holders((uint16_t)freed + 1));
}

// ---- accelerator texts ----

TEST(AccelText, AbbreviationsOfFlagsAndKeys) {
  struct Case {
    unsigned flags, key;
    const char* text;
  } cases[] = {
      {0, 0, ""},
      {kAccelVirtKey | kAccelCtrl, 'O', "Ctrl+O"},
      {kAccelVirtKey | kAccelShift, VK_F1, "Shift+F1"},
      {kAccelVirtKey | kAccelAlt, '0', "Alt+0"},
      {kAccelVirtKey | kAccelShift | kAccelCtrl | kAccelAlt, VK_DELETE, "Shift+Ctrl+Alt+Del"},
      {kAccelVirtKey, VK_NUMPAD7, "Num7"},
      {kAccelVirtKey, VK_F24, "F24"},
      {kAccelVirtKey, VK_MULTIPLY, "*"},
      {kAccelVirtKey, 108, "??"},  // a code without a name
      {kAccelVirtKey, 136, "??"},  // beyond the table
      {kAccelVirtKey, 400, "??"},
      {kAccelShift, 'q', "Shift+q"},  // a character, not a virtual key
      {kAccelCtrl, 0, "Ctrl+"},
  };
  // The prefixes come in the fixed order Shift, Ctrl, Alt, and are written even when the key is 0.
  // Without the virtual-key flag the key is taken as a character.
  for (const Case& c : cases) EXPECT_STREQ(c.text, AccelAbbrev(c.flags, c.key)) << c.flags << " " << c.key;
  int named = 0;
  for (unsigned k = 0; k < kVirtualKeyNameCount; ++k) named += VirtualKeyName(k) != nullptr;
  // The sum is 93 named codes. Every other code in the table has a null name, and a key added or
  // lost by mistake changes the total.
  EXPECT_EQ(18 + 10 + 26 + 10 + 5 + 24, named);
}

TEST(AccelText, TheChoicesAndTheirEnumeration) {
  WindowPrototype();
  // The choices lie in blocks, tried mostly at their ends: Ctrl with letters from 1, Ctrl with
  // digits from 27, Alt with digits from 37, then F1 to F12 plain, Shift, Ctrl and Alt from 47,
  // 59, 71 and 83. Seven editing keys follow in the same four forms from 95, 102, 109 and 116, and
  // three Ctrl keys end the list.
  struct Case {
    int index;
    const char* text;
  } cases[] = {{0, ""},
               {1, "Ctrl+A"},
               {15, "Ctrl+O"},
               {26, "Ctrl+Z"},
               {27, "Ctrl+0"},
               {36, "Ctrl+9"},
               {37, "Alt+0"},
               {46, "Alt+9"},
               {47, "F1"},
               {58, "F12"},
               {59, "Shift+F1"},
               {70, "Shift+F12"},
               {71, "Ctrl+F1"},
               {83, "Alt+F1"},
               {94, "Alt+F12"},
               {95, "Bksp"},
               {96, "Ins"},
               {101, "PgDn"},
               {102, "Shift+Bksp"},
               {109, "Ctrl+Bksp"},
               {115, "Ctrl+PgDn"},
               {116, "Alt+Bksp"},
               {122, "Alt+PgDn"},
               {123, "Ctrl+Tab"},
               {124, "Ctrl+Space"},
               {125, "Ctrl+Enter"}};
  EnumRep* e = EnumRep::find("AcceleratorKey");
  ASSERT_NE(nullptr, e);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    AcceleratorChoice ch = AcceleratorChoiceAt(c.index);
    EXPECT_STREQ(c.text, AccelAbbrev(ch.flags, ch.key));
    if (c.index)
      EXPECT_TRUE(ch.flags & kAccelVirtKey);
    else
      EXPECT_EQ(0, ch.flags);
    // Begins at a value that is no index, so a lookup that leaves it untouched cannot pass. Index
    // 0 has an empty text but is called "(nothing)" in the enumeration.
    int32_t v = -2;
    ASSERT_TRUE(e->valueOf(c.index ? c.text : "(nothing)", v));
    EXPECT_EQ(c.index, v);
  }
  EXPECT_EQ(0, AcceleratorChoiceAt(126).key);
  EXPECT_EQ(0, AcceleratorChoiceAt(-1).key);
  // A set drops repeats, so 125 texts for the indexes 1 to 125 means that no text stands for two
  // choices.
  std::set<std::string> texts;
  for (int i = 1; i < kAcceleratorChoiceCount; ++i) {
    AcceleratorChoice ch = AcceleratorChoiceAt(i);
    texts.insert(AccelAbbrev(ch.flags, ch.key));
  }
  EXPECT_EQ(125u, texts.size());
  int32_t v = 0;
  EXPECT_FALSE(e->valueOf("Ctrl+F13", v));
}

TEST(AccelText, SetAndGetAcceleratorForTheMenuEditor) {
  iPopupMenu* p = NewPopup();
  EXPECT_EQ(-1, p->imGetAccelerator("Any"));  // no handle yet
  p->imInsertItem("Plain", "Plain", -1);
  p->imInsertItem("Keyed", "Keyed", -1);
  p->imInsertItem("Odd", "Odd\tWhatever", -1);
  p->imSetAccelerator("Keyed", 15);
  EXPECT_EQ(0, p->imGetAccelerator("Plain"));
  EXPECT_EQ(15, p->imGetAccelerator("Keyed"));
  // This accelerator was never set, only written in the caption after a tab. The answer is thus
  // read from the item's text: -1 for a text that is no choice, 0 for none at all.
  EXPECT_EQ(-1, p->imGetAccelerator("Odd"));
  EXPECT_EQ(0, p->imGetAccelerator("Nobody"));
  // The choices end at 125, so 126 is the first index past them. A bad index leaves the old
  // accelerator in place.
  for (long bad : {-1L, 126L, 1000L}) {
    p->imSetAccelerator("Keyed", bad);  // ignored
    EXPECT_EQ(15, p->imGetAccelerator("Keyed")) << bad;
  }
  // Choice 0 takes the accelerator away: the tab goes with the text, and the entry in the popup's
  // table is freed.
  p->imSetAccelerator("Keyed", 0);
  EXPECT_EQ("Keyed", p->TextAt(1));
  EXPECT_EQ(0, p->imGetAccelerator("Keyed"));
  EXPECT_EQ(0u, p->accelTable().inUse());
}

// "AccelKey" is one value for every menu of the process.
TEST(AccelKey, SetThroughOneMenuReadsTheSameThroughEveryOther) {
  InterObjRep* bar = NewMenuObject("MenuBar", Unique("KeyBar"));
  InterObjRep* pop = NewMenuObject("PopupMenu", Unique("KeyPop"));
  InterObjRep* menu = NewMenuObject("Menu", Unique("KeyMenu"));
  // Basic assigns the text, and the member keeps the choice's index, 15. The next assignment gives
  // the index directly, and Basic reads it back as a number.
  RunBasic(std::string(pop->name()) + ".AccelKey = \"Ctrl+O\"");
  EXPECT_EQ(15, LongOf(bar->evalIMember("AccelKey", nullptr)));
  EXPECT_EQ(15, LongOf(menu->evalIMember("AccelKey", nullptr)));
  Set(bar, "AccelKey", new DirectValue<long, 2>(51));
  EXPECT_EQ("51", RunBasicValue(std::string(pop->name()) + ".AccelKey"));
  EXPECT_EQ(51, iPopupMenu::Native(pop)->pdGetAccelKey());
  // "ItemCount" from Basic: -1 for a menu never used, 1 after one item.
  EXPECT_EQ("-1", RunBasicValue(std::string(menu->name()) + ".ItemCount", "Integer"));
  RunBasic("Dim r As Integer\nr = " + std::string(menu->name()) + ".InsertItem(\"One\", \"One\", -1)");
  EXPECT_EQ("1", RunBasicValue(std::string(menu->name()) + ".ItemCount", "Integer"));
}

}  // namespace
