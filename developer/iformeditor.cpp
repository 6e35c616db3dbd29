// IFormEditor: the published "FormEditor": its properties, methods, events, stream
// block, and the start and end of editing a form.
#include "developer/iformeditor.h"

#include <algorithm>
#include <string>

#include "developer/dllinstance.h"
#include "developer/formglass.h"
#include "developer/objecteditormgr.h"
#include "guiobjects1/iwform.h"
#include "guiobjects1/iwwindow.h"
#include "reporterrors.h"
#include "store/podefine.h"
#include "store/poevent.h"
#include "store/storeapp.h"
#include "store/storeexcept.h"
#include "store/valstring.h"

Faultp<InterObjRep>* IFormEditor::PO_Object = nullptr;
const POClassRow& IFormEditor::PO_Row() { return DllInstance::Row(kOvdevFormEditor); }

namespace {

const char kSource[] = "IFORMED";

// The most cells an array command makes: more is surely a mistake (and would make
// thousands of windows).
const long kMaxArrayCells = 1000;

IWWindow* WindowOf(InterObjRep* obj) { return obj ? IWWindow::Native(obj) : nullptr; }
InterObjRep* Target(InterObj* ref) { return ref ? ref->get() : nullptr; }

// Whether obj is a form shown as a top-level window (a form inside a form is edited as
// one of its controls).
bool IsTopLevelForm(InterObjRep* obj) {
  if (!IWWindow::IsAForm(obj)) return false;
  IWWindow* w = WindowOf(obj);
  return w && !(w->Attr.Style & WS_CHILD);
}

// Refuses the counts of an array command: false for nothing to do, an error for too many.
bool ArrayCounts(short rows, short cols) {
  if (rows < 1 || cols < 1) return false;
  if ((long)rows * cols > kMaxArrayCells) throw StoreException(kMsgInvalidArgument, "rows");
  return true;
}

GlassArray ArrayOf(short rows, short cols, short rowSpace, short colSpace, short width, short height,
                   short resize) {
  GlassArray a;
  a.rows = rows, a.columns = cols;
  a.rowGap = rowSpace, a.columnGap = colSpace;
  a.width = width, a.height = height;
  a.resize = resize != 0;
  return a;
}

// What a command does with the control it names: the words of its refusals.
struct ControlCommand {
  const char* verb;  // "Cannot <verb> 'X': ..."
  const char* done;  // "... only the controls placed on 'F' itself can be <done>."
};
const ControlCommand kDeleteCommand{"delete", "deleted"};
const ControlCommand kSelectCommand{"select", "selected"};

// The window of the control a delete or select names on the edited form (whose client
// window is client), or the refusal saying why there is none: the form itself, an
// object that is no window, a control inside another one of the form, a window never made
// (a control placed from Basic where it cannot be shown), a window elsewhere.
IWWindow* FormControl(InterObjRep* obj, InterObjRep* form, TWindow* client, const ControlCommand& command) {
  const std::string name = obj->fullName(), formName = form ? form->fullName() : std::string("?");
  auto refuse = [&](const std::string& why) {
    throw StoreException("Cannot " + std::string(command.verb) + " '" + name + "': " + why);
  };
  if (obj == form) refuse("it is the form being edited.");
  IWWindow* w = WindowOf(obj);
  if (!w) refuse("it is not a control (it has no window).");
  InterObjRep* holder = obj->embeddedIn();
  for (InterObjRep* up = holder; up && holder != form; up = up->embeddedIn())
    if (up == form)
      refuse("it is inside '" + holder->fullName() + "'; only the controls placed on '" + formName +
             "' itself can be " + command.done + ".");
  if (!w->HWindow) refuse("it has no window on '" + formName + "'.");
  if (w->GetParentO() != client) refuse("it is not a control of '" + formName + "'.");
  return w;
}

}  // namespace

IFormEditor::IFormEditor(IUnknown* outer)
    : POClass(outer),
      curForm_(nullptr, tUncountedIndirectReference),
      addObject_(nullptr, tUncountedIndirectReference) {}

IFormEditor::~IFormEditor() {
  if (!glass_) return;
  FormGlass* glass = glass_;
  glass_ = nullptr;
  ObjectEditorMgr::PurgeUndoItems(glass);
  if (IWForm* form = IWForm::Native(curForm_.get())) form->EndEdit();
  ReleaseGlass(glass, true);
}

