// iFindDialog: the published "FindDialog".
#include "dialogs/ifinddialog.h"

#include <typeinfo>

#include "dialogs/cdlgdll.h"
#include "cdlginternal.h"
#include "findnotifier.h"
#include "store/podefine.h"
#include "store/types.h"
#include "store/valstring.h"
#include "utils/xexception.h"
#include "winlib/applicat.h"
#include "winlib/framewin.h"

namespace {

// Runs the system's find dialog as a modeless window that Basic code shows and hides while the
// program goes on. The record data_ keeps the flags and the text; notifier_ stands for the window,
// is made at the first Show and is reused after a Hide. While the window exists, the find text and
// the three search options are read from its controls, otherwise from the record. Find Next
// reaches Basic through the notifier as the event "Find", and the notifier copies the typed text
// into the record when its window is destroyed.
const int kFindChars = 80;  // the find-what buffer holds 80 characters and the NUL

// The owner of find dialogs in a program without a main window: never shown, kept for
// the process.
TWindow* HiddenOwner() {
  // The first call makes the window and later calls return the same one. It takes the module from
  // CdlgDll, which exists only after the DLL has attached.
  static TWindow* owner = [] {
    TWindow* w = new TWindow(nullptr, "", CdlgDll::Module());
    // The style has to be in place before Create, which makes the window from it; WS_POPUP without
    // WS_VISIBLE keeps it off the screen.
    w->Attr.Style = WS_POPUP;
    w->Create();
    return w;
  }();
  return owner;
}

}  // namespace

Faultp<InterObjRep>* iFindDialog::PO_Object = nullptr;
const POClassRow& iFindDialog::PO_Row() { return CdlgDll::Row(kCdlgFindDialog); }

// The added place is for the closing NUL, 81 in all. A new object searches downwards.
iFindDialog::iFindDialog(IUnknown* outer) : POClass(outer), data_(kFiDown, kFindChars + 1) {}

// The window goes with the object; it raises nothing once the object is going.
iFindDialog::~iFindDialog() {
  // Forget comes first, so that the notifier no longer holds the object when reset destroys it.
  // Resetting in the body also means that data_, which the notifier was given, still exists.
  if (notifier_) notifier_->Forget();
  notifier_.reset();
}

void iFindDialog::PO_DeclareFields(SignatureRep& sig) {
  PO_Property(sig, "FindString", kTypeString, &iFindDialog::pdSetFindString, &iFindDialog::pdGetFindString);
  PO_EnumProperty(sig, "DisableUpDown", "Boolean", &iFindDialog::pdSetDisableUpDown,
                  &iFindDialog::pdGetDisableUpDown);
  PO_EnumProperty(sig, "DisableMatchCase", "Boolean", &iFindDialog::pdSetDisableMatchCase,
                  &iFindDialog::pdGetDisableMatchCase);
  PO_EnumProperty(sig, "DisableWholeWord", "Boolean", &iFindDialog::pdSetDisableWholeWord,
                  &iFindDialog::pdGetDisableWholeWord);
  PO_EnumProperty(sig, "HideUpDown", "Boolean", &iFindDialog::pdSetHideUpDown, &iFindDialog::pdGetHideUpDown);
  PO_EnumProperty(sig, "HideMatchCase", "Boolean", &iFindDialog::pdSetHideMatchCase,
                  &iFindDialog::pdGetHideMatchCase);
  PO_EnumProperty(sig, "HideWholeWord", "Boolean", &iFindDialog::pdSetHideWholeWord,
                  &iFindDialog::pdGetHideWholeWord);
  PO_EnumProperty(sig, "MatchCase", "Boolean", &iFindDialog::pdSetMatchCase, &iFindDialog::pdGetMatchCase);
  PO_EnumProperty(sig, "MatchWholeWord", "Boolean", &iFindDialog::pdSetMatchWholeWord,
                  &iFindDialog::pdGetMatchWholeWord);
  PO_EnumProperty(sig, "SearchDown", "Boolean", &iFindDialog::pdSetSearchDown, &iFindDialog::pdGetSearchDown);
  PO_Method(sig, "Sub Show()", &iFindDialog::imShow);
  PO_Method(sig, "Sub Hide()", &iFindDialog::imHide);
  PO_Event(sig, "Event Find()");
}

// The find text is no part of the block, so loading leaves FindString alone. The revision is
// ignored because one layout serves them all.
void iFindDialog::PO_Read(OCLStream& s, unsigned) {
  CdlgFlagsAndTitle block;
  block.read(s);
  data_.Flags = block.flags;
  SetTitle(block.title.text);
}

void iFindDialog::PO_Write(OCLStream& s) { CdlgWriteFlagsAndTitle(s, data_.Flags, Title()); }

void iFindDialog::clone(const IInterObj& source) {
  iCommonDialog::clone(source);
  if (typeid(source) != typeid(*this)) return;
  // Beyond the base's part only the flags are copied: the clone gets neither the source's find
  // text nor its window.
  data_.Flags = static_cast<const iFindDialog&>(source).data_.Flags;
}

