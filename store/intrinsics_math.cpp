// Built-in functions: bounds, IIf, mathematics, colours, Rnd.
#include "store/intrinsics.h"

#include <cmath>
#include <cstring>
#include <ostream>

#include "interp.h"
#include "store/field_array.h"

// --- IntrinsicNode -------------------------------------------------------------------------

IntrinsicNode::IntrinsicNode(int fn, ExprNode* a, ExprNode* b, ExprNode* c, ExprNode* d)
    : ExprNode(EXPR_INTRINSIC), fn_(fn), args_{a, b, c, d} {}

// The node owns its argument nodes. Unused slots are null, which delete accepts.
IntrinsicNode::~IntrinsicNode() {
  for (ExprNode* a : args_) delete a;
}

// Counts up to the first null slot, so arguments have to fill the slots from the left: a gap would
// hide the ones after it here and in printCall.
int IntrinsicNode::argCount() const {
  int n = 0;
  while (n < 4 && args_[n]) ++n;
  return n;
}

void IntrinsicNode::link(LinkScope& scope) {
  for (ExprNode* a : args_)
    if (a) a->link(scope);
}

void IntrinsicNode::printCall(std::ostream& os, const ProcCode* names, const char* name) const {
  printOpen(os);
  os << name << '(';
  for (int i = 0; i < 4 && args_[i]; ++i) {
    if (i) os << ", ";
    args_[i]->print(os, names);
  }
  os << ')';
  printClose(os);
}

// --- LBound / UBound -------------------------------------------------------------------------

IntrBound::IntrBound(int type, ExprNode* array, ExprNode* dim) : IntrinsicNode(type, array, dim) {}

void IntrBound::eval(StackFrame& frame, ValueCell& out) {
  ValueCellVar a;
  args_[0]->eval(frame, a.c);
  // The array data is borrowed from the cell, so a has to stay in scope until the bound has been
  // read.
  ArrayData* d = CellArray(a.c);
  if (!d) throw TypeMismatch(fn_ == BOUND_UPPER ? "UBound" : "LBound");
  int dim = 1;
  if (args_[1]) {
    ValueCellVar c;
    args_[1]->eval(frame, c.c);
    dim = CellToLong(c.c);
  }
  // Dimensions count from 1, the bounds vector from 0. An array without bounds fails even for the
  // default dimension 1, since its range is then 1 to 0.
  if (dim < 1 || dim > (int)d->bounds().size())
    throw RangeError(kMsgIndexOutOfRange, 1, (long)d->bounds().size(), dim);
  const ArrayBound& b = d->bounds()[(size_t)dim - 1];
  out.setLong(fn_ == BOUND_UPPER ? b.upper : b.lower);
}

void IntrBound::print(std::ostream& os, const ProcCode* names) const {
  printCall(os, names, fn_ == BOUND_UPPER ? "UBound" : "LBound");
}

// --- IIf --------------------------------------------------------------------------------------

IntrIIf::IntrIIf(ExprNode* cond, ExprNode* a, ExprNode* b) : IntrinsicNode(0, cond, a, b) {}

void IntrIIf::eval(StackFrame& frame, ValueCell& out) {
  ValueCellVar c;
  args_[0]->eval(frame, c.c);
  // Only the chosen branch is evaluated, so errors and side effects of the other one do not occur.
  args_[CellIsTrue(c.c) ? 1 : 2]->eval(frame, out);
}

void IntrIIf::print(std::ostream& os, const ProcCode* names) const { printCall(os, names, "IIf"); }

// --- mathematics --------------------------------------------------------------------------------

namespace {

// Indexed by fn_, so the order has to follow the MATH_ constants. Entry 0 is a filler.
const char* const kMathNames[] = {"?",   "Abs", "Atn", "Cos", "Exp", "Fix", "Int",
                                  "Log", "Rnd", "Sgn", "Sin", "Sqr", "Tan"};

// The generator of Rnd: a 24-bit linear congruential sequence, so that a seed repeats
// its numbers.
uint32_t g_rnd = 0x50000;
// The last number drawn, which Rnd(0) repeats. Before the first draw that is 0.
float g_last = 0;

float NextRnd() {
  // The product may wrap at 32 bits without harm, because only the low 24 bits are kept.
  g_rnd = (g_rnd * 0x43FD43FDu + 0xC39EC3u) & 0xFFFFFFu;
  // Dividing by 2^24 gives a number from 0 up to but not including 1. A float holds 24 significant
  // bits, so even the largest state, 16777215, does not round up to 1.
  g_last = (float)g_rnd / 16777216.0f;
  return g_last;
}

// Turns a NaN or infinite result into a run-time error, so that neither reaches a cell.
double Checked(double v, const char* what) {
  if (std::isnan(v)) throw FPException(kMsgFPInvalid);
  if (std::isinf(v)) throw FPException(kMsgFPOverflow);
  (void)what;
  return v;
}

}  // namespace

void RndSeed(double seed) {
  uint32_t bits;
  float f = (float)seed;
  memcpy(&bits, &f, sizeof bits);
  g_rnd = ((bits & 0xFFFFFFu) ^ (bits >> 8)) & 0xFFFFFFu;
}

// Zero repeats the last number; a negative argument reseeds first, so the same one gives the same
// number each time; a positive or absent one just draws the next.
float RndNext(double arg, bool hasArg) {
  if (hasArg && arg == 0) return g_last;
  if (hasArg && arg < 0) RndSeed(arg);
  return NextRnd();
}

