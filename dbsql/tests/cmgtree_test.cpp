// The tree of held-back changes against a model: a list of (position, entry) kept in
// order and shifted by hand, through a fixed-seed run of insertions at a position,
// deletions at a position, plain adds and changes; after every step the entries, the
// entry at or before each position and the base row of each position must agree.
#include "dbsql/cmgtree.h"

#include <gtest/gtest.h>

#include <stdint.h>

#include <map>
#include <random>

namespace {

// Keyed by row position; each value holds the base row that position stands for, so the difference
// between the two is the offset for the rows after it.
typedef std::map<uint32_t, CmgEntry> Model;

// The nearest entry at or before p sets the offset. With base row 4 stored at position 5, position
// 6 gives 6 + (4 - 5) = 5. A position ahead of the first entry maps to itself.
uint32_t modelBase(const Model& m, uint32_t p) {
  auto it = m.upper_bound(p);
  if (it == m.begin()) return p;
  --it;
  const int64_t v = static_cast<int64_t>(p) + (static_cast<int64_t>(it->second.baseRow) - it->first);
  return v < 0 ? 0 : static_cast<uint32_t>(v);
}

// Builds a second map because map keys cannot be changed in place. When by is -1, the entry at
// from - 1 must already be erased, or the two would collide on one key.
void shift(Model* m, uint32_t from, int by) {
  Model out;
  for (auto& kv : *m) out[kv.first >= from ? kv.first + by : kv.first] = kv.second;
  m->swap(out);
}

// Distinct non-null values that the tests only compare, never dereference.
CmgChange* fakeChain(uint32_t n) { return reinterpret_cast<CmgChange*>(static_cast<uintptr_t>(n * 16)); }

}  // namespace

TEST(CmgTree, EntryDataIsWrittenFieldByField) {
  // Four bytes of base row, the pointer and two of state, without the padding a struct would have.
  EXPECT_EQ(static_cast<int>(CmgTree::ENTRY_SIZE), sizeof(void*) == 4 ? 10 : 14);
  CmgEntry e{0x01020304u, fakeChain(7), 0x0506};
  uint8_t bytes[CmgTree::ENTRY_SIZE];
  CmgTree::pack(e, bytes);
  // Low byte first, whatever the host's own order.
  EXPECT_EQ(bytes[0], 0x04);
  EXPECT_EQ(bytes[3], 0x01);
  EXPECT_EQ(bytes[CmgTree::ENTRY_SIZE - 2], 0x06);
  CmgEntry back{};
  CmgTree::unpack(bytes, &back);
  EXPECT_EQ(back.baseRow, e.baseRow);
  EXPECT_EQ(back.chain, e.chain);
  EXPECT_EQ(back.state, e.state);
}

TEST(CmgTree, InsertingAtFiveMovesTheEntryOfSevenToEight) {
  CmgTree tree;
  ASSERT_EQ(tree.add(7, CmgEntry{7, fakeChain(1), 0}), 0);
  ASSERT_EQ(tree.addAtPos(5, CmgEntry{4, fakeChain(2), CMGROW_INSERTED}), 0);
  CmgEntry e{};
  unsigned int found = 0;
  ASSERT_EQ(tree.getData(8, &e, &found), 0);
  ASSERT_TRUE(found);
  EXPECT_EQ(e.chain, fakeChain(1));
  // getData wants an exact match, so the moved entry leaves nothing behind at 7.
  ASSERT_EQ(tree.getData(7, &e, &found), 0);
  EXPECT_FALSE(found);
  uint32_t base = 0;
  ASSERT_EQ(tree.baseRowOf(4, &base), 0);
  EXPECT_EQ(base, 4u);
  ASSERT_EQ(tree.baseRowOf(6, &base), 0);
  EXPECT_EQ(base, 5u);
  ASSERT_EQ(tree.baseRowOf(10, &base), 0);
  EXPECT_EQ(base, 9u);
  // Positions from 0x80000000 are not mapped.
  ASSERT_EQ(tree.baseRowOf(0x80000000u, &base), 0);
  // With the offset of the entry at 8 applied, this would have been 0x7fffffff.
  EXPECT_EQ(base, 0x80000000u);
}

TEST(CmgTree, RandomRunAgreesWithTheModel) {
  // The standard fixes this generator's output, so a failing step number can be reproduced.
  std::mt19937 rng(114);
  CmgTree tree;
  Model model;
  for (int step = 0; step < 3000; ++step) {
    const uint32_t p = 1 + rng() % 400;
    const int op = rng() % 4;
    CmgEntry e{static_cast<uint32_t>(rng() % 500), fakeChain(step + 1), static_cast<uint16_t>(rng() % 8)};
    if (op == 0) {
      ASSERT_EQ(tree.addAtPos(p, e), 0);
      // Shifting first keeps the new entry at p; the old entry there moves to p + 1.
      shift(&model, p, 1);
      model[p] = e;
    } else if (op == 1) {
      unsigned int found = 0;
      ASSERT_EQ(tree.deleteKeyAtPos(p, &found), 0);
      EXPECT_EQ(found != 0, model.count(p) != 0) << "step " << step;
      model.erase(p);
      // Later positions close up even when p held no entry.
      shift(&model, p + 1, -1);
    } else if (op == 2) {
      if (model.count(p)) {
        ASSERT_EQ(tree.changeData(p, e), 0);
      } else {
        ASSERT_EQ(tree.add(p, e), 0);
      }
      model[p] = e;
    } else if (model.count(p)) {
      // Unlike deleteKeyAtPos, this leaves later entries at their positions.
      ASSERT_EQ(tree.deleteKey(p), 0);
      model.erase(p);
    }
    // The full sweep is costly, so it runs at every fiftieth step and at each of the last hundred.
    if (step % 50 != 0 && step < 2900) continue;
    for (uint32_t q = 1; q <= 420; ++q) {
      uint32_t base = 0, at = 0;
      CmgEntry got{};
      unsigned int found = 0;
      ASSERT_EQ(tree.baseRowOf(q, &base), 0);
      ASSERT_EQ(base, modelBase(model, q)) << "step " << step << " position " << q;
      ASSERT_EQ(tree.entryAtOrBefore(q, &at, &got, &found), 0);
      auto it = model.upper_bound(q);
      if (it == model.begin()) {
        ASSERT_FALSE(found) << "step " << step << " position " << q;
      } else {
        --it;
        ASSERT_TRUE(found) << "step " << step << " position " << q;
        ASSERT_EQ(at, it->first);
        ASSERT_EQ(got.chain, it->second.chain);
        ASSERT_EQ(got.baseRow, it->second.baseRow);
        ASSERT_EQ(got.state, it->second.state);
      }
    }
  }
}
