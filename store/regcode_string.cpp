// Strings in typed loop code: the compiler's part and the run (see regcode_string.h).
#include "regcode_string.h"
#include "regcode_call.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>

#include "casebyte.h"
#include "copybytes.h"
#include "interp.h"
#include "regcompiler.h"
#include "store/field_array.h"
#include "store/intrinsics.h"
#include "store/numeric.h"

namespace {

enum { kMaxTexts = 8 };
const size_t kMaxLength = 0x7FFFFFF0;  // as ValStringRep allows

// The frame slot of a String local the code may read and write in its cell (-1: none):
// not a Static (another call could change it between a unit's reads). A by-reference
// parameter's cell is the caller's variable (its reads: see InText).
int StringSlot(StackFrame& frame, ExprNode* e) {
  if (!e || e->type() != EXPR_SID || !frame.code) return -1;
  const Sid* s = static_cast<const Sid*>(e);
  if (s->bind != BIND_SLOT || s->slot < 0 || s->slot >= frame.code->slotCount()) return -1;
  const SlotInfo& info = frame.code->slot(s->slot);
  if (info.type != kTypeString || info.statik >= 0) return -1;
  return s->slot;
}

// Every byte value, for Chr.
const struct ByteTable {
  char b[256];
  ByteTable() {
    for (int i = 0; i < 256; ++i) b[i] = (char)i;
  }
  const char& operator[](int i) const { return b[i]; }
} kBytes;

// Blanks, for Space read in place.
const struct BlankTable {
  char b[256];
  BlankTable() { std::memset(b, ' ', sizeof b); }
} kBlanks;

// The element i of the one-dimensional String array in cell c (null: an empty element);
// false when c holds no such array or i is out of its bounds.
bool StringElement(const ValueCell& c, int32_t i, ValStringRep**& at) {
  const ArrayData* arr = CellArray(c);
  if (!arr || arr->elementType() != kTypeString || arr->bounds().size() != 1) return false;
  const ArrayBound& bd = arr->bounds()[0];
  if (i < bd.lower || i > bd.upper) return false;
  at = static_cast<ValStringRep**>(arr->rawElements()) + (i - bd.lower);
  return true;
}

// The frame slot of a one-dimensional String array local whose element e is (its index
// in index), or -1.
int StringArraySlot(StackFrame& frame, ExprNode* e, ExprNode*& index) {
  if (!e || e->type() != EXPR_CID || !frame.code) return -1;
  Cid* c = static_cast<Cid*>(e);
  if (c->meFirst() || !c->head() || c->head()->type() != EXPR_SID || c->argCount() != 1) return -1;
  const Sid* s = static_cast<const Sid*>(c->head());
  if (s->bind != BIND_SLOT || s->slot < 0 || s->slot >= frame.code->slotCount()) return -1;
  if (frame.code->slot(s->slot).type != (kTypeArrayFlag | kTypeString)) return -1;
  index = c->arg(0);
  return s->slot;
}

// While it lives, the compiler is compiling the texts of a string instruction, from the
// code's position from on. A by-reference argument is read as a text only by an
// instruction whose integer arguments call nothing: such a call runs before the
// instruction reads the texts, where the tree reads them first, and could change the
// variable (ok() answers whether the texts may be read so).
struct InText {
  int& depth;
  bool& refs;
  const bool outerRefs;
  const std::vector<RegCode::Instr>& code;
  const size_t from;
  InText(int& d, bool& r, const std::vector<RegCode::Instr>& c)
      : depth(d), refs(r), outerRefs(r), code(c), from(c.size()) {
    ++depth;
    refs = false;
  }
  ~InText() {
    --depth;
    refs = outerRefs;
  }
  bool ok() const { return !refs || !CallsFrom(code, from); }
};

// A text read in place. whole: the bytes are all of rep (a local's rep may be null: "").
struct Piece {
  const char* p;
  size_t n;
  ValStringRep* rep;
  bool whole;
  unsigned char letters;  // a StringCaseKind: copied as it is, or in upper or lower case
  char digits[40];        // a number's text (p points here; 32 bytes from 1 on: see Str)
};

// The decimal text of v into buf (at least 12 bytes); its length. The digits are counted
// first and written from the last, two at a time.
size_t LongText(int32_t v, char* buf) {
  static const char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  uint32_t u = v < 0 ? 0u - (uint32_t)v : (uint32_t)v;
  size_t digits = 1;
  for (uint32_t t = u; t >= 10; t /= 10) ++digits;
  if (v < 0) buf[0] = '-';
  const size_t n = (v < 0 ? 1 : 0) + digits;
  buf[n] = 0;
  char* w = buf + n;
  while (u >= 100) {
    const uint32_t two = u % 100;
    u /= 100;
    *--w = kPairs[2 * two + 1];
    *--w = kPairs[2 * two];
  }
  if (u >= 10) {
    *--w = kPairs[2 * u + 1];
    *--w = kPairs[2 * u];
  } else {
    *--w = (char)('0' + u);
  }
  return n;
}

// Copies n bytes in UCase or LCase (letters a StringCaseKind other than CASE_KEEP).
void CopyCasedSlow(char* to, const char* from, size_t n, unsigned char letters) {
  if (letters == CASE_UPPER)
    for (size_t i = 0; i < n; ++i) to[i] = UpperByte(from[i]);
  else
    for (size_t i = 0; i < n; ++i) to[i] = LowerByte(from[i]);
}

// Copies n bytes as UCase or LCase gives them (letters a StringCaseKind): a plain copy, the
// usual one, inline.
inline void CopyCased(char* to, const char* from, size_t n, unsigned char letters) {
  if (letters == CASE_KEEP)
    CopyBytes(to, from, n);
  else
    CopyCasedSlow(to, from, n, letters);
}

// The byte a text's letters give for b (UCase or LCase copies).
inline char CasedByte(char b, unsigned char letters) {
  return letters == CASE_KEEP ? b : letters == CASE_UPPER ? UpperByte(b) : LowerByte(b);
}

// -1, 0 or 1 as the bytes of a (as its letters give them) sort before, with or after b's,
// unsigned, a shorter text first when one starts the other.
int ComparePieces(const Piece& a, const Piece& b) {
  if (a.letters == CASE_KEEP && b.letters == CASE_KEEP) return CompareBytes(a.p, a.n, b.p, b.n);
  const size_t n = a.n < b.n ? a.n : b.n;
  for (size_t i = 0; i < n; ++i) {
    const unsigned char x = (unsigned char)CasedByte(a.p[i], a.letters);
    const unsigned char y = (unsigned char)CasedByte(b.p[i], b.letters);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.n < b.n ? -1 : a.n > b.n ? 1 : 0;
}

// Reads the text whose data starts at q and moves q past it; false: not the plain case.
// Always inlined: its switches then fold into each caller's (a call per text cost as much
// as the rest of a comparison).
__attribute__((always_inline)) inline bool ReadText(ValueCell* const* vars, const Reg* r,
                                                    const RegCode::Instr*& q, Piece& t) {
  const RegCode::Instr& in = *q++;
  t.letters = in.w;
  switch (in.d) {
    case STXT_LOCAL: {
      const ValueCell* c = vars[in.slot];
      if (c->type != kTypeString) return false;
      t.rep = c->str;
      t.p = c->text();
      t.n = c->textLength();
      break;
    }
    case STXT_ELEMENT:
    case STXT_CACHED: {
      ValStringRep** at;
      const int32_t i = r[q++->a].l;
      if (!(in.d == STXT_CACHED ? CachedElement(r, in.slot, i, at) : StringElement(*vars[in.slot], i, at)))
        return false;
      t.rep = *at;
      t.p = t.rep ? t.rep->c_str() : "";
      t.n = t.rep ? t.rep->length() : 0;
      break;
    }
    case STXT_CALL: {
      const ValueCell& c = g_callTexts[in.slot];
      if (c.type != kTypeString) return false;
      t.rep = c.str;
      t.p = c.text();
      t.n = c.textLength();
      break;
    }
    case STXT_LITERAL:
      t.rep = InstrPtr<ValStringRep>(in);
      t.p = t.rep->c_str();
      t.n = t.rep->length();
      break;
    case STXT_NUMBER: {
      const Reg& v = r[q++->a];
      // Str's text starts with a blank where no minus sign does (a: 1).
      char* d = t.digits + in.a;
      t.rep = nullptr;
      t.p = t.digits;
      t.n = in.slot == kTypeDouble  ? std::strlen(DoubleToText(v.d, d))
            : in.slot == kTypeFloat ? std::strlen(FloatToText((float)v.d, d))
                                    : LongText(v.l, d);
      if (in.a) {
        if (d[0] == '-')
          ++t.p;
        else
          t.digits[0] = ' ', ++t.n;
      }
      t.whole = false;
      bool whole;
      return SliceBytes(in.b, r, q, t.p, t.n, whole);  // (Trim(Str(n)), say)
    }
    case STXT_REPEAT: {
      // Into the digits' room, or the blanks' table: a longer one the tree makes.
      const int32_t n = r[q++->a].l, c = r[q++->a].l;
      if (n < 0 || c < 0 || c > 255) return false;  // (the tree's error)
      if (c == ' ' && (size_t)n <= sizeof kBlanks.b) {
        t.p = kBlanks.b;
      } else {
        if ((size_t)n > sizeof t.digits) return false;
        std::memset(t.digits, c, (size_t)n);
        t.p = t.digits;
      }
      t.rep = nullptr;
      t.n = (size_t)n;
      t.whole = false;
      return true;
    }
    case STXT_RADIX: {
      const int32_t v = r[q++->a].l;
      t.rep = nullptr;
      t.p = t.digits;
      t.n = RadixText(in.slot == kTypeShort ? (uint16_t)v : (uint32_t)v, in.a, t.digits);
      t.whole = false;
      return true;
    }
    default: {  // Chr: its byte from the table (a text of it alone is the shared one)
      const int32_t v = r[q++->a].l;
      if (v < 0 || v > 255) return false;
      t.rep = nullptr;
      t.p = &kBytes[v];
      t.n = 1;
      t.whole = false;
      return true;
    }
  }
  return SliceBytes(in.b, r, q, t.p, t.n, t.whole);
}

// Reads the count texts of an OP_SSTORE from q: their bytes in all (need) and whether
// one is copied in another case (the target then never shares it); false as ReadText,
// or past the longest text.
bool ReadTexts(ValueCell* const* vars, const Reg* r, const RegCode::Instr* q, Piece* texts, int count,
               size_t& need, bool& cased) {
  need = 0;
  cased = false;
  for (int i = 0; i < count; ++i) {
    if (!ReadText(vars, r, q, texts[i])) return false;
    need += texts[i].n;
    cased = cased || texts[i].letters != CASE_KEEP;
    if (need > kMaxLength) return false;
  }
  return true;
}

}  // namespace

size_t RadixText(uint32_t v, unsigned shift, char* buf) {
  char digits[12];
  size_t n = 0;
  do {
    digits[n++] = "0123456789ABCDEF"[v & ((1u << shift) - 1)];
    v >>= shift;
  } while (v);
  for (size_t i = 0; i < n; ++i) buf[i] = digits[n - 1 - i];
  return n;
}

ValueCell g_callTexts[kCallTexts];  // (empty: all zero)
ValStringRep* g_spareTexts[kSpareTexts];
int g_spareCount;

void ClearCallTexts() {
  for (ValueCell& c : g_callTexts) c.clear();
}

// --- compiling ---------------------------------------------------------------------------

bool RegCompiler::textOperand(ExprNode* e, bool cased, std::vector<RegCode::Instr>& data) {
  if (scope_ && e->type() == EXPR_SID && static_cast<Sid*>(e)->bind == BIND_SLOT) {
    // A String parameter of a call compiled in place: its argument, where the call is.
    const InlineScope* in = scope_;
    const int i = static_cast<Sid*>(e)->slot;
    if (in->type(i) != kTypeString) return false;
    InScope out(scope_, in->outer);
    return textOperand(in->arg(i), cased, data);
  }
  RegCode::Instr head = MakeInstr(OP_STXT, STXT_LOCAL, 0, SLICE_NONE, -1);
  auto integer = [&](ExprNode* a) {
    int reg;
    unsigned char t;
    if (!a || !expr(a, reg, t) || (t != kTypeShort && t != kTypeLong)) return false;
    data.push_back(MakeInstr(OP_SREG, 0, reg, 0, 0));
    return true;
  };
  IntrString* f = e->type() == EXPR_INTRINSIC ? dynamic_cast<IntrString*>(e) : nullptr;
  if (f && cased && (f->function() == STR_UCASE || f->function() == STR_LCASE)) {
    // UCase or LCase of a text of a concatenation: the text copied in that case.
    const size_t at = data.size();
    if (f->argCount() != 1 || !textOperand(f->arg(0), false, data)) return false;
    data[at].w = f->function() == STR_UCASE ? CASE_UPPER : CASE_LOWER;
    return true;
  }
  // Str of a typed number, maybe sliced: its text as a concatenation gives it, after a blank
  // (its register before the slice's arguments, as the tree evaluates them).
  auto strText = [&](IntrString* s, unsigned char slice) {
    int reg;
    unsigned char t;
    if (s->argCount() != 1 || !expr(s->arg(0), reg, t)) return false;
    data.push_back(MakeInstr(OP_STXT, STXT_NUMBER, 1, slice, t));
    data.push_back(MakeInstr(OP_SREG, 0, reg, 0, 0));
    return true;
  };
  if (f && f->function() == STR_STR) return strText(f, SLICE_NONE);
  if (f && (f->function() == STR_HEX || f->function() == STR_OCT)) {
    // Of an Integer or Long; a Single or Double is rounded to a Long first, as the tree
    // rounds it (out of the Long range the statement runs as a tree, which raises the error).
    int reg;
    unsigned char t;
    if (f->argCount() != 1 || !expr(f->arg(0), reg, t) || !toLong(reg, t)) return false;
    if (t != kTypeShort && t != kTypeLong) return false;
    data.push_back(MakeInstr(OP_STXT, STXT_RADIX, f->function() == STR_HEX ? 4 : 3, SLICE_NONE, t));
    data.push_back(MakeInstr(OP_SREG, 0, reg, 0, 0));
    return true;
  }
  if (f && (f->function() == STR_SPACE || f->function() == STR_STRING)) {
    // Its count, then its byte's code: a number, a literal's first byte or Space's blank.
    const bool space = f->function() == STR_SPACE;
    if (f->argCount() != (space ? 1 : 2)) return false;
    data.push_back(MakeInstr(OP_STXT, STXT_REPEAT, 0, SLICE_NONE, -1));
    if (!integer(f->arg(0))) return false;
    ExprNode* c = space ? nullptr : f->arg(1);
    if (!c || c->type() == EXPR_STRING) {
      const ValStringRep* text = c ? static_cast<StringConstant*>(c)->rep() : nullptr;
      if (text && text->length() == 0) return false;  // (the tree's error)
      int reg;
      unsigned char t;
      if (!constant(reg, t, kTypeLong, text ? (unsigned char)text->c_str()[0] : ' ')) return false;
      data.push_back(MakeInstr(OP_SREG, 0, reg, 0, 0));
      return true;
    }
    return integer(c);
  }
  if (f && f->function() == STR_CHR) {
    if (f->argCount() != 1) return false;
    head.d = STXT_CHR;
    data.push_back(head);
    return integer(f->arg(0));
  }
  if (!f && callText(e, head)) {
    data.push_back(head);
    return true;
  }
  ExprNode* source = e;
  int ints = 0;
  if (f) {
    const int n = f->argCount();
    switch (f->function()) {
      case STR_LEFT:
      case STR_RIGHT:
        if (n != 2) return false;
        head.b = f->function() == STR_LEFT ? SLICE_LEFT : SLICE_RIGHT;
        ints = 1;
        break;
      case STR_MID:
        if (n != 2 && n != 3) return false;
        head.b = n == 3 ? SLICE_MID_LENGTH : SLICE_MID;
        ints = n - 1;
        break;
      case STR_LTRIM:
      case STR_RTRIM:
      case STR_TRIM:
        if (n != 1) return false;
        head.b = f->function() == STR_LTRIM   ? SLICE_LTRIM
                 : f->function() == STR_RTRIM ? SLICE_RTRIM
                                              : SLICE_TRIM;
        break;
      default:
        return false;
    }
    source = f->arg(0);
    IntrString* number = source->type() == EXPR_INTRINSIC ? dynamic_cast<IntrString*>(source) : nullptr;
    if (number && number->function() == STR_STR) {
      if (!strText(number, head.b)) return false;
      for (int i = 1; i <= ints; ++i)
        if (!integer(f->arg(i))) return false;
      return true;
    }
  }
  // A parameter sliced or cased in the body of a call compiled in place: its argument when
  // that is a literal or a variable (read where the call is).
  const InlineScope* at = scope_;
  while (at && source->type() == EXPR_SID && static_cast<Sid*>(source)->bind == BIND_SLOT) {
    const int i = static_cast<Sid*>(source)->slot;
    if (at->type(i) != kTypeString) return false;
    source = at->arg(i);
    at = at->outer;
  }
  if (at && source->type() != EXPR_STRING) return false;
  ExprNode* element = nullptr;  // an array element's index
  if (source->type() == EXPR_STRING) {
    head.d = STXT_LITERAL;
    SetInstrPtr(head, static_cast<StringConstant*>(source)->rep());
  } else if ((head.slot = StringSlot(frame_, source)) >= 0) {
    if (ByRefArgument(frame_, head.slot)) refText_ = true;
  } else {
    head.slot = StringArraySlot(frame_, source, element);
    if (head.slot < 0) return false;
    const int cache = held(head.slot);
    head.d = cache >= 0 ? STXT_CACHED : STXT_ELEMENT;
    if (cache >= 0) head.slot = cache;
  }
  data.push_back(head);
  if (element) {
    InScope where(scope_, at);  // (the element's index is the argument's)
    if (!integer(element)) return false;
  }
  for (int i = 1; i <= ints; ++i)
    if (!integer(f->arg(i))) return false;
  return true;
}

bool RegCompiler::stringFunction(ExprNode* e, int& reg, unsigned char& type) {
  IntrString* f = dynamic_cast<IntrString*>(e);
  if (!f) return false;
  CallTexts calls(*this);
  InText in(inText_, refText_, code_.code_);
  std::vector<RegCode::Instr> data;
  unsigned char fn;
  const int n = f->argCount();
  int count = 0;  // SFN_LEN_TEXTS: the texts
  switch (f->function()) {
    case STR_LEN:
    case STR_ASC: {
      if (n != 1) return false;
      TextPiece texts[kMaxTexts];
      if (f->function() == STR_LEN && concatenation(f->arg(0), texts, count, scope_) && count > 1) {
        // Len of a concatenation: its texts' lengths added, none of them made.
        if (!textData(texts, count, data)) return false;
        fn = SFN_LEN_TEXTS;
        type = kTypeLong;
        break;
      }
      count = 0;
      if (!textOperand(f->arg(0), false, data)) return false;
      fn = f->function() == STR_LEN ? SFN_LEN : SFN_ASC;
      type = f->function() == STR_LEN ? kTypeLong : kTypeShort;
      break;
    }
    case STR_INSTR: {
      int k = 0;
      fn = SFN_INSTR;
      if (n == 3) {
        int r;
        unsigned char t;
        if (!expr(f->arg(k++), r, t) || (t != kTypeShort && t != kTypeLong)) return false;
        data.push_back(MakeInstr(OP_SREG, 0, r, 0, 0));
        fn = SFN_INSTR_START;
      } else if (n != 2) {
        return false;  // a compare argument: the general path
      }
      if (!textOperand(f->arg(k), false, data) || !textOperand(f->arg(k + 1), false, data)) return false;
      type = kTypeLong;
      break;
    }
    default:
      return false;
  }
  reg = newReg();
  if (reg < 0 || !in.ok()) return false;
  emit(OP_STRFN, reg, (int)data.size(), fn, count);
  if ((fn == SFN_LEN || fn == SFN_ASC) && SlicedTextData(data[0]) &&
      std::count_if(data.begin(), data.end(), [](const RegCode::Instr& t) { return t.op == OP_STXT; }) == 1)
    code_.code_.back().w = fn == SFN_LEN ? PLAIN_LENGTH : PLAIN_ASC;
  code_.code_.insert(code_.code_.end(), data.begin(), data.end());
  calls.release();
  return true;
}

bool RegCompiler::textComparison(ExprNode* left, ExprNode* right, int cc, int& reg) {
  CallTexts calls(*this);
  InText in(inText_, refText_, code_.code_);
  // Both sides texts (a number on either side compares as the general rules say).
  const size_t from = code_.code_.size(), members = code_.members_.size();
  std::vector<RegCode::Instr> data;
  if (!textOperand(left, true, data) || !textOperand(right, true, data) || !in.ok()) {
    code_.code_.resize(from);
    code_.members_.resize(members);
    return false;
  }
  reg = newReg();
  if (reg < 0) return false;
  emit(OP_STRFN, reg, (int)data.size(), SFN_COMPARE, cc);
  bool plain = true, whole = data.size() == 2;
  for (const RegCode::Instr& t : data) plain = plain && (t.op != OP_STXT || SlicedTextData(t));
  if (plain) code_.code_.back().w = whole ? PLAIN_WHOLE : PLAIN_SLICES;
  code_.code_.insert(code_.code_.end(), data.begin(), data.end());
  calls.release();
  return true;
}

bool RegCompiler::textual(ExprNode* e) {
  if (e->type() == EXPR_BINARY) {
    BinaryOp* b = static_cast<BinaryOp*>(e);
    return b->op() == BinaryOp::CAT ||
           (b->op() == BinaryOp::ADD && textual(b->left()) && textual(b->right()));
  }
  // A text operand: tried, and nothing it compiled kept.
  Attempt attempt(*this);
  std::vector<RegCode::Instr> data;
  return textOperand(e, true, data);
}

bool RegCompiler::stringResultCall(ExprNode* e, bool pure, int& reg) {
  int object = -1;
  Cid* c = e->type() == EXPR_CID ? static_cast<Cid*>(e) : memberCall(e, object);
  if (!c || !isCall(c)) return false;
  const size_t from = code_.code_.size(), members = code_.members_.size();
  unsigned char t;
  stringResult_ = true;
  pureCall_ = pure;
  const bool made = call(c, reg, t, false, object);
  stringResult_ = false;
  pureCall_ = false;
  if (!made || t != kTypeString) {
    code_.code_.resize(from);
    code_.members_.resize(members);
    return false;
  }
  return true;
}

bool RegCompiler::stringCall(ExprNode* e, int target) {
  const size_t from = code_.code_.size();
  int reg;
  if (!stringResultCall(e, false, reg)) return false;
  emit(OP_SMOVE, 0, reg, 0, target);
  fold(from, -1);
  return true;
}

bool RegCompiler::callText(ExprNode* e, RegCode::Instr& head) {
  int reg;
  if (callTexts_ >= kCallTexts || !stringResultCall(e, true, reg)) return false;
  head.d = STXT_CALL;
  head.slot = callTexts_++;
  emit(OP_SMOVEC, 0, reg, 0, head.slot);
  return true;
}

bool RegCompiler::concatenation(ExprNode* e, TextPiece* texts, int& count, const InlineScope* scope,
                                bool text) {
  const int op = e->type() == EXPR_BINARY ? static_cast<BinaryOp*>(e)->op() : -1;
  bool cat = op == BinaryOp::CAT;
  if (op == BinaryOp::ADD) {
    InScope in(scope_, scope);
    cat = textual(e);
  }
  if (cat)
    return concatenation(static_cast<BinaryOp*>(e)->left(), texts, count, scope) &&
           concatenation(static_cast<BinaryOp*>(e)->right(), texts, count, scope);
  if (scope && e->type() == EXPR_SID && static_cast<Sid*>(e)->bind == BIND_SLOT &&
      scope->type(static_cast<Sid*>(e)->slot) == kTypeString)
    // A String parameter of a call compiled in place: the texts of its argument.
    return concatenation(scope->arg(static_cast<Sid*>(e)->slot), texts, count, scope->outer, true);
  if (!scope && count < kMaxTexts) {
    const int from = count;
    const size_t code = code_.code_.size();
    if (const InlineScope* in = inlined(e)) {
      if (concatenation(in->value, texts, count, in) && compiles(texts + from, count - from)) return true;
      count = from;  // too many texts, or one that does not compile: the call is made
      code_.code_.resize(code);
    }
  }
  if (count >= kMaxTexts) return false;
  texts[count++] = TextPiece{e, scope, text};
  return true;
}

bool RegCompiler::compiles(const TextPiece* texts, int count) {
  Attempt attempt(*this);
  std::vector<RegCode::Instr> data;
  return textData(texts, count, data);
}

namespace {

// Whether the count texts of data (a store's) are ones RegPlainStore reads: two or more,
// each a whole String local or literal in its own case, a Chr, or an Integer or Long.
bool PlainTexts(const std::vector<RegCode::Instr>& data, int count) {
  bool plain = count >= 2;
  for (size_t i = 0; i < data.size() && plain; ++i) {
    const RegCode::Instr& t = data[i];
    if (t.op != OP_STXT) continue;  // an index's or an integer's register
    plain = t.b == SLICE_NONE && (t.d == STXT_NUMBER ? (t.slot == kTypeLong || t.slot == kTypeShort) && !t.a
                                  : t.d == STXT_CHR  ? t.w == CASE_KEEP
                                                     : t.d == STXT_RADIX || PlainTextData(t));
  }
  return plain;
}

}  // namespace

bool RegCompiler::textData(const TextPiece* texts, int count, std::vector<RegCode::Instr>& data) {
  for (int i = 0; i < count; ++i) {
    InScope in(scope_, texts[i].scope);
    const size_t d0 = data.size(), c0 = code_.code_.size(), m0 = code_.members_.size();
    if (textOperand(texts[i].e, true, data)) continue;
    if (texts[i].text) return false;
    // A typed number: its text.
    data.resize(d0);
    code_.code_.resize(c0);
    code_.members_.resize(m0);
    int reg;
    unsigned char t;
    if (!expr(texts[i].e, reg, t)) return false;
    data.push_back(MakeInstr(OP_STXT, STXT_NUMBER, 0, SLICE_NONE, t));
    data.push_back(MakeInstr(OP_SREG, 0, reg, 0, 0));
  }
  return true;
}

bool RegCompiler::textArgument(ExprNode* e, bool byRef, RegCode::Instr& arg, bool& pureOnly) {
  TextPiece texts[kMaxTexts];
  int count = 0;
  if (!concatenation(e, texts, count, scope_)) return false;
  // A variable or member given by reference is written back by the tree; so is an element,
  // unless the callee is pure (it never writes the parameter: nothing to write back).
  ExprNode* index;
  if (byRef && count == 1 && !e->isParenthesised()) {
    if (e->type() == EXPR_SID || e->type() == EXPR_MID) return false;
    if (StringArraySlot(frame_, e, index) >= 0) pureOnly = true;
  }
  std::vector<RegCode::Instr> data;
  if (!textData(texts, count, data)) return false;
  if (count == 1 && data[0].d == STXT_NUMBER) return false;  // a number converted, not concatenated
  std::vector<RegCode::Instr>& all = code_.argTexts_;
  arg = MakeInstr(OP_CARG, CARG_TEXT, 0, kTypeString, (int32_t)all.size(), kTypeString);
  arg.w = (unsigned char)count;
  all.insert(all.end(), data.begin(), data.end());
  return true;
}

bool RegCompiler::stringAssign(Assignment* a) {
  if (a->kind() > ASSIGN_LET) return false;
  int target = StringSlot(frame_, a->target());
  ExprNode* element = nullptr;
  if (target < 0 && (target = StringArraySlot(frame_, a->target(), element)) < 0) return false;
  return storeTexts(target, element, a->value(), nullptr);
}

bool RegCompiler::storeTexts(int target, ExprNode* element, ExprNode* value, const InlineScope* scope) {
  // A String parameter given by reference is the caller's variable: written in its cell as
  // the tree writes it, by an instruction that checks the cell's type (not OP_SMOVE).
  const bool byRef = !element && ByRefArgument(frame_, target);
  // The texts of the concatenation, in their order.
  const size_t from = code_.code_.size();
  TextPiece texts[kMaxTexts];
  int count = 0;
  if (!concatenation(value, texts, count, scope)) return false;
  if (count == 1 && !element && !byRef && !texts[0].scope && stringCall(texts[0].e, target)) return true;
  CallTexts calls(*this);
  InText in(inText_, refText_, code_.code_);
  std::vector<RegCode::Instr> data;
  if (element) {  // the index first, as the tree evaluates it
    int reg;
    unsigned char t;
    if (!expr(element, reg, t) || (t != kTypeShort && t != kTypeLong)) return false;
    data.push_back(MakeInstr(OP_SREG, 0, reg, 0, 0));
  }
  if (!textData(texts, count, data)) return false;
  if (!in.ok()) return false;
  if (element) {
    const int cache = held(target);
    emit(OP_SSTORE, count, (int)data.size(), cache >= 0 ? SSTORE_CACHED : SSTORE_ELEMENT,
         cache >= 0 ? cache : target);
    if (cache >= 0 && PlainTexts(data, count)) code_.code_.back().w = PLAIN_WHOLE;
    code_.code_.insert(code_.code_.end(), data.begin(), data.end());
    calls.release();
    fold(from, -1);
    return true;
  }
  const bool append = count >= 2 && !texts[0].scope && StringSlot(frame_, texts[0].e) == target;
  if (count == 1 && data.size() == 2 && data[0].d == STXT_CHR && data[0].w == CASE_KEEP) {
    emit(OP_SCHR, 0, data[1].a, 0, target);
  } else {
    const bool locals = append && count == 2 && data.size() == 2 && data[1].d == STXT_LOCAL &&
                        data[1].b == SLICE_NONE && data[1].w == CASE_KEEP;
    emit(OP_SSTORE, count, (int)data.size(),
         locals   ? SSTORE_APPEND_LOCAL
         : append ? SSTORE_APPEND
                  : 0,
         target);
    if (!append && PlainTexts(data, count)) code_.code_.back().w = PLAIN_WHOLE;
    if (!append && count == 1 && data[0].b != SLICE_NONE && SlicedTextData(data[0]))
      code_.code_.back().w = PLAIN_SLICES;
    code_.code_.insert(code_.code_.end(), data.begin(), data.end());
  }
  calls.release();
  fold(from, -1);
  return true;
}

// --- running -----------------------------------------------------------------------------

bool RegStringFunction(ValueCell* const* vars, const RegCode::Instr* p, Reg* r) {
  const RegCode::Instr* q = p + 1;
  Piece s, f;
  switch (p->b) {
    case SFN_LEN:
      if (!ReadText(vars, r, q, s)) return false;
      r[p->d].l = (int32_t)s.n;
      return true;
    case SFN_LEN_TEXTS: {
      Piece texts[kMaxTexts];
      size_t need;
      bool cased;
      if (!ReadTexts(vars, r, q, texts, p->slot, need, cased)) return false;  // (past the longest: the tree)
      r[p->d].l = (int32_t)need;
      return true;
    }
    case SFN_ASC:
      if (!ReadText(vars, r, q, s) || s.n == 0) return false;
      r[p->d].l = (unsigned char)s.p[0];
      return true;
    case SFN_COMPARE: {
      if (!ReadText(vars, r, q, s) || !ReadText(vars, r, q, f)) return false;
      r[p->d].l = ComparisonHolds(p->slot, ComparePieces(s, f)) ? -1 : 0;
      return true;
    }
    default: {
      int32_t start = 1;
      if (p->b == SFN_INSTR_START) {
        start = r[q++->a].l;
        if (start < 1) return false;
      }
      if (!ReadText(vars, r, q, s) || !ReadText(vars, r, q, f)) return false;
      r[p->d].l = FindBytes(s.p, s.n, f.p, f.n, (size_t)start);
      return true;
    }
  }
}

bool RegChrStore(ValueCell* dst, int32_t v) {
  if (dst->type != kTypeString || v < 0 || v > 255) return false;
  ValStringRep* rep = ValStringRep::Shared(&kBytes[v], 1);
  if (dst->str != rep) dst->setString(rep);
  return true;
}

namespace {

// Copies the texts one after another from w.
void CopyTexts(char* w, const Piece* texts, int count) {
  for (int i = 0; i < count; ++i) {
    CopyCased(w, texts[i].p, texts[i].n, texts[i].letters);
    w += texts[i].n;
  }
}

// The shared text of the texts' one byte (or none).
ValStringRep* SharedText(const Piece* texts, int count, size_t need) {
  char c = 0;
  for (int i = 0; i < count; ++i)
    if (texts[i].n) CopyCased(&c, texts[i].p, 1, texts[i].letters);
  return ValStringRep::Shared(&c, need);
}

// A new text of the texts with room for capacity bytes, its count taken; null when there
// is no memory for it.
ValStringRep* MakeText(const Piece* texts, int count, size_t need, size_t capacity) {
  ValStringRep* made;
  if (g_spareCount && capacity <= ValStringRep::kInlineCapacity) {  // (its count is the one taken)
    made = g_spareTexts[--g_spareCount];
    CopyTexts(made->refillInPlace(need), texts, count);
    return made;
  }
  try {
    made = ValStringRep::makeUninitialized(need, capacity);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  CopyTexts(made->buffer(), texts, count);
  made->ref();
  return made;
}

}  // namespace

ValStringRep* RegArgumentText(ValueCell* const* vars, const Reg* r, const RegCode::Instr* q, int count) {
  Piece texts[kMaxTexts];
  size_t need;
  bool cased;
  if (!ReadTexts(vars, r, q, texts, count, need, cased)) return nullptr;
  ValStringRep* text;
  if (count == 1 && texts[0].whole && !cased && texts[0].rep)
    text = texts[0].rep;  // shared, as the tree passes it
  else if (need <= 1)
    text = SharedText(texts, count, need);
  else
    return MakeText(texts, count, need, need);
  return ShareArgument(text);
}

ValStringRep* ShareArgumentCopy(ValStringRep* s) {
  try {
    return ValStringRep::Share(s);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

bool RegElementStore(ValueCell* const* vars, const RegCode::Instr* p, Reg* r) {
  const RegCode::Instr* q = p + 1;
  ValStringRep** at;
  const int32_t i = r[q++->a].l;
  if (!(p->b == SSTORE_CACHED ? CachedElement(r, p->slot, i, at) : StringElement(*vars[p->slot], i, at)))
    return false;
  Piece texts[kMaxTexts];
  const int count = p->d;
  size_t need;
  bool cased;
  if (!ReadTexts(vars, r, q, texts, count, need, cased)) return false;
  ValStringRep* old = *at;
  const bool share = count == 1 && texts[0].whole && !cased;  // as the tree shares it
  if (!share && need > 1 && old && old->count() == 1 && need <= old->capacity()) {
    // The element's own text, written over when no text is read from it.
    bool reads = false;
    for (int i = 0; i < count; ++i) reads = reads || texts[i].rep == old;
    if (!reads) {
      CopyTexts(old->refillInPlace(need), texts, count);
      return true;
    }
  }
  ValStringRep* made;
  if (share) {
    made = texts[0].rep ? ValStringRep::Share(texts[0].rep) : nullptr;
  } else if (need <= 1) {
    made = ValStringRep::Share(SharedText(texts, count, need));
  } else if (!(made = MakeText(texts, count, need, need))) {
    return false;
  }
  *at = made;
  if (old) LetTextGo(old);
  return true;
}

bool RegPlainStore(ValueCell* const* vars, const RegCode::Instr* p, const Reg* r) {
  const RegCode::Instr* q = p + 1;
  ValStringRep* h;
  if (p->b == SSTORE_CACHED) {
    ValStringRep** element;
    if (!CachedElement(r, p->slot, r[q++->a].l, element)) return false;
    h = *element;
  } else {
    ValueCell* const dst = vars[p->slot];
    if (dst->type != kTypeString) return false;
    h = dst->str;
  }
  if (!h || h->count() != 1) return false;
  const char* at[kMaxTexts];
  size_t len[kMaxTexts];
  char digits[kMaxTexts][12];
  size_t need = 0;
  const int count = p->d;
  for (int i = 0; i < count; ++i, ++q) {
    if (q->d == STXT_NUMBER) {
      at[i] = digits[i];
      len[i] = LongText(r[(++q)->a].l, digits[i]);
    } else if (q->d == STXT_RADIX) {
      const int32_t v = r[(q + 1)->a].l;
      at[i] = digits[i];
      len[i] = RadixText(q->slot == kTypeShort ? (uint16_t)v : (uint32_t)v, q->a, digits[i]);
      ++q;
    } else if (q->d == STXT_CHR) {
      const int32_t v = r[(++q)->a].l;
      if (v < 0 || v > 255) return false;  // (the tree's error)
      at[i] = &kBytes[v];
      len[i] = 1;
    } else if (!PlainText(vars, *q, at[i], len[i]) || at[i] == h->c_str()) {
      return false;  // (the target read: a new text)
    }
    need += len[i];
  }
  // (One byte or none: the shared text, as RegStringStore stores it.)
  if (need <= 1 || need > h->capacity()) return false;
  char* w = h->refillInPlace(need);
  for (int i = 0; i < count; ++i) {
    CopyBytes(w, at[i], len[i]);
    w += len[i];
  }
  return true;
}

bool RegStringStore(ValueCell* const* vars, const RegCode::Instr* p, Reg* r) {
  ValueCell* const dst = vars[p->slot];
  if (dst->type != kTypeString) return false;
  ValStringRep* h = dst->str;
  if ((p->b == SSTORE_APPEND || p->b == SSTORE_APPEND_LOCAL) && p->d == 2 && h && h->count() == 1) {
    // "s = s & text" (the loop's usual way to build a text) onto the end of a text nobody
    // else holds, when it has room: the one text read, then copied.
    const RegCode::Instr* q = p + 2;
    Piece t;
    if (!ReadText(vars, r, q, t)) return false;
    if (h->growInPlace(h->length() + t.n)) {
      CopyCased(h->extendInPlace(t.n), t.p, t.n, t.letters);
      return true;
    }
  }
  Piece texts[kMaxTexts];
  const int count = p->d;
  size_t need;
  bool cased;
  if (!ReadTexts(vars, r, p + 1, texts, count, need, cased)) return false;
  if (count == 1 && texts[0].whole && !cased) {
    dst->setString(texts[0].rep);  // shared, as the tree's assignment shares it
    return true;
  }
  const bool append = p->b == SSTORE_APPEND || p->b == SSTORE_APPEND_LOCAL;
  // Nobody else sees the target's text and it has room (appending grows it in place when
  // it can).
  const bool own = h && h->count() == 1 && (append ? h->growInPlace(need) : need <= h->capacity());
  if (append && own && texts[0].whole) {
    // Onto the end of the target's text. A text that is (part of) the target itself is
    // read from bytes before the old end, which appending leaves alone.
    CopyTexts(h->extendInPlace(need - texts[0].n), texts + 1, count - 1);
    return true;
  }
  if (need <= 1 && !append) {
    dst->setString(SharedText(texts, count, need));
    return true;
  }
  if (own && !append) {
    // The target's text is written over from the start when no text is read from it.
    bool reads = false;
    for (int i = 0; i < count; ++i) reads = reads || texts[i].rep == h;
    if (!reads) {
      CopyTexts(h->refillInPlace(need), texts, count);
      return true;
    }
  }
  ValStringRep* made = MakeText(texts, count, need, append ? need + need / 2 + 16 : need);
  if (!made) return false;
  // The old text goes only now: the texts may have been in it.
  ValStringRep* old = dst->str;
  dst->str = made;
  if (old) LetTextGo(old);
  return true;
}
