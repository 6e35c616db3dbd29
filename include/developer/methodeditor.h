// TMethodEditor: the window in which the developer reads and writes the Basic members of
// one object. Three lists across the top (the object and its embedded objects, the
// object's members, its events), the tool bar below them and the code editor
// (TCodeEdit) filling the rest, which holds the text of one member.
//
// The window is a state machine over the current object, the member name shown, the
// member kind being added and whether the text was edited. SetCurrent moves it from any
// state to any other: it refills the lists only when they are stale and asks before
// edited text is left (QueryLeaveEdits). Refresh follows the store's changes.
//
// The frame around the window (a tool frame, made by the owner) carries the caption
// "Methods" or "Methods: <full name>". The window is the code editor's host: the editor
// tells it of edits, of the debugger's execution point and of the end of a run.
//
// Keys (PreProcessMsg, on WM_KEYDOWN): F5 Run, Ctrl+S Check, F1 help, Ctrl+F2 the object
// list, F8 Single Step (with Shift Procedure Step), F9 Toggle Breakpoint, Shift+F9
// Inspect. A key whose gadget is disabled is swallowed; Ctrl+S with Check disabled goes
// on to the code editor. Other messages outside the code editor go through
// IsDialogMessage, so that Tab moves between the lists.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "developer/codeedit.h"
#include "developer/methodenable.h"
#include "developer/ovdev_api.h"
#include "store/faultp.h"
#include "winlib/layoutwindow.h"

class Field;
class InterObjRep;
class MethodField;
class THintToolBox;
class TObjectsCombo;
class TMethodCombo;
class TEventCombo;
class TButtonGadget;
class TOwnerDrawCombo;

// What the window shows or is adding: an existing member (MT_None) or a new member of a
// kind, whose template the editor is given.
enum MemberKind : int32_t {
  MT_None = 0,
  MT_Sub = 1,
  MT_Function = 2,
  MT_DeclareSub = 3,
  MT_DeclareFunction = 4,
  MT_Event = 5,
  MT_Property = 6,
  MT_Custom1 = 7,  // the prepared text (pendingSource); 7 and 8 alternate
  MT_Custom2 = 8,
  MT_Override = 9,  // the inherited text already in the editor, for this object
};

class OVDEV_API TMethodEditor : public TLayoutWindow, public TCodeEditHost {
 public:
  enum : int {
    IdObjects = 1051,
    IdMethods = 1052,
    IdEvents = 1053,
    kDropHeight = 200,
    kToolBarTop = 25,
  };
  // Tool bar commands (gadget ids; glyph resources of the same ids).
  enum Command : int {
    CmTerminate = 1601,
    CmPause = 1602,
    CmRun = 1603,
    CmSingleStep = 1604,
    CmProcedureStep = 1605,
    CmAnimate = 1606,
    CmToggleBreakpoint = 1607,
    CmBreakpoints = 1608,
    CmInspect = 1609,
    CmWatchpoint = 1610,
    CmStackUp = 1611,
    CmStackDown = 1612,
    CmHistory = 1613,
    CmStackHome = 1614,
    CmCheck = 1615,
    CmDelete = 1616,
    CmAdd = 1617,
    CmGotoDefiner = 1618,
    CmEventDefs = 1620,
    CmOverride = 1621,
    CmSwitchLocale = 1622,
  };
  // SetCurrent's flags.
  enum SetFlag : int { CanDenyChange = 1, UseDebuggingProc = 2 };
  // How RunMethod starts the shown method.
  enum RunMode : int { RunPlain = 0, RunSingleStep = 1, RunAnimate = 2 };

  explicit TMethodEditor(TWindow* parent, TModule* module = nullptr);
  ~TMethodEditor() override;

  void SetupWindow() override;
  void CleanupWindow() override;
  bool PreProcessMsg(MSG& msg) override;
  bool IdleAction(long idleCount) override;

