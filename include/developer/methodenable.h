// The method editor's command enabling as one pure function: the window reads its state
// into a MethodCommandState (TMethodEditor::ReadCommandState) and MethodCommandEnabling
// answers, for each tool bar command, whether its gadget is enabled. The window runs it
// on every idle pass (through its command enablers) and again before it carries out a
// command, so that a command whose gadget is disabled does nothing.
//
// The rules, with no current object every command is off; otherwise:
//   Terminate, Stack Up/Down/Home, history   debugging and not animating
//   Pause                                    animating
//   Run, Single/Procedure Step, Animate      not animating, and debugging or (runnable
//                                            and not edited)
//   Toggle Breakpoint                        not animating, a procedure shown, no check
//                                            pending
//   Breakpoint list, Inspect, Add Watchpoint not animating
//   Delete, Add, Go to definer, Edit event definitions, Override: the member rules
//                                            (see MethodCommandEnabling's source)
// Check (1615), Switch locale (1622) and ids outside the tool bar are the window's own:
// the answer is Untouched.
//
// A fact the window could not read because the store threw (Unknown) turns off every
// command that reads it.
#pragma once

#include <cstdint>

#include "developer/ovdev_api.h"

// What the window shows in its text (for the member rules).
enum ShownMemberKind : int32_t {
  SM_None = 0,          // no member: adding, or an object without members
  SM_Procedure = 1,     // a procedure of the object (compiled methods included)
  SM_ProcProperty = 2,  // a procedural property
  SM_Other = 3,         // a member without text of its own (a data field)
};

// The facts read from the store; each may be unknown when the store threw.
enum CommandFact : uint32_t {
  CF_Shown = 1,       // shownKind, procShown
  CF_Runnable = 2,    // runnable
  CF_Definer = 4,     // definedElsewhere
  CF_OwnEvents = 8,   // ownEvents
  CF_Accepts = 16,    // acceptsMembers
  CF_MayDelete = 32,  // mayDelete
};

enum CommandEnabling : int32_t { CE_Untouched = 0, CE_Enabled = 1, CE_Disabled = 2 };

struct MethodCommandState {
  bool hasObject = false;
  bool debugging = false;     // the code editor is suspended in the debugger
  bool animating = false;     // the debugger's animate flag
  bool edited = false;        // methodRequiresChecking()
  int32_t addingState = 0;    // MemberKind; 0 when an existing member is shown
  bool checkPending = false;  // methodNeedsChecking(): the Check gadget is on
  // The shown member is a procedure of the object with no parameters that compiled.
  bool runnable = false;
  ShownMemberKind shownKind = SM_None;
  bool procShown = false;         // a procedure is shown (the stored one or the debugger's)
  bool definedElsewhere = false;  // another object defines the shown member
  bool ownEvents = false;         // the object defines events of its own
  bool acceptsMembers = false;
  bool mayDelete = false;  // the object may delete the shown member
  uint32_t unknown = 0;    // CommandFact bits the store could not answer
};

// Enabled or disabled for the commands 1601 to 1621 the routine decides, else
// CE_Untouched. Asserts "! (canrun && methodNeedsChecking() && !methodRequiresChecking())"
// for the run commands (an XAssert from the source "METHOD").
OVDEV_API CommandEnabling MethodCommandEnabling(const MethodCommandState& state, int id);
