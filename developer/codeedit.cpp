// TCodeEdit: the window, the debugger's callbacks and the debugging operations. The
// colours and the drawing of lines are in codeeditdraw.cpp.
#include "developer/codeedit.h"

#include <memory>
#include <sstream>
#include <string>

#include "developer/objecteditormgr.h"
#include "developer/iobjecteditor.h"
#include "developer/stackdialog.h"
#include "editor/korvoedit.h"
#include "parser/ovparse.h"
#include "store/context.h"
#include "store/evalable.h"
#include "store/field.h"
#include "store/interobj.h"
#include "store/objectstore.h"
#include "store/storeapp.h"
#include "store/storeexcept.h"
#include "store/valstring.h"
#include "store/value.h"
#include "utils/xexception.h"
#include "winlib/applicat.h"
#include "winlib/framewin.h"

namespace {

const char kSourceName[] = "CODEEDIT";

void Check(bool ok, const char* condition, int line) {
  if (!ok) utilsAssert(condition, kSourceName, line);
}

// Boxes of the tools: task-modal with the icon.
enum : unsigned { kReportBox = 0x2040, kErrorBox = 0x2030 };

// A value the store counts, released on every path.
struct HeldValue {
  explicit HeldValue(Value* v) : value(v) {}
  ~HeldValue() {
    if (value) value->unref();
  }
  HeldValue(const HeldValue&) = delete;
  HeldValue& operator=(const HeldValue&) = delete;
  Value* value;
};

void Evaluate(InterObjRep* obj, const char* member, ValueList* args) {
  if (Value* v = obj->evalIMember(member, args)) v->unref();
}

}  // namespace

TCodeEditHost::~TCodeEditHost() = default;

DEFINE_RESPONSE_TABLE1(TCodeEdit, TKorvoEditSearch)
EV_EN_CHANGE(EnChange), END_RESPONSE_TABLE;

TCodeEdit::TCodeEdit(TWindow* parent, TCodeEditHost* host)
    : TKorvoEditSearch(parent, 1, nullptr, 0, 0, 0, 0),
      host_(host),
      colours_(new COLORREF[kNumSyntaxColors]) {
  Attr.Style |= kStyleBits;
  for (int i = 0; i < kNumSyntaxColors; ++i) colours_[i] = DefaultColor(i);
  Register(this);
  // Made, it debugs when nothing else does; the window takes over when it is brought up.
  if (!getDebugger() && !ExecutionStack::hook()) attach();
}

TStackDialog* TCodeEdit::historyWindow_ = nullptr;

TCodeEdit::~TCodeEdit() {
  Unregister(this);
  HandOverToNewest();
  // The history window outlives this editor: it must not keep showing a debugger gone.
  if (historyWindow_ && historyWindow_->GetDebugger() == this) {
    historyWindow_->SetDebugger(nullptr);
    historyWindow_->Clear();
  }
  if (font_) DeleteObject(font_);
  delete[] colours_;
}

void TCodeEdit::SetupWindow() {
  TKorvoEditSearch::SetupWindow();
  if (!font_)
    font_ = CreateFontA(16, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                        CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, "Fixedsys");
  SendMessage(WM_SETFONT, WPARAM(font_), 0);
  SendMessage(KE_SET_OPTION, 2, LPARAM("TabIncrement"));
  SendMessage(KE_SET_OPTION, 0, LPARAM("UseRealTabs"));
  SendMessage(KE_SET_OPTION, 1, LPARAM("GoFreeSpace"));
  SendMessage(KE_SET_OPTION, 0xFFFF, LPARAM("WindowsCompatibility"));
  SendMessage(KE_SET_TEXT_COLOUR, 0, LPARAM(colours_[kClrFore]));
  SendMessage(KE_SET_WINDOW_COLOUR, 0, LPARAM(colours_[kClrBack]));
  TakeOver();  // the window brought up last debugs
}

void TCodeEdit::EnChange() {
  if (host_) host_->SetNeedsChecking(1);
}

// ---- the debugger's callbacks ----

