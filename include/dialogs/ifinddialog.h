// iFindDialog: the published "FindDialog" (prototype parent "CommonDialog"): the
// system's find dialog, modeless. Each press of its Find Next button raises the Basic
// event "Find" on the object; the handler reads the properties and searches.
//
// Basic, in the order of definition:
//   FindString      String   at most 80 characters; while the window is open, the text
//                            of its edit box
//   DisableUpDown, DisableMatchCase, DisableWholeWord, HideUpDown, HideMatchCase,
//   HideWholeWord   Boolean  dialog flags, taking effect when the window is next made
//   MatchCase, MatchWholeWord, SearchDown   Boolean: while the window is open, the
//                            state of its check boxes and Down button; else the flags
//   Sub Show()      opens the window (or brings it forward when open)
//   Sub Hide()      closes the window; the next Show opens it again
//   Event Find()
// No setter marks the object changed.
//
// The window's owner is the application's main window; a program without one (the
// launcher allows it) gets a hidden owner window of the library's own, because the
// system's find dialog needs an owner.
//
// Stream block (revision 1), after the two revision bytes: ULONG flags, the title. The
// find string is not kept.
#pragma once

#include <cstdint>
#include <memory>

#include "dialogs/icommondialog.h"
#include "winlib/findrepl.h"

class TFindNotifier;
class ValStringRep;

// The flag bits the find dialog's properties stand for.
enum FindDialogFlag : uint32_t {
  kFiDown = 0x1,                // "SearchDown"
  kFiWholeWord = 0x2,           // "MatchWholeWord"
  kFiMatchCase = 0x4,           // "MatchCase"
  kFiNoUpDown = 0x400,          // "DisableUpDown"
  kFiNoMatchCase = 0x800,       // "DisableMatchCase"
  kFiNoWholeWord = 0x1000,      // "DisableWholeWord"
  kFiHideUpDown = 0x4000,       // "HideUpDown"
  kFiHideMatchCase = 0x8000,    // "HideMatchCase"
  kFiHideWholeWord = 0x10000,   // "HideWholeWord"
};

// The controls of the system's find dialog the getters read while it is open.
enum FindDialogControl { kFiEditFindWhat = 1152, kFiCheckWholeWord = 1040, kFiCheckMatchCase = 1041, kFiRadioDown = 1057 };

class OVCDLG_API iFindDialog : public POClass<iFindDialog, iCommonDialog> {
 public:
  explicit iFindDialog(IUnknown* outer);
  ~iFindDialog() override;
  static Faultp<InterObjRep>* PO_Object;
  static const POClassRow& PO_Row();
  void PO_DeclareFields(SignatureRep& sig);
  void PO_Read(OCLStream& s, unsigned revision);
  void PO_Write(OCLStream& s);
  // Copies the flags and the title from another find dialog.
  void clone(const IInterObj& source) override;

  ValStringRep* pdGetFindString();
  void pdSetFindString(const char* text);
  long pdGetDisableUpDown();
  void pdSetDisableUpDown(long on);
  long pdGetDisableMatchCase();
  void pdSetDisableMatchCase(long on);
  long pdGetDisableWholeWord();
  void pdSetDisableWholeWord(long on);
  long pdGetHideUpDown();
  void pdSetHideUpDown(long on);
  long pdGetHideMatchCase();
  void pdSetHideMatchCase(long on);
  long pdGetHideWholeWord();
  void pdSetHideWholeWord(long on);
  long pdGetMatchCase();
  void pdSetMatchCase(long on);
  long pdGetMatchWholeWord();
  void pdSetMatchWholeWord(long on);
  long pdGetSearchDown();
  void pdSetSearchDown(long on);
  void imShow();
  void imHide();

  TFindReplaceDialog::TData& Data() { return data_; }
  // The dialog's window while it is open, else null.
  HWND DialogWindow() const;
  static iFindDialog* Native(InterObjRep* obj) { return POClass<iFindDialog, iCommonDialog>::Native(obj); }

 private:
  long FlagOf(uint32_t bit) const;
  void SetFlag(uint32_t bit, long on);
  // A flag read from the open window's button, else from the record.
  long ButtonOrFlag(int control, uint32_t bit) const;

  TFindReplaceDialog::TData data_;
  std::unique_ptr<TFindNotifier> notifier_;
};
