// LinkScope: name resolution while a procedure's trees are linked.
#include "linkscope.h"

#include <strings.h>

#include "interp.h"
#include "proccode.h"
#include "store/block.h"
#include "store/field.h"
#include "utils/xexception.h"

// Turns an identifier index into a binding that says where its value is found: a frame slot, a
// cached constant or field, a truth value, or a lookup left for run time. The blocks pushed at the
// moment of the call decide what is visible, so pushes and pops must follow the nesting of the
// blocks. Resolving can also add a slot to the code being linked.
LinkScope::LinkScope(ProcCode& code, const std::vector<Field*>* args, Field* result, const char* procName)
    : code_(code), args_(args), result_(result), procName_(procName ? procName : "") {}

BlockRep* LinkScope::block(int no) {
  if (no < 0) return nullptr;
  BlockRep* b = code_.block(no);
  UTILS_ASSERT(b);
  return b;
}

void LinkScope::resolve(int index, unsigned char& bind, int& slot, void*& cache) {
  slot = -1;
  cache = nullptr;
  if (index == -1) {
    bind = BIND_TRUE;
    return;
  }
  if (index == -2) {
    bind = BIND_FALSE;
    return;
  }
  const char* name = idText(index);
  // Runs from the last block pushed to the first, so an inner declaration hides an outer one of
  // the same name.
  for (size_t k = chain_.size(); k-- > 0;) {
    BlockRep* b = chain_[k];
    int i = b->findVar(name);
    if (i < 0) continue;
    const BlockVar& v = b->var((size_t)i);
    if (v.kind == BV_CONST) {
      bind = BIND_CONST;
      cache = b->constCell((size_t)i);
    } else if (v.kind == BV_FIELD) {
      bind = BIND_FIELD;
      cache = v.field;
    } else {
      bind = BIND_SLOT;
      slot = b->varSlot((size_t)i);
    }
    return;
  }
  if (args_) {
    for (size_t i = 0; i < args_->size(); ++i) {
      if (strcasecmp((*args_)[i]->name(), name) == 0) {
        bind = BIND_SLOT;
        // Argument i is taken to live in slot i, so the frame must hold the arguments first and in
        // this order.
        slot = (int)i;
        return;
      }
    }
  }
  if (result_ && strcasecmp(procName_.c_str(), name) == 0) {
    bind = BIND_SLOT;
    slot = code_.resultSlot();
    return;
  }
  if (const ProcCode* peer = code_.peer()) {
    // A name of the suspended frame an evaluable runs in: a slot of this code that the
    // evaluation points at the frame's cell.
    for (int i = 0; i < peer->slotCount(); ++i) {
      if (strcasecmp(peer->slot(i).name, name) != 0) continue;
      std::vector<std::pair<int, int>>& map = code_.peerSlots();
      // Each pair is (slot here, slot in the peer). Reusing a pair makes repeated mentions of one
      // name share a slot.
      for (const auto& m : map)
        if (m.second == i) {
          bind = BIND_SLOT;
          slot = m.first;
          return;
        }
      SlotInfo info;
      info.name = peer->slot(i).name;
      slot = code_.addSlot(info);  // starts empty: the evaluation replaces its cell
      map.emplace_back(slot, i);
      bind = BIND_SLOT;
      return;
    }
  }
  bind = BIND_NAME;
}