HWND iFindDialog::DialogWindow() const {
  // The notifier outlives its window, so having one is not enough: the handle must be set and
  // still name a window. Callers take null to mean that the record counts.
  return notifier_ && notifier_->HWindow && ::IsWindow(notifier_->HWindow) ? notifier_->HWindow : nullptr;
}

ValStringRep* iFindDialog::pdGetFindString() {
  if (HWND w = DialogWindow()) {
    // GetDlgItemTextA cuts the text to the buffer, so at most 80 characters come back, as many as
    // the record holds.
    char text[kFindChars + 1] = "";
    ::GetDlgItemTextA(w, kFiEditFindWhat, text, sizeof text);
    return new ValStringRep(text);
  }
  return new ValStringRep(data_.FindWhat);
}

void iFindDialog::pdSetFindString(const char* text) {
  // Null leaves the text as it was; an empty string is passed on.
  if (text) data_.SetFindWhat(text);
}

long iFindDialog::FlagOf(uint32_t bit) const { return BasicBool((data_.Flags & bit) != 0); }

void iFindDialog::SetFlag(uint32_t bit, long on) { CdlgSetFlag(data_.Flags, bit, on != 0); }

long iFindDialog::ButtonOrFlag(int control, uint32_t bit) const {
  // With the window open the user's choice counts: a ticked box gives -1 even if the flag in the
  // record is clear.
  if (HWND w = DialogWindow()) return BasicBool(::IsDlgButtonChecked(w, control) == BST_CHECKED);
  return FlagOf(bit);
}

long iFindDialog::pdGetDisableUpDown() { return FlagOf(kFiNoUpDown); }
void iFindDialog::pdSetDisableUpDown(long on) { SetFlag(kFiNoUpDown, on); }
long iFindDialog::pdGetDisableMatchCase() { return FlagOf(kFiNoMatchCase); }
void iFindDialog::pdSetDisableMatchCase(long on) { SetFlag(kFiNoMatchCase, on); }
long iFindDialog::pdGetDisableWholeWord() { return FlagOf(kFiNoWholeWord); }
void iFindDialog::pdSetDisableWholeWord(long on) { SetFlag(kFiNoWholeWord, on); }
long iFindDialog::pdGetHideUpDown() { return FlagOf(kFiHideUpDown); }
void iFindDialog::pdSetHideUpDown(long on) { SetFlag(kFiHideUpDown, on); }
long iFindDialog::pdGetHideMatchCase() { return FlagOf(kFiHideMatchCase); }
void iFindDialog::pdSetHideMatchCase(long on) { SetFlag(kFiHideMatchCase, on); }
long iFindDialog::pdGetHideWholeWord() { return FlagOf(kFiHideWholeWord); }
void iFindDialog::pdSetHideWholeWord(long on) { SetFlag(kFiHideWholeWord, on); }
long iFindDialog::pdGetMatchCase() { return ButtonOrFlag(kFiCheckMatchCase, kFiMatchCase); }
void iFindDialog::pdSetMatchCase(long on) { SetFlag(kFiMatchCase, on); }
long iFindDialog::pdGetMatchWholeWord() { return ButtonOrFlag(kFiCheckWholeWord, kFiWholeWord); }
void iFindDialog::pdSetMatchWholeWord(long on) { SetFlag(kFiWholeWord, on); }
long iFindDialog::pdGetSearchDown() { return ButtonOrFlag(kFiRadioDown, kFiDown); }
void iFindDialog::pdSetSearchDown(long on) { SetFlag(kFiDown, on); }

// Modeless: no window is disabled and the busy state is left alone. Without a main
// window the library's hidden window owns the dialog.
void iFindDialog::imShow() {
  TApplication* app = GetApplicationObject();
  if (!app) utilsAssert("app", __FILE__, __LINE__);
  if (!notifier_) {
    TWindow* owner = app->GetMainWindow();
    // A main window object whose window is not created cannot own the dialog, so it is treated
    // like a missing one. The owner is chosen only when the notifier is made; later Shows keep it.
    if (!owner || !owner->HWindow) owner = HiddenOwner();
    notifier_ = std::make_unique<TFindNotifier>(owner, data_, Title(), storeObj());
  }
  // A Show while the dialog is open only brings it to the front. The first Show, and one after a
  // Hide, go on to Create.
  if (HWND w = DialogWindow()) {
    ::ShowWindow(w, SW_SHOWNORMAL);
    ::BringWindowToTop(w);
    return;
  }
  notifier_->Create();
  // The window takes the title as it is now, not as it was at the first Show.
  if (notifier_->HWindow && Title() && *Title()) ::SetWindowTextA(notifier_->HWindow, Title());
}

void iFindDialog::imHide() {
  // Only the window goes. The notifier stays for the next Show, and its EvDestroy has put the
  // typed text into the record, so FindString still gives it.
  if (DialogWindow()) notifier_->Destroy(kCdlgCancelled);
}
