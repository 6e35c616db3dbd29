// The pointer-list templates and the value vector: owning and non-owning lists with a
// counting item, finds and removals by predicate, a walk that reaches what it inserts,
// peel, and checked indexes that change nothing when they fail.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boundstext.h"
#include "utils/rwtptrslist.h"
#include "utils/rwtvalvector.h"

namespace {

// Counts the items alive, so that a test sees exactly what a list deleted.
struct Counted {
  explicit Counted(int v) : value(v) { ++alive; }
  ~Counted() { --alive; }
  int value;
  static int alive;
};
int Counted::alive = 0;

bool HasValue(const Counted* c, int v) { return c->value == v; }

template <class L>
std::vector<int> Values(L& list) {
  std::vector<int> out;
  RWTPtrSlistIterator<Counted> walk(list);
  while (Counted* c = walk()) out.push_back(c->value);
  return out;
}

TEST(PtrList, TheOwnsItemsFlagDecidesWhatTheDestructorDeletes) {
  struct Case {
    bool owns;
    int aliveAfter;
  } cases[] = {{true, 0}, {false, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.owns ? "owning" : "not owning");
    Counted::alive = 0;
    std::vector<Counted*> made;
    {
      PtrList<Counted> list(c.owns);
      for (int v = 1; v <= 3; ++v) {
        made.push_back(new Counted(v));
        list.append(made.back());
      }
      EXPECT_EQ(3u, list.entries());
      EXPECT_EQ(3, Counted::alive);
    }
    EXPECT_EQ(c.aliveAfter, Counted::alive);
    if (!c.owns)
      for (Counted* m : made) delete m;
  }
}

TEST(PtrList, FindContainsAndRemoveByPredicate) {
  Counted::alive = 0;
  PtrList<Counted> list;
  for (int v : {4, 5, 6, 5}) list.append(new Counted(v));
  EXPECT_EQ(5, list.find(HasValue, 5)->value);
  EXPECT_EQ(list.at(1), list.find(HasValue, 5));  // the first one
  EXPECT_TRUE(list.contains(HasValue, 6));
  EXPECT_FALSE(list.contains(HasValue, 9));

  // No match: null, and nothing changes.
  EXPECT_EQ(nullptr, list.find(HasValue, 9));
  EXPECT_EQ(nullptr, list.remove(HasValue, 9));
  EXPECT_EQ((std::vector<int>{4, 5, 6, 5}), Values(list));

  Counted* removed = list.remove(HasValue, 5);
  ASSERT_NE(nullptr, removed);
  EXPECT_EQ(4, Counted::alive);  // handed over, not deleted
  EXPECT_EQ((std::vector<int>{4, 6, 5}), Values(list));
  delete removed;

  list.clearAndDestroy();
  EXPECT_TRUE(list.isEmpty());
  EXPECT_EQ(0, Counted::alive);
}

TEST(RWTPtrSlist, AWalkReachesWhatItInsertsAfterThePoint) {
  Counted::alive = 0;
  PtrList<Counted> list;
  for (int v : {1, 2, 3}) list.append(new Counted(v));
  RWTPtrSlistIterator<Counted> walk(list);
  std::vector<int> seen;
  while (Counted* c = walk()) {
    seen.push_back(c->value);
    if (c->value == 2) walk.insertAfterPoint(new Counted(20));  // reached next
  }
  EXPECT_EQ((std::vector<int>{1, 2, 20, 3}), seen);
  EXPECT_EQ((std::vector<int>{1, 2, 20, 3}), Values(list));

  // Before the first step the point is the head: the item comes first.
  walk.reset();
  walk.insertAfterPoint(new Counted(0));
  EXPECT_EQ(0, walk()->value);
  EXPECT_EQ(0, list.first()->value);
  EXPECT_EQ(3, list.last()->value);

  // Removing through the walk hands the item back; the walk goes on after it.
  EXPECT_EQ(1, walk()->value);
  Counted* one = walk.remove();
  ASSERT_NE(nullptr, one);
  EXPECT_EQ(1, one->value);
  delete one;
  EXPECT_EQ(2, walk()->value);
  EXPECT_EQ((std::vector<int>{0, 2, 20, 3}), Values(list));
}

TEST(RWTPtrSlist, PeelFreesTheLinkAndAnswersItsItem) {
  Counted item(7);
  auto* link = new RWTPtrSlist<Counted>::Link(&item);
  EXPECT_EQ(&item, RWTPtrSlist<Counted>::peel(link));  // the link is gone, the item stays
  EXPECT_EQ(nullptr, RWTPtrSlist<Counted>::peel(nullptr));

  RWTPtrSlist<Counted> list;
  list.append(&item);
  EXPECT_EQ(&item, list.get());
  EXPECT_TRUE(list.isEmpty());
  EXPECT_EQ(nullptr, list.get());
  EXPECT_EQ(7, item.value);
}

TEST(RWTPtrSlist, AtIsCheckedAndRemoveReferenceFindsTheSamePointer) {
  Counted a(1), b(2);
  RWTPtrSlist<Counted> list;
  list.append(&a);
  list.prepend(&b);
  EXPECT_EQ(&b, list.at(0));
  EXPECT_EQ("[INDEX] Index (2) out of range [0->1]", boundsText([&] { (void)list.at(2); }));
  EXPECT_TRUE(list.containsReference(&a));
  EXPECT_EQ(&a, list.removeReference(&a));
  EXPECT_EQ(nullptr, list.removeReference(&a));
  EXPECT_FALSE(list.containsReference(&a));
  EXPECT_EQ(1u, list.entries());
}

TEST(RWTValVector, LengthIndexesAndReshape) {
  RWTValVector<std::string> v(3, "x");
  ASSERT_EQ(3u, v.length());
  v[1] = "y";
  EXPECT_EQ("x", v[0]);
  EXPECT_EQ("y", v(1));
  // A bad index throws before anything changes (an index the compiler cannot see).
  volatile size_t three = 3;
  EXPECT_EQ("[INDEX] Index (3) out of range [0->2]", boundsText([&] { v[three] = "z"; }));
  EXPECT_EQ(3u, v.length());
  v.reshape(5);
  EXPECT_EQ(5u, v.length());
  EXPECT_EQ("y", v[1]);
  EXPECT_EQ("", v[4]);
  v.reshape(1);
  EXPECT_EQ("x", v[0]);
  EXPECT_EQ("[INDEX] Index (1) out of range [0->0]", boundsText([&] { (void)v[1]; }));
}

}  // namespace
