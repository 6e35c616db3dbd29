// Strings in typed loop code.
//
// Len, InStr (without a compare argument) and Asc of texts, and comparisons of two texts,
// compile to one OP_STRFN instruction, and an assignment "s = text & text ..." to a
// String local or to an element of a one-dimensional String array local to one OP_SSTORE,
// when each text is a String local, an element of such an array, a literal,
// Left/Right/Mid of one of those with integer arguments, or (in a concatenation or a
// comparison) Chr of an integer or UCase or LCase of a text, or (in a concatenation) a
// typed number, whose text is made as the tree makes it. The integer arguments are
// evaluated into registers first; the instruction then reads the texts in place, so
// nothing is copied to search, compare or measure a slice. A String local is read from
// its cell (such locals are never held in registers), and only when it holds a string;
// anything the plain run cannot do (another type in the cell, an argument or index out
// of range, a length past the limit, no memory) abandons the unit before it has changed
// anything, and the tree then gives the general rules and raises the error with its
// usual text.
//
// Layout: the instruction (OP_STRFN: d result register, b the function; OP_SSTORE: slot
// the target's frame slot, d the number of texts, b an SSTORE_ kind) with a counting the
// data instructions after it: per text one OP_STXT (d its kind, b its slice, slot the
// local's frame slot, k the literal's rep) followed by one OP_SREG per integer argument
// (a its register; an element's index first). OP_STRFN's data may start with the OP_SREG
// of InStr's start. "s = Chr(n)" alone is OP_SCHR (slot the target, a the register of
// n), with no data: the shared one-byte text is stored.
//
// An assignment whose first text is the target appends to the target's own text in place
// when nothing else holds it and it has room; a text made for such an assignment gets
// room to grow (a long one grows where it is), so a loop building a string does not copy
// it at every step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "copybytes.h"
#include "regcode.h"
#include "regcompiler.h"

// STXT_NUMBER: a number's text in a concatenation (slot its type, its register the first
// data; a 1: Str's, after a blank unless negative; b a slice of Str's, its arguments after).
// STXT_CACHED: an element as STXT_ELEMENT, of an array loop code holds a cache of (slot the
// cache's first register).
// STXT_REPEAT: Space or String, a byte repeated (the count's register the first data, the
// byte's code the second).
// STXT_RADIX: Hex (a 4) or Oct (a 3) of an Integer or Long, or of a number rounded to a Long
// (slot its type, its register the first data).
enum StringTextKind : unsigned char {
  STXT_LOCAL,
  STXT_LITERAL,
  STXT_CHR,
  STXT_ELEMENT,
  STXT_NUMBER,
  STXT_CACHED,
  STXT_CALL,  // a call text (slot: its cell in g_callTexts)
  STXT_REPEAT,
  STXT_RADIX
};

