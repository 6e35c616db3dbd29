// Bad Basic input: sizes past what the process can hold, nesting past the stack, bytes
// that are no text, too many names, errors in declarations. Each gives a clear error on
// its line instead of a crash, an abort or silently lost text.
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "basicrun/basicrunner.h"
#include "basicrun/storesession.h"
#include "store/field.h"
#include "store/interobj.h"
#include "store/objectstore.h"
#include "store/storeexcept.h"

namespace {

// want: an error containing part, on line (1-based; 0: any), or with error == nullptr
// the value T returns.
struct Case {
  // Shown by SCOPED_TRACE with a failure, to tell which row of a table it came from.
  const char* what;
  std::string source;
  // An empty string accepts any error text, since find("") succeeds at position 0; the constant
  // overflow row uses this to check the line alone.
  const char* error;
  int line;
  const char* value;
};

void Check(const Case& c) {
  SCOPED_TRACE(c.what);
  BasicOutcome out = BasicRunner::CompileAndRun(c.source, "T");
  if (!c.error) {
    EXPECT_TRUE(out.ok) << out.error << " (line " << out.errorLine << ")";
    EXPECT_EQ(c.value, out.result);
    return;
  }
  EXPECT_FALSE(out.ok) << "returned " << out.result;
  EXPECT_NE(std::string::npos, out.error.find(c.error)) << out.error;
  if (c.line) {
    EXPECT_EQ(c.line, out.errorLine) << out.error;
  }
}

// depth counts the If blocks only. The rows for 255 and 256 below show that the function's own
// body does not use up a level.
std::string Nested(int depth) {
  std::string s = "Function T()\n";
  for (int i = 0; i < depth; ++i) s += "If 1 Then\n";
  s += "T = 1\n";
  for (int i = 0; i < depth; ++i) s += "End If\n";
  return s + "End Function\n";
}

std::string ManyNames(int n) {
  std::string s = "Function T()\n";
  for (int i = 0; i < n; ++i) s += " v" + std::to_string(i) + " = 1\n";
  return s + " T = 2\nEnd Function\n";
}

TEST(BadSource, ArraysBeyondMemoryAreRefusedOnTheirLine) {
  // The session has to outlive every Check in the test, as the programs run in its store.
  StoreSession session;
  const Case cases[] = {
      {"ReDim over the whole Long range",
       "Function T()\n Dim a() As Long\n ReDim a(-2147483647 - 1 To 2147483647)\n T = 1\nEnd Function\n",
       "Array too large.", 3, nullptr},
      {"Dim of 2^31 elements", "Function T()\n Dim a(2147483647) As Long\n T = 1\nEnd Function\n",
       "Array too large.", 0, nullptr},
      {"Dim of nearly 2^32 elements",
       "Function T()\n Dim a(-2147483647 To 2147483647) As Long\n T = 1\nEnd Function\n", "Array too large.",
       0, nullptr},
      {"ReDim of two dimensions",
       "Function T()\n Dim a() As Long\n ReDim a(2147483647, 2)\n T = 1\nEnd Function\n", "Array too large.",
       3, nullptr},
      {"capped by bytes, not cells",
       "Function T()\n Dim a() As Long\n\n ReDim a(100000000)\n T = 1\nEnd Function\n", "Array too large.", 4,
       nullptr},
      {"inverted bounds", "Function T()\n Dim a() As Long\n ReDim a(0 To -5)\n T = 1\nEnd Function\n",
       "inverted", 3, nullptr},
      {"an empty dimension stays allowed",
       "Function T()\n Dim a() As Long\n ReDim a(-1)\n T = UBound(a)\nEnd Function\n", nullptr, 0, "-1"},
      {"the largest array still works",
       "Function T()\n Dim a() As Long\n ReDim a(-2147483647 To -2147483000)\n a(-2147483001) = 4\n T = "
       "a(-2147483001)\nEnd Function\n",
       nullptr, 0, "4"},
      {"a caught Array too large leaves the program going",
       "Function T()\n Dim a() As Long\n Try\n  ReDim a(2147483647)\n Catch\n  T = 7\n End Try\nEnd "
       "Function\n",
       nullptr, 0, "7"},
  };
  for (const Case& c : cases) Check(c);
}

TEST(BadSource, CompilingRefusesWhatItCannotHold) {
  StoreSession session;
  std::string nul = "Dim a As Long\nDim b As Long\n\nFunction T()\n b = 3\n T = b\nEnd Function\n";
  nul[13] = '\0';
  std::string nulInProc = "Function T()\n T = 1\n T = 2\nEnd Function\n";
  nulInProc[19] = '\0';
  const Case cases[] = {
      {"5,000 nested blocks", Nested(5000), "nested too deeply", 0, nullptr},
      {"200 nested blocks compile", Nested(200), nullptr, 0, "1"},
      {"255 nested blocks, the limit the message names, compile", Nested(255), nullptr, 0, "1"},
      {"256 nested blocks", Nested(256), "at most 255 levels of blocks", 0, nullptr},
      {"NUL in the declarations", nul, "invalid character (0)", 1, nullptr},
      {"NUL in a procedure", nulInProc, "invalid character (0)", 2, nullptr},
      {"more than 32,766 names", ManyNames(33000), "Too many different names", 32767, nullptr},
      {"too many dimensions in a declaration",
       "Function T()\n Dim a(1,1,1,1,1,1,1,1,1) As Long\n T = 1\nEnd Function\n",
       "Too many array dimensions.", 2, nullptr},
      {"constant overflow", "Const c As Integer = 99999\n\nFunction T()\n T = c\nEnd Function\n", "", 1,
       nullptr},
      {"a second procedure of the same name",
       "Function T()\n T = 1\nEnd Function\n\nFunction T()\n T = 2\nEnd Function\n", "already defined", 5,
       nullptr},
      {"inverted bounds in a declaration", "Function T()\n Dim a(0 To -5) As Long\n T = 1\nEnd Function\n",
       "inverted", 2, nullptr},
      {"Array too large in a module declaration",
       "Dim g(2147483647) As Long\n\nFunction T()\n T = g(0)\nEnd Function\n", "Array too large.", 1,
       nullptr},
      {"a For opened on an Else line and never closed",
       "Function T()\n If 1 Then\n  T = 1\n Else For i = 1 To 2\n End If\nEnd Function\n",
       "Expected 'Next' received: 'End If'", 5, nullptr},
      {"an If opened on an Else line and never closed",
       "Function T()\n If 1 Then\n  T = 1\n Else If 2 Then\n  T = 2\n End If\nEnd Function\n",
       "Expected 'End If' received: 'End Function'", 7, nullptr},
      {"a stray Else line with statements", "Function T()\n T = 1\n Else For i = 1 To 2: T = i: Next\nEnd Function\n",
       "ElseIf", 3, nullptr},
  };
  for (const Case& c : cases) Check(c);
}

TEST(BadSource, ErrorInAProcedureOfATypeGivesItsFileLine) {
  StoreSession session;
  // a(2) has the indexes 0 to 2, so a(7) fails at run time. The expected 5 counts from the top of
  // the source; counted from the start of F it would be 3.
  Check({"Type procedure",
         "Type P\n Dim x As Long\n Function F()\n  Dim a(2) As Long\n  a(7) = 1\n End Function\nEnd "
         "Type\n\nFunction T()\n T = P.F()\nEnd Function\n",
         "Index out of range", 5, nullptr});
}

// A method that fails to allocate, as a big allocation would.
class Hog : public MethodField {
 public:
  Hog() : MethodField("Take") {}
  // Throws the same exception a failed new does, so the test needs no real memory shortage.
  Value* invoke(InterObjRep&, ValueList*, int) override { throw std::bad_alloc(); }
};

TEST(BadSource, OutOfMemoryIsACatchableError) {
  StoreSession session;
  unsigned char m = ObjectStore::CreateModule("hog");
  {
    // The module is open only within these braces, while Hog is being added, and is closed again
    // before any program is compiled.
    OpenModuleResource open(m);
    PrimInterObj hog("Hog", nullptr, 0);
    hog->addField(new Hog, nullptr);
  }
  // The rows run in order within one session: the last one checks that strings can still be built
  // after the two failures.
  const Case cases[] = {
      {"caught",
       "Function T()\n Try\n  Hog.Take\n  T = 1\n Catch OutOfMemory\n  T = 2\n End Try\nEnd Function\n",
       nullptr, 0, "2"},
      {"uncaught, with its line", "Function T()\n T = 1\n Hog.Take\nEnd Function\n", "Out of memory.", 3,
       nullptr},
      // The store goes on after it.
      {"afterwards", "Function T()\n Dim s As String\n s = \"ab\" & \"cd\"\n T = Len(s)\nEnd Function\n",
       nullptr, 0, "4"},
  };
  for (const Case& c : cases) Check(c);
  // Unloaded last, since the programs above call Hog.Take from this module.
  ObjectStore::UnloadModule(m, 1);
}

}  // namespace