  // --- the state machine ---
  // Shows member name (null: keep or pick one) of obj (null: nothing) with line (from 0,
  // -1: none) in view, or starts adding a member of kind. False when the user refused
  // to leave edited text (only with CanDenyChange); the window is then unchanged.
  bool SetCurrent(InterObjRep* obj, const char* name, int line, MemberKind kind, int flags);
  // The editor framework's "Refresh" (RefreshReason values).
  virtual void Refresh(long reason);
  // -1 only reads; otherwise sets the changed flag to value != 0, the Check gadget to
  // match, and disables Switch locale (the code editor calls it with 1 on each change).
  void SetNeedsChecking(int value) override;
  // The procedure ended: forgets it when it is the suspended one shown.
  void ForgetSuspendedProc(MethodField* proc);

  // --- leaving, checking and storing text (methodcheck.cpp) ---
  // True when the window may leave the text: asks about edited text ("Method needs
  // checking"). Yes checks without messages; a failed check that may be denied refuses,
  // one that may not keeps the text as unstored, offered again when the member returns.
  virtual bool QueryLeaveEdits(bool canDeny);
  // The kind of member text declares: the shown member's kind, or while adding the first
  // statement's keyword (Sub, Function, Declare Sub/Function, Event, Property), else the
  // kind being added. MT_None without an object (or, not adding, without a member).
  MemberKind DetectSourceKind(const char* text) const;
  // Check: parses the text by its kind under the object's module and stores the member;
  // errors select their line and, with showMessages, are reported in a box. True when
  // the text was stored.
  virtual bool CheckMethod(bool showMessages);
  // Puts newField (taken over) into target, replacing the member shown; target may move
  // to the container that holds "<embedded>_<event>" handlers; newName gets the stored
  // name. Renames and collisions are asked about. Failures throw (the store's
  // exception), with every member as it was.
  void StoreMember(Field* newField, InterObjRep*& target, std::string& newName);
  // Adds the procedure BuildProcedureText makes of the arguments to the current object
  // when it has no member of that name; true when one was added.
  bool AddDefaultMethod(const char* name, const char* args, const char* returnType, const char* comment);
  // Whether text waits as unstored for obj's member name (or kind being added).
  bool HoldsUnstoredText() const { return !unstored_.text.empty(); }
  // Loads the text of the state into the code editor.
  virtual void ShowSource(bool useDebuggingProc);

  // --- list notifications ---
  void ObjectChosen();
  void MemberChosen();
  // An event chosen: its handler is shown, or a new handler's text is prepared on the
  // object that will hold it.
  void EventChosen();

  // --- member commands (methodmembers.cpp): they put new text into the editor; only
  // Delete stores anything, the rest is stored by Check ---
  // Add: the template of the next kind (Sub, Function, Declare Sub, Declare Function,
  // Event, Property, then Sub again); showing a member, the last kind offered again.
  void AddMember();
  // Override: the inherited member's text stays as new text for the current object.
  void OverrideMember();
  // The shown event handler between the object whose event it is and the object that
  // holds its handlers: that place's handler, or a new handler's text prepared there.
  void SwitchLocale();
  // The event definitions dialog: a chosen event's declaration is prepared for
  // redefining; definitions it deleted refresh the event list.
  void EditEventDefinitions();
  // Shows the object that defines the shown member and tells the other editors.
  void GotoDefiner();
  // Discards edits, leaves adding, or deletes the shown member after asking.
  void DeleteMember();
  // Whether the member command id (Delete, Add, Override, Edit event definitions, Go to
  // definer) may run in the window's state; false when the store cannot tell.
  bool MemberCommandEnabled(int id) const;

  // --- command enabling (methodenable.cpp) ---
  // The state the enabling rules read (MethodCommandEnabling).
  MethodCommandState ReadCommandState();
  // Whether command id may run now: the rules, or the gadget's state for the window's
  // own gadgets (Check, Switch locale).
  bool CommandEnabled(int id);
  // Tool bar commands whose gadget the window's enablers turn off are dropped.
  LRESULT EvCommand(uint id, HWND ctl, uint notifyCode) override;