// The digits of v in base 2^shift (16 or 8), upper case, into buf (12 bytes); their count.
// Hex and Oct give them for an Integer's 16 bits and for any other number's 32.
size_t RadixText(uint32_t v, unsigned shift, char* buf);
// The cells of the call texts (OP_SMOVEC): a statement's texts hold few of them at once.
// Nothing else runs between a call text's call and the instruction that reads it but pure
// callees, which make none: one set serves every code.
enum { kCallTexts = 4 };
extern ValueCell g_callTexts[kCallTexts];
// Lets every call text go (a unit that failed, or an error, left them).
void ClearCallTexts();
// Short texts nobody holds any more, kept for the next texts a concatenation makes (a
// loop assigning a String Function's result, or reading call texts, lets the old texts go
// and the next calls make new ones of the same sizes). They live only while typed code
// runs: RegCode::exec lets them go when it returns, so nothing is kept between runs.
enum { kSpareTexts = 4 };
extern ValStringRep* g_spareTexts[kSpareTexts];
extern int g_spareCount;
// Lets the text of a count held go: among the spares when it is short and that count was
// its only one.
inline void LetTextGo(ValStringRep* s) {
  if (g_spareCount < kSpareTexts && s->spareable())
    g_spareTexts[g_spareCount++] = s;
  else
    s->unrefText();
}
// The String in cell c let go (LetTextGo); c empty.
inline void LetCellTextGo(ValueCell& c) {
  if (c.type == kTypeString && c.str) {
    c.type = kTypeNone;
    LetTextGo(c.str);
  } else {
    c.clear();
  }
}
inline void DropSpareTexts() {
  while (g_spareCount) g_spareTexts[--g_spareCount]->unrefText();
}
// (LTrim, RTrim and Trim give a slice too: the text without its leading or trailing blanks.)
enum StringSliceKind : unsigned char {
  SLICE_NONE,
  SLICE_LEFT,
  SLICE_RIGHT,
  SLICE_MID,
  SLICE_MID_LENGTH,
  SLICE_LTRIM,
  SLICE_RTRIM,
  SLICE_TRIM
};
// SFN_COMPARE: the instruction's slot is the comparison (0 =, 1 <>, 2 >, 3 <, 4 >=, 5 <=).
// SFN_LEN_TEXTS: Len of a concatenation of slot texts.
enum StringFnKind : unsigned char {
  SFN_LEN = 1,
  SFN_ASC,
  SFN_INSTR,
  SFN_INSTR_START,
  SFN_COMPARE,
  SFN_LEN_TEXTS
};
// How a text of a concatenation is copied (its OP_STXT's w): UCase and LCase of a text.
enum StringCaseKind : unsigned char { CASE_KEEP, CASE_UPPER, CASE_LOWER };