IntrMath::IntrMath(int type, ExprNode* e) : IntrinsicNode(type, e) {}

void IntrMath::eval(StackFrame& frame, ValueCell& out) {
  ValueCellVar a;
  if (fn_ == MATH_RND) {
    double arg = 1;
    if (args_[0]) {
      args_[0]->eval(frame, a.c);
      arg = CellToDouble(a.c);
    }
    out.setFloat(RndNext(arg, args_[0] != nullptr));
    return;
  }
  args_[0]->eval(frame, a.c);
  const unsigned char t = a.c.type;
  switch (fn_) {
    case MATH_ABS:  // Abs keeps the type
      if (t == kTypeShort || t == kTypeLong || t == kTypeFloat || t == kTypeDouble || t == kTypeCurrency) {
        ValueCellVar zero;
        zero.c.setShort(0);
        // Comparing and negating the cell itself avoids a detour through double, which would lose
        // the type.
        if (CellCompare(a.c, zero.c) < 0)
          CellNegate(out, a.c);
        else
          out.copyFrom(a.c);
        return;
      }
      out.setDouble(std::fabs(CellToDouble(a.c)));
      return;
    case MATH_FIX:  // Fix: toward zero
    case MATH_INT:  // Int: toward minus infinity
      if (t == kTypeShort || t == kTypeLong) {
        out.copyFrom(a.c);
        return;
      }
      if (t == kTypeCurrency) {
        // Integer division drops the fraction toward zero, which is already the answer for Fix.
        // For -2.5, q stands for -2, which is greater than r, so Int takes off one more whole unit
        // and gives -3.
        int64_t r = a.c.cy, q = r / Currency::kScale * Currency::kScale;
        if (fn_ == MATH_INT && q > r) q -= Currency::kScale;
        out.setCurrency(Currency::fromRaw(q));
        return;
      }
      {
        double d = CellToDouble(a.c);
        d = fn_ == MATH_FIX ? std::trunc(d) : std::floor(d);
        // A Float argument gives a Float back; the types not handled above, such as strings, give
        // a Double.
        if (t == kTypeFloat)
          out.setFloat((float)d);
        else
          out.setDouble(d);
      }
      return;
    case MATH_SGN: {  // Sgn
      ValueCellVar zero;
      zero.c.setShort(0);
      // Whatever CellCompare returns against zero is the result.
      out.setShort((int16_t)CellCompare(a.c, zero.c));
      return;
    }
    default:
      break;
  }
  // The remaining functions work in double and return a Double whatever the argument's type.
  double d = CellToDouble(a.c);
  switch (fn_) {
    case MATH_ATN:
    case MATH_COS:
    case MATH_SIN:
      d = ElementaryFunction(fn_, d);
      break;
    case MATH_EXP:
    case MATH_TAN:
      d = Checked(ElementaryFunction(fn_, d), fn_ == MATH_EXP ? "Exp" : "Tan");
      break;
    case MATH_LOG:
      // Zero is refused as well, as its logarithm is minus infinity.
      if (d <= 0) throw FPException(kMsgFPInvalid);
      d = ElementaryFunction(fn_, d);
      break;
    case MATH_SQR:
      if (d < 0) throw FPException(kMsgFPInvalid);
      d = std::sqrt(d);
      break;
    default:
      throw StoreException("Unknown mathematical function.");
  }
  out.setDouble(d);
}

void IntrMath::print(std::ostream& os, const ProcCode* names) const {
  // Without an argument Rnd is printed bare; printCall would add empty parentheses.
  if (fn_ == MATH_RND && !args_[0]) {
    os << "Rnd";
    return;
  }
  printCall(os, names, fn_ >= 1 && fn_ <= 12 ? kMathNames[fn_] : "?");
}

// --- colours ----------------------------------------------------------------------------------------

IntrColor::IntrColor(int type, ExprNode* a, ExprNode* b, ExprNode* c) : IntrinsicNode(type, a, b, c) {}

void IntrColor::eval(StackFrame& frame, ValueCell& out) {
  // Same layout as the RGB result below, with red in the low byte: entry 4 is 0x000080, equal to
  // RGB(128, 0, 0).
  static const int32_t kQB[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                  0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                  0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  ValueCellVar c;
  if (fn_ == COLOR_QBCOLOR) {
    args_[0]->eval(frame, c.c);
    int32_t n = CellToLong(c.c);
    if (n < 0 || n > 15) throw RangeError(kMsgValueOutOfRange, 0, 15, n);
    out.setLong(kQB[n]);
    return;
  }
  int32_t rgb[3];
  for (int i = 0; i < 3; ++i) {
    args_[i]->eval(frame, c.c);
    int32_t v = CellToLong(c.c);
    // Out-of-range parts are clamped instead of raising an error, which also keeps them from
    // spilling into the neighbouring byte. RGB(300, -5, 16) becomes 255, 0, 16 and gives 255 +
    // 65536 * 16 = 1048831.
    rgb[i] = v < 0 ? 0 : v > 255 ? 255 : v;
  }
  out.setLong(rgb[0] + 256 * rgb[1] + 65536 * rgb[2]);
}

void IntrColor::print(std::ostream& os, const ProcCode* names) const {
  printCall(os, names, fn_ == COLOR_QBCOLOR ? "QBColor" : "RGB");
}
