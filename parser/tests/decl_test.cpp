// Declarations: each form parsed through the entry points into the field it must make.
#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "parser/ovparse.h"
#include "parser/parseexcept.h"
#include "basicrun/basicrunner.h"
#include "basicrun/storesession.h"
#include "store/enum.h"
#include "store/field_array.h"
#include "store/field_comp.h"
#include "store/field_data.h"
#include "store/interobj.h"
#include "store/procfield.h"
#include "store/signature.h"

namespace {

// Gives the readable name of a dynamic type. p comes in as void* and is used for the null check
// alone; the type is taken from t, which the caller has to read off the object while its static
// type is still known.
std::string ClassOf(const void* p, const std::type_info& t) {
  if (!p) return "null";
  int status = 0;
  // With no buffer passed in, __cxa_demangle allocates the text with malloc, so it goes back
  // through free and not delete. On failure it returns null: s then takes the mangled name, and
  // free(nullptr) does nothing.
  char* d = abi::__cxa_demangle(t.name(), nullptr, nullptr, &status);
  std::string s = d ? d : t.name();
  std::free(d);
  return s;
}
// Names p twice, so pass a plain variable. typeid of a dereferenced null pointer to a polymorphic
// class throws std::bad_typeid, which is why the tests assert the pointer non-null before using
// this.
#define CLASS_OF(p) ClassOf(p, typeid(*(p)))

std::string ErrorOf(const ParserException& e) {
  std::ostringstream os;
  e.printError(os);
  return os.str();
}

struct DataCase {
  const char* decl;
  const char* fieldClass;  // demangled class of the field
  // Arrays show the element's code plus 0x20: Long is 2 and an array of Long 0x22, Form is 7 and
  // an array of Form 0x27. A Boolean shares code 2 with Long, so fieldClass has to tell them
  // apart.
  int typeCode;            // DataField::typeCode()
  const char* className;   // for object fields, "" otherwise
  int dims;                // arrays: declared dimensions (-1: not an array)
  int lower0, upper0;      // first dimension's bounds when dims > 0
};

// A name with neither suffix nor As clause comes out as Long. A lone array bound is the upper one,
// with 0 below it: a(5) gives 0 to 5, and a(2 + 3) is folded to the same. Of a(1 To 5, 3) just the
// first dimension is compared. The length in String * 10 changes neither class nor code, and the
// table does not check it.
const DataCase kDataFields[] = {
    {"Dim x", "InterDataField", 2, "", -1, 0, 0},
    {"Dim x%", "InterDataField", 1, "", -1, 0, 0},
    {"Dim x&", "InterDataField", 2, "", -1, 0, 0},
    {"Dim x!", "InterDataField", 3, "", -1, 0, 0},
    {"Dim x#", "InterDataField", 4, "", -1, 0, 0},
    {"Dim x@", "InterDataField", 5, "", -1, 0, 0},
    {"Dim x$", "InterDataField", 6, "", -1, 0, 0},
    {"Dim x As Integer", "InterDataField", 1, "", -1, 0, 0},
    {"Dim x As Long", "InterDataField", 2, "", -1, 0, 0},
    {"Dim x As Single", "InterDataField", 3, "", -1, 0, 0},
    {"Dim x As Double", "InterDataField", 4, "", -1, 0, 0},
    {"Dim x As Currency", "InterDataField", 5, "", -1, 0, 0},
    {"Dim x As String", "InterDataField", 6, "", -1, 0, 0},
    {"Dim x As String * 10", "InterDataField", 6, "", -1, 0, 0},
    {"Dim x$ As String", "InterDataField", 6, "", -1, 0, 0},
    {"Dim x As Object", "InterDataField", 7, "", -1, 0, 0},
    {"Dim f As Form", "InterObjField", 7, "Form", -1, 0, 0},
    {"Dim f As Forms.Form", "InterObjField", 7, "Forms.Form", -1, 0, 0},
    {"Dim f As New Form", "EmbedObjField", 7, "Form", -1, 0, 0},
    {"Dim b As Boolean", "InterEnumField", 2, "", -1, 0, 0},
    {"Dim a(5)", "InterArray<long, 2>", 0x22, "", 1, 0, 5},
    {"Dim a(1 To 5, 3) As Integer", "InterArray<short, 1>", 0x21, "", 2, 1, 5},
    {"Dim a(2 + 3) As Single", "InterArray<float, 3>", 0x23, "", 1, 0, 5},
    {"Dim a() As Double", "InterArray<double, 4>", 0x24, "", 0, 0, 0},
    {"Dim a(-2 To 2) As Currency", "InterArray<Currency, 5>", 0x25, "", 1, -2, 2},
    {"Dim a(3) As String", "InterArray<ValString, 6>", 0x26, "", 1, 0, 3},
    {"Dim a(3) As String * 4", "InterArray<ValString, 6>", 0x26, "", 1, 0, 3},
    {"Dim a(3) As Form", "InterObjArrayField", 0x27, "Form", 1, 0, 3},
    {"Static x As Long", "InterDataField", 2, "", -1, 0, 0},
};

TEST(ParserDeclarations, DataFields) {
  StoreSession s;
  for (const DataCase& c : kDataFields) {
    SCOPED_TRACE(c.decl);
    Field* f = nullptr;
    try {
      f = ParserParseInterDataField(c.decl);
    } catch (const ParserException& e) {
      // Records the failure and goes on, so one rejected declaration does not hide the rows after
      // it; the ASSERT lines below do end the test.
      ADD_FAILURE() << ErrorOf(e);
      continue;
    }
    ASSERT_NE(nullptr, f);
    EXPECT_EQ(c.fieldClass, CLASS_OF(f));
    std::string decl = c.decl;
    // Cuts the name out of the declaration: it starts after the first space and runs over
    // lower-case letters. In "Dim x%" it starts at 4 and stops at the % at 5, giving "x", so the
    // suffix is not part of the name. In "Dim x" nothing follows, the search returns npos, and
    // substr clamps the oversized length to the end of the string.
    size_t at = decl.find(' ') + 1;
    EXPECT_EQ(decl.substr(at, decl.find_first_not_of("abcdefghijklmnopqrstuvwxyz", at) - at), f->name());
    EXPECT_EQ(c.typeCode, f->typeCode());
    EXPECT_STREQ(c.className, f->className());
    if (c.dims >= 0) {
      ArrayField* a = dynamic_cast<ArrayField*>(f);
      ASSERT_NE(nullptr, a);
      EXPECT_EQ(c.dims, a->dimensions());
      if (c.dims > 0) {
        EXPECT_EQ(c.lower0, a->declaredBound(0).lower);
        EXPECT_EQ(c.upper0, a->declaredBound(0).upper);
      }
    }
    delete f;
  }
}

struct ErrorCase {
  const char* decl;
  const char* printed;
};

// The two mismatch rows expect a heading line and a closing newline, the others a bare sentence. A
// fixed-length string is reported as plain 'String', without its length.
const ErrorCase kDataErrors[] = {
    {"Dim x% As Long",
     "Error in variable declaration:\nType on variable 'Integer' mismatched with declaration type 'Long'\n"},
    {"Dim x! As String * 3",
     "Error in variable declaration:\nType on variable 'Single' mismatched with declaration type 'String'\n"},
    {"Dim a(3) As New Form", "Arrays of type 'New Object' are currently not supported."},
    {"Dim a(3) As Boolean", "Arrays of type 'Enumeration' are currently not supported."},
    {"Dim a(3) As Object", "Arrays of type 'Object' are currently not supported."},
    {"Dim x As Me", "The reserved word 'Me' is not allowed in declarations."},
    {"Dim x, y", "Too many variables in declaration, expected only one."},
    {"x = 1", "No declaration available."},
};

TEST(ParserDeclarations, DataFieldErrors) {
  StoreSession s;
  for (const ErrorCase& c : kDataErrors) {
    SCOPED_TRACE(c.decl);
    try {
      delete ParserParseInterDataField(c.decl);
      ADD_FAILURE() << "no error";
    } catch (const ParserException& e) {
      EXPECT_EQ(c.printed, ErrorOf(e));
    }
  }
}

// The type mismatch reports the declaration's own line (not a name read as a number).
TEST(ParserDeclarations, MismatchCarriesItsLine) {
  StoreSession s;
  InterProcField* proc = nullptr;
  char text[] = "Sub S\n Dim w As Long\n\n Dim v% As Long\nEnd Sub\n";
  try {
    ParserParseProcedure(proc, text);
    ADD_FAILURE() << "no error";
  } catch (const DeclarationTypeMismatch& e) {
    EXPECT_EQ(3, e.line());
  }
  delete proc;
}

TEST(ParserDeclarations, ConstantsConvertAndCheckRange) {
  struct C {
    const char* text;
    // Looked for anywhere in the result or the error text, so one column serves both the rows that
    // run and the rows that must fail.
    const char* want;
  };
  // k! = 1 becomes a Single, so k / 4 gives 0.25. For Integer, 1.5 is refused as a type mismatch
  // and 100000 as out of range, while -32768, the lowest 16-bit value, passes. A constant can use
  // one declared before it in the same statement: a = 2 makes b = 2 * 3 = 6.
  const C cases[] = {
      {"Function T() As Single\n Const k! = 1\n T = k / 4\nEnd Function\n", "0.25"},
      {"Function T()\n Const k% = 1.5\n T = k\nEnd Function\n",
       "Type on variable 'Integer' mismatched with declaration type 'Double'"},
      {"Function T()\n Const k% = 100000\n T = k\nEnd Function\n", "out of the range of Integer"},
      {"Function T()\n Const k% = -32768\n T = k\nEnd Function\n", "-32768"},
      {"Function T()\n Const a = 2, b = a * 3\n T = b\nEnd Function\n", "6"},
      {"Function T() As String\n Const s = \"x\" & \"y\"\n T = s\nEnd Function\n", "xy"},
  };
  StoreSession s;
  for (const C& c : cases) {
    SCOPED_TRACE(c.text);
    BasicOutcome out = BasicRunner::CompileAndRun(c.text, "T");
    std::string got = out.ok ? out.result : out.error;
    EXPECT_NE(std::string::npos, got.find(c.want)) << got;
  }
}

TEST(ParserDeclarations, PropertyDeclareEvent) {
  StoreSession s;
  Field* p = ParserParseProperty("Property Size Get GetSize Set SetSize As Integer");
  ASSERT_NE(nullptr, p);
  EXPECT_EQ("InterProcDataField", CLASS_OF(p));
  EXPECT_STREQ("Size", p->name());
  EXPECT_EQ(1, p->typeCode());
  delete p;
  // Without a Set part and an As clause, the type comes from the suffix: & is Long, code 2.
  Field* ro = ParserParseProperty("Property Count& Get GetCount");
  ASSERT_NE(nullptr, ro);
  EXPECT_EQ(2, ro->typeCode());
  delete ro;

  Field* d = ParserParseDeclare("Declare Function GetTickCount Lib \"kernel32\" () As Long");
  ASSERT_NE(nullptr, d);
  EXPECT_EQ("CDLLFuncField", CLASS_OF(d));
  EXPECT_EQ(2, d->typeCode());
  delete d;
  Field* d2 = ParserParseDeclare("Declare Sub Sleep Lib \"kernel32\" Alias \"Sleep\" (ByVal ms As Long)");
  ASSERT_NE(nullptr, d2);
  EXPECT_EQ("CDLLProcField", CLASS_OF(d2));
  EXPECT_EQ(1, static_cast<MethodField*>(d2)->parmCount());
  delete d2;

  InterObj obj(new InterObjRep(nullptr, "EventHolder", 254));
  ParserParseEvent("Event Moved(x As Integer, y As Integer)", obj);
  // Events are keyed by name: the second declaration leaves the count at 1 and its own parameter
  // text in place. paramText keeps the source form, parentheses included.
  ParserParseEvent("Event Moved(where As Long)", obj);  // replaces the first
  EventDef* ev = obj->findEventDef("Moved");
  ASSERT_NE(nullptr, ev);
  EXPECT_STREQ("(where As Long)", ev->paramText());
  EXPECT_EQ(1, obj->signature()->eventCount());
}

TEST(ParserDeclarations, ProceduresAndNativeMethods) {
  StoreSession s;
  InterProcField* proc = nullptr;
  char sub[] = "Sub S(a As Integer, ByVal b As String, c() As Long)\n x = 1\nEnd Sub\n";
  ParserParseProcedure(proc, sub);
  ASSERT_NE(nullptr, proc);
  EXPECT_EQ("InterProcField", CLASS_OF(proc));
  EXPECT_EQ(3, proc->parmCount());
  delete proc;
  char fn[] = "Function F$(n)\n F = \"x\"\nEnd Function\n";
  ParserParseProcedure(proc, fn);
  ASSERT_NE(nullptr, proc);
  EXPECT_EQ("InterFuncField", CLASS_OF(proc));
  EXPECT_EQ(6, proc->typeCode());
  delete proc;
  // Suffix and As clause must agree on a function as on a variable: % says Integer, the clause
  // says Long.
  char bad[] = "Function F%() As Long\nEnd Function\n";
  EXPECT_THROW(ParserParseProcedure(proc, bad), DeclarationTypeMismatch);
  delete proc;
  proc = nullptr;

  InterObj obj(new InterObjRep(nullptr, "Natives", 254));
  SignatureRep& sig = *obj->signature();
  // The field is put into sig and not returned, so it is looked up by name below and not deleted
  // here. A default-constructed MemberFn will do, as the method is declared but not called.
  ParserParseCppField("Function Execute(a As Integer, ByVal b As String) As Long", sig, MemberFn());
  Field* f = sig.findOwnField("Execute");
  ASSERT_NE(nullptr, f);
  EXPECT_EQ("CppFuncField", CLASS_OF(f));
  CppProcField* cpp = static_cast<CppProcField*>(f);
  ASSERT_EQ(2, cpp->parmCount());
  EXPECT_EQ(1, cpp->param(0).type);
  EXPECT_TRUE(cpp->param(0).byRef);
  EXPECT_EQ(6, cpp->param(1).type);
  EXPECT_FALSE(cpp->param(1).byRef);
  EXPECT_EQ(2, f->typeCode());
  ParserParseCppEvent("Event Click()", sig);
  EXPECT_NE(nullptr, sig.findOwnEventDef("Click"));
  EXPECT_THROW(ParserParseCppEvent("Sub Click()", sig), ParserException);
}

// Type blocks declared at module level become embedded objects with their members.
TEST(ParserDeclarations, TypeBlocks) {
  StoreSession s;
  BasicRunner r;
  BasicOutcome out;
  // Point is used without a Dim: the Type block itself makes the object. T sets x = 2 and y = 5,
  // and Sum, run on that object, reads both and gives 7.
  ASSERT_TRUE(
      r.compile("Type Point\n Dim x As Long\n Dim y As Long\n"
                " Function Sum() As Long\n  Sum = x + y\n End Function\n"
                "End Type\n"
                "Function T()\n Point.x = 2\n Point.y = 5\n T = Point.Sum()\nEnd Function\n",
                out))
      << out.error;
  Field* f = r.object()->findField("Point");
  ASSERT_NE(nullptr, f);
  EXPECT_EQ("EmbedObjField", CLASS_OF(f));
  out = r.run("T");
  EXPECT_TRUE(out.ok) << out.error;
  EXPECT_EQ("7", out.result);

  BasicRunner r2;
  EXPECT_FALSE(r2.compile("Type Q From NoSuchType\nEnd Type\n", out));
  EXPECT_EQ("Declaration type 'NoSuchType' Not found", out.error);
  BasicRunner r3;
  // 'Nothing' stands for the end of the text where End Type was expected.
  EXPECT_FALSE(r3.compile("Type Q\n Dim x\n", out));
  EXPECT_EQ("Error in termination of Type...EndType block\nExpected 'End Type' received: 'Nothing'\n",
            out.error);
  BasicRunner r4;
  EXPECT_FALSE(r4.compile("Sub S\n Type Q\n End Type\nEnd Sub\n", out));
  EXPECT_EQ("Type statements are currently not allowed inside blocks.", out.error);
}

// "As New" of a class: a module's variable holds its embedded object; a procedure's
// variable a new object each time the procedure runs (a Static one, one object kept), which
// outlives the run when it is handed out.
TEST(ParserDeclarations, NewObjectVariablesHoldObjectsOfTheirClass) {
  StoreSession s;
  // The sources below name DtPoint, so the class must exist with its members before they compile.
  // Declared after s, it is also destroyed before the session ends.
  PrimInterObj cls("DtPoint", nullptr, 0);
  ASSERT_TRUE(cls.get());
  for (const char* member : {"Dim x As Long", "Dim y As Long", "Dim s As String"})
    cls->addField(ParserParseInterDataField(member), nullptr, 0);
  // A new object starts with x at 0, so the counters show how long one lives: Bump gives 111 when
  // each call gets a fresh c and 123 when Static keeps one. 12 shows that a and b are separate
  // objects, and ab that both objects from Make are still there after it returned.
  struct Case {
    const char* source;
    const char* result;
  } kCases[] = {
      {"Dim p As New DtPoint\nFunction T()\n p.x = 3\n p.y = 4\n T = p.x * 10 + p.y\nEnd Function\n", "34"},
      {"Function Bump() As Long\n Dim c As New DtPoint\n c.x = c.x + 1\n Bump = c.x\nEnd Function\n"
       "Function T() As String\n T = Bump() & Bump() & Bump()\nEnd Function\n",
       "111"},
      {"Function T() As String\n Dim a As New DtPoint, b As New DtPoint\n a.x = 1\n b.x = 2\n"
       " T = a.x & b.x\nEnd Function\n",
       "12"},
      {"Function Make(ByVal v As String) As Object\n Dim c As New DtPoint\n c.s = v\n Set Make = c\n"
       "End Function\n"
       "Function T() As String\n Dim a As Object, b As Object\n Set a = Make(\"a\")\n Set b = Make(\"b\")\n"
       " T = a.s & b.s\nEnd Function\n",
       "ab"},
      {"Function Bump() As Long\n Static c As New DtPoint\n c.x = c.x + 1\n Bump = c.x\nEnd Function\n"
       "Function T() As String\n T = Bump() & Bump() & Bump()\nEnd Function\n",
       "123"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.source);
    BasicOutcome out = BasicRunner::CompileAndRun(c.source, "T");
    EXPECT_TRUE(out.ok) << out.error;
    EXPECT_EQ(c.result, out.result);
  }
  BasicRunner r;
  BasicOutcome out;
  ASSERT_TRUE(r.compile("Dim p As New DtPoint\n", out)) << out.error;
  Field* f = r.object()->findField("p");
  ASSERT_NE(nullptr, f);
  EXPECT_EQ("EmbedObjField", CLASS_OF(f));
}

}  // namespace
