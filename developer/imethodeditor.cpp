// IMethodEditor: the published "MethodEditor": its window object and the frame around
// it, members and help event; TMyMethodEditor, the window that answers its hooks
// through the editor object.
#include "developer/imethodeditor.h"

#include <algorithm>
#include <cstring>

#include "developer/codeedit.h"
#include "developer/dllinstance.h"
#include "developer/methodeditor.h"
#include "store/field.h"
#include "store/podefine.h"
#include "store/poevent.h"
#include "store/storeexcept.h"
#include "store/valstring.h"
#include "tool/toolframe.h"

Faultp<InterObjRep>* IMethodEditor::PO_Object = nullptr;
const POClassRow& IMethodEditor::PO_Row() { return DllInstance::Row(kOvdevMethodEditor); }

// The window of a "MethodEditor": F1 raises "Help" on the editor, and the editor's store
// object is the caller of the window's notifications to the other editors.
class TMyMethodEditor : public TMethodEditor {
 public:
  explicit TMyMethodEditor(IMethodEditor* editor) : TMethodEditor(nullptr), editor(editor) {}
  // Clears the editor's pointer when the window goes first, for instance because its frame deletes
  // it, so that the editor's null tests work afterwards. The comparison leaves the pointer alone
  // if the editor already holds a different window.
  ~TMyMethodEditor() override {
    if (editor && editor->methEdit == this) editor->methEdit = nullptr;
  }

  void HelpRequest() override { PO_RaiseEventNoThrow(Editor().storeObj(), "Help"); }
  InterObjRep* EditorObject() override { return Editor().storeObj(); }
  // Ends the run suspended in this window's debugger, as Terminate does.
  void StopMethod() { TerminatePressed(); }

 private:
  IMethodEditor& Editor() const {
    if (!editor) utilsAssert("editor", __FILE__, __LINE__);
    return *editor;
  }

  IMethodEditor* editor;
};

namespace {

// The settings "TextUnload" writes, in declaration order.
const char* const kSettingNames[] = {
    "AnimateDelay",       "HighlightSyntax",     "BackColor",         "ForeColor",          "ClrNextStmtFG",
    "ClrNextStmtBG",      "ClrEnabledBreakFG",   "ClrEnabledBreakBG", "ClrDisabledBreakFG", "ClrDisabledBreakBG",
    "ClrCommentFG",       "ClrCommentBG",        "ClrKeywordFG",      "ClrKeywordBG",       "ClrIdentifierFG",
    "ClrIdentifierBG",    "ClrStringFG",         "ClrStringBG",       "ClrIntegerFG",       "ClrIntegerBG",
    "ClrFloatFG",         "ClrFloatBG",          "ClrOctalFG",        "ClrOctalBG",         "ClrHexFG",
    "ClrHexBG",           "ClrOperatorFG",       "ClrOperatorBG",     nullptr,
};
// The first Clr... name's place in kSettingNames, and its colour entry.
const int kFirstClrName = 4;

// The entry number is a template argument because a property is registered with plain member
// function pointers, which have no room for an index. Every colour therefore gets its own pair of
// accessors.
template <int Index>
void DeclareColour(SignatureRep& sig, const char* name) {
  PO_Property(sig, name, kTypeLong, &IMethodEditor::pdSetColor<Index>, &IMethodEditor::pdGetColor<Index>);
}

// The Clr... colours, entries 6 to 29 in order.
template <int Index>
void DeclareColours(SignatureRep& sig) {
  // The test has to be made at compile time: with an ordinary if, the compiler would go on
  // instantiating Index + 1 without end.
  if constexpr (Index < kNumSyntaxColors) {
    // Shifts a colour entry to its place in the name table. Entry 6 gives 4 + 6 - 6 = 4,
    // "ClrNextStmtFG"; entry 29 gives 27, "ClrOperatorBG". Names and colour entries must therefore
    // stay in the same order.
    DeclareColour<Index>(sig, kSettingNames[kFirstClrName + Index - kClrNextStmtFG]);
    DeclareColours<Index + 1>(sig);
  }
}

// Brings a position into 0..length, both ends included: with length 10, 12 becomes 10 and -3
// becomes 0.
long Clamp(long value, long length) { return std::max(0L, std::min(value, length)); }

}  // namespace

