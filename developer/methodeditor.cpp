// TMethodEditor: the window, its children and their layout, keys, the messages passed
// on to the lists and the code editor, idle passes, and the text and colour services of
// the published object. The state machine (SetCurrent, Refresh, the lists' choices) and
// the text loads are in methodeditorstate.cpp; the tool bar in methodtoolbar.cpp, its
// enabling in methodenable.cpp, the debugging commands in methoddebugcmds.cpp.
#include "developer/methodeditor.h"

#include <vector>

#include "developer/dllinstance.h"
#include "developer/methodcombos.h"
#include "editor/korvoedit.h"
#include "owlext/hinttoolbox.h"
#include "store/interobj.h"
#include "store/storeapp.h"
#include "utils/xexception.h"
#include "winlib/gadget.h"

// Routes what reaches the window: the lists' selection changes go to the Chosen handlers, and
// owner-draw requests go on to the list or code editor that paints the item. Tool bar presses and
// the keys caught in PreProcessMsg arrive as the same WM_COMMAND ids, so one handler serves both.
// The lists, tool bar and code editor are built in the constructor but can be used only after
// SetupWindow. State asked for before that is merely stored, and SetupWindow replays it through
// SetCurrent.
DEFINE_RESPONSE_TABLE1(TMethodEditor, TLayoutWindow)
EV_CHILD_NOTIFY(TMethodEditor::IdObjects, CBN_SELCHANGE, ObjectChosen),
    EV_CHILD_NOTIFY(TMethodEditor::IdMethods, CBN_SELCHANGE, MemberChosen),
    EV_CHILD_NOTIFY(TMethodEditor::IdEvents, CBN_SELCHANGE, EventChosen), EV_WM_DRAWITEM, EV_WM_MEASUREITEM,
    EV_MESSAGE(KE_OD_DRAW, OdDraw), EV_MESSAGE(KE_OD_DELETE, OdForget), EV_MESSAGE(KE_OD_MEASURE, OdMeasure),
    EV_COMMAND(TMethodEditor::CmDelete, DeleteMember), EV_COMMAND(TMethodEditor::CmAdd, AddMember),
    EV_COMMAND(TMethodEditor::CmOverride, OverrideMember),
    EV_COMMAND(TMethodEditor::CmEventDefs, EditEventDefinitions),
    EV_COMMAND(TMethodEditor::CmGotoDefiner, GotoDefiner),
    EV_COMMAND(TMethodEditor::CmSwitchLocale, SwitchLocale), EV_COMMAND(TMethodEditor::CmCheck, CheckPressed),
    EV_COMMAND(TMethodEditor::CmRun, RunPressed), EV_COMMAND(TMethodEditor::CmSingleStep, SingleStepPressed),
    EV_COMMAND(TMethodEditor::CmProcedureStep, ProcedureStepPressed),
    EV_COMMAND(TMethodEditor::CmAnimate, AnimatePressed), EV_COMMAND(TMethodEditor::CmPause, PausePressed),
    EV_COMMAND(TMethodEditor::CmTerminate, TerminatePressed),
    EV_COMMAND(TMethodEditor::CmStackUp, StackUpPressed), EV_COMMAND(TMethodEditor::CmStackDown, StackDownPressed),
    EV_COMMAND(TMethodEditor::CmStackHome, StackHomePressed), EV_COMMAND(TMethodEditor::CmHistory, HistoryPressed),
    EV_COMMAND(TMethodEditor::CmToggleBreakpoint, ToggleBreakpointPressed),
    EV_COMMAND(TMethodEditor::CmBreakpoints, BreakpointsPressed),
    EV_COMMAND(TMethodEditor::CmWatchpoint, WatchpointPressed), EV_COMMAND(TMethodEditor::CmInspect, InspectPressed),
    // Every gadget but Check and Switch locale follows the one enabling routine.
    EV_COMMAND_ENABLE(TMethodEditor::CmTerminate, CeCommand), EV_COMMAND_ENABLE(TMethodEditor::CmPause, CeCommand),
    EV_COMMAND_ENABLE(TMethodEditor::CmRun, CeCommand), EV_COMMAND_ENABLE(TMethodEditor::CmSingleStep, CeCommand),
    EV_COMMAND_ENABLE(TMethodEditor::CmProcedureStep, CeCommand),
    EV_COMMAND_ENABLE(TMethodEditor::CmAnimate, CeCommand),
    EV_COMMAND_ENABLE(TMethodEditor::CmToggleBreakpoint, CeCommand),
    EV_COMMAND_ENABLE(TMethodEditor::CmBreakpoints, CeCommand),
    EV_COMMAND_ENABLE(TMethodEditor::CmInspect, CeCommand), EV_COMMAND_ENABLE(TMethodEditor::CmWatchpoint, CeCommand),
    EV_COMMAND_ENABLE(TMethodEditor::CmStackUp, CeCommand), EV_COMMAND_ENABLE(TMethodEditor::CmStackDown, CeCommand),
    EV_COMMAND_ENABLE(TMethodEditor::CmHistory, CeCommand), EV_COMMAND_ENABLE(TMethodEditor::CmStackHome, CeCommand),
    EV_COMMAND_ENABLE(TMethodEditor::CmDelete, CeCommand), EV_COMMAND_ENABLE(TMethodEditor::CmAdd, CeCommand),
    EV_COMMAND_ENABLE(TMethodEditor::CmOverride, CeCommand), EV_COMMAND_ENABLE(TMethodEditor::CmEventDefs, CeCommand),
    EV_COMMAND_ENABLE(TMethodEditor::CmGotoDefiner, CeCommand), END_RESPONSE_TABLE;