// -1, 0 or 1 as the bytes a (an of them) sort before, with or after the bytes b, unsigned,
// a shorter text first when one starts the other.
inline int CompareBytes(const char* a, size_t an, const char* b, size_t bn) {
  const size_t n = an < bn ? an : bn;
  // The C library's memcmp is a call away (and slow to reach under Wine): most texts
  // compared in loops are short.
  if (n > 16) {
    const int c = std::memcmp(a, b, n);
    if (c) return c < 0 ? -1 : 1;
  } else {
    for (size_t i = 0; i < n; ++i)
      if (a[i] != b[i]) return (unsigned char)a[i] < (unsigned char)b[i] ? -1 : 1;
  }
  return an < bn ? -1 : an > bn ? 1 : 0;
}
// Whether comparison op (an SFN_COMPARE's slot: =, <>, >, <, >=, <=) holds for the order c
// (CompareBytes).
inline bool ComparisonHolds(int op, int c) {
  static const bool kHolds[6][3] = {// less, equal, greater
                                    {false, true, false}, {true, false, true}, {false, false, true},
                                    {true, false, false}, {false, true, true}, {true, true, false}};
  return kHolds[op][c + 1];
}
// The slice kind b (a StringSliceKind) of the n bytes at p, its integer arguments read from
// the registers of the OP_SREGs at q (q moves past them): p and n become the slice's, whole
// whether it is all of them. false: an argument out of range (the tree raises the error).
__attribute__((always_inline)) inline bool SliceBytes(unsigned char b, const Reg* r, const RegCode::Instr*& q,
                                                      const char*& p, size_t& n, bool& whole) {
  whole = true;
  if (b == SLICE_NONE) return true;
  if (b >= SLICE_LTRIM) {  // blanks only, as the tree trims
    size_t from = 0, to = n;
    if (b != SLICE_RTRIM)
      while (from < to && p[from] == ' ') ++from;
    if (b != SLICE_LTRIM)
      while (to > from && p[to - 1] == ' ') --to;
    whole = from == 0 && to == n;
    p += from;
    n = to - from;
    return true;
  }
  if (b == SLICE_LEFT || b == SLICE_RIGHT) {
    const int32_t k = r[q++->a].l;
    if (k < 0) return false;
    const size_t m = (size_t)k < n ? (size_t)k : n;
    if (b == SLICE_RIGHT) p += n - m;
    whole = m == n;
    n = m;
    return true;
  }
  // Mid(s, start[, length])
  const int32_t start = r[q++->a].l;
  if (start < 1) return false;
  const size_t from = (size_t)start - 1 < n ? (size_t)start - 1 : n;
  size_t m = n - from;
  if (b == SLICE_MID_LENGTH) {
    const int32_t k = r[q++->a].l;
    if (k < 0) return false;
    if ((size_t)k < m) m = (size_t)k;
  }
  whole = m == n;
  p += from;
  n = m;
  return true;
}
// An OP_STRFN whose texts are String locals, literals or elements of cached arrays in their
// own case runs in the dispatch loop (its usual uses in a loop: a test, a length), as its w says.
// An OP_SSTORE marked PLAIN_WHOLE assigns to a local or a cached element texts each of
// which is a whole String local, a literal, a Chr or an integer (RegPlainStore tries it
// first); one marked PLAIN_SLICES assigns one slice of such a text or of an element
// (RegSliceStore tries it first).
enum StringFnPlain : unsigned char {
  PLAIN_NONE,    // the general way (RegStringFunction)
  PLAIN_WHOLE,   // a comparison of two whole texts (PlainText reads each)
  PLAIN_SLICES,  // a comparison, one text or both a slice (SlicedText)
  PLAIN_LENGTH,  // Len of one text, maybe a slice (SlicedText)
  PLAIN_ASC      // Asc of one such text
};
// Whether the text data t (an OP_STXT) is of a local or a literal, in its own case.
inline bool PlainTextData(const RegCode::Instr& t) {
  return (t.d == STXT_LOCAL || t.d == STXT_LITERAL) && t.w == CASE_KEEP;
}
// The bytes of a whole text; false: the local holds no String (the unit then runs as a
// tree).
__attribute__((always_inline)) inline bool PlainText(ValueCell* const* vars, const RegCode::Instr& in,
                                                     const char*& p, size_t& n) {
  if (in.d == STXT_LITERAL) {
    const ValStringRep* t = InstrPtr<ValStringRep>(in);
    p = t->c_str();
    n = t->length();
    return true;
  }
  const ValueCell* c = vars[in.slot];
  if (c->type != kTypeString) return false;
  p = c->text();
  n = c->textLength();
  return true;
}
// Whether the text data t is of a local, a literal or an element of a cached array, in its
// own case, maybe sliced (SlicedText reads it).
inline bool SlicedTextData(const RegCode::Instr& t) {
  return t.op == OP_STXT && (PlainTextData(t) || (t.d == STXT_CACHED && t.w == CASE_KEEP));
}
// The element i of the String array whose cache starts at register cache (as
// RegCode::loadArrays makes it: no usable array has no elements).
__attribute__((always_inline)) inline bool CachedElement(const Reg* r, int cache, int32_t i,
                                                         ValStringRep**& at) {
  const Reg& bd = r[cache + 1];
  const uint32_t k = (uint32_t)i - (uint32_t)bd.bounds.lower;
  if (k >= bd.bounds.count) return false;
  at = static_cast<ValStringRep**>(r[cache].p) + k;
  return true;
}
// The bytes of a text whose data starts at q, whole or sliced (q moves past its data);
// false as PlainText, or an element's index or a slice's argument is out of range.
__attribute__((always_inline)) inline bool SlicedText(ValueCell* const* vars, const Reg* r,
                                                      const RegCode::Instr*& q, const char*& p, size_t& n) {
  const RegCode::Instr& in = *q++;
  bool whole;
  if (in.d == STXT_CACHED) {
    ValStringRep** at;
    if (!CachedElement(r, in.slot, r[q++->a].l, at)) return false;
    p = *at ? (*at)->c_str() : "";
    n = *at ? (*at)->length() : 0;
  } else if (!PlainText(vars, in, p, n)) {
    return false;
  }
  return SliceBytes(in.b, r, q, p, n, whole);
}

// A PLAIN_SLICES OP_SSTORE of a slice of no byte or one, the usual slice of a loop that
// reads a text a character at a time: the target gets the shared text of it. false: the
// general way (nothing done).
__attribute__((always_inline)) inline bool RegSliceStore(ValueCell* const* vars, const RegCode::Instr* p,
                                                         const Reg* r) {
  ValueCell* const dst = vars[p->slot];
  const RegCode::Instr* q = p + 1;
  const char* a;
  size_t n;
  if (dst->type != kTypeString || !SlicedText(vars, r, q, a, n) || n > 1) return false;
  ValStringRep* const t = ValStringRep::Shared(a, n);
  if (dst->str != t) dst->setString(t);
  return true;
}