IMethodEditor::IMethodEditor(IUnknown* outer) : POClass(outer), methEdit(nullptr) {
  // The window object exists from here on, but it gets no Windows handle until MakeFrame puts a
  // frame around it. Code that needs a handle therefore tests HasHandle, not just methEdit.
  methEdit = new TMyMethodEditor(this);
}

IMethodEditor::~IMethodEditor() { DestroyWindow(); }

// May run before the destructor, which then finds methEdit null and does nothing more.
void IMethodEditor::destruct() { DestroyWindow(); }

void IMethodEditor::PO_DeclareFields(SignatureRep& sig) {
  PO_Property(sig, "AnimateDelay", kTypeLong, &IMethodEditor::pdSetAnimateDelay, &IMethodEditor::pdGetAnimateDelay);
  PO_EnumProperty(sig, "HighlightSyntax", "Boolean", &IMethodEditor::pdSetHighlightSyntax,
                  &IMethodEditor::pdGetHighlightSyntax);
  DeclareColour<kClrBack>(sig, "BackColor");
  DeclareColour<kClrFore>(sig, "ForeColor");
  PO_EnumProperty(sig, "Visible", "Boolean", &IMethodEditor::pdSetVisible, &IMethodEditor::pdGetVisible);
  PO_Property(sig, "Left", kTypeShort, &IMethodEditor::pdSetLeft, &IMethodEditor::pdGetLeft);
  PO_Property(sig, "Top", kTypeShort, &IMethodEditor::pdSetTop, &IMethodEditor::pdGetTop);
  PO_Property(sig, "Width", kTypeShort, &IMethodEditor::pdSetWidth, &IMethodEditor::pdGetWidth);
  PO_Property(sig, "Height", kTypeShort, &IMethodEditor::pdSetHeight, &IMethodEditor::pdGetHeight);
  DeclareColours<kClrNextStmtFG>(sig);
  PO_Property(sig, "CurObject", kTypeObject, nullptr, &IMethodEditor::pdGetCurObject);
  PO_Property(sig, "MethodName", kTypeString, nullptr, &IMethodEditor::pdGetMethodName);
  PO_Property(sig, "SelStart", kTypeLong, &IMethodEditor::pdSetSelStart, &IMethodEditor::pdGetSelStart);
  PO_Property(sig, "SelLength", kTypeLong, &IMethodEditor::pdSetSelLength, &IMethodEditor::pdGetSelLength);
  PO_Property(sig, "SelText", kTypeString, &IMethodEditor::pdSetSelText, &IMethodEditor::pdGetSelText);
  PO_Property(sig, "hWnd", kTypeLong, nullptr, &IMethodEditor::pdGetHWnd);
  PO_Method(sig, "Sub Edit(obj As Object)", &IMethodEditor::imEdit);
  PO_Method(sig, "Sub Refresh(ByVal reason As RefreshReason)", &IMethodEditor::imRefresh);
  PO_Method(sig,
            "Sub Move(ByVal x As integer, ByVal y As integer, ByVal width As integer, ByVal height As integer)",
            &IMethodEditor::imMove);
  PO_Method(sig, "Sub Show()", &IMethodEditor::imShow);
  PO_Method(sig, "Sub Hide()", &IMethodEditor::imHide);
  PO_Method(sig, "Sub BringToTop()", &IMethodEditor::imBringToTop);
  PO_Method(sig, "Sub SetFocus()", &IMethodEditor::imSetFocus);
  PO_Method(sig, "Sub ResetDefaultColors()", &IMethodEditor::imResetDefaultColors);
  PO_Method(sig, "Function ChangeState(obj As Object, ByVal methodName As String) As Integer",
            &IMethodEditor::imChangeState);
  PO_Method(sig, "Sub StopMethod()", &IMethodEditor::imStopMethod);
  PO_Method(sig, "Function TextUnload(ByVal indent As String, cmds As String) As Integer",
            &IMethodEditor::imTextUnload);
  PO_Event(sig, "Event Help()");
}