void TCodeEdit::stop(StopPoint* sp) {
  EndIfAbandoned();  // still attached until deleted: a later stop has nowhere to show
  InterObjRep* running = context() ? context()->object() : nullptr;
  // 1. The method editor is closed: the manager opens an editor on the running object.
  if (!HWindow) {
    ObjectEditorMgr::SendEdit(running);
    StoreApplication::App()->PumpMessages();
    if (!HWindow) throw TerminateExecution();
  }
  // A frame closed by its user is only hidden: it is shown and raised as a new one would be.
  TWindow* hostWindow = host_ ? host_->HostWindow() : nullptr;
  Check(hostWindow && hostWindow->Parent, "editor && editor->Parent", __LINE__);
  TWindow* frame = hostWindow->Parent;
  if (frame->HWindow && !frame->IsWindowVisible()) {
    frame->ShowWindow(SW_SHOWNORMAL);
    frame->Attr.Style |= WS_VISIBLE;
    ::BringWindowToTop(frame->HWindow);
  }
  // 2, 3. Its frame comes back to life and the code editor takes the focus (the method
  // editor's keys work at once); the point is shown.
  if (frame->HWindow) {
    frame->EnableWindow(true);
    TakeFocus();
  }
  if (historyWindow_ && historyWindow_->Parent && historyWindow_->Parent->HWindow)
    historyWindow_->Parent->EnableWindow(true);
  showExecutionPoint();
  // 4. A drag in progress must not keep the mouse.
  if (GetCapture()) ReleaseCapture();
  // 5, 6. Why it stopped.
  ShowStopReason(sp);
  // 7. The other tools show the values as they are now.
  ObjectEditorMgr::SendRefreshOthers(nullptr, kRefreshChangedProperty);
  // 8. Animate: a look at the point, then on.
  if (flags() & DBG_ANIMATE) {
    StoreApplication::App()->PumpMessages();
    EndIfAbandoned();
    Sleep(DWORD(animateDelay_ > 0 ? animateDelay_ : 0));
    return;
  }
  // 9. Wait for Continue or Stop (the boxes before may have seen the window go), the
  // focus back in the code editor after them.
  EndIfAbandoned();
  TakeFocus();
  RunNestedLoop();
  EndIfAbandoned();
  // 10.
  if (stopRequested_) {
    stopRequested_ = 0;
    if (historyWindow_) historyWindow_->Clear();
    throw TerminateExecution();
  }
  if (HWindow) Invalidate();
}

void TCodeEdit::ShowStopReason(StopPoint* sp) {
  if (sp) {
    std::ostringstream text;
    switch (sp->kind()) {
      case SPK_BREAKPOINT:
        text << "Breakpoint at line " << TextLineOf(suspendedLine()) + 1;
        break;
      case SPK_CONDITIONAL_BREAKPOINT:
        text << "Breakpoint at line " << TextLineOf(suspendedLine()) + 1 << "\n\n condition: '"
             << sp->conditionText() << "'";
        break;
      case SPK_WATCHPOINT:
        text << "Watchpoint condition: '" << sp->conditionText() << "' reached.";
        break;
      default:
        break;
    }
    StoreApplication::MessageBox(nullptr, text.str().c_str(), "Execution suspended.", kReportBox);
  }
  if ((flags() & DBG_EXCEPTION_TRAPPED) && trappedException()) {
    std::string text = trappedException()->what();
    text += "\n\n Hit 'Play' to continue\n Hit 'Stop' to terminate";
    StoreApplication::MessageBox(nullptr, text.c_str(), "Exception Trapped", kErrorBox);
    const_cast<XException*>(trappedException())->userHandled(1);
  }
}

void TCodeEdit::TakeFocus() {
  TWindow* hostWindow = host_ ? host_->HostWindow() : nullptr;
  if (!HWindow || !hostWindow || !hostWindow->Parent || !hostWindow->Parent->HWindow) return;
  ::SetForegroundWindow(hostWindow->Parent->HWindow);
  SetFocus();
}