namespace {

// The high bit of GetKeyState is the pressed state; the low bit is the toggle state and must be
// masked out. The result belongs to the message being processed, not to the keyboard at this
// instant.
bool KeyDown(int vk) { return (::GetKeyState(vk) & 0x8000) != 0; }

}  // namespace

// Static, so every method editor window shares this text and its caret. ShowSource loads them for
// MT_Custom1 and MT_Custom2, and EventHandlerTarget reads the handler's name out of the text.
std::string TMethodEditor::pendingSource;
int TMethodEditor::pendingCaret = 0;

TMethodEditor::TMethodEditor(TWindow* parent, TModule* module)
    : TLayoutWindow(parent, "Method Editor", module ? module : DllInstance::Module()),
      debugObj_(nullptr, tUncountedIndirectReference) {
  BkgndColor = TColor::Sys(COLOR_BTNFACE);
  objectList_ = new TObjectsCombo(this, IdObjects, 0, 0, 200, kDropHeight);
  methodList_ = new TMethodCombo(this, IdMethods, 0, 0, 200, kDropHeight);
  eventList_ = new TEventCombo(this, IdEvents, 0, 0, 125, kDropHeight);
  MakeToolBar();
  edit_ = new TCodeEdit(this, this);
}

TMethodEditor::~TMethodEditor() {
  // The mark is a flag on the store object, not on the window, so without this it would stay set
  // after the window is gone.
  SetEditorMark(currObj_.get(), false);
  // The code editor goes with the window, handing the debugger over to the newest one
  // left. A stop waiting in it cannot go on without a window: the run ends as Stop ends
  // it, and the code editor outlives the window until that stop has unwound.
  if (edit_->isSuspended()) edit_->Abandon();
}

void TMethodEditor::DebuggerNotify(int what) {
  if (what != Debugger::DBG_NOTIFY_PROCEDURE_ENDED) return;
  // Sampled before the next call, because ForgetSuspendedProc clears debugProc_. Comparing before
  // and after tells whether the procedure that ended was the one shown here; if it was another,
  // the text stays as it is.
  const bool shown = debugProc_ != nullptr;
  ForgetSuspendedProc(edit_->endedProcedure());
  // The run's copy is gone: the stored member comes back, editable.
  if (shown && !debugProc_ && currObj_.get()) Reestablish();
}

void TMethodEditor::SetLayout() {
  TLayoutMetrics m;
  m.X.Set(lmLeft, lmRightOf, lmParent, lmLeft, 1);
  m.Y.Set(lmTop, lmBelow, lmParent, lmTop, 1);
  // The three lists take 40 + 35 + 24 = 99 percent of the width, which leaves 1 percent for the
  // offsets of 1, 2 and 2 in front of them.
  m.Width.PercentOf(lmParent, lmWidth, 40);
  m.Height.Absolute(lmHeight, kDropHeight);
  SetChildLayoutMetrics(*objectList_, m);

  m.X.Set(lmLeft, lmRightOf, objectList_, lmRight, 2);
  m.Y.SameAs(objectList_, lmTop);
  m.Width.PercentOf(lmParent, lmWidth, 35);
  SetChildLayoutMetrics(*methodList_, m);

  // Y and Height still hold the values set for the lists before, so these blocks depend on their
  // order.
  m.X.Set(lmLeft, lmRightOf, methodList_, lmRight, 2);
  m.Width.PercentOf(lmParent, lmWidth, 24);
  SetChildLayoutMetrics(*eventList_, m);

  TSize desired;
  // The height comes from the tool bar itself, so the gadgets must exist by now; the constructor
  // makes them.
  toolBar_->GetDesiredSize(desired);
  TLayoutMetrics t;
  t.X.Set(lmLeft, lmLeftOf, lmParent, lmLeft, 1);
  t.Y.Set(lmTop, lmBelow, lmParent, lmTop, kToolBarTop);
  t.Width.Set(lmRight, lmRightOf, lmParent, lmRight, 1);
  t.Height.Absolute(lmHeight, desired.cy);
  SetChildLayoutMetrics(*toolBar_, t);

  TLayoutMetrics e;
  e.X.Set(lmLeft, lmRightOf, lmParent, lmLeft, 1);
  // The top hangs on the tool bar's bottom and the other edges on the parent, so the code editor
  // takes all the space left.
  e.Y.Set(lmTop, lmSameAs, toolBar_, lmBottom, 0);
  e.Width.Set(lmRight, lmSameAs, lmParent, lmRight, 0);
  e.Height.Set(lmBottom, lmSameAs, lmParent, lmBottom, 0);
  SetChildLayoutMetrics(*edit_, e);
}

