// iColorDialog: the published "ColorDialog".
#include "dialogs/icolordialog.h"

#include <memory>

#include "dialogs/cdlgdll.h"
#include "cdlginternal.h"
#include "store/podefine.h"
#include "store/types.h"

// Publishes the colour dialog: a Color property, a modal Execute, and a stream block with the
// flags, the title, the chosen colour and the custom colours. Execute goes to the base's RunModal,
// which calls back NewDialog for the window to run. PO_Read and PO_Write must keep the same field
// order.
Faultp<InterObjRep>* iColorDialog::PO_Object = nullptr;
const POClassRow& iColorDialog::PO_Row() { return CdlgDll::Row(kCdlgColorDialog); }

iColorDialog::iColorDialog(IUnknown* outer) : POClass(outer) {}

void iColorDialog::PO_DeclareFields(SignatureRep& sig) {
  PO_Property(sig, "Color", kTypeLong, &iColorDialog::pdSetColor, &iColorDialog::pdGetColor);
  PO_Method(sig, "Function Execute() As Integer", &iColorDialog::imExecute);
}

// Everything is read before anything is replaced: a damaged block leaves the object as
// it was.
void iColorDialog::PO_Read(OCLStream& s, unsigned revision) {
  CdlgFlagsAndTitle block;
  block.read(s);
  ULONG color = kNoColor;
  ULONG custom[kCustomColors];
  for (ULONG& c : custom) c = 0;
  const bool colours = revision >= 2;  // revisions 0 and 1 end after the title
  if (colours) {
    s.read(&color);
    for (ULONG& c : custom) s.read(&c);
  }
  data_.Flags = block.flags;
  SetTitle(block.title.text);
  // Going on with a block of revision 0 or 1 would replace the present colours by the starting
  // values of the locals.
  if (!colours) return;  // the colours stay as they are
  data_.Color = TColor(COLORREF(color));
  for (unsigned i = 0; i < kCustomColors; ++i) data_.CustColors[i] = TColor(COLORREF(custom[i]));
}

// The colours are written unconditionally, which is the layout PO_Read expects from revision 2 on.
void iColorDialog::PO_Write(OCLStream& s) {
  CdlgWriteFlagsAndTitle(s, data_.Flags, Title());
  s.write((ULONG)data_.Color.GetValue());
  for (unsigned i = 0; i < kCustomColors; ++i) s.write((ULONG)data_.CustColors[i].GetValue());
}

long iColorDialog::pdGetColor() { return (long)data_.Color.GetValue(); }

void iColorDialog::pdSetColor(long color) {
  data_.Color = TColor(COLORREF(color));
  changed();
}

std::unique_ptr<TCommonDialog> iColorDialog::NewDialog(TWindow* parent) {
  auto dialog = std::make_unique<TChooseColorDialog>(parent, data_, 0, Title(), nullptr);
  dialog->SetBkgndColor(TColor::White);
  return dialog;
}

short iColorDialog::imExecute() {
  // The destructor calls changed once RunModal has ended, on a normal return as well as when an
  // exception passes through.
  struct MarkChanged {
    iColorDialog* me;
    ~MarkChanged() { me->changed(); }
  } mark{this};
  return RunModal();
}