  // --- debugging commands (methoddebugcmds.cpp) ---
  // Starts the shown method of the current object (no execution suspended): single step
  // stops at its first statement, animate animates it. The object is held uncounted: a
  // run that deletes it leaves the window as the run left it; otherwise the method is
  // shown again and the other editors are told.
  void RunMethod(RunMode mode);
  // The object whose method was started here (null after Terminate or once deleted).
  InterObjRep* DebugObject() const { return debugObj_.get(); }
  // The object that defines the shown member; null without object, name or definer.
  InterObjRep* DefiningObject() const;
  int32_t LastAddingType() const { return lastAddingType_; }

  // --- services of the published object ---
  void FocusObjectList();
  void FocusEditor();
  // The line (from 0) of the selection start; -1 without a window.
  int CurrentLine() const;
  void SetSelection(int start, int end);
  void GetSelection(int& start, int& end) const;  // 0, 0 without a window
  std::string SelectedText() const;
  void ReplaceSelection(const char* text);
  // The whole text ("" when the editor is empty or has no window).
  std::string WholeText() const;
  COLORREF GetColor(int index) const;
  void SetColor(int index, COLORREF colour);
  // F1; nothing here.
  virtual void HelpRequest() {}
  // The store object of the published editor, the caller in the editors' notifications.
  virtual InterObjRep* EditorObject() { return nullptr; }
  // Runs a tool bar command as a click on its gadget does.
  virtual void RunCommand(int id);
  // The store operations of StoreMember and AddDefaultMethod.
  virtual void AddMemberField(InterObjRep* target, Field* field);
  virtual void RemoveMemberField(InterObjRep* target, const char* name);

  // --- state ---
  InterObjRep* CurrentObject() const { return currObj_.get(); }
  InterObjRep* RootObject() const { return rootObj_.get(); }
  const std::string& MethodName() const { return methodName_; }
  MemberKind AddingState() const { return addingState_; }
  bool isAdding() const { return addingState_ != MT_None; }
  bool methodRequiresChecking() const { return changed_ != 0; }
  bool methodNeedsChecking() const;
  bool isDebugging() const;
  bool isAnimating() const;
  MethodField* DebugProc() const { return debugProc_; }
  int EventIndex() const { return eventIndex_; }
  bool GadgetEnabled(int id) const;
  void EnableGadget(int id, bool enable);
  // Makes the lists and the text stale, for the operations that change the store.
  void InvalidateMethodList() { methodListInvalid_ = 1; }
  void InvalidateObjectList() { objectListInvalid_ = 1; }
  void InvalidateEventList() { eventListInvalid_ = 1; }

  // How often each list (IdObjects, IdMethods, IdEvents) was filled.
  int FillCount(int listId) const;

  TCodeEdit* Edit() const { return edit_; }
  THintToolBox* ToolBar() const { return toolBar_; }
  TObjectsCombo* ObjectList() const { return objectList_; }
  TMethodCombo* MethodList() const { return methodList_; }
  TEventCombo* EventList() const { return eventList_; }
  // "Methods" or "Methods: <full name of the selected object>".
  std::string Caption() const;

  // --- the code editor's host ---
  TWindow* HostWindow() override { return this; }
  MethodField* ShownProcedure() override;
  void ShowExecutionPoint(InterObjRep* obj, const char* method, int textLine) override;
  void ExecutionEnded() override;
  // A procedure shown as the debugger's that ends is let go.
  void DebuggerNotify(int what) override;

  // The text a new procedure gets: "Sub name(args)" or "Function name(args) As type",
  // the comment line when given, "End Sub" or "End Function"; each line ended by
  // "\r\n". Answers the caret position (the start of the second line).
  static int BuildProcedureText(std::string& out, const char* name, const char* args, const char* returnType,
                                const char* comment);
  // The template Add puts into the editor for kinds 1 to 6, and its caret.
  static const char* TemplateOf(MemberKind kind, int* caret);
  // The prepared text of a new event handler or definition (MT_Custom1/2), shared by
  // every window.
  static std::string pendingSource;
  static int pendingCaret;

