// The fault guard around native calls: a memory fault inside a system routine and inside
// code of our own each become the guard's assertion thrown to the caller, the process is
// marked, and calls after it (and a fault in a nested call) work as before.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "store/faultguard.h"
#include "utils/xexception.h"

namespace {

// Code with unwind tables of its own that faults.
__attribute__((noinline)) int WINAPI WriteThrough(int* p) {
  *(volatile int*)p = 1;
  return 7;
}

// Any of the guard's two assertions: under qemu a 32-bit access violation arrives as an
// illegal instruction.
const char* const kFault = "fault";
bool IsFaultText(const std::string& text) {
  return text == "The native call accessed memory it does not own" ||
         text == "The native call ran an invalid instruction";
}

const void* SystemCopy() { return (const void*)GetProcAddress(GetModuleHandleA("kernel32.dll"), "RtlMoveMemory"); }

// The call's outcome: "value N" or the assertion's text.
std::string Outcome(const void* fn, const DynArgs& args) {
  try {
    DynValue v = StoreCallNative(fn, args, kDynInt32);
    return "value " + std::to_string(v.i32);
  } catch (const XAssert& e) {
    return e.what();
  }
}

}  // namespace

TEST(FaultGuard, FaultsInNativeCallsBecomeTheAssertion) {
  StoreFaultGuard guard;
  ASSERT_TRUE(StoreFaultGuard::Installed());
  int target = 0;
  struct Case {
    const char* what;
    const void* fn;
    DynArgs args;
    const char* outcome;  // the outcome's text, or kFault
  } cases[] = {
      {"a good call", (const void*)&WriteThrough, DynArgs().addPtr(&target), "value 7"},
      {"the system's copy", SystemCopy(), DynArgs().addPtr((void*)16).addPtr((void*)32).addInt32(100),
       kFault},
      {"our own code", (const void*)&WriteThrough, DynArgs().addPtr(nullptr), kFault},
      {"a good call after them", (const void*)&WriteThrough, DynArgs().addPtr(&target), "value 7"},
      {"the system's copy again", SystemCopy(), DynArgs().addPtr(nullptr).addPtr(nullptr).addInt32(8),
       kFault},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(nullptr, c.fn);
    const std::string got = Outcome(c.fn, c.args);
    if (c.outcome == kFault) {
      EXPECT_TRUE(IsFaultText(got)) << got;
    } else {
      EXPECT_EQ(c.outcome, got);
    }
  }
  EXPECT_EQ(1, target);
  EXPECT_TRUE(HardwareFaultSeen());
}

// The fault's text names the Basic call it happened in. Under qemu a 32-bit access
// violation may arrive as an illegal instruction.
TEST(FaultGuard, TheFaultsTextNamesTheNativeCall) {
  StoreFaultGuard guard;
  std::string got;
  try {
    StoreCallNative(SystemCopy(), DynArgs().addPtr((void*)16).addPtr((void*)32).addInt32(100), kDynInt32,
                    "RtlMoveMemory");
  } catch (const XAssert& e) {
    got = e.what();
  }
  EXPECT_TRUE(got == "The native call 'RtlMoveMemory' accessed memory it does not own" ||
              got == "The native call 'RtlMoveMemory' ran an invalid instruction")
      << got;
}
