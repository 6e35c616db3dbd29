// The grammar's entities: one per statement line, declaration header, clause, terminator,
// comment or braced expression; syntax errors naming line, state and expected symbols;
// recovery at the next statement; the parse-stack and line-length limits.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "grammartesting.h"
#include "declproc.h"
#include "declvar.h"
#include "parser/parseexcept.h"
#include "stmtcompound.h"
#include "stmtsimple.h"
#include "store/execnode.h"

namespace {

// A GrammarRun reads a text and its next() returns one counted entity per call, ending with
// PE_END_OF_TEXT. The helpers turn that stream into something to compare: Types writes the type
// numbers of the whole text, while FirstStatement, TailLine and FirstError look into the first
// entity. Reading a statement list takes its members off, so a list can be read that way once.
// Syntax errors arrive as entities and parsing goes on after them, whereas exceeded limits and
// illegal type names leave next() as exceptions.
std::string Printed(const ParserException& e) {
  std::ostringstream os;
  e.printError(os);
  return os.str();
}

// The types of a text's entities up to the end of the text, a statement list as its
// members' types in braces: "1003 {3 3 17} 1996".
std::string Types(const std::string& text) {
  GrammarRun run(text);
  std::string out;
  // The bound keeps a grammar that never reaches the end of the text from hanging the test; a
  // longer text would be cut off at 50 entities.
  for (int i = 0; i < 50; ++i) {
    PEntityRef e = run.next();
    // An empty reference means the parse gave up. What was read before it stays in the string to
    // show how far it got.
    if (!e) return out + " (aborted)";
    if (!out.empty()) out += ' ';
    if (e->getType() == PE_STMT_LIST) {
      StmtList* list = static_cast<StmtList*>(e.get());
      out += '{';
      bool first = true;
      while (PEntity* m = list->removeFirst()) {
        out += (first ? "" : " ") + std::to_string(m->getType());
        first = false;
        // removeFirst() hands over a counted reference, so the member must be released once its
        // type is noted.
        m->release();
      }
      out += '}';
    } else {
      out += std::to_string(e->getType());
    }
    if (e->getType() == PE_END_OF_TEXT) break;
  }
  return out;
}

struct Case {
  const char* text;
  const char* types;
};

TEST(GrammarEntities, StatementsClausesAndTerminators) {
  // Statements joined by colons share one list, and blank lines yield nothing. A Rem after a colon
  // is a member of its own (18), while an apostrophe comment behind a statement leaves no trace.
  // The grammar does not pair openers with terminators: a lone End Function parses, and so does a
  // For Each without its Next.
  const Case cases[] = {
      {"", "1996"},
      {"\n\n", "1996"},
      {"x = 1", "{3} 1996"},
      {"Let x = 1 : Set o = Nothing : x := y : Let x := y : Set o := p", "{3 3 3 3 3} 1996"},
      {"f : f 1, 2 : Call f(1) : RaiseEvent Changed(1) : a.b.c 3", "{3 3 3 3 3} 1996"},
      {"Print : Print ; : Print a; b, : o.Print 1 : Print Spc(2); Tab(3); x", "{3 3 3 3 3} 1996"},
      {"Stop : Exit : Exit Do : Exit For : Exit Function : Exit Sub", "{3 3 3 3 3 3} 1996"},
      {"ReDim a(5) : ReDim Preserve a(1 To 5, 3)", "{3 3} 1996"},
      {"Randomize : Randomize 7 : Throw : Throw Oops(1)", "{3 3 3 3} 1996"},
      {"Rem note : x = 1", "{18} 1996"},  // the comment takes the rest of the line
      {"x = 1 : Rem note", "{3 18} 1996"},
      {"x = 1 ' note", "{3} 1996"},
      {"' note", "18 1996"},
      {"If a Then", "{3} 1996"},
      {"Select Case x\nCase 1, 2 To 3, Is > 4\nCase Is == 5\nCase Else\nEnd Select",
       "{3} {15} {15} {15} {11} 1996"},
      {"Do\nLoop\nDo While a\nLoop\nDo Until a\nLoop While b\nWhile a\nWend\nLoop Until a",
       "{3} {19} {3} {19} {3} {19} {3} {20} {19} 1996"},
      {"For i = 1 To 10 Step 2 : x = i : Next", "{3 3 17} 1996"},
      {"For Each o In c\nNext o\nFor Each o EmbeddedIn c\nFor Each o CopiedFrom c", "{3} {17} {3} {3} 1996"},
      {"Try\nCatch\nCatch Oops(e As Object)\nEnd Try", "{3} {16} {16} {12} 1996"},
      {"With o\n.x = 1\nEnd With", "{3} {3} {13} 1996"},
      {"ElseIf a Then\nElse\nEnd If", "14 14 {10} 1996"},
      {"End Function\nEnd Sub", "{8} {9} 1996"},
      {"Begin Code\nEnd Code\nEnd Type", "1015 1016 7 1996"},
      {"{ 1 + 2 }", "1014 1996"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.types, Types(c.text)) << c.text;
}

TEST(GrammarEntities, Declarations) {
  // A header gives one entity however many names it declares. Private and Static may come in
  // either order without changing the type.
  const Case cases[] = {
      {"Dim a", "1003 1996"},
      {"Dim a, b As Long, c%, d(5), e(1 To 3, 4) As String, f() As Object", "1003 1996"},
      {"Static s As Integer", "1003 1996"},
      {"Dim s As String * 10, o As New Widget, p As Forms.Form, q Strict As Widget", "1003 1996"},
      {"Const a = 1, b$ = \"x\"", "1004 1996"},
      {"Global Const c = 2 * 3", "1004 1996"},
      {"Type Point\nType Point3 From Point", "1002 1002 1996"},
      {"Function f%(x As Integer, ByVal y, z() As Long) As Integer", "1006 1996"},
      {"Static Private Function f()", "1006 1996"},
      {"Sub s\nSub t()\nPrivate Sub u(a, b As String)\nPrivate Static Sub v", "1007 1007 1007 1007 1996"},
      {"Declare Function GetTickCount Lib \"kernel32\" () As Long", "1011 1996"},
      {"Declare Sub Beep Lib \"user32\" Alias \"MessageBeep\" (ByVal n As Long)", "1012 1996"},
      {"Property Size Get GetSize Set SetSize As Integer", "1008 1996"},
      {"Property Name$ Get GetName", "1008 1996"},
      {"Event Changed(x As Integer, s$) As Integer\nEvent Clicked", "1009 1009 1996"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.types, Types(c.text)) << c.text;
}

TEST(GrammarEntities, WhatTheStatementsHold) {
  struct {
    const char* text;
    // The prefix gives 0 for none, 1 for Let and 2 for Set, and := adds 4, so Set x := y is 4 + 2
    // = 6.
    int kind;
  } assignments[] = {
      {"x = 1", 0}, {"Let x = 1", 1}, {"Set x = y", 2}, {"x := y", 4}, {"Let x := y", 5}, {"Set x := y", 6},
  };
  for (auto& c : assignments) {
    GrammarRun run(c.text);
    PEntityRef e = run.next();
    ASSERT_TRUE(e);
    ASSERT_EQ(PE_STMT_LIST, e->getType());
    PEntityRef stmt;
    // adopt() takes over the reference that removeFirst() handed out, so there is no release here
    // as there is in Types.
    stmt.adopt(static_cast<StmtList*>(e.get())->removeFirst());
    // takeNode() moves the node out of its entity, which is why the loop deletes it.
    ExecNode* node = static_cast<PEntityStmt*>(stmt.get())->takeNode();
    Assignment* a = dynamic_cast<Assignment*>(node);
    ASSERT_TRUE(a) << c.text;
    EXPECT_EQ(c.kind, a->kind()) << c.text;
    delete node;
  }

  GrammarRun run("x = 1\n\ny = 2\nDim a As Long");
  // Declarators are initialised from left to right, so the three calls read the entities in text
  // order.
  PEntityRef first = run.next(), second = run.next(), third = run.next();
  StmtList* l1 = static_cast<StmtList*>(first.get());
  StmtList* l2 = static_cast<StmtList*>(second.get());
  EXPECT_EQ(0, static_cast<PEntityStmt*>(l1->first())->line());
  EXPECT_EQ(2, static_cast<PEntityStmt*>(l2->first())->line());
  ASSERT_EQ(PE_SIMPLE_VAR_DECL, third->getType());
  SimpleVarDecl* d = static_cast<SimpleVarDecl*>(third.get());
  EXPECT_EQ(3, d->line());
  EXPECT_EQ("Dim a As Long", d->text());

  GrammarRun groups("Dim a, b As Long, c%, d(5)");
  PEntityRef g = groups.next();
  // The reference points into the declaration, so g has to stay alive while the list is used.
  const VarGroupList& list = static_cast<SimpleVarDecl*>(g.get())->groups();
  // Names share the type clause that follows them: (a, b As Long), (c%, d(5)).
  ASSERT_EQ(2u, list.size());
  EXPECT_EQ(2u, list.names(0).size());
  EXPECT_EQ(DT_LONG, list.info(0).type());
  ASSERT_EQ(2u, list.names(1).size());
  // This group has no As clause. The type of c% is kept as a suffix on the name itself, where 1
  // stands for %.
  EXPECT_EQ(DT_NONE, list.info(1).type());
  EXPECT_EQ("c", list.names(1).at(0).name);
  EXPECT_EQ(1, list.names(1).at(0).suffix);
  // The parentheses of d(5) set the array flag, and the bound inside them is kept as subscripts.
  EXPECT_EQ(unsigned(VarRecord::ARRAY), list.names(1).at(1).flags);
  ASSERT_TRUE(list.names(1).at(1).subscripts);

  GrammarRun sub("Private Static Sub v(ByVal n, a() As Long)");
  PEntityRef s = sub.next();
  ASSERT_EQ(PE_SUB_DECL, s->getType());
  EXPECT_EQ(10, static_cast<ProcDecl*>(s.get())->modifier());
  EXPECT_EQ("v", static_cast<ProcDecl*>(s.get())->procName());
}

// The first statement of a text's first entity (a statement list).
PEntityRef FirstStatement(GrammarRun& run) {
  PEntityRef e = run.next();
  PEntityRef stmt;
  // Any other entity, or none, leaves the result empty, and the dynamic_cast in the caller's check
  // then yields null.
  if (e && e->getType() == PE_STMT_LIST) stmt.adopt(static_cast<StmtList*>(e.get())->removeFirst());
  return stmt;
}

TEST(GrammarEntities, OneLineAndBlockIf) {
  const char* oneLine[] = {"If a Then b = 1 Else b = 2", "If a Then b = 1",
                           "If a Then b = 1 : c = 2 Else Print : Rem x", "If a Then Exit Sub"};
  for (const char* text : oneLine) {
    GrammarRun run(text);
    PEntityRef s = FirstStatement(run);
    EXPECT_TRUE(dynamic_cast<PSimpleIfThen*>(s.get())) << text;
    // The If has taken its whole line, including the statements after a colon, the Else part and a
    // closing Rem, so nothing but the end of the text may follow.
    EXPECT_EQ(PE_END_OF_TEXT, run.next()->getType()) << text;
  }
  GrammarRun block("If a Then\nb = 1\nEnd If");
  PEntityRef s = FirstStatement(block);
  // The bare If ... Then line is a statement by itself; the body and the End If stay unread in
  // this run.
  EXPECT_TRUE(dynamic_cast<PComplexIfThen*>(s.get()));
  // A one-line If takes simple statements only: a block statement after Then or Else is
  // an error, not a block that could never be closed.
  EXPECT_EQ("999 1996", Types("If a Then For i = 1 To 2"));
  EXPECT_EQ("999 1996", Types("If a Then x = 1 Else For i = 1 To 2"));
}

// An Else or ElseIf line as its clause and the types of the statements it keeps, in
// order ("Else 3 3"), and " +" when more than the end of the text follows.
std::string TailLine(const std::string& text) {
  GrammarRun run(text);
  PEntityRef e = run.next();
  // Any other entity is returned as its bare number, so a mismatch shows what was read.
  if (!e || e->getType() != PE_ELSEIF) return e ? std::to_string(e->getType()) : "(aborted)";
  PElseIf* clause = static_cast<PElseIf*>(e.get());
  std::string out = clause->isElse() ? "Else" : "ElseIf";
  // The list pointer may be null, which gives the clause name alone.
  if (StmtList* list = clause->statements())
    while (PEntity* m = list->removeFirst()) {
      out += " " + std::to_string(m->getType());
      m->release();
    }
  // One more read proves that the clause and its statements came as a single entity. Statements
  // left over as a separate entity would add the " +".
  PEntityRef after = run.next();
  if (!after || after->getType() != PE_END_OF_TEXT) out += " +";
  return out;
}

// The first statement an Else line keeps (a counted reference).
PEntityRef FirstTailStatement(GrammarRun& run) {
  PEntityRef e = run.next();
  PEntityRef stmt;
  if (e && e->getType() == PE_ELSEIF)
    if (StmtList* list = static_cast<PElseIf*>(e.get())->statements()) stmt.adopt(list->removeFirst());
  return stmt;
}

// After Else or ElseIf ... Then, statements of any kind, a colon first allowed: kept as
// they came, for the If to read as its clause's first lines.
TEST(GrammarEntities, ElseLinesTakeStatementsOfAnyKind) {
  const std::string stmt = std::to_string(PE_STATEMENT), next = std::to_string(PE_NEXT),
                    loopEnd = std::to_string(PE_LOOP_END);
  // Else If in two words is an Else that keeps an If statement, while ElseIf is a clause with its
  // own condition. In the row with b = 1 : c = 2 the one-line If takes both assignments, so a
  // single 3 is listed.
  const Case cases[] = {
      {"Else", "Else"},
      {"ElseIf c Then", "ElseIf"},
      {"Else x = 1", "Else 3"},
      {"Else: x = 1", "Else 3"},
      {"Else If a Then b = 1", "Else 3"},
      {"Else If a Then b = 1 Else b = 2", "Else 3"},
      {"Else If a Then b = 1 : c = 2", "Else 3"},
      {"Else If a Then", "Else 3"},
      {"ElseIf c Then: x = 1 : y = 2", "ElseIf 3 3"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.types, TailLine(c.text)) << c.text;
  // The loop is not folded into one statement: its head, its body and its Next are kept side by
  // side, three entries in all.
  EXPECT_EQ("Else " + stmt + " " + stmt + " " + next, TailLine("Else For i = 1 To 3: x = i: Next"));
  EXPECT_EQ("ElseIf " + stmt + " " + stmt + " " + loopEnd,
            TailLine("ElseIf c Then Do: x = x + 1: Loop Until x > 3"));

  // What each statement is: a one-line If takes the rest of the line (its own Else and
  // the statements after ':'); a bare If ... Then opens a block If.
  struct Kind {
    const char* text;
    bool oneLine;
  } kinds[] = {{"Else If a Then b = 1", true},
               {"Else If a Then b = 1 Else b = 2", true},
               {"Else If a Then b = 1 : c = 2", true},
               {"Else If a Then", false}};
  for (const Kind& k : kinds) {
    GrammarRun run(k.text);
    PEntityRef s = FirstTailStatement(run);
    if (k.oneLine)
      EXPECT_TRUE(dynamic_cast<PSimpleIfThen*>(s.get())) << k.text;
    else
      EXPECT_TRUE(dynamic_cast<PComplexIfThen*>(s.get())) << k.text;
  }
  GrammarRun loop("Else For i = 1 To 3: x = i: Next");
  // The temporary reference lives until the whole expression is evaluated, so the raw pointer is
  // still good during the cast.
  EXPECT_TRUE(dynamic_cast<PForNext*>(FirstTailStatement(loop).get()));
}

// The syntax error of a text's first entity.
const SyntaxError* FirstError(GrammarRun& run, PEntityRef& holder) {
  // The returned error is part of the entity, so the caller must keep holder while using it.
  // Another call replaces holder and ends the use of the earlier error.
  holder = run.next();
  if (!holder || holder->getType() != PE_SYNTAX_ERROR) return nullptr;
  return static_cast<PSyntaxError*>(holder.get())->error();
}

TEST(SyntaxErrors, NameLineStateAndExpectedSymbols) {
  struct {
    const char* text;
    int line;
    const char* expected;
  } cases[] = {
      {"{ 1 + }", 0, "Expected: Expression\n"},
      {"x = 1\nIf a b", 1, "Expected: Then or Expression\n"},
      {"Select Case x\nCase 1\n\nCase Is = 5", 3, "Expected: KEq or > or < or KLEq or KGEq or KNEq\n"},
      {"For Each o On c", 0, "Expected: In or EmbeddedIn or CopiedFrom or Variable\n"},
      {"Dim x As", 0,
       "Expected: Integer or Long or Single or Double or Currency or String or Object or Variable or New\n"},
      {"x = (1 + 2", 0, "Expected: Expression or )\n"},
      {"Sub", 0, "Expected: a variable name\n"},
      {") = 1", 0, "Expected: statement or declaration or end-of-statement\n"},
  };
  for (auto& c : cases) {
    GrammarRun run(c.text);
    PEntityRef holder;
    const SyntaxError* e = nullptr;
    // Good statements may come before the faulty one, as x = 1 does in the second row. The loop
    // steps past them and stops at the first error, at the end of the text or after ten entities.
    for (int i = 0; i < 10 && !e; ++i) {
      e = FirstError(run, holder);
      if (holder && holder->getType() == PE_END_OF_TEXT) break;
    }
    ASSERT_TRUE(e) << c.text;
    EXPECT_EQ(c.line, e->line()) << c.text;
    std::string printed = Printed(*e);
    EXPECT_NE(std::string::npos, printed.find(" on line " + std::to_string(c.line + 1) + "\n")) << printed;
    // The expected text runs from "Expected: " to the line end, so an extra, missing or reordered
    // symbol fails the row.
    EXPECT_NE(std::string::npos, printed.find(c.expected)) << c.text << "\n" << printed;
  }
}

TEST(SyntaxErrors, FirstTokenFailureIsAnErrorNotAnEmptyParse) {
  GrammarRun run(")\nx = 1");
  PEntityRef holder;
  const SyntaxError* e = FirstError(run, holder);
  ASSERT_TRUE(e);
  // The parser is still in its starting state, as nothing was accepted before the bad token.
  EXPECT_EQ(0, e->state());
  // A single-character token is its own character code.
  EXPECT_EQ(')', e->token());
  // Status 0 shows that the error has not ended the run, so next() may be called again.
  EXPECT_EQ(0, run.status());
  // Parsing resumes at the next statement.
  PEntityRef next = run.next();
  ASSERT_TRUE(next);
  EXPECT_EQ(PE_STMT_LIST, next->getType());
  EXPECT_EQ(PE_END_OF_TEXT, run.next()->getType());
}

TEST(SyntaxErrors, RecoveryResumesAtTheNextStatement) {
  // An error costs the rest of its own line and no more: the + 1 after the bad parenthesis is
  // dropped, and y = 2 on the next line parses as usual.
  EXPECT_EQ("999 {3} 999 {3} 1996", Types("x = ) + 1\ny = 2\nIf Then\nz = 3"));
  // One error stands for the whole line, though b and c are both out of place.
  EXPECT_EQ("999 1996", Types("Dim a b c"));
}

TEST(SyntaxErrors, MarkedLineAndColumn) {
  GrammarRun run("x = 1 + * 2\n");
  PEntityRef holder;
  const SyntaxError* e = FirstError(run, holder);
  ASSERT_TRUE(e);
  // The '*' is the ninth character, so counted from 1 the column after it is 10, and the ^ is
  // printed behind nine characters.
  EXPECT_EQ(10, e->column());  // the column after the offending '*'
  EXPECT_EQ('*', e->token());
  EXPECT_NE(std::string::npos, Printed(*e).find("\nLine: x = 1 + *^ 2\n")) << Printed(*e);
}

TEST(SyntaxErrors, LiteralOutOfRangeExplainsItself) {
  // The number is 2 to the 32nd power, which would wrap to 0 in 32 bits. It must come back as an
  // error and not as a small value.
  GrammarRun run("x = 4294967296\n");
  PEntityRef holder;
  const SyntaxError* e = FirstError(run, holder);
  ASSERT_TRUE(e);
  std::string printed = Printed(*e);
  EXPECT_NE(std::string::npos,
            printed.find("Integer constant out of range (largest is 2147483647): 4294967296"))
      << printed;
}

TEST(GrammarLimits, DeepNestingOverflowsTheParseStack) {
  // An open parenthesis stays on the parse stack until its partner is read, so 250 of them outgrow
  // it. The 40 further down must still fit, which places the limit between the two depths.
  std::string deep = "{ " + std::string(250, '(') + "1" + std::string(250, ')') + " }";
  GrammarRun run(deep);
  try {
    run.next();
    FAIL() << "no exception";
  } catch (const ParserException& e) {
    EXPECT_STREQ("Parser table overflow.", e.message().c_str());
  }
  std::string fine = "{ " + std::string(40, '(') + "1" + std::string(40, ')') + " }";
  GrammarRun ok(fine);
  EXPECT_EQ(PE_EXPRESSION, ok.next()->getType());
}

TEST(GrammarLimits, OverlongLineThrowsLineTooLong) {
  // The overlong line is read with the line end of the statement before it.
  GrammarRun run("x = 1\ny = \"" + std::string(600, 'a') + "\"\n");
  try {
    // The exception comes from the very first call, so even the entity for the valid x = 1 is not
    // delivered.
    run.next();
    FAIL() << "no exception";
  } catch (const ParserException& e) {
    EXPECT_EQ("Line has exceeded max length of 510 characters.", e.message());
    // Although reading stopped during the first statement, the line reported is that of the long
    // string, counted from 0.
    EXPECT_EQ(1, e.line());
  }
}

// Error recovery frees whatever it pops: seeded random token soup, parsed entity by
// entity, must always give entities (a use after free or double free ends the process).
TEST(GrammarRobustness, RandomTokenSoup) {
  const char* words[] = {
      "x",          "y(",   ")",    "(",        ",",     ":",      "=",       ":=",       "+",       "-",
      "*",          "^",    "Not",  "And",      "1",     "2.5",    "\"s\"",   "&H1F",     "If",      "Then",
      "Else",       "End",  "Sub",  "Function", "Dim",   "As",     "Long",    "New",      "For",     "To",
      "Next",       "Do",   "Loop", "While",    "Case",  "Is",     "==",      "Select",   "Print",   ";",
      "Me",         ".",    "{",    "}",        "Left$", "Mid",    "Rem",     "'",        "Declare", "Lib",
      "Property",   "Get",  "Set",  "Event",    "Type",  "From",   "ReDim",   "Preserve", "Catch",   "Try",
      "With",       "Each", "In",   "Exit",     "Call",  "TypeOf", "Nothing", "True",     "Rnd",     "IIf",
      "2147483648", "#",    "@"};
  const int n = sizeof words / sizeof words[0];
  // A fixed seed builds the same text on each run, so a failure can be repeated.
  unsigned seed = 12345;
  auto rnd = [&seed](int m) {
    // Unsigned arithmetic makes the overflow of this product well defined; with a signed seed it
    // would not be.
    seed = seed * 1103515245u + 12345u;
    // Uses the upper bits because the low bits of such a generator repeat after short cycles. The
    // result lies between 0 and m - 1, so m must not be 0.
    return int((seed >> 16) % unsigned(m));
  };
  std::string text;
  for (int line = 0; line < 400; ++line) {
    // Gives 1 to 12 words, so no line of the text is empty.
    int count = 1 + rnd(12);
    for (int i = 0; i < count; ++i) text += std::string(words[rnd(n)]) + " ";
    text += "\n";
  }
  GrammarRun run(text);
  int entities = 0, errors = 0;
  for (;;) {
    PEntityRef e = run.next();
    ASSERT_TRUE(e) << "after " << entities << " entities";
    ++entities;
    if (e->getType() == PE_SYNTAX_ERROR) ++errors;
    if (e->getType() == PE_END_OF_TEXT) break;
    // Stops the loop if recovery ever returns entities without moving on through the text; 2000
    // allows about five for each of the 400 lines.
    ASSERT_LT(entities, 2000);
  }
  // Shows that the text really did drive the recovery code many times, and did not mostly parse.
  EXPECT_GT(errors, 100);
  EXPECT_LT(errors, entities);
}

// A declaration whose type cannot name a class fails as it is read, and the parse stack
// is cleaned up before the exception leaves.
TEST(GrammarLimits, IllegalTypeNamesThrowFromTheParse) {
  struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"Dim x As Me", "The reserved word 'Me' is not allowed in declarations."},
      {"Dim x As f(1)", "Object declaration is illegal."},
  };
  for (auto& c : cases) {
    GrammarRun run(c.text);
    try {
      run.next();
      // ADD_FAILURE does not leave the test, so the second case is still tried when the first one
      // fails to throw.
      ADD_FAILURE() << "no exception: " << c.text;
    } catch (const ParserException& e) {
      EXPECT_EQ(c.message, e.message()) << c.text;
    }
  }
}

TEST(GrammarLimits, StartTwiceAsserts) {
  ParserContext ctx;
  // The grammar is given pointers to these streams, so they must exist for as long as it may read
  // from them.
  std::istringstream a("x"), b("y");
  GrammarStart(ctx.grammar, ctx.lexer, &a);
  // The first start is still open, so a second one on the same context must be refused, even with
  // another stream.
  EXPECT_THROW(GrammarStart(ctx.grammar, ctx.lexer, &b), XAssert);
  GrammarReset(ctx.grammar, ctx.lexer, 0);
  // The reset has closed the first start, after which the same context accepts a new one.
  EXPECT_NO_THROW(GrammarStart(ctx.grammar, ctx.lexer, &b));
  // Closes the second start too, while the stream it was given still exists; the streams are
  // destroyed before ctx.
  GrammarReset(ctx.grammar, ctx.lexer, 1);
}

}  // namespace
