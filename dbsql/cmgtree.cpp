// The pending-change tree: entries packed field by field, the look-up of the entry
// before a position and the mapping of a position to its base row.
#include "dbsql/cmgtree.h"

#include "dbutil/jxmemory.h"

#include <string.h>

// The base tree holds each entry as ENTRY_SIZE plain bytes and knows nothing of the change chain
// they point to. Neither this class's destructor nor deleteKey frees a chain, so a tree that owns
// its chains is given up through cmgFreeTree.
CmgTree::CmgTree() : JxPTree(ENTRY_SIZE) {}

CmgTree::~CmgTree() {}

void CmgTree::pack(const CmgEntry& e, uint8_t* out) {
  memcpy(out, &e.baseRow, 4);
  // The pointer lands at offset 4, where it need not be aligned, so the fields are copied byte by
  // byte. With 8-byte pointers the state takes bytes 12 and 13; unpack relies on the same offsets.
  memcpy(out + 4, &e.chain, sizeof(void*));
  memcpy(out + 4 + sizeof(void*), &e.state, 2);
}

void CmgTree::unpack(const uint8_t* in, CmgEntry* e) {
  memcpy(&e->baseRow, in, 4);
  memcpy(&e->chain, in + 4, sizeof(void*));
  memcpy(&e->state, in + 4 + sizeof(void*), 2);
}

JxStatus CmgTree::add(uint32_t key, const CmgEntry& entry) {
  uint8_t data[ENTRY_SIZE];
  pack(entry, data);
  unsigned int found = 0;
  return JxPTree::add(key, data, &found);
}

JxStatus CmgTree::addAtPos(uint32_t position, const CmgEntry& entry) {
  uint8_t data[ENTRY_SIZE];
  pack(entry, data);
  return JxPTree::addAtPos(position, data);
}

JxStatus CmgTree::getData(uint32_t key, CmgEntry* entry, unsigned int* found) {
  uint8_t data[ENTRY_SIZE];
  if (JxPTree::getData(key, data, found)) return 1;
  // On a miss the entry keeps what it held, so callers test found first.
  if (*found) unpack(data, entry);
  return 0;
}

JxStatus CmgTree::changeData(uint32_t key, const CmgEntry& entry) {
  uint8_t data[ENTRY_SIZE];
  pack(entry, data);
  return JxPTree::changeData(key, data);
}

JxStatus CmgTree::deleteKey(uint32_t key) {
  unsigned int found = 0;
  return JxPTree::deleteKey(key, &found);
}

JxStatus CmgTree::entryAtOrBefore(uint32_t key, uint32_t* at, CmgEntry* entry, unsigned int* found) {
  uint8_t data[ENTRY_SIZE];
  if (JxPTree::getData(key, data, found)) return 1;
  if (*found) {
    *at = key;
    unpack(data, entry);
    return 0;
  }
  // The failed search leaves the own iterator where the key would go: one step back
  // is the entry before it.
  uint32_t k = 0;
  if (getPrevious(&k, data, found)) return 1;
  if (*found) {
    *at = k;
    unpack(data, entry);
  }
  return 0;
}

JxStatus CmgTree::baseRowOf(uint32_t position, uint32_t* base) {
  *base = position;
  if (position > CMG_MAX_BASE_ROW) return 0;
  uint32_t at = 0;
  CmgEntry e{};
  unsigned int found = 0;
  if (entryAtOrBefore(position, &at, &e, &found)) return 1;
  // A position before the first entry is its own base row.
  if (!found) return 0;
  // An entry shifts the positions from its key up to the next entry by baseRow minus key: with key
  // 10 and baseRow 8, position 13 gives 13 + (8 - 10) = 11. Signed 64-bit arithmetic keeps a
  // negative shift from wrapping before the clamp.
  const int64_t mapped = static_cast<int64_t>(position) + (static_cast<int64_t>(e.baseRow) - at);
  *base = mapped < 0 ? 0 : mapped > CMG_MAX_BASE_ROW ? CMG_MAX_BASE_ROW : static_cast<uint32_t>(mapped);
  return 0;
}

void cmgFreeChange(CmgChange* c) {
  // A change flagged for the journal stays; cmgCopyChange clears the flag, so its copies are freed
  // here.
  if (!c || (c->flags & CMGCHG_JOURNAL)) return;
  for (uint16_t i = 0; c->values && i < c->valueCount; ++i) ramFree(c->values[i].bytes);
  for (uint16_t i = 0; c->keyValues && i < c->keyValueCount; ++i) ramFree(c->keyValues[i].bytes);
  ramFree(c->values);
  ramFree(c->keyValues);
  ramFree(c);
}

void cmgFreeTree(CmgTree* tree) {
  if (!tree) return;
  uint8_t data[CmgTree::ENTRY_SIZE];
  unsigned int found = 0;
  uint32_t key = 0;
  for (JxStatus st = tree->getFirst(&key, data, &found); !st && found;
       st = tree->getNext(&key, data, &found)) {
    CmgEntry e{};
    CmgTree::unpack(data, &e);
    for (CmgChange* c = e.chain; c;) {
      // The link is read before the change that holds it is freed.
      CmgChange* older = c->older;
      cmgFreeChange(c);
      c = older;
    }
  }
  delete tree;
}