// ---- the window and its frame ----

TMethodEditor* IMethodEditor::Window() const { return methEdit; }

// Null if there is no window, if it has no parent yet, or if the parent is not a TToolFrame. The
// frame is not stored anywhere else; it is looked up through the window's parent on each call.
TToolFrame* IMethodEditor::Frame() const { return methEdit ? dynamic_cast<TToolFrame*>(methEdit->Parent) : nullptr; }

bool IMethodEditor::HasHandle() const { return methEdit && methEdit->HWindow; }

// Makes the frame's Windows window, and the frame object too if there is none. A frame object
// whose handle has gone is used again, since the editor window is already its client.
void IMethodEditor::MakeFrame() {
  if (!methEdit) return;
  TToolFrame* frame = Frame();
  if (!frame) {
    frame = new TToolFrame(nullptr, "", methEdit, true);
    frame->FocusClient = 0;  // the window gives the focus to its code editor itself
  }
  try {
    frame->Create();
  } catch (const std::exception&) {
    throw StoreException("The method editor window could not be made.");
  }
  // Applies to a frame made again as well: it comes back at the first position and size, not where
  // it was last.
  frame->MoveWindow(kFirstX, kFirstY, kFirstW, kFirstH, true);
  frame->SetWindowID(kFrameId);
  frame->ShowWindow(SW_SHOWNORMAL);
}

// The frame takes its client with it; a window never framed goes alone. Either way the
// window's destructor clears methEdit.
void IMethodEditor::DestroyWindow() {
  if (!methEdit) return;
  if (TWindow* frame = methEdit->Parent) {
    // The Windows window goes before the C++ object that handles its messages.
    if (frame->HWindow) frame->Destroy();
    delete frame;
  } else {
    delete methEdit;
  }
  methEdit = nullptr;
}

// Without a frame this does nothing, so a position or size set before the window is first shown is
// not remembered.
void IMethodEditor::Place(unsigned which, int x, int y, int w, int h) {
  if (TToolFrame* frame = Frame()) frame->Place(which, x, y, w, h);
}

// Finds the source of a member, preferring the text in the window if that very member is open
// there, so that edits not yet stored are included; fromWindow is then 1. On failure it returns
// false with source empty and fromWindow 0.
bool IMethodEditor::MemberSource(InterObjRep* obj, const char* name, std::string& source, int& fromWindow) const {
  fromWindow = 0;
  source.clear();
  if (!obj || !name) return false;
  // Names are compared up to kMaxMethodName characters, so two that differ only beyond that count
  // as the same member.
  if (methEdit && methEdit->CurrentObject() == obj &&
      std::strncmp(methEdit->MethodName().c_str(), name, kMaxMethodName) == 0) {
    fromWindow = 1;
    source = methEdit->WholeText();
    return true;
  }
  Field* f = obj->findField(name);
  if (!f || !f->isMethod() || !f->sourceText()) return false;
  source = f->sourceText();
  return true;
}

// ---- properties ----

long IMethodEditor::pdGetAnimateDelay() { return TCodeEdit::AnimateDelay(); }
// The delay belongs to TCodeEdit as a class, not to this window: it is shared by the code editors
// and can be set even when methEdit is null.
void IMethodEditor::pdSetAnimateDelay(long ms) { TCodeEdit::SetAnimateDelay(int(ms)); }
long IMethodEditor::pdGetHighlightSyntax() { return TCodeEdit::GetHighlightSyntax() ? -1 : 0; }
void IMethodEditor::pdSetHighlightSyntax(long on) {
  if (methEdit) methEdit->Edit()->SetHighlightSyntax(on ? -1 : 0);
}

// The cast through int32_t keeps the 32 bits of the colour but lets them be negative: 0x80000005
// reads as -2147483643. SetColor turns the same number back into the original bits.
long IMethodEditor::GetColor(int index) const { return methEdit ? long(int32_t(methEdit->GetColor(index))) : 0; }
void IMethodEditor::SetColor(int index, long colour) {
  if (methEdit) methEdit->SetColor(index, COLORREF(uint32_t(colour)));
}

