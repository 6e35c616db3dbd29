// ProcCode: the compiled form of a procedure, evaluable block or expression.
#include "proccode.h"

#include "regcode.h"

#include "interp.h"
#include "store/block.h"
#include "store/field.h"
#include "store/idstring.h"
#include "store/signature.h"
#include "store/value.h"

namespace {

// Builds the form of a procedure or expression that frames run from. The constructor copies the
// identifier texts and refers to the parsed blocks; a link then walks the tree to lay out slots,
// and makeTemplate() derives a frame's starting cells from them. A link is kept until invalidate()
// or a change of peer. Linking again drops the typed code and slots first, because both belong to
// the former layout.
void FreeCell(ValueCell* c) {
  c->clear();
  delete c;
}

}  // namespace

namespace {
unsigned long g_nextCodeId = 0;
long g_liveCodes = 0;
uint32_t g_links = 0;  // links made (their stamps; never 0)
}  // namespace

long ProcCode::LiveCount() { return g_liveCodes; }

ProcCode::ProcCode(IdDynamicVector& ids, BlockDynamicVector* blocks) : id_(++g_nextCodeId) {
  ids_.reserve((size_t)ids.entries());
  for (int i = 0; i < ids.entries(); ++i) ids_.push_back(ids.text(i));
  if (blocks) {
    for (size_t i = 0; i < blocks->entries(); ++i)
      blocks_.push_back(Faultp<BlockRep>(blocks->at((int)i), tIndirectReference));
    // The last block in the list is the outermost one, where linking and running begin.
    if (!blocks_.empty()) outer_ = blocks_.back().get();
  }
  ++g_liveCodes;  // counted once nothing can throw
}

ProcCode::~ProcCode() {
  RegCode::reset(typed_);
  --g_liveCodes;
}

const char* ProcCode::idText(int index) const {
  if (index < 0 || (size_t)index >= ids_.size()) return "";
  return ids_[(size_t)index].c_str();
}

BlockRep* ProcCode::block(int no) const {
  if (no < 0 || (size_t)no >= blocks_.size()) return nullptr;
  return blocks_[(size_t)no].get();
}

int ProcCode::addSlot(const SlotInfo& info) {
  slots_.push_back(info);
  return (int)slots_.size() - 1;
}

int ProcCode::addStatic(unsigned char type, ArrayField* array) {
  ValueCell* c = new ValueCell;
  c->init();
  // The vector owns the cell before its type is set, so a throw from CellInitType still frees it.
  statics_.emplace_back(c, FreeCell);
  CellInitType(*c, type, array);
  return (int)statics_.size() - 1;
}

ValueCell* ProcCode::addConstant(Value* v) {
  ValueCell* c = new ValueCell;
  c->init();
  constants_.emplace_back(c, FreeCell);
  CellFromValue(*c, v);
  return c;
}

void ProcCode::link(const std::vector<Field*>* args, Field* result, const char* procName,
                    const ProcCode* peer) {
  // Only the peer is compared, not args or result: whoever changes the arguments must call
  // invalidate() first, as addArgument() does.
  if (linkedFor(peer)) return;
  // linked_ stays false until the last steps, so a throw on the way leaves the code unlinked and
  // the next call starts afresh.
  invalidate();
  RegCode::reset(typed_);
  slots_.clear();
  // Static locals lose their values here, since a new link makes new cells for them.
  statics_.clear();
  constants_.clear();
  resultSlot_ = -1;
  setPeer(peer);
  LinkScope scope(*this, args, result, procName);
  // Arguments take the first slots, so argument i is slot i, which the calls in InterProcField
  // rely on. With two arguments the result is slot 2.
  if (args) {
    for (Field* a : *args) {
      SlotInfo info;
      info.type = FieldCellType(a);
      info.name = a->name();
      info.byValue = FieldByValue(a);
      addSlot(info);
    }
  }
  if (result) {
    SlotInfo info;
    info.type = FieldCellType(result);
    info.name = procName ? procName : "";
    resultSlot_ = addSlot(info);
  }
  if (outer_) outer_->link(scope);
  makeTemplate();
  linked_ = true;
  linkStamp_ = ++g_links;
}

void ProcCode::linkExpr(ExprNode* node, const ProcCode* peer) {
  if (linkedFor(peer)) return;
  invalidate();
  RegCode::reset(typed_);
  slots_.clear();
  setPeer(peer);
  LinkScope scope(*this, nullptr, nullptr, nullptr);
  node->link(scope);
  makeTemplate();
  linked_ = true;
  linkStamp_ = ++g_links;
}

void ProcCode::setDebugArmed(bool armed) {
  if (armed_ == armed) return;
  armed_ = armed;
  SignatureRep::BumpGeneration();
}

void ProcCode::setPeer(const ProcCode* peer) {
  peer_ = peer;
  peerId_ = peer ? peer->id_ : 0;
  peerSlots_.clear();
}

void ProcCode::makeTemplate() {
  // Empty numbers, the null string and Nothing hold no counts: their cells copy as bytes.
  plainFrame_ = true;
  numericFrame_ = true;
  template_.assign(slots_.size(), ValueCell());
  staticSlots_.clear();
  for (size_t i = 0; i < slots_.size(); ++i) {
    const SlotInfo& s = slots_[i];
    ValueCell& c = template_[i];
    c.init();
    // Statics are passed over before the flags are touched, so a static array or string does not
    // stop the frame from being plain or numeric.
    if (s.statik >= 0) {
      staticSlots_.push_back(StaticSlot{(int)i, staticCell(s.statik)});
      continue;  // (the frame's cell stays empty)
    }
    if (!IsNumericType(s.type)) numericFrame_ = false;
    if (IsArrayType(s.type)) {
      plainFrame_ = false;
      continue;
    }
    CellInitType(c, s.type, nullptr);
    // A null string or empty object may be copied as bytes. Another cell holding a count would
    // share it between frames uncounted, so it is cleared and the template is not offered.
    if (c.holdsCount() && !(c.type == kTypeString && !c.str) && !(c.type == kTypeObject && !c.obj.rep)) {
      plainFrame_ = false;
      c.clear();
    }
  }
  if (!plainFrame_) numericFrame_ = false;
}

int ProcCode::lineAtOrAfter(int line) const { return outer_ ? outer_->lineAtOrAfter(line) : -1; }
