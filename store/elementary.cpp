// The run time's elementary functions: ours (elementary.h) as numeric.h exports them, and
// the C run-time library's behind the rest and past our functions' ranges.
#include "elementary.h"

#include <windows.h>

#include "interp.h"
#include "store/numeric.h"

namespace {

// The C run-time library's sine, cosine, exponential, logarithm and power (msvcrt.dll, on
// which the program runs anyway). The C++ library's own are x87 code in this build, two to
// five times slower and no more exact; one the run-time library lacks stays theirs.
struct RuntimeMath {
  using Unary = double (*)(double);
  using Binary = double (*)(double, double);
  Unary cos, sin, exp, log;
  Binary pow;

  RuntimeMath() {
    const HMODULE crt = GetModuleHandleA("msvcrt.dll");
    auto find = [crt](const char* name, auto own) {
      const FARPROC f = crt ? GetProcAddress(crt, name) : nullptr;
      return f ? reinterpret_cast<decltype(own)>(reinterpret_cast<void (*)()>(f)) : own;
    };
    cos = find("cos", static_cast<Unary>(std::cos));
    sin = find("sin", static_cast<Unary>(std::sin));
    exp = find("exp", static_cast<Unary>(std::exp));
    log = find("log", static_cast<Unary>(std::log));
    pow = find("pow", static_cast<Binary>(std::pow));
  }
};

const RuntimeMath& Crt() {
  static const RuntimeMath math;
  return math;
}

}  // namespace

double elementary::Runtime(int fn, double x) {
  switch (fn) {
    case MATH_COS:
      return Crt().cos(x);
    case MATH_EXP:
      return Crt().exp(x);
    case MATH_LOG:
      return Crt().log(x);
    default:
      return Crt().sin(x);
  }
}

double SineOf(double x) { return elementary::Sine(x); }
double CosineOf(double x) { return elementary::Cosine(x); }
double ArctanOf(double x) { return elementary::Atan(x); }
double ExpOf(double x) { return elementary::Exp(x); }
double LogOf(double x) { return elementary::Log(x); }
double DoublePower(double a, double b) { return PowerOf(a, b); }

double ElementaryFunction(int fn, double x) {
  switch (fn) {
    case MATH_SIN:
      return elementary::Sine(x);
    case MATH_COS:
      return elementary::Cosine(x);
    case MATH_ATN:
      return elementary::Atan(x);
    case MATH_EXP:
      return elementary::Exp(x);
    case MATH_LOG:
      return elementary::Log(x);
    default:
      return std::tan(x);
  }
}

double elementary::RuntimePow(double x, double y) { return Crt().pow(x, y); }
