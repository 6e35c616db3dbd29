// TObjectList and TObjectCombo against a store the test fills: named objects of two
// modules (a derivation tree four levels deep, an embedded object), dynamic objects, a
// group. The acceptance table, the three listings, the tree's order and duplicates,
// rows back to objects (cut rows, equal names, gone objects), style switching and the
// window it re-creates, removing subtrees, a deep chain, and the combo box's variant.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "controlkit.h"
#include "guiobjects2/objectcombo.h"
#include "guiobjects2/objectlist.h"
#include "store/groups.h"
#include "store/interobjiter.h"
#include "winlib/dialog.h"

namespace {

using namespace controlkit;
typedef std::vector<std::string> Names;

// Reads text as a text object file into module m.
bool ReadInto(unsigned char m, const std::string& text) {
  TestApp();
  char dir[MAX_PATH] = "";
  GetTempPathA(MAX_PATH, dir);
  static int n = 0;
  std::string path = std::string(dir) + "objlist_" + std::to_string(GetCurrentProcessId()) + "_" +
                     std::to_string(++n) + ".obo";
  std::ofstream(path, std::ios::binary) << text;
  OpenModuleResource open(m);
  bool ok = false;
  try {
    InterObj none;
    ok = ParserReadTextObjectFile(path.c_str(), none, 1) != 0;
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what();
  }
  DeleteFileA(path.c_str());
  return ok;
}

// The store of the tests, made once: module A holds the tree OlAnimal > OlMammal > OlDog >
// OlPuppy (and OlCat under OlMammal, OlZoo with the embedded OlKeeper under OlAnimal);
// module B holds OlBird (a root) and OlParrot from OlDog. Dynamic objects in 254: two
// children of OlCat named "olkit" and "OlKit", two unnamed ones, and "OlStray" (a root).
struct Store {
  unsigned char a, b;
  InterObjRep *animal, *mammal, *dog, *puppy, *cat, *zoo, *keeper, *bird, *parrot;
  std::vector<Faultp<InterObjRep>> dynamics;
  Faultp<InterObjRep> group;
  static Store& Get() {
    static Store* s = new Store;
    return *s;
  }

