// ProcCode: the compiled form a procedure, evaluable block or expression runs: its own
// copy of the identifier texts and block references of the parse, the arguments, and
// after link() the frame layout (slot count, how each slot starts) and the cells of
// static locals and constants.
#pragma once

#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "store/faultp.h"
#include "store/valuecell.h"

class ArrayField;
class BlockDynamicVector;
class BlockRep;
class ExprNode;
class Field;
class IdDynamicVector;
class RegCode;
class Value;

// How a frame slot starts.
struct SlotInfo {
  unsigned char type = 0;       // type code of the cell (array: element | 0x20)
  ArrayField* array = nullptr;  // declared array: the field with its dimensions
  int statik = -1;              // index of the persistent cell, or -1
  const char* name = "";
  bool byValue = false;  // an argument passed by value
};

class ProcCode {
 public:
  ProcCode(IdDynamicVector& ids, BlockDynamicVector* blocks);
  ~ProcCode();
  // How many ProcCode objects are alive (the tests watch running code outlive its field).
  static long LiveCount();

  const char* idText(int index) const;
  BlockRep* block(int no) const;
  BlockRep* outer() const { return outer_; }

  // Links once (throws on a bad tree; a failed link is retried at the next run). With a
  // peer (the code of a suspended frame an evaluable runs in), names not found in the
  // code itself resolve to the peer's slots before members and globals: each gets a slot
  // of its own that peerSlots() maps to the peer's; the evaluation points it at the peer
  // frame's cell. Linked again when the peer changes.
  void link(const std::vector<Field*>* args, Field* result, const char* procName,
            const ProcCode* peer = nullptr);
  void linkExpr(ExprNode* node, const ProcCode* peer = nullptr);
  bool linked() const { return linked_; }
  bool linkedFor(const ProcCode* peer) const { return linked_ && peerId_ == (peer ? peer->id_ : 0); }
  // (own slot, peer slot) pairs of the names found in the peer.
  const std::vector<std::pair<int, int>>& peerSlots() const { return peerSlots_; }
  std::vector<std::pair<int, int>>& peerSlots() { return peerSlots_; }
  const ProcCode* peer() const { return peer_; }
  // Forget the link (the arguments changed); the next run links again.
  void invalidate() {
    linked_ = false;
    linkStamp_ = 0;
  }
  // Which link this is: a number no other link in the process gets (0: not linked). Code
  // compiled from this tree into another procedure's checks it still holds.
  uint32_t linkStamp() const { return linkStamp_; }
  int slotCount() const { return (int)slots_.size(); }
  const SlotInfo& slot(int i) const { return slots_[(size_t)i]; }
  int resultSlot() const { return resultSlot_; }
  int addSlot(const SlotInfo& info);
  // A persistent cell for a static local; answers its index.
  int addStatic(unsigned char type, ArrayField* array);
  ValueCell* staticCell(int i) { return statics_[(size_t)i].get(); }
  // A cell holding a constant's value for the life of the code.
  ValueCell* addConstant(Value* v);
  int lineAtOrAfter(int line) const;
  // The starting cells of a frame when every slot starts as a plain empty value (no
  // arrays): a frame then starts as one copy of these, its statics pointed at their cells
  // (PointStatics). Null otherwise.
  const ValueCell* frameTemplate() const { return plainFrame_ ? template_.data() : nullptr; }
  // The slots of the static locals and their persistent cells.
  struct StaticSlot {
    int slot;
    ValueCell* cell;
  };
  const std::vector<StaticSlot>& staticSlots() const { return staticSlots_; }
  // A plain frame whose every slot is a number: its cells never hold counts, and need no
  // clearing when the frame goes.
  bool numericFrame() const { return numericFrame_; }
  // The typed code of the outer block (made when first run; RegCode::none() when the
  // trees run it).
  RegCode*& typed() { return typed_; }
  // The debugger stops in this procedure: its frames make the hook see their statements
  // (ExecutionStack::setHookScope), and direct calls from typed code leave it alone. A
  // change makes every direct call bind again (the binding refuses an armed procedure, so
  // the calls need not look at the flag each time).
  bool debugArmed() const { return armed_; }
  void setDebugArmed(bool armed);

 private:
  void makeTemplate();
  void setPeer(const ProcCode* peer);
  std::vector<std::string> ids_;
  std::vector<Faultp<BlockRep>> blocks_;
  BlockRep* outer_ = nullptr;
  std::vector<SlotInfo> slots_;
  std::vector<std::unique_ptr<ValueCell, void (*)(ValueCell*)>> statics_;
  std::vector<std::unique_ptr<ValueCell, void (*)(ValueCell*)>> constants_;
  std::vector<ValueCell> template_;
  std::vector<StaticSlot> staticSlots_;
  bool plainFrame_ = false;
  bool numericFrame_ = false;
  int resultSlot_ = -1;
  bool linked_ = false;
  uint32_t linkStamp_ = 0;
  bool armed_ = false;
  RegCode* typed_ = nullptr;
  const ProcCode* peer_ = nullptr;
  unsigned long peerId_ = 0;  // the peer's id_ when linked (0: none)
  unsigned long id_;          // unique for the life of the process: a peer is never mistaken
  std::vector<std::pair<int, int>> peerSlots_;
};

// A frame copied from the template: its static slots point at the statics' own cells (the
// frame's cells for them stay empty).
inline void PointStatics(const ProcCode& code, ValueCell** vars) {
  for (const ProcCode::StaticSlot& s : code.staticSlots()) vars[s.slot] = s.cell;
}

struct StackFrame;
// Runs code's body in frame f (typed when it compiles); errors carry f's line.
void RunProcBody(ProcCode* code, StackFrame& f);