// Runs the OP_STRFN or OP_SSTORE at p with the registers r on the frame slots vars; false:
// nothing was done, the unit must run as a tree.
bool RegStringFunction(ValueCell* const* vars, const RegCode::Instr* p, Reg* r);
bool RegStringStore(ValueCell* const* vars, const RegCode::Instr* p, Reg* r);
// A plain OP_SSTORE (PLAIN_WHOLE) written over the target's own text (a local's or a cached
// element's), the usual case in a loop: false when that cannot be done so (RegStringStore or
// RegElementStore then does it), nothing done.
bool RegPlainStore(ValueCell* const* vars, const RegCode::Instr* p, const Reg* r);
// OP_SSTORE into an element (SSTORE_ELEMENT, SSTORE_CACHED): a new text (or a share of the
// one text assigned), the old one let go only after the texts, which may be in it, were
// read; an element whose text is its own is written over when no text is read from it.
bool RegElementStore(ValueCell* const* vars, const RegCode::Instr* p, Reg* r);
// OP_SSTORE's b: 0 a String local's plain assignment; SSTORE_APPEND when the first text
// is the target itself, SSTORE_APPEND_LOCAL when that assignment is "s = s & t" of two
// String locals; SSTORE_ELEMENT when the target is element i of the one-dimensional
// String array local slot (i's register the first data, an OP_SREG before the texts);
// SSTORE_CACHED the same of an array reached through its cache (slot its first register).
enum { SSTORE_APPEND = 1, SSTORE_APPEND_LOCAL = 2, SSTORE_ELEMENT = 3, SSTORE_CACHED = 4 };
// "s = s & t" when s's text is its own and has room: t's bytes go onto its end
// (t may be s: its old bytes stay where they are). false: the general way.
inline bool RegAppendLocal(ValueCell* const* vars, const RegCode::Instr* p) {
  ValueCell* dst = vars[p->slot];
  const ValueCell* src = vars[p[2].slot];
  ValStringRep* h = dst->str;
  if (dst->type != kTypeString || src->type != kTypeString || !h || h->count() != 1) return false;
  const size_t n = src->textLength();
  if (h->length() + n > h->capacity()) return false;
  CopyBytes(h->extendInPlace(n), src->text(), n);
  return true;
}
// OP_SCHR: the String local dst := Chr(v); false as above (v is not a byte, or dst no
// longer holds a String).
bool RegChrStore(ValueCell* dst, int32_t v);

// A copy of the text s with one count (s's count is full); null when there is no memory.
ValStringRep* ShareArgumentCopy(ValStringRep* s);
// A share of text s for a call's argument (null: no memory for the copy that a text shared
// by the most counts needs).
inline ValStringRep* ShareArgument(ValStringRep* s) {
  if (!s->countFull()) {
    s->ref();
    return s;
  }
  return ShareArgumentCopy(s);
}
// A cell's own count of the text s it was lent, into out: a share of s, or none for the
// null text (a String never assigned, read as ""), which holds no count. false: no memory
// for the copy a text shared by the most counts needs (out null then).
inline bool ShareLentText(ValStringRep* s, ValStringRep*& out) {
  out = nullptr;
  return !s || (out = ShareArgument(s)) != nullptr;
}
// The text of a call's String argument made of count texts (their data at q, as a string
// instruction's), with one count; null when a text cannot be read as the plain run reads
// it, or there is no memory.
ValStringRep* RegArgumentText(ValueCell* const* vars, const Reg* r, const RegCode::Instr* q, int count);

// The position (1-based) of the bytes f in the bytes s at or after start (1-based), 0 when
// absent or start is past the end of s plus one; an empty f is found at start.
int32_t FindBytes(const char* s, size_t sn, const char* f, size_t fn, size_t start);