void TCodeEdit::RunNestedLoop() {
  loopIndex_ = int16_t(StoreApplication::GetCurrentMessageLoopIndex());
  struct Waiting {
    bool& on;
    explicit Waiting(bool& flag) : on(flag) { on = true; }
    ~Waiting() { on = false; }
  } waiting(waiting_);
  if (TApplication* app = GetApplicationObject()) {
    app->MessageLoop();
    return;
  }
  // No application runs loops: a plain loop that resume() ends.
  resumed_ = false;
  MSG msg;
  while (!resumed_ && GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

void TCodeEdit::EndIfAbandoned() {
  if (!abandoned_) return;
  // What suspended the run restores this debugger's state as the exception leaves it;
  // the application deletes the object later, from its idle pass.
  stopRequested_ = 0;
  if (historyWindow_) historyWindow_->Clear();
  TApplication::Condemn(this);
  throw TerminateExecution();
}

void TCodeEdit::Abandon() {
  if (abandoned_) return;
  abandoned_ = true;
  host_ = nullptr;
  stopRequested_ = 1;
  // Deleting the parent only takes this window off its list; the handle goes with the
  // parent's.
  SetFlag(wfOwnedElsewhere);
  if (waiting_) {
    resumed_ = true;
    StoreApplication::SetMessageLoopGoto(loopIndex_);
  }
}

void TCodeEdit::resume() {
  if (!HWindow || !isSuspended()) return;
  resumed_ = true;
  StoreApplication::SetMessageLoopGoto(loopIndex_);
}

void TCodeEdit::showExecutionPoint() {
  if (!HWindow) return;
  if (host_) {
    MethodField* proc = suspendedProc();
    InterObjRep* obj = context() ? context()->object() : nullptr;
    host_->ShowExecutionPoint(obj, proc ? proc->name() : nullptr, TextLineOf(suspendedLine()));
  }
  Invalidate();
  if (historyWindow_) historyWindow_->Refresh();
}

void TCodeEdit::executionEnded() {
  // The run's frames are gone: the history shows none, whether this window is open or not.
  if (historyWindow_) historyWindow_->Refresh();
  TakeOverPending();
  if (!HWindow) return;
  if (host_) host_->ExecutionEnded();
  Invalidate();
  Check(ExecutionStack::activeFrames() == 0 || ExecutionStack::activeFrame(FRM_BLOCK),
        "(ExecutionStack::activeFrames() == 0) || ExecutionStack::activeFrame(FRM_BLOCK)", __LINE__);
  Check(currentStackFrame() == nullptr, "currentStackFrame() == NULL", __LINE__);
}

void TCodeEdit::notify(int what) {
  if (HWindow && host_) host_->DebuggerNotify(what);
}

// ---- operations for the method editor ----

void TCodeEdit::RequestStop() { stopRequested_ = 1; }

MethodField* TCodeEdit::SuspendedMethod() const {
  Check(isSuspended(), "isSuspended()", __LINE__);
  return suspendedProc();
}

void TCodeEdit::GoToLine(int textLine, bool select) {
  if (!HWindow) return;
  Check(textLine >= 0, "line>=0", __LINE__);
  SendMessage(KE_GOTO_LINE, 1, LPARAM(textLine + 1));
  if (select) SendMessage(KE_MARK_LINE);
}

bool TCodeEdit::ToggleBreakpoint(MethodField* field, int textLine) {
  // The header line stands for the procedure's first line.
  int line = DebuggerLineOf(textLine);
  if (line < 0) line = 0;
  Check(field && textLine >= 0, "field && (l >= 0)", __LINE__);
  bool placed = true;
  Debugger& points = StopPoints();
  if (points.findBreakpoint(field, line)) {
    points.removeBreakpoint(field, line);
  } else {
    // The field counts its statements' lines as the text does.
    int statement = field->executableLineAt(TextLineOf(line));
    int executable = statement >= 0 ? DebuggerLineOf(statement) : -1;
    if (executable >= 0 && points.findBreakpoint(field, executable))
      points.removeBreakpoint(field, executable);
    else
      placed = points.addBreakpoint(new SimpleBreakPoint(SPF_ACTIVE, field, line)) != nullptr;
  }
  RepaintEvery();
  return placed;
}

WatchPoint* TCodeEdit::AddWatchpoint(const char* condition, MethodField* field) {
  std::unique_ptr<EvalableExpr> expr(ParserGetEvalableExpression(condition, 0));
  if (!expr) return nullptr;
  return StopPoints().addWatchpoint(new WatchPoint(SPF_ACTIVE, field, 0, expr.release(), condition, nullptr, nullptr));
}

void TCodeEdit::Inspect(const char* expression, Context* where) {
  std::unique_ptr<EvalableExpr> expr;
  try {
    expr.reset(ParserGetEvalableExpression(expression, 0));
  } catch (const StoreException&) {
    throw;
  } catch (const XException& e) {
    // The parser's message (a syntax error) is the answer.
    StoreApplication::MessageBox(nullptr, e.what(), "Inspect results", kReportBox);
    return;
  }
  if (!expr) {
    StoreApplication::MessageBox(nullptr, "Expression invalid.", "Inspect results", kReportBox);
    return;
  }
  Context none;
  Context& in = where ? *where : context() ? *context() : none;
  HeldValue value(nullptr);
  try {
    value.value = expr->eval(in);
  } catch (const StoreException&) {
    value.value = nullptr;  // shown as not available
  }
  if (value.value && value.value->type() == kTypeObject) {
    InterObj obj;
    value.value->get(obj);
    InterObjRep* editor = ObjectStore::find("PropertyEditor");
    if (!editor) return;
    Evaluate(editor, "BringToTop", nullptr);
    ValueList args;
    args.ppush(new DirectValue<InterObj, kTypeObject>(obj));
    Evaluate(editor, "Edit", &args);
    return;
  }
  std::ostringstream text;
  text << '"';
  expr->print(text);
  text << "\" = ";
  ValString shown;
  if (value.value && value.value->type() != kTypeNoValue && value.value->toText(shown))
    text << shown.c_str();
  else
    text << "<not available>";
  StoreApplication::MessageBox(nullptr, text.str().c_str(), "Inspect results", kReportBox);
}

void TCodeEdit::ShowHistory() {
  if (!historyWindow_) {
    // A top-level frame sized to the dialog; closing it keeps both objects for the next show.
    historyWindow_ = new TStackDialog(nullptr, 0, this);
    TFrameWindow* frame = new TFrameWindow(nullptr, TStackDialog::kFrameCaption, historyWindow_, true);
    frame->Create();
    frame->Show(SW_SHOW);
    return;
  }
  historyWindow_->SetDebugger(this);
  TWindow* frame = historyWindow_->Parent;
  if (!frame) return;
  if (!frame->HWindow) frame->Create();
  frame->Show(SW_SHOW);
  ::BringWindowToTop(frame->HWindow);
  historyWindow_->Refresh();
}