void IFormEditor::ReleaseGlass(FormGlass* glass, bool destroyWindow) {
  if (!glass) return;
  glass->Disown();
  if (destroyWindow && glass->HWindow) glass->Destroy();
  TGlass::Release(glass);
}

void IFormEditor::PO_DeclareFields(SignatureRep& sig) {
  PO_EnsureEnum(*this, "HitMode", {{"RgnContains", kRgnContains}, {"RgnTouches", kRgnTouches}});
  if (!EnumRep::find("HitMode")) utilsAssert("EnumRep::find(\"HitMode\")", kSource, __LINE__);
  PO_EnumProperty(sig, "ShowOrder", "Boolean", &IFormEditor::pdSetShowOrder, &IFormEditor::pdGetShowOrder);
  PO_EnumProperty(sig, "GridOn", "Boolean", &IFormEditor::pdSetGridOn, &IFormEditor::pdGetGridOn);
  PO_Property(sig, "GridX", kTypeLong, &IFormEditor::pdSetGridX, &IFormEditor::pdGetGridX);
  PO_Property(sig, "GridY", kTypeLong, &IFormEditor::pdSetGridY, &IFormEditor::pdGetGridY);
  PO_EnumProperty(sig, "HitMode", "HitMode", &IFormEditor::pdSetHitMode, &IFormEditor::pdGetHitMode);
  PO_EnumProperty(sig, "Editing", "Boolean", &IFormEditor::pdSetEditing, &IFormEditor::pdGetEditing);
  PO_Property(sig, "CurForm", kTypeObject, &IFormEditor::pdSetCurForm, &IFormEditor::pdGetCurForm, "Form");
  PO_Property(sig, "NumSelected", kTypeShort, nullptr, &IFormEditor::pdGetNumSelected);
  PO_Property(sig, "AddObject", kTypeObject, &IFormEditor::pdSetAddObject, &IFormEditor::pdGetAddObject,
              "Window");
  PO_Method(sig, "Sub Edit(obj as Object)", &IFormEditor::imEdit);
  PO_Method(sig, "Sub Refresh(ByVal reason As RefreshReason)", &IFormEditor::imRefresh);
  PO_Method(sig, "Sub Align(ByVal flags as long)", &IFormEditor::imAlign);
  PO_Method(sig, "Sub AlignHorizontally(ByVal dist as integer)", &IFormEditor::imAlignHorizontally);
  PO_Method(sig, "Sub AlignVertically(ByVal dist as integer)", &IFormEditor::imAlignVertically);
  PO_Method(sig, "Sub CopyControls()", &IFormEditor::imCopyControls);
  PO_Method(sig, "Sub DeleteControl(control As Object)", &IFormEditor::imDeleteControl);
  PO_Method(sig,
            "Sub ArrangeArray(ByVal rows as Integer, ByVal cols as Integer,ByVal rowspc as Integer, "
            "ByVal colspc as Integer,ByVal width as Integer, ByVal height as Integer,ByVal resizeFlag as "
            "Integer)",
            &IFormEditor::imArrangeArray);
  PO_Method(sig,
            "Sub CreateArray(ByVal rows as Integer, ByVal cols as Integer,ByVal rowspc as Integer, "
            "ByVal colspc as Integer,ByVal width as Integer, ByVal height as Integer,ByVal resizeFlag as "
            "Integer)",
            &IFormEditor::imCreateArray);
  PO_Method(sig, "Function GetSelected(ByVal num as integer) As Control", &IFormEditor::imGetSelected);
  PO_Method(sig, "Sub SelectControl(control As Window, ByVal append As Boolean)", &IFormEditor::imSelectControl);
  PO_Method(sig, "Sub Undo()", &IFormEditor::imUndo);
  PO_Method(sig, "Sub Redo()", &IFormEditor::imRedo);
  PO_Method(sig, "Sub Raise()", &IFormEditor::imRaise);
  PO_Method(sig, "Sub Lower()", &IFormEditor::imLower);
  PO_Method(sig, "Function TextUnload(ByVal indent As String, cmds As String) As Integer",
            &IFormEditor::imTextUnload);
  PO_Event(sig, "Event DblClick(item As Object, shift As Integer, x As Single, y As Single) As Integer");
  PO_Event(sig, "Event KeyUp(keyCode As Integer, ByVal shift As Integer)");
}