void TMethodEditor::SetupWindow() {
  // The base class creates the child windows; layout and the SetCurrent call below need their
  // handles.
  TLayoutWindow::SetupWindow();
  SetLayout();
  Layout();
  if (Parent && Parent->HWindow) {
    // The handle is kept so that CleanupWindow withdraws exactly the one registered here, whatever
    // has become of Parent by then.
    idleFrame_ = Parent->HWindow;
    StoreApplication::App()->SetIdleCallbackHWND(idleFrame_);
  }
  UpdateCaption();
  // What was asked for before the window existed (or while it was closed) is shown now.
  if (InterObjRep* obj = currObj_.get()) {
    // The lists have just been created and are empty, yet after a close and reopen the flags may
    // say they are up to date. Setting all three forces a fill and, through the method list, a
    // reload of the text.
    objectListInvalid_ = methodListInvalid_ = eventListInvalid_ = 1;
    // An empty name is passed as null so that SetCurrent picks a member. Flags of 0 do not permit
    // a refusal, hence the assertion on the result.
    const bool result =
        SetCurrent(obj, methodName_.empty() ? nullptr : methodName_.c_str(), -1, addingState_, 0);
    if (!result) utilsAssert("result", "METHOD", __LINE__);
  }
}

void TMethodEditor::CleanupWindow() {
  if (idleFrame_) StoreApplication::App()->ForgetIdleCallbackHWND(idleFrame_);
  idleFrame_ = nullptr;
  TLayoutWindow::CleanupWindow();
}

bool TMethodEditor::IdleAction(long idleCount) {
  // The first pass lets the tool bar enable its gadgets; no more passes are needed.
  if (idleCount == 0) TLayoutWindow::IdleAction(idleCount);
  return false;
}

// ---- keys ----

bool TMethodEditor::PreProcessMsg(MSG& msg) {
  // Returning true anywhere below consumes the message, so it is neither translated nor dispatched
  // to the focused child.
  if (msg.message == WM_KEYDOWN) {
    const bool shift = KeyDown(VK_SHIFT), control = KeyDown(VK_CONTROL);
    // The gadget a key stands for; a disabled one swallows the key.
    auto gadgetKey = [&](int id) {
      if (GadgetEnabled(id)) RunCommand(id);
      return true;
    };
    switch (msg.wParam) {
      case VK_F5:
        return gadgetKey(CmRun);
      // Letter keys have their capital's code as virtual key. Unlike the function keys, Ctrl+S
      // with Check disabled is not swallowed but goes on as an ordinary key.
      case 'S':
        if (control && GadgetEnabled(CmCheck)) {
          RunCommand(CmCheck);
          return true;
        }
        break;
      case VK_F1:
        HelpRequest();
        return true;
      case VK_F2:
        if (control) {
          FocusObjectList();
          return true;
        }
        break;
      case VK_F8:
        return gadgetKey(shift ? CmProcedureStep : CmSingleStep);
      case VK_F9:
        return gadgetKey(shift ? CmInspect : CmToggleBreakpoint);
    }
  }
  // The code editor's messages must bypass IsDialogMessage below, which could take Tab, Enter or
  // the arrows as dialog navigation. The other direct children, such as the lists, do get that
  // navigation.
  if (edit_->HWindow && msg.hwnd == edit_->HWindow) return TLayoutWindow::PreProcessMsg(msg);
  if (HWND target = ::GetParent(msg.hwnd))
    if (target == HWindow && ::IsDialogMessageA(target, &msg)) return true;
  return TLayoutWindow::PreProcessMsg(msg);
}

void TMethodEditor::RunCommand(int id) {
  // Sent, not posted: the handler has finished when this returns. Going through the response table
  // gives a key the same path as its gadget.
  if (HWindow) SendMessage(WM_COMMAND, WPARAM(id), 0);
}