long IMethodEditor::pdGetVisible() {
  TToolFrame* frame = Frame();
  return frame && frame->HWindow && frame->IsWindowVisible() ? -1 : 0;
}

void IMethodEditor::pdSetVisible(long on) {
  if (on)
    imShow();
  else
    imHide();
}

short IMethodEditor::pdGetLeft() { return Frame() ? short(Frame()->Attr.X) : 0; }
short IMethodEditor::pdGetTop() { return Frame() ? short(Frame()->Attr.Y) : 0; }
short IMethodEditor::pdGetWidth() { return Frame() ? short(Frame()->Attr.W) : 0; }
short IMethodEditor::pdGetHeight() { return Frame() ? short(Frame()->Attr.H) : 0; }
// The flag picks the one value to change; the zeros merely fill the other arguments.
void IMethodEditor::pdSetLeft(short v) { Place(TToolFrame::kPlaceX, v, 0, 0, 0); }
void IMethodEditor::pdSetTop(short v) { Place(TToolFrame::kPlaceY, 0, v, 0, 0); }
void IMethodEditor::pdSetWidth(short v) { Place(TToolFrame::kPlaceW, 0, 0, v, 0); }
void IMethodEditor::pdSetHeight(short v) { Place(TToolFrame::kPlaceH, 0, 0, 0, v); }

InterObjRep* IMethodEditor::pdGetCurObject() { return methEdit ? methEdit->CurrentObject() : nullptr; }

ValStringRep* IMethodEditor::pdGetMethodName() {
  std::string name = methEdit ? methEdit->MethodName().substr(0, kMaxMethodName) : std::string();
  return new ValStringRep(name);
}

long IMethodEditor::TextLength() const {
  return HasHandle() && methEdit->Edit()->HWindow ? long(methEdit->WholeText().size()) : 0;
}

long IMethodEditor::pdGetSelStart() {
  int start = 0, end = 0;
  if (methEdit) methEdit->GetSelection(start, end);
  return start;
}

// Collapses the selection to a caret at the new position, so a caller who wants a range sets
// SelStart first and SelLength after it.
void IMethodEditor::pdSetSelStart(long start) {
  if (!HasHandle()) return;
  int at = int(Clamp(start, TextLength()));
  methEdit->SetSelection(at, at);
}

long IMethodEditor::pdGetSelLength() {
  int start = 0, end = 0;
  if (methEdit) methEdit->GetSelection(start, end);
  return end - start;
}

void IMethodEditor::pdSetSelLength(long length) {
  if (!HasHandle()) return;
  int start = 0, end = 0;
  methEdit->GetSelection(start, end);
  long text = TextLength();
  // The inner Clamp bounds the length before the addition, so a huge value cannot overflow the
  // sum. With 100 characters, start 90 and length 50, the sum 140 is cut to 100 and ten characters
  // are selected. A negative length selects nothing.
  methEdit->SetSelection(start, int(Clamp(start + Clamp(length, text), text)));
}

ValStringRep* IMethodEditor::pdGetSelText() {
  return new ValStringRep(methEdit ? methEdit->SelectedText() : std::string());
}

// A null text counts as empty and so deletes the selection.
void IMethodEditor::pdSetSelText(const char* text) {
  if (HasHandle()) methEdit->ReplaceSelection(text ? text : "");
}

long IMethodEditor::pdGetHWnd() {
  TToolFrame* frame = Frame();
  // This is the frame's handle, not the editor window's. Windows handles have 32 significant bits,
  // so they fit a Long on 64-bit Windows too.
  return frame && frame->HWindow ? long(reinterpret_cast<LONG_PTR>(frame->HWindow)) : 0;
}

// ---- methods ----