// ---- the stream block ----

void IFormEditor::PO_Read(OCLStream& s, unsigned) {
  ULONG stepX = 0, stepY = 0, hitMode = 0;
  s.read(&stepX);
  s.read(&stepY);
  s.read(&hitMode);
  // Each value as its property takes it; a refused one is written back sound.
  GlassSettings& g = SharedGlassSettings();
  bool refused = false;
  if ((LONG)stepX >= 0) g.stepX = (int)(LONG)stepX; else refused = true;
  if ((LONG)stepY >= 0) g.stepY = (int)(LONG)stepY; else refused = true;
  if (hitMode == kRgnContains || hitMode == kRgnTouches) g.hitMode = (int)hitMode; else refused = true;
  if (refused) changed();
}

void IFormEditor::PO_Write(OCLStream& s) {
  const GlassSettings& g = SharedGlassSettings();
  s.write((ULONG)(LONG)g.stepX);
  s.write((ULONG)(LONG)g.stepY);
  s.write((ULONG)(LONG)g.hitMode);
}

// ---- properties ----

long IFormEditor::pdGetShowOrder() { return glass_ && glass_->ShowOrder() ? -1 : 0; }

void IFormEditor::pdSetShowOrder(long on) {
  if (glass_) glass_->SetShowOrder(on != 0);
}

long IFormEditor::pdGetGridOn() { return SharedGlassSettings().gridOn ? -1 : 0; }

void IFormEditor::pdSetGridOn(long on) {
  GlassSettings& g = SharedGlassSettings();
  if (glass_)
    glass_->SetGrid(on != 0, g.stepX, g.stepY);
  else
    g.gridOn = on != 0;
}

long IFormEditor::pdGetGridX() { return SharedGlassSettings().stepX; }
long IFormEditor::pdGetGridY() { return SharedGlassSettings().stepY; }

void IFormEditor::pdSetGridX(long step) {
  if (step < 0) return;
  GlassSettings& g = SharedGlassSettings();
  if (glass_)
    glass_->SetGrid(g.gridOn, (int)step, g.stepY);
  else
    g.stepX = (int)step;
}

void IFormEditor::pdSetGridY(long step) {
  if (step < 0) return;
  GlassSettings& g = SharedGlassSettings();
  if (glass_)
    glass_->SetGrid(g.gridOn, g.stepX, (int)step);
  else
    g.stepY = (int)step;
}

long IFormEditor::pdGetHitMode() { return SharedGlassSettings().hitMode; }

void IFormEditor::pdSetHitMode(long mode) {
  if (mode == kRgnContains || mode == kRgnTouches) SharedGlassSettings().hitMode = (int)mode;
}

void IFormEditor::pdSetEditing(long on) {
  editing_ = on != 0;
  if (editing_)
    editForm(nullptr);
  else
    endEditing();
}

void IFormEditor::pdSetCurForm(InterObjRep* form) {
  if (form) {
    editForm(form);
    return;
  }
  endEditing();
  curForm_ = nullptr;
}

short IFormEditor::pdGetNumSelected() { return glass_ ? (short)glass_->SelectedCount() : 0; }

InterObjRep* IFormEditor::pdGetAddObject() { return glass_ ? addObject_.get() : nullptr; }

void IFormEditor::pdSetAddObject(InterObjRep* obj) {
  if (obj && !WindowOf(obj)) return;
  addObject_ = obj;
  if (!glass_) return;
  if (obj)
    glass_->EnterCreationMode();
  else if (glass_->Mode() == kGlassCreating)
    glass_->LeaveCreationMode();
}

InterObjRep* IFormEditor::TakeAddObject() {
  InterObjRep* templ = addObject_.get();
  pdSetAddObject(nullptr);
  return templ;
}

// ---- editing a form ----