// ---- messages passed on ----

TOwnerDrawCombo* TMethodEditor::ComboWithId(uint id) const {
  switch (id) {
    case IdObjects:
      return objectList_;
    case IdMethods:
      return methodList_;
    case IdEvents:
      return eventList_;
  }
  return nullptr;
}

void TMethodEditor::EvDrawItem(uint ctlId, DRAWITEMSTRUCT& draw) {
  if (TOwnerDrawCombo* c = ComboWithId(ctlId)) c->DrawItem(draw);
}

// Routing by id matters here, because Windows sends this message while an owner-drawn combo box is
// still being created.
void TMethodEditor::EvMeasureItem(uint ctlId, MEASUREITEMSTRUCT& measure) {
  if (TOwnerDrawCombo* c = ComboWithId(ctlId)) c->MeasureItem(measure);
}

// For drawing, lp is the address of a KorvoDrawItem and must not be null; the two messages below
// pass lp on as a plain value.
LRESULT TMethodEditor::OdDraw(WPARAM, LPARAM lp) {
  return edit_->DrawLine(*reinterpret_cast<const KorvoDrawItem*>(lp));
}
LRESULT TMethodEditor::OdForget(WPARAM, LPARAM lp) { return edit_->ForgetLine(lp); }
LRESULT TMethodEditor::OdMeasure(WPARAM, LPARAM lp) { return edit_->MeasureLine(lp); }

int TMethodEditor::FillCount(int listId) const {
  // The ids are used as offsets from IdObjects and must match the order SetCurrent counts in: 0
  // objects, 1 methods, 2 events. Any other id yields 0.
  const int at = listId - IdObjects;
  return at >= 0 && at < 3 ? fills_[at] : 0;
}

// ---- caption ----

std::string TMethodEditor::Caption() const {
  std::string caption = "Methods";
  if (currObj_.get()) {
    // The name is read from the list's selection, not from currObj_, so the list must be filled
    // and selected first. SetCurrent therefore calls UpdateCaption right after SelectObject.
    const std::string name = objectList_->FullNameAt(objectList_->GetSelIndex());
    if (!name.empty()) caption += ": " + name;
  }
  return caption;
}

void TMethodEditor::UpdateCaption() {
  // The title belongs to the parent frame, not to this window. Without a frame window nothing
  // happens, and SetupWindow calls this again.
  if (Parent && Parent->HWindow) Parent->SetWindowText(Caption().c_str());
}

// ---- services of the published object ----

void TMethodEditor::FocusObjectList() {
  if (objectList_->HWindow) objectList_->SetFocus();
}

void TMethodEditor::FocusEditor() {
  if (edit_->HWindow) edit_->SetFocus();
}

int TMethodEditor::CurrentLine() const {
  // -1 means no line, the same value that tells SetCurrent to leave the caret alone.
  if (!edit_->HWindow) return -1;
  long start = 0, end = 0;
  edit_->GetSelection(start, end);
  return int(edit_->GetLineFromPos(start));
}

void TMethodEditor::SetSelection(int start, int end) {
  if (edit_->HWindow) edit_->SetSelection(start, end);
}

void TMethodEditor::GetSelection(int& start, int& end) const {
  // Cleared first, so a caller gets the empty range 0, 0 when there is no window.
  start = end = 0;
  if (!edit_->HWindow) return;
  long s = 0, e = 0;
  edit_->GetSelection(s, e);
  start = int(s);
  end = int(e);
}

std::string TMethodEditor::SelectedText() const {
  if (!edit_->HWindow) return std::string();
  long start = 0, end = 0;
  edit_->GetSelection(start, end);
  if (end <= start) return std::string();
  // One extra byte holds the terminator: a selection from 5 to 9 has 4 characters and needs a
  // buffer of 5. The returned string ends at the first zero byte.
  std::vector<char> text(size_t(end - start) + 1, '\0');
  if (!edit_->GetSubText(text.data(), int(text.size()), start, end)) return std::string();
  return text.data();
}

void TMethodEditor::ReplaceSelection(const char* text) {
  if (!edit_->HWindow) return;
  edit_->DeleteSelection();
  // A null text is inserted as an empty one, so the call then only deletes the selection.
  edit_->Insert(text ? text : "");
}

std::string TMethodEditor::WholeText() const {
  // An empty editor gives an empty text: a valid text to check or search.
  if (!edit_->HWindow) return std::string();
  return edit_->GetWindowText();
}

COLORREF TMethodEditor::GetColor(int index) const { return edit_->GetColor(index); }
void TMethodEditor::SetColor(int index, COLORREF colour) { edit_->SetColor(index, colour); }