void IMethodEditor::imEdit(InterObj* obj) {
  if (!methEdit) return;
  // A null pointer and an object variable that holds nothing both mean "no object".
  bool object = obj && !obj->isNull();
  if (!object) {
    // Letting go of the object leaves edited text only as any switch does: after asking.
    if (!methEdit->QueryLeaveEdits(true)) return;
    // The user has agreed to leave the edits, so the flag is dropped; otherwise the next test
    // would return and the old object would stay.
    methEdit->SetNeedsChecking(0);
  }
  // Text that still needs checking keeps its place: a request for another object is ignored
  // without an error.
  if (methEdit->methodNeedsChecking()) return;
  imChangeState(object ? obj : nullptr, "");
}

void IMethodEditor::imRefresh(long reason) {
  if (methEdit) methEdit->Refresh(reason);
}

void IMethodEditor::imMove(short x, short y, short width, short height) {
  Place(TToolFrame::kPlaceAll, x, y, width, height);
}

// A frame already shown is left as it is: the editor manager's Edit, which comes here on
// every selection, must not take the activation from the window the user works in.
void IMethodEditor::ShowFrame() {
  TToolFrame* frame = Frame();
  if (!frame || !frame->HWindow)
    MakeFrame();
  else if (!frame->IsWindowVisible())
    frame->ShowWindow(SW_SHOWNORMAL);
  // Frame() is asked again because MakeFrame may just have created the frame. The style bit
  // follows the shown state, and imHide clears it. Callers must have made sure that methEdit is
  // not null.
  Frame()->Attr.Style |= WS_VISIBLE;
  methEdit->Edit()->TakeOver();  // the editor brought up last debugs
}

void IMethodEditor::imShow() {
  if (methEdit) ShowFrame();
}

void IMethodEditor::imHide() {
  TToolFrame* frame = Frame();
  if (!frame) return;
  if (frame->HWindow) frame->ShowWindow(SW_HIDE);
  frame->Attr.Style &= ~WS_VISIBLE;
}

void IMethodEditor::imBringToTop() {
  if (!methEdit) return;
  ShowFrame();
  if (TToolFrame* frame = Frame()) ::BringWindowToTop(frame->HWindow);
}

void IMethodEditor::imSetFocus() {
  if (!methEdit) return;
  // The frame comes first, as the focus can only go to a window that exists and is visible.
  ShowFrame();
  methEdit->FocusEditor();
}

void IMethodEditor::imResetDefaultColors() {
  if (!methEdit) return;
  TCodeEdit* edit = methEdit->Edit();
  edit->ResetColors();
  // The control keeps its own text and background colours: hand it the defaults too.
  edit->SetColor(kClrFore, TCodeEdit::DefaultColor(kClrFore));
  edit->SetColor(kClrBack, TCodeEdit::DefaultColor(kClrBack));
}

short IMethodEditor::imChangeState(InterObj* obj, const char* methodName) {
  if (!methEdit) throw StoreException("The method editor window no longer exists.");
  InterObjRep* target = obj ? obj->get() : nullptr;
  const std::string name = methodName ? methodName : "";
  // With nothing to show and no window made yet, no frame is created just to be empty. If the
  // window does exist, a null target goes on to SetCurrent and clears it.
  if (!methEdit->HWindow && !target) return 0;
  if (target) ShowFrame();
  if (!name.empty() && target) {
    Field* f = target->findField(name.c_str());
    // A name is accepted if it is a method or an event the object defines, the latter even when no
    // method has been written for it. The test precedes SetCurrent, so an unknown name leaves the
    // current member as it was, although the frame is already showing.
    if (!(f && f->isMethod()) && !target->findEventDef(name.c_str())) throw NotFound(name.c_str());
  }
  bool shown = methEdit->SetCurrent(target, name.empty() ? nullptr : name.c_str(), -1, MT_None,
                                    TMethodEditor::CanDenyChange);
  return shown ? 1 : 0;
}

void IMethodEditor::imStopMethod() {
  if (methEdit) methEdit->StopMethod();
}

short IMethodEditor::imTextUnload(const char* indent, ValString* cmds) {
  if (!cmds) return -1;
  // No count is passed with the names; the null entry at the end of kSettingNames marks where they
  // stop.
  if (InterObjRep* me = storeObj()) me->textFieldsUnload(kSettingNames, indent ? indent : "", *cmds);
  return -1;
}