void IFormEditor::editForm(InterObjRep* form) {
  if (!form) {
    if (!curForm_.get() || glass_) return;
    form = curForm_.get();
  } else if (!IWWindow::IsAForm(form)) {
    if (glass_) glass_->SelectQuietly(nullptr);
    return;
  } else if (form == curForm_.get()) {
    if (glass_) return;
  } else {
    endEditing();
    curForm_ = form;
  }
  if (!form) utilsAssert("newForm", kSource, __LINE__);
  if (!editing_) return;
  if (glass_) utilsAssert("!glass", kSource, __LINE__);
  IWForm* native = IWForm::Native(form);
  // Another editor's glass lies over the form: a second one would take the first one's
  // input. This editor keeps the form and edits it when asked once the other has ended.
  if (native && native->IsEditing()) return;
  TWindow* client = native ? native->BeginEdit() : nullptr;
  if (!client || !client->HWindow) {
    // Nothing to lay a glass on: the form is left as it was.
    if (native) native->EndEdit();
    throw StoreException(std::string("The form '") + form->name() + "' has no window to edit.");
  }
  glass_ = new FormGlass(client, this);
  glass_->Create();
  ::SetWindowPos(glass_->HWindow, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  if (addObject_.get()) glass_->EnterCreationMode();
}

void IFormEditor::endEditing() {
  if (!glass_) return;
  InterObjRep* form = curForm_.get();
  if (form && !IWWindow::IsAForm(form)) utilsAssert("isAForm(curForm)", kSource, __LINE__);
  FormGlass* glass = glass_;
  ObjectEditorMgr::PurgeUndoItems(glass);
  glass_ = nullptr;
  if (IWForm* native = IWForm::Native(form)) native->EndEdit();
  ReleaseGlass(glass, true);
}

// ---- methods ----

void IFormEditor::imEdit(InterObj* ref) {
  // The class itself is no editor at work: it does not follow the editors' broadcasts
  // (it would lay a second glass over the form another editor edits).
  if (InterObjRep* me = storeObj())
    if (me->isPrototype()) return;
  InterObjRep* obj = Target(ref);
  if (!obj || IsTopLevelForm(obj)) {
    pdSetCurForm(obj);
    return;
  }
  if (!glass_) return;
  IWWindow* w = WindowOf(obj);
  IWWindow* parent = w ? IWWindow::ParentForm(w) : nullptr;
  if (parent && parent->storeObj() == curForm_.get())
    glass_->SelectQuietly(w);
  else
    glass_->SelectQuietly(nullptr);
}

void IFormEditor::imRefresh(long) {}

void IFormEditor::imAlign(long flags) {
  TGlass::Hold hold(glass_);  // Basic the action reaches may end the editing
  if (glass_) glass_->Align((unsigned)flags);
}

void IFormEditor::imAlignHorizontally(short dist) {
  TGlass::Hold hold(glass_);
  if (glass_) glass_->Spacing(dist, kGlassHorizontal);
}

void IFormEditor::imAlignVertically(short dist) {
  TGlass::Hold hold(glass_);
  if (glass_) glass_->Spacing(dist, kGlassVertical);
}

// The batch's end runs the editors' handlers: a stop there ends the Basic that gave the
// command, as it would anywhere else, with what the command did left done.
template <class F>
void IFormEditor::batched(F&& command) {
  if (!glass_) return;
  TGlass::Hold hold(glass_);
  RunReportingErrors([&] {
    StoreApplication::NotifyBatch batch;
    command();
    batch.End();
  });
}

void IFormEditor::imCopyControls() {
  batched([&] { glass_->Copy(); });
}

void IFormEditor::imDeleteControl(InterObj* ref) {
  InterObjRep* obj = Target(ref);
  const bool hadSelection = glass_ && glass_->SelectedCount() > 0;
  // A refusal is reported with the form and the selection as they were.
  batched([&] {
    if (!obj) {
      glass_->Delete(nullptr);
      return;
    }
    IWWindow* w = FormControl(obj, curForm_.get(), glass_->Form(), kDeleteCommand);
    const auto& sel = glass_->Selection();
    if (std::find(sel.begin(), sel.end(), w) != sel.end())
      glass_->Delete(w);
    else
      glass_->RemoveUnselected(w);
  });
  if (hadSelection && glass_ && glass_->SelectedCount() == 0) glass_->StepSelection(false, true);
}

void IFormEditor::imArrangeArray(short rows, short cols, short rowSpace, short colSpace, short width,
                                 short height, short resize) {
  if (!ArrayCounts(rows, cols) || !glass_) return;
  TGlass::Hold hold(glass_);
  glass_->ArrangeArray(ArrayOf(rows, cols, rowSpace, colSpace, width, height, resize));
}

void IFormEditor::imCreateArray(short rows, short cols, short rowSpace, short colSpace, short width,
                                short height, short resize) {
  if (!ArrayCounts(rows, cols) || !glass_) return;
  const GlassArray a = ArrayOf(rows, cols, rowSpace, colSpace, width, height, resize);
  StoreApplication::NotifyBatch batch;
  TGlass::Hold hold(glass_);
  glass_->CreateArray(a);
  batch.End();
}

InterObjRep* IFormEditor::imGetSelected(short num) {
  if (!glass_) return nullptr;
  IWWindow* w = dynamic_cast<IWWindow*>(glass_->Selected(num));
  return w ? w->storeObj() : nullptr;
}

// A control it cannot select is refused by name (a Basic error), the selection as it was:
// ignored, it would leave the old selection to the next command (DeleteControl(Nothing)).
void IFormEditor::imSelectControl(InterObj* ref, long append) {
  InterObjRep* obj = Target(ref);
  if (!glass_ || !obj) return;
  glass_->Select(FormControl(obj, curForm_.get(), glass_->Form(), kSelectCommand), append != 0);
}

void IFormEditor::imUndo() { ObjectEditorMgr::Undo(); }
void IFormEditor::imRedo() { ObjectEditorMgr::Redo(); }

void IFormEditor::imRaise() {
  if (glass_) glass_->Raise();
}

void IFormEditor::imLower() {
  if (glass_) glass_->Lower();
}

short IFormEditor::imTextUnload(const char* indent, ValString* cmds) {
  static const char* const kNames[] = {"ShowOrder", "GridOn", "GridX", "GridY", "HitMode", "Editing", nullptr};
  if (!cmds) return -1;
  if (InterObjRep* me = storeObj()) me->textFieldsUnload(kNames, indent ? indent : "", *cmds);
  return -1;
}

// ---- what the glass tells ----

unsigned IFormEditor::KeyReleased(unsigned key, bool shiftHeld, bool ctrlHeld) {
  short code = (short)key;
  short shift = (short)(IWWindow::KeyShift() & ~(IWWindow::kShiftShift | IWWindow::kShiftControl));
  if (shiftHeld) shift |= IWWindow::kShiftShift;
  if (ctrlHeld) shift |= IWWindow::kShiftControl;
  // The handler may run a command that the debugger's stop ends (DeleteControl): no box,
  // and the key ends there too.
  RunReportingErrors([&] { PO_RaiseEvent(storeObj(), "KeyUp", &code, shift); });
  if (code == 'U' || (code == 'Z' && (shift & IWWindow::kShiftControl))) {
    RunReportingErrors([&] {
      if (shift & IWWindow::kShiftShift)
        ObjectEditorMgr::Redo();
      else
        ObjectEditorMgr::Undo();
    });
  }
  return (unsigned)(unsigned short)code;
}

void IFormEditor::DoubleClicked(InterObjRep* item, unsigned keyFlags, const TPoint& point) {
  InterObjRep* form = curForm_.get();
  if (!form) utilsAssert("form", kSource, __LINE__);
  float x = 0, y = 0;
  if (IWWindow* w = WindowOf(form)) w->Pixels2Units(point, x, y);
  InterObj what(item ? item : form);
  RunReportingErrors([&] { PO_RaiseEvent(storeObj(), "DblClick", what, IWWindow::MouseShift(keyFlags), x, y); });
}

void IFormEditor::SelectionReported(InterObjRep* obj) {
  if (obj) ResetOtherEditors(obj);
}

void IFormEditor::ActionDone() { ObjectEditorMgr::SendRefreshOthers(nullptr, kRefreshChangedProperty); }

void IFormEditor::GlassGone(FormGlass* glass) {
  ObjectEditorMgr::PurgeUndoItems(glass);
  if (glass == glass_) glass_ = nullptr;
}

// The form's window went (the form closed while edited): the editing ends, and the glass
// (inside its own window's end, holding itself) goes once that is done.
void IFormEditor::GlassWindowGone(FormGlass* glass) {
  if (glass != glass_) return;  // the editor ends this glass itself
  ObjectEditorMgr::PurgeUndoItems(glass);
  glass_ = nullptr;
  if (IWForm* form = IWForm::Native(curForm_.get())) form->EndEdit();
  ReleaseGlass(glass, false);  // its window is ending already
}