 protected:
  // Whether the shown member is an event handler: obj may move to the embedded object
  // whose event it handles; event gets the event's name.
  bool EventHandlerTarget(InterObjRep*& obj, std::string& event) const;
  // The procedure SetCurrent would show for obj's name.
  MethodField* ProcedureFor(InterObjRep* obj, const std::string& name, int flags) const;
  // The prepared-text kind that differs from the one shown (MT_Custom1 or MT_Custom2),
  // so that SetCurrent loads the new pendingSource.
  MemberKind NextCustomKind() const { return addingState_ == MT_Custom1 ? MT_Custom2 : MT_Custom1; }
  // The tool bar's enabler: MethodCommandEnabling for the ids it decides.
  void CeCommand(TCommandEnabler& ce);
  void CheckPressed() { CheckMethod(true); }
  // Run (F5), Single Step (F8), Procedure Step (Shift+F8), Animate, Pause, Terminate.
  void RunPressed();
  void SingleStepPressed();
  void ProcedureStepPressed();
  void AnimatePressed();
  void PausePressed();
  void TerminatePressed();
  void StackUpPressed();
  void StackDownPressed();
  void StackHomePressed();
  void HistoryPressed();
  // Toggle Breakpoint (F9) on the shown procedure's current line; the breakpoint list;
  // a watchpoint on the selection, then the watchpoint list; Inspect (Shift+F9) the
  // selection or an expression asked for.
  void ToggleBreakpointPressed();
  void BreakpointsPressed();
  void WatchpointPressed();
  void InspectPressed();

  void EvDrawItem(uint ctlId, DRAWITEMSTRUCT& draw);
  void EvMeasureItem(uint ctlId, MEASUREITEMSTRUCT& measure);
  LRESULT OdDraw(WPARAM, LPARAM lp);
  LRESULT OdForget(WPARAM, LPARAM lp);
  LRESULT OdMeasure(WPARAM, LPARAM lp);

 private:
  void MakeToolBar();
  void SetLayout();
  void UpdateCaption();
  // Puts the lists back as the state says after a refused change (must succeed).
  void Reestablish();
  void SetEditorMark(InterObjRep* obj, bool on);
  TButtonGadget* Gadget(int id) const;
  TOwnerDrawCombo* ComboWithId(uint id) const;
  // Replaces target's own member name by field (taken over): the old one is set aside
  // until the new one is in, and comes back when anything fails.
  void ReplaceMember(InterObjRep* target, const std::string& name, Field* field);
  // Moves the debugger's stop points from old to now when both are procedures.
  void RemapStopPoints(Field* old, Field* now);
  // Selects length - 1 characters (at least one) from the start of line; length -1 is
  // the whole line.
  void SelectErrorLine(int line, int length);
  // After ShowSource: the unstored text of the member now shown comes back, edited.
  void RestoreUnstored();

  TCodeEdit* edit_;
  THintToolBox* toolBar_;
  TObjectsCombo* objectList_;
  TMethodCombo* methodList_;
  TEventCombo* eventList_;
  Faultp<InterObjRep> currObj_;
  Faultp<InterObjRep> rootObj_;
  std::string methodName_;  // whole: a store name may be long
  MemberKind addingState_ = MT_None;
  int32_t lastAddingType_ = MT_Sub;
  int32_t changed_ = 0;
  // Set while "Yes" to the question on leaving stores the edited text: text edited before
  // a stop may be stored at that stop (the running code keeps its own).
  bool storingLeftText_ = false;
  int32_t eventIndex_ = -1;
  int32_t methodListInvalid_ = 0, objectListInvalid_ = 0, eventListInvalid_ = 0;
  int32_t reloadSource_ = 0, selectObject_ = 0, selectMethod_ = 0, selectEvent_ = 0;
  Faultp<InterObjRep> debugObj_;  // uncounted
  MethodField* debugProc_ = nullptr;
  HWND idleFrame_ = nullptr;  // the frame registered for idle passes
  int fills_[3] = {0, 0, 0};
  // Edited text a check could not store when leaving it could not be refused.
  struct Unstored {
    Faultp<InterObjRep> obj;
    std::string name;
    MemberKind kind = MT_None;
    std::string text;
  } unstored_;

  DECLARE_RESPONSE_TABLE(TMethodEditor);
};
