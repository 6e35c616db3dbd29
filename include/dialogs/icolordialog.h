// iColorDialog: the published "ColorDialog" (prototype parent "CommonDialog"): the
// system's colour dialog, run modally.
//
// Basic:
//   Color    Long     the colour chosen (0x01000000, "none", on a new object); the setter
//                     marks the object changed
//   Function Execute() As Integer   1 confirmed (the colour chosen is in Color), 2
//                     cancelled; the object is marked changed whatever the result
// The 16 custom colours belong to the object and are shown and kept by every run.
//
// Stream block (revision 2), after the two revision bytes: ULONG flags, the title, then
// ULONG colour and the 16 custom colours (ULONG each). Revision 1 blocks end after the
// title: the colour and the custom colours are then left as constructed. The colour
// lives in the stream because its setter marks the object changed: without it a colour
// set in the property editor made the module dirty and was lost on reload.
#pragma once

#include "dialogs/icommondialog.h"
#include "winlib/chooseco.h"

class OVCDLG_API iColorDialog : public POClass<iColorDialog, iCommonDialog> {
 public:
  static const unsigned char kRevision = 2;
  enum : uint32_t { kNoColor = 0x01000000, kCustomColors = 16 };

  explicit iColorDialog(IUnknown* outer);
  static Faultp<InterObjRep>* PO_Object;
  static const POClassRow& PO_Row();
  void PO_DeclareFields(SignatureRep& sig);
  void PO_Read(OCLStream& s, unsigned revision);
  void PO_Write(OCLStream& s);

  long pdGetColor();
  void pdSetColor(long color);
  short imExecute();

  TChooseColorDialog::TData& Data() { return data_; }
  static iColorDialog* Native(InterObjRep* obj) { return POClass<iColorDialog, iCommonDialog>::Native(obj); }

 protected:
  std::unique_ptr<TCommonDialog> NewDialog(TWindow* parent) override;

 private:
  TChooseColorDialog::TData data_;
};
