// Native functions for the debugger's trap tests, called from Basic through Declare.
#include "store/storeexcept.h"

// a \ b: a divisor of 0 raises the error the process guard makes of an integer division
// fault in native code, from this native frame.
extern "C" __declspec(dllexport) int __stdcall FaultyDivide(int a, int b) {
  if (b == 0) throw FPException(kMsgIntDivisionByZero);
  return a / b;
}
