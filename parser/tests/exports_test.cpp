// The parser's exception classes across ovparse.dll's boundary: each kind, thrown by the
// DLL's entry points where one throws it or made here, is caught outside the DLL by its
// own type with its fields and printed text, and again after Clone()->Throw().
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "parser/ovparse.h"
#include "parser/parseexcept.h"
#include "parser/petype.h"
#include "store/block.h"
#include "store/evalable.h"
#include "store/idstring.h"
#include "store/procfield.h"
#include "store/storeapp.h"

namespace {

// The tests pass ExpectThrownAs a function that throws and a checker for what comes out. It
// catches the exception by the named type, lets the checker read its fields, then has
// ExpectCloneCaughtAs rethrow a copy and compare it with the original by printed text, line and
// id. The ParserSession fixture prepares the store's identifiers and changes a static store
// setting for the length of one test, so tests that call the parser need it.
std::string Printed(const ParserException& e) {
  std::ostringstream os;
  e.printError(os);
  return os.str();
}

// Store errors reach the caller, not a box.
class ParserSession : public ::testing::Test {
 protected:
  void SetUp() override {
    IdString::Initialize();
    // The returned value goes back in through TearDown, so the setting made here does not carry
    // over to tests that run later in the process.
    handled_ = StoreApplication::HandleExceptions(0);
  }
  void TearDown() override { StoreApplication::HandleExceptions(handled_); }

 private:
  // SetUp overwrites this. The 1 reaches TearDown only if SetUp leaves before the assignment, as
  // GoogleTest runs TearDown even then.
  int handled_ = 1;
};

// The copy Clone() makes, thrown by Throw(), is caught by e's own type and prints the same.
template <class E>
void ExpectCloneCaughtAs(const E& e) {
  // The pointer's type is the base class, so Throw() itself has to bring back the derived type.
  // The unique_ptr frees the copy on every way out.
  std::unique_ptr<XException> copy(e.Clone());
  try {
    copy->Throw();
  } catch (const E& again) {
    EXPECT_EQ(Printed(e), Printed(again));
    EXPECT_EQ(e.line(), again.line());
    EXPECT_EQ(e.id(), again.id());
    return;
  } catch (...) {
  }
  // Reached when Throw() returns normally, and when it throws something that is not an E, which
  // the catch-all above swallows.
  ADD_FAILURE() << "the clone was not caught by its own type";
}

// Runs f, which must throw E; the caught exception goes to check.
template <class E, class F, class C>
void ExpectThrownAs(F f, C check) {
  try {
    f();
  } catch (const E& e) {
    check(e);
    ExpectCloneCaughtAs(e);
    return;
  } catch (...) {
  }
  ADD_FAILURE() << "not caught by its own type";
}

TEST_F(ParserSession, SyntaxErrorFromABlock) {
  // The delete matters only if the parse unexpectedly succeeds; after a throw there is no block to
  // free.
  ExpectThrownAs<SyntaxError>([] { delete ParserGetEvalableBlock("x = 1\ny = = 2\n"); },
                              [](const SyntaxError& e) {
                                // Lines count from 0, so the second line of the text is 1.
                                EXPECT_EQ(1, e.line());
                                // Compares just the seven characters of the statement, leaving
                                // open whether a line end follows in lineText().
                                EXPECT_EQ("y = = 2", std::string(e.lineText().data()).substr(0, 7));
                                EXPECT_NE(std::string::npos, Printed(e).find("Syntax Error")) << Printed(e);
                              });
}

TEST_F(ParserSession, DeclarationTypeMismatchFromAProcedure) {
  char text[] = "Sub S\n Dim a% As String\nEnd Sub\n";
  // Null at the start, so the final delete does nothing if the failed parse leaves the pointer
  // untouched.
  InterProcField* proc = nullptr;
  ExpectThrownAs<DeclarationTypeMismatch>([&] { ParserParseProcedure(proc, text); },
                                          [](const DeclarationTypeMismatch& e) {
                                            EXPECT_EQ(1, e.line());
                                            // The % suffix supplies this type and the As clause
                                            // the other; the error is that they disagree.
                                            EXPECT_EQ(1, e.varType());   // Integer
                                            EXPECT_EQ(6, e.declType());  // String
                                            EXPECT_EQ(
                                                "Error in variable declaration:\nType on variable 'Integer' "
                                                "mismatched with declaration type 'String'\n",
                                                Printed(e));
                                          });
  delete proc;
}

TEST_F(ParserSession, ConstructErrorFromAForWithoutNext) {
  ExpectThrownAs<ConstructError>([] { delete ParserGetEvalableBlock("For i = 1 To 2\nx = i\n"); },
                                 [](const ConstructError& e) {
                                   EXPECT_STREQ("For..Next", e.blockName().data());
                                   EXPECT_EQ(PE_NEXT, e.expected());
                                   // The text ends where Next should stand, so there is no
                                   // terminator to name.
                                   EXPECT_STREQ("Nothing", e.received().data());
                                   EXPECT_EQ(
                                       "Error in termination of For..Next block\nExpected 'Next' received: "
                                       "'Nothing'\n",
                                       Printed(e));
                                 });
}

TEST_F(ParserSession, KindsMadeHereCrossTheBoundaryToo) {
  ExpectThrownAs<TypeNotFound>([] { throw TypeNotFound(3, "Widget"); },
                               [](const TypeNotFound& e) {
                                 EXPECT_EQ(3, e.line());
                                 EXPECT_EQ("Declaration type 'Widget' Not found", Printed(e));
                               });
  ExpectThrownAs<UnknownParserError>([] { throw UnknownParserError("boom"); },
                                     [](const UnknownParserError& e) {
                                       // No line is passed to this constructor, and line() then
                                       // reads 0.
                                       EXPECT_EQ(0, e.line());
                                       EXPECT_EQ("Unknown parser error: boom", Printed(e));
                                     });
  ExpectThrownAs<ParserException>([] { throw ParserException("plain", 4, "more"); },
                                  [](const ParserException& e) {
                                    EXPECT_EQ(4, e.line());
                                    EXPECT_STREQ("more", e.extra());
                                    // The extra text and the line are carried as fields but do not
                                    // appear in the print.
                                    EXPECT_EQ("plain", Printed(e));
                                  });
}

}  // namespace
