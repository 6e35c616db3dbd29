// MenuEditor: the published "MenuEditor": its members, its stream block and the way
// into its dialog.
#include "developer/menueditor.h"

#include "developer/dllinstance.h"
#include "developer/menueditdialog.h"
#include "guiobjects1/imenu.h"
#include "guiobjects1/imenubar.h"
#include "guiobjects1/ipopupmenu.h"
#include "store/podefine.h"
#include "store/types.h"
#include "store/valstring.h"

Faultp<InterObjRep>* MenuEditor::PO_Object = nullptr;
const POClassRow& MenuEditor::PO_Row() { return DllInstance::Row(kOvdevMenuEditor); }

MenuEditor::MenuEditor(IUnknown* outer) : POClass(outer), dialog_(new TMenuEditDialog(*this)) {}

MenuEditor::~MenuEditor() {
  if (dialog_->HWindow) dialog_->Destroy();
  delete dialog_;
}

void MenuEditor::PO_DeclareFields(SignatureRep& sig) {
  PO_EnumProperty(sig, "Visible", "Boolean", &MenuEditor::pdSetVisible, &MenuEditor::pdGetVisible);
  PO_Property(sig, "Left", kTypeShort, &MenuEditor::pdSetLeft, &MenuEditor::pdGetLeft);
  PO_Property(sig, "Top", kTypeShort, &MenuEditor::pdSetTop, &MenuEditor::pdGetTop);
  PO_Property(sig, "Width", kTypeShort, &MenuEditor::pdSetWidth, &MenuEditor::pdGetWidth);
  PO_Property(sig, "Height", kTypeShort, &MenuEditor::pdSetHeight, &MenuEditor::pdGetHeight);
  PO_Method(sig, "Sub BringToTop()", &MenuEditor::imBringToTop);
  PO_Method(sig, "Sub Edit(obj as Object)", &MenuEditor::imEdit);
  PO_Method(sig, "Sub Hide()", &MenuEditor::imHide);
  PO_Method(sig, "Sub Refresh(ByVal reason As RefreshReason)", &MenuEditor::imRefresh);
  PO_Method(sig, "Sub Show()", &MenuEditor::imShow);
  PO_Method(sig,
            "Sub Move(ByVal x As integer, ByVal y As integer, ByVal width As integer, ByVal height As integer)",
            &MenuEditor::imMove);
  PO_Method(sig, "Function TextUnload(ByVal indent As String, cmds As String) As Integer",
            &MenuEditor::imTextUnload);
  PO_Event(sig, "Event Help()");
  // The menu classes come with oviui1, which ovdev publishes first. A module file read
  // back may define this class before its menu classes can be named: the event then
  // takes and answers plain objects.
  try {
    PO_Event(sig, "Event SelectPopup(container As Menu, caption As String, handled As Integer) As PopupMenu");
  } catch (StoreException&) {
    PO_Event(sig, "Event SelectPopup(container As Object, caption As String, handled As Integer) As Object");
  }
}

// The state bits describe a dialog window; a loaded editor has none yet.
void MenuEditor::PO_Read(OCLStream&, unsigned) {
  if (!dialog_->HWindow) setFlags(uint8_t(flags() & ~kStateBits));
}

// ---- the window ----

void MenuEditor::CreateWindowIfNone() {
  if (dialog_->HWindow) return;
  dialog_->Open();
}

long MenuEditor::pdGetVisible() { return dialog_->IsWindowVisible() ? -1 : 0; }

void MenuEditor::pdSetVisible(long on) {
  if (on)
    imShow();
  else
    imHide();
}

void MenuEditor::imShow() {
  if (!dialog_->HWindow) {
    CreateWindowIfNone();
    return;
  }
  dialog_->ShowWindow(SW_SHOW);
}

void MenuEditor::imHide() {
  if (dialog_->HWindow) dialog_->ShowWindow(SW_HIDE);
}

void MenuEditor::imBringToTop() {
  imShow();
  dialog_->BringWindowToTop();
}

void MenuEditor::imRefresh(long) {}

short MenuEditor::imTextUnload(const char*, ValString*) { return -1; }

// ---- geometry: the dialog's attributes, kept in step with its window ----

short MenuEditor::pdGetLeft() { return short(dialog_->Attr.X); }
short MenuEditor::pdGetTop() { return short(dialog_->Attr.Y); }
short MenuEditor::pdGetWidth() { return short(dialog_->Attr.W); }
short MenuEditor::pdGetHeight() { return short(dialog_->Attr.H); }

void MenuEditor::pdSetLeft(short v) {
  const TWindowAttr& a = dialog_->Attr;
  dialog_->SetGeometry(v, a.Y, a.W, a.H);
}
void MenuEditor::pdSetTop(short v) {
  const TWindowAttr& a = dialog_->Attr;
  dialog_->SetGeometry(a.X, v, a.W, a.H);
}
void MenuEditor::pdSetWidth(short v) {
  const TWindowAttr& a = dialog_->Attr;
  dialog_->SetGeometry(a.X, a.Y, v, a.H);
}
void MenuEditor::pdSetHeight(short v) {
  const TWindowAttr& a = dialog_->Attr;
  dialog_->SetGeometry(a.X, a.Y, a.W, v);
}
void MenuEditor::imMove(short x, short y, short width, short height) { dialog_->SetGeometry(x, y, width, height); }

// ---- editing ----

void MenuEditor::imEdit(InterObj* obj) { Edit(obj ? obj->get() : nullptr); }

// Whether obj is a "Menu". Asked without registering the menu classes: an editor hears
// every "Edit" of the editor manager, also while no library has published them.
static bool IsMenu(InterObjRep* obj) {
  InterObjRep* menuClass = iMenu::PO_Object ? iMenu::PO_Object->get() : nullptr;
  return obj && menuClass && obj->canBeTreatedAs(menuClass);
}

void MenuEditor::Edit(InterObjRep* obj) {
  if (obj && !IsMenu(obj)) return;
  if (!dialog_->HWindow) {
    if (!obj) return;
    CreateWindowIfNone();
  }
  dialog_->Edit(obj);
}
