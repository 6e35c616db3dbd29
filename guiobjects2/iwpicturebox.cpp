// IWPictureBox: the published "PictureBox": the Drawable under its own name and class id.
#include "guiobjects2/iwpicturebox.h"

#include "guiobjects2/dllinstance.h"

Faultp<InterObjRep>* IWPictureBox::PO_Object = nullptr;
const POClassRow& IWPictureBox::PO_Row() { return DllInstance::Row(kOviui2PictureBox); }

IWPictureBox::IWPictureBox(IUnknown* outer) : POClass(outer) {}

IWPictureBox::~IWPictureBox() = default;

void IWPictureBox::PO_Load(IStream* stream) {
  try {
    POClass::PO_Load(stream);
  } catch (const ObjectLoadFailed&) {  // the Drawable's block inside names its own class
    throw ObjectLoadFailed(PO_Row().name);
  }
}