 private:
  Store() {
    Published();
    a = ObjectStore::CreateModule("objlist_a");
    b = ObjectStore::CreateModule("objlist_b");
    EXPECT_TRUE(ReadInto(a,
                         "Type OlAnimal\nEnd Type\n"
                         "Type OlMammal From OlAnimal\nEnd Type\n"
                         "Type OlDog From OlMammal\nEnd Type\n"
                         "Type OlPuppy From OlDog\nEnd Type\n"
                         "Type OlCat From OlMammal\nEnd Type\n"
                         "Type OlZoo From OlAnimal\n  Type OlKeeper From OlAnimal\n  End Type\nEnd Type\n"));
    EXPECT_TRUE(ReadInto(b, "Type OlBird\nEnd Type\nType OlParrot From OlDog\nEnd Type\n"));
    animal = ObjectStore::find("OlAnimal");
    mammal = ObjectStore::find("OlMammal");
    dog = ObjectStore::find("OlDog");
    puppy = ObjectStore::find("OlPuppy");
    cat = ObjectStore::find("OlCat");
    zoo = ObjectStore::find("OlZoo");
    keeper = ObjectStore::find("OlZoo.OlKeeper");
    bird = ObjectStore::find("OlBird");
    parrot = ObjectStore::find("OlParrot");
    for (const char* name : {"olkit", "OlKit"}) dynamics.emplace_back(new InterObjRep(cat, name, 254));
    dynamics.emplace_back(new InterObjRep(bird, "", 254));
    dynamics.emplace_back(new InterObjRep(bird, "", 254));
    dynamics.emplace_back(new InterObjRep(nullptr, "OlStray", 254));
    group = PrimInterObj(iGroup::PO_GetObject(), ObjectStore::kTempModule, 1);
    iGroup* g = dynamic_cast<iGroup*>(group->ROCDataPtr(0));
    g->add(puppy);
    g->add(bird);
    g->add(keeper);
  }
};

// A list (or combo box) in a hidden top-level window.
template <class L>
struct Host {
  HiddenParent parent;
  L* list;
  template <class... A>
  explicit Host(A... a) : list(new L(parent.window(), a...)) {
    list->Create();
  }
};

Names Rows(const TObjectList& l) {
  Names out;
  char row[TObjectList::kRowBuffer];
  for (int i = 0; i < l.GetCount(); ++i) {
    int level = l.GetStringAndLevel(i, row, sizeof row);
    out.push_back(level < 0 ? "<unreadable>" : row);
  }
  return out;
}

// The rows that are names of the test's objects (the store holds others as well).
Names Ours(const Names& rows) {
  Names out;
  for (const std::string& r : rows) {
    std::string name =
        r.substr(r.find_first_not_of(' ') == std::string::npos ? r.size() : r.find_first_not_of(' '));
    // The library's own "Ole" prototype is not one of the test's objects.
    if (name == "Ole") continue;
    if (name.rfind("Ol", 0) == 0 || name.rfind("ol", 0) == 0) out.push_back(r);
  }
  return out;
}

Names Sorted(Names n) {
  std::sort(n.begin(), n.end());
  return n;
}

TEST(ObjectList, AcceptanceTable) {
  Store& s = Store::Get();
  struct Case {
    const char* name;
    int flags;
    short restrict;
    Names want;  // our names, in any order
  } cases[] = {
      // An embedded static object is a static one: ShowStatics alone lists it.
      {"statics of A",
       TObjectList::ShowStatics,
       short(s.a),
       {"OlAnimal", "OlCat", "OlDog", "OlMammal", "OlPuppy", "OlZoo", "OlZoo.OlKeeper"}},
      {"statics of B", TObjectList::ShowStatics, short(s.b), {"OlBird", "OlParrot"}},
      {"embeds of A", TObjectList::ShowEmbeds, short(s.a), {"OlZoo.OlKeeper"}},
      {"statics and embeds of A",
       TObjectList::ShowStatics | TObjectList::ShowEmbeds,
       short(s.a),
       {"OlAnimal", "OlCat", "OlDog", "OlMammal", "OlPuppy", "OlZoo", "OlZoo.OlKeeper"}},
      {"dynamics of 254", TObjectList::ShowDynamics, TObjectList::kNoModule, {"OlKit", "OlStray", "olkit"}},
      {"statics everywhere",
       TObjectList::ShowStatics,
       TObjectList::kAllModules,
       {"OlAnimal", "OlBird", "OlCat", "OlDog", "OlMammal", "OlParrot", "OlPuppy", "OlZoo", "OlZoo.OlKeeper"}},
      {"statics and dynamics everywhere",
       TObjectList::ShowStatics | TObjectList::ShowDynamics,
       TObjectList::kAllModules,
       {"OlAnimal", "OlBird", "OlCat", "OlDog", "OlKit", "OlMammal", "OlParrot", "OlPuppy", "OlStray",
        "OlZoo", "OlZoo.OlKeeper", "olkit"}},
  };
  for (const Case& c : cases) {
    Host<TObjectList> h(1, 0, 0, 300, 300);
    TObjectList& l = *h.list;
    l.SetShowTo(0xF0, 0);
    l.SetShowTo(c.flags, 1);
    l.SetRestrictModule(c.restrict);
    ASSERT_EQ(l.GetRestrictModule(), c.restrict) << c.name;
    l.Reset((IndirObjDList*)nullptr);
    Names all = Rows(l);
    EXPECT_EQ(Sorted(Ours(all)), Sorted(c.want)) << c.name;
    // Nothing twice (the store's own unnamed objects aside).
    Names named;
    for (auto& r : all)
      if (!r.empty()) named.push_back(r);
    Names unique = Sorted(named);
    EXPECT_EQ(std::adjacent_find(unique.begin(), unique.end()), unique.end()) << c.name;
  }
}

TEST(ObjectList, RestrictionTakesOnlyModulesThatExist) {
  Store& s = Store::Get();
  Host<TObjectList> h(1, 0, 0, 300, 300);
  TObjectList& l = *h.list;
  EXPECT_EQ(l.GetRestrictModule(), -1);
  l.SetRestrictModule(short(s.a));
  for (short bad : {short(300), short(-2), short(200), short(255)}) {
    l.SetRestrictModule(bad);
    EXPECT_EQ(l.GetRestrictModule(), short(s.a)) << bad;
  }
  l.SetRestrictModule(254);
  EXPECT_EQ(l.GetRestrictModule(), 254);
}

TEST(ObjectList, DefaultsAndSortedUnsortedOrders) {
  Store& s = Store::Get();
  Host<TObjectList> h(1, 0, 0, 300, 300);
  TObjectList& l = *h.list;
  EXPECT_EQ(l.GetStyle(), TObjectList::Sorted);
  EXPECT_NE(l.TestShow(TObjectList::ShowStatics), 0);
  EXPECT_EQ(l.TestShow(TObjectList::ShowDynamics | TObjectList::ShowEmbeds), 0);
  EXPECT_TRUE(StyleOf(&l) & LBS_SORT);
  EXPECT_TRUE(StyleOf(&l) & LBS_NOINTEGRALHEIGHT);
  l.SetRestrictModule(short(s.a));
  l.Reset((IndirObjDList*)nullptr);
  EXPECT_EQ(Rows(l), (Names{"OlAnimal", "OlCat", "OlDog", "OlMammal", "OlPuppy", "OlZoo", "OlZoo.OlKeeper"}));

  // Unsorted: the store's order.
  EXPECT_EQ(l.SetStyle(TObjectList::Unsorted), 1);
  l.Reset((IndirObjDList*)nullptr);
  Names storeOrder;
  for (DescribedObjectIterator<InterObjRep> it(s.a); InterObjRep* o = it();)
    if (o->isStaticObj()) storeOrder.push_back(o->fullName());
  EXPECT_EQ(Rows(l), storeOrder);
}

TEST(ObjectList, TreeIndentsOrdersAndRefusesDuplicates) {
  Store& s = Store::Get();
  Host<TObjectList> h(1, 0, 0, 300, 300);
  TObjectList& l = *h.list;
  l.SetStyle(TObjectList::Tree);
  l.SetShowTo(TObjectList::ShowDynamics, 1);
  l.Reset(s.animal);
  // The embedded OlKeeper is a static object: it is listed under its prototype.
  EXPECT_EQ(Rows(l), (Names{"OlAnimal", " OlMammal", "  OlCat", "   OlKit", "   olkit", "  OlDog",
                            "   OlParrot", "   OlPuppy", " OlZoo", " OlZoo.OlKeeper"}));
  // An exact duplicate at the same level is refused; the rows stay.
  EXPECT_EQ(l.InsertInOrder(s.cat, 2, 2), -1);
  EXPECT_EQ(l.GetCount(), 10);
  // Every row maps back to its object.
  const InterObjRep* want[] = {s.animal, s.mammal, s.cat, s.dynamics[1].get(), s.dynamics[0].get(), s.dog,
                               s.parrot, s.puppy,  s.zoo, s.keeper};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(l.GetObjectA(i), want[i]) << i;
  EXPECT_EQ(l.GetObjectA(-1), nullptr);
  EXPECT_EQ(l.GetObjectA(10), nullptr);

  // Only roots go in through InsertObject in the tree.
  EXPECT_EQ(l.InsertObject(s.dog), -1);
  EXPECT_EQ(l.InsertObject(s.bird), 10);  // after OlAnimal's block
}

TEST(ObjectList, CutRowsAndEqualNamesMapToTheirOwnObjects) {
  Store& s = Store::Get();
  Host<TObjectList> h(1, 0, 0, 300, 300);
  TObjectList& l = *h.list;
  std::string longName(600, 'L');
  longName[0] = 'O';
  Faultp<InterObjRep> longObj(new InterObjRep(s.bird, longName.c_str(), 254));
  l.SetShowTo(TObjectList::ShowDynamics, 1);
  l.SetStyle(TObjectList::Tree);
  l.SetRestrictModule(254);
  IndirObjDList list;
  list.insert(IndirectInterObj(s.dynamics[2].get()));
  list.insert(IndirectInterObj(s.dynamics[3].get()));
  list.insert(IndirectInterObj(longObj.get()));
  l.Reset(&list);
  ASSERT_EQ(l.GetCount(), 3);
  EXPECT_EQ(l.GetObjectA(0), s.dynamics[2].get());
  EXPECT_EQ(l.GetObjectA(1), s.dynamics[3].get());
  EXPECT_EQ(l.GetStringLen(2), 511);
  EXPECT_EQ(l.GetObjectA(2), longObj.get());
  EXPECT_EQ(l.SetSelObject(InterObj(longObj.get())), 2);
  EXPECT_EQ(l.GetSelObject(), longObj.get());
  EXPECT_EQ(l.SetSelObject(InterObj(s.dynamics[3].get())), 1);
  EXPECT_EQ(l.SetSelObject(InterObj(s.dog)), -1);  // not listed: the selection goes
  EXPECT_EQ(l.GetSelIndex(), -1);
  EXPECT_EQ(l.SetSelObject(InterObj()), -1);

  // A gone object leaves its row mapping to null.
  longObj.clear();
  EXPECT_EQ(l.GetObjectA(2), nullptr);
}

TEST(ObjectList, StyleSwitchingRecreatesOnlyAroundSorted) {
  Host<TObjectList> h(1, 0, 0, 300, 300);
  TObjectList& l = *h.list;
  HWND first = l.HWindow;
  EXPECT_EQ(l.SetStyle(TObjectList::Sorted), 0);
  EXPECT_EQ(l.SetStyle(3), 0);
  EXPECT_EQ(l.GetStyle(), TObjectList::Sorted);
  EXPECT_EQ(l.SetStyle(TObjectList::Unsorted), 1);
  EXPECT_NE(l.HWindow, first);
  EXPECT_FALSE(StyleOf(&l) & LBS_SORT);
  HWND second = l.HWindow;
  EXPECT_EQ(l.SetStyle(TObjectList::Tree), 0);
  EXPECT_EQ(l.HWindow, second);
  EXPECT_EQ(l.SetStyle(TObjectList::Unsorted), 0);
  EXPECT_EQ(l.SetStyle(TObjectList::Sorted), 1);
  EXPECT_NE(l.HWindow, second);
  EXPECT_TRUE(StyleOf(&l) & LBS_SORT);
  EXPECT_TRUE(IsWindow(l.HWindow));
  EXPECT_EQ(GetDlgCtrlID(l.HWindow), 1);
}

TEST(ObjectList, RemovingATreeRowTakesItsSubtree) {
  Store& s = Store::Get();
  Host<TObjectList> h(1, 0, 0, 300, 300);
  TObjectList& l = *h.list;
  l.SetStyle(TObjectList::Tree);
  l.Reset(s.animal);
  // OlAnimal, OlMammal, OlCat, OlDog, OlParrot, OlPuppy, OlZoo, OlZoo.OlKeeper
  ASSERT_EQ(l.GetCount(), 8);
  EXPECT_EQ(l.RemoveRow(3, true), 5);  // OlDog with OlParrot and OlPuppy
  EXPECT_EQ(Rows(l), (Names{"OlAnimal", " OlMammal", "  OlCat", " OlZoo", " OlZoo.OlKeeper"}));
  EXPECT_EQ(l.RemoveRow(-1, true), -1);
  EXPECT_EQ(l.RemoveRow(5, true), -1);
  EXPECT_EQ(l.RemoveRow(0, true), 0);
}

TEST(ObjectList, ExpandingANewRowExpandsOnlyItsSubtree) {
  Store& s = Store::Get();
  Host<TObjectList> h(1, 0, 0, 300, 300);
  TObjectList& l = *h.list;
  l.SetStyle(TObjectList::Tree);
  l.Reset(s.bird);  // OlBird alone (its children are unnamed dynamics, not shown)
  ASSERT_EQ(Rows(l), (Names{"OlBird"}));
  int at = l.InsertInOrder(s.mammal, 0, 0);
  ASSERT_EQ(at, 1);
  int end = at + 1;
  l.ExpandLevel(0, at, &end);
  EXPECT_EQ(Rows(l), (Names{"OlBird", "OlMammal", " OlCat", " OlDog", "  OlParrot", "  OlPuppy"}));
  EXPECT_EQ(end, 6);
}

TEST(ObjectList, DeepChainListsAsATree) {
  Store& s = Store::Get();
  const int depth = 20000;
  std::vector<Faultp<InterObjRep>> chain;
  chain.reserve(depth);
  chain.emplace_back(new InterObjRep(nullptr, "OlChain0", 254));
  for (int i = 1; i < depth; ++i)
    chain.emplace_back(new InterObjRep(chain.back().get(), ("OlChain" + std::to_string(i)).c_str(), 254));
  Host<TObjectList> h(1, 0, 0, 300, 300);
  TObjectList& l = *h.list;
  l.SetStyle(TObjectList::Tree);
  l.SetShowTo(TObjectList::ShowDynamics, 1);
  l.Reset(chain.front().get());
  ASSERT_EQ(l.GetCount(), depth);
  char row[TObjectList::kRowBuffer];
  EXPECT_EQ(l.GetStringAndLevel(depth - 1, row, sizeof row), depth - 1);
  EXPECT_EQ(l.GetObjectA(depth - 1), chain.back().get());
  (void)s;
  l.ClearRows();
  while (!chain.empty()) chain.pop_back();  // children first
}

TEST(ObjectList, NothingWithoutAWindow) {
  Store& s = Store::Get();
  HiddenParent parent;
  TObjectList& l = *new TObjectList(parent.window(), 1, 0, 0, 100, 100);  // the parent deletes it
  l.Reset((IndirObjDList*)nullptr);
  l.Reset(s.animal);
  EXPECT_EQ(l.InsertInOrder(s.animal, 0, 0), -1);
  EXPECT_EQ(l.AddObject(s.animal), -1);
  EXPECT_EQ(l.GetObjectA(0), nullptr);
  EXPECT_EQ(l.RemoveRow(0, false), -1);
  EXPECT_EQ(l.SetStyle(TObjectList::Tree), 0);  // no window to make again
  EXPECT_EQ(l.GetStyle(), TObjectList::Tree);
}

// ---- the combo box ----

TEST(ObjectCombo, ListsOnTheComboBoxWithItsSortBit) {
  Store& s = Store::Get();
  Host<TObjectCombo> h(2, 0, 0, 300, 200);
  TObjectCombo& c = *h.list;
  EXPECT_TRUE(StyleOf(&c) & CBS_SORT);
  EXPECT_EQ(StyleOf(&c) & 3, uint32_t(CBS_DROPDOWNLIST));
  c.SetRestrictModule(short(s.a));
  c.Reset((IndirObjDList*)nullptr);
  EXPECT_EQ(Rows(c), (Names{"OlAnimal", "OlCat", "OlDog", "OlMammal", "OlPuppy", "OlZoo", "OlZoo.OlKeeper"}));
  HWND first = c.HWindow;
  EXPECT_EQ(c.SetStyle(TObjectList::Tree), 1);
  EXPECT_NE(c.HWindow, first);
  EXPECT_FALSE(StyleOf(&c) & CBS_SORT);
  c.SetRestrictModule(TObjectList::kAllModules);
  c.Reset(s.mammal);
  EXPECT_EQ(Rows(c), (Names{"OlMammal", " OlCat", " OlDog", "  OlParrot", "  OlPuppy"}));
  EXPECT_EQ(c.SetSelObject(InterObj(s.parrot)), 3);
  EXPECT_EQ(c.GetSelObject(), s.parrot);
  EXPECT_EQ(c.RemoveRow(2, true), 2);
  EXPECT_EQ(Rows(c), (Names{"OlMammal", " OlCat"}));
}

TEST(ObjectCombo, OnADialogTemplateAsTheMenuEditorUsesIt) {
  Store& s = Store::Get();
  std::unique_ptr<TDialog> d(new TDialog(nullptr, 400));
  auto* c = new TObjectCombo(d.get(), 401);
  ASSERT_TRUE(d->Create());
  ASSERT_NE(nullptr, c->HWindow);
  EXPECT_FALSE(StyleOf(c) & CBS_SORT);  // the template's style
  c->SetStyle(TObjectList::Tree);
  c->SetShowTo(0x70, 1);
  IndirObjDList list;
  list.insert(IndirectInterObj(s.mammal));
  c->Reset(&list);
  EXPECT_EQ(Rows(*c),
            (Names{"OlMammal", " OlCat", "  OlKit", "  olkit", " OlDog", "  OlParrot", "  OlPuppy"}));
  EXPECT_EQ(GetDlgCtrlID(c->HWindow), 401);
  EXPECT_EQ(GetParent(c->HWindow), d->HWindow);
  EXPECT_EQ(c->SetSelObject(InterObj(s.puppy)), 6);
  EXPECT_EQ(c->GetSelObject(), s.puppy);
  EXPECT_EQ(c->SetSelObject(InterObj(s.bird)), -1);
  EXPECT_EQ(c->GetSelObject(), nullptr);
  d->Destroy();
}

}  // namespace
