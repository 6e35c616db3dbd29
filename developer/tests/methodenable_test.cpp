// The method editor's command enabling as a pure function: a table of window states,
// each with the answer for every id from 1601 to 1622 (E enabled, D disabled, - left to
// the window), the facts the store could not answer, and the run commands' invariant.
#include "developer/methodenable.h"

#include <gtest/gtest.h>

#include <string>

#include "developer/methodeditor.h"
#include "store/interobj.h"
#include "utils/xexception.h"

namespace {

// The answers for 1601 ... 1622 as one string.
std::string Answers(const MethodCommandState& s) {
  std::string out;
  // The character at index id - 1601 belongs to that id, so 1603 (Run) is at index 2 and the
  // string has 22 characters.
  for (int id = 1601; id <= 1622; ++id) {
    switch (MethodCommandEnabling(s, id)) {
      case CE_Enabled:
        out += 'E';
        break;
      case CE_Disabled:
        out += 'D';
        break;
      // Any other answer shows as '-', CE_Untouched among them.
      default:
        out += '-';
        break;
    }
  }
  return out;
}

// An own procedure without parameters that compiled, shown and unchanged.
MethodCommandState Runnable() {
  // Fields not set here keep their defaults. Nearly every row of the table is a change to this
  // state, so a different baseline shifts their expected strings too.
  MethodCommandState s;
  s.hasObject = true;
  s.runnable = true;
  s.shownKind = SM_Procedure;
  s.procShown = true;
  s.acceptsMembers = true;
  s.mayDelete = true;
  return s;
}

struct Row {
  const char* state;
  MethodCommandState s;
  // 1601 Terminate, Pause, Run, Single Step, Procedure Step, Animate, Toggle Breakpoint,
  // Breakpoints, Inspect, Watchpoint, Stack Up, Stack Down, History, Stack Home,
  // 1615 Check, Delete, Add, Go to definer, 1619, Event definitions, Override, 1622.
  const char* answers;
};

template <class F>
MethodCommandState With(F change) {
  // A fresh Runnable() for each call keeps the rows independent, and a row states only the facts
  // in which it differs.
  MethodCommandState s = Runnable();
  change(s);
  return s;
}

TEST(MethodCommandEnabling, TheTable) {
  const Row rows[] = {
      {"no object", MethodCommandState(), "DDDDDDDDDDDDDD-DDD-DD-"},
      {"no object, though debugging", With([](MethodCommandState& s) {
         // The other facts still say runnable and deletable, yet the answers equal those of the
         // default state: without an object nothing else counts.
         s.hasObject = false;
         s.debugging = true;
       }),
       "DDDDDDDDDDDDDD-DDD-DD-"},
      {"an own runnable procedure", Runnable(), "DDEEEEEEEEDDDD-EED-DD-"},
      {"animating", With([](MethodCommandState& s) { s.animating = true; }), "DEDDDDDDDDDDDD-DDD-DD-"},
      {"animating while debugging", With([](MethodCommandState& s) {
         // Animating outranks debugging: 1602 stays the only command enabled, and Terminate is off
         // although execution is under way.
         s.animating = true;
         s.debugging = true;
       }),
       "DEDDDDDDDDDDDD-DDD-DD-"},
      {"a procedure with parameters", With([](MethodCommandState& s) { s.runnable = false; }),
       "DDDDDDEEEEDDDD-EED-DD-"},
      {"a procedure with parameters, execution suspended elsewhere", With([](MethodCommandState& s) {
         // Against the row before, debugging turns on 1601, 1603 to 1606 and 1611 to 1614, and
         // turns off Delete and Add.
         s.runnable = false;
         s.debugging = true;
       }),
       "EDEEEEEEEEEEEE-DDD-DD-"},
      {"edited", With([](MethodCommandState& s) {
         // The state stays runnable, so edited must accompany checkPending; without it the run
         // commands raise the assertion tested at the end.
         s.edited = true;
         s.checkPending = true;
       }),
       "DDDDDDDEEEDDDD-EDD-DD-"},
      {"a stored procedure that does not compile", With([](MethodCommandState& s) {
         // Not being runnable is what makes a pending check legal on unedited text. The pending
         // check also takes away 1607, which a procedure with parameters keeps.
         s.runnable = false;
         s.checkPending = true;
       }),
       "DDDDDDDEEEDDDD-EED-DD-"},
      {"inherited, the object has events of its own", With([](MethodCommandState& s) {
         s.definedElsewhere = true;
         s.ownEvents = true;
         s.mayDelete = false;
       }),
       "DDEEEEEEEEDDDD-DEE-EE-"},
      {"inherited while debugging", With([](MethodCommandState& s) {
         s.definedElsewhere = true;
         s.ownEvents = true;
         s.mayDelete = false;
         // Of the member commands only 1618 survives debugging, since it changes nothing in the
         // object.
         s.debugging = true;
       }),
       "EDEEEEEEEEEEEE-DDE-DD-"},
      {"a procedural property", With([](MethodCommandState& s) {
         s.shownKind = SM_ProcProperty;
         s.procShown = false;
         s.runnable = false;
       }),
       "DDDDDDDEEEDDDD-EED-DD-"},
      {"adding a Sub", With([](MethodCommandState& s) {
         s.addingState = MT_Sub;
         s.shownKind = SM_None;
         s.procShown = false;
         s.runnable = false;
         // Delete is still enabled here, so while adding its answer does not come from mayDelete.
         s.mayDelete = false;
       }),
       "DDDDDDDEEEDDDD-EED-DD-"},
      {"adding an override", With([](MethodCommandState& s) {
         // Add goes off although the object accepts members, unlike when adding a Sub.
         s.addingState = MT_Override;
         s.shownKind = SM_None;
         s.procShown = false;
         s.runnable = false;
       }),
       "DDDDDDDEEEDDDD-EDD-DD-"},
      {"the object refuses members", With([](MethodCommandState& s) { s.acceptsMembers = false; }),
       "DDEEEEEEEEDDDD-EDD-DD-"},
      {"the store could not say what is shown", With([](MethodCommandState& s) {
         // The fields keep their runnable values, so the unknown bits must win over them: 1603 to
         // 1607 and Delete go off.
         s.unknown = CF_Shown | CF_Runnable;
       }),
       "DDDDDDDEEEDDDD-DED-DD-"},
      {"the store could not say whether the object accepts members",
       With([](MethodCommandState& s) { s.unknown = CF_Accepts; }), "DDEEEEEEEEDDDD-EDD-DD-"},
      {"the store could not say who defines it", With([](MethodCommandState& s) {
         s.definedElsewhere = true;
         s.mayDelete = false;
         s.unknown = CF_Definer;
       }),
       "DDEEEEEEEEDDDD-DED-DD-"},
  };
  for (const Row& r : rows) EXPECT_EQ(r.answers, Answers(r.s)) << r.state;
}

TEST(MethodCommandEnabling, OtherIdsAreLeftAlone) {
  // 1615, 1619 and 1622 lie inside the table's range, the others outside it.
  for (int id : {0, 1600, 1615, 1619, 1622, 1623, 2000}) {
    EXPECT_EQ(CE_Untouched, MethodCommandEnabling(Runnable(), id)) << id;
    EXPECT_EQ(CE_Untouched, MethodCommandEnabling(MethodCommandState(), id)) << id;
  }
}

TEST(MethodCommandEnabling, ARunnableUneditedMethodWithACheckPendingIsAFault) {
  MethodCommandState s = Runnable();
  s.checkPending = true;
  for (int id : {1603, 1604, 1605, 1606}) {
    try {
      // The call itself must throw; returning any answer is the failure.
      MethodCommandEnabling(s, id);
      ADD_FAILURE() << id << " answered";
    } catch (const XAssert& a) {
      EXPECT_NE(std::string::npos,
                std::string(a.what()).find("! (canrun && methodNeedsChecking() && !methodRequiresChecking())"))
          << a.what();
    }
  }
  // The commands that do not run anything answer.
  EXPECT_EQ(CE_Disabled, MethodCommandEnabling(s, 1607));
  EXPECT_EQ(CE_Enabled, MethodCommandEnabling(s, 1608));
}

}  // namespace
