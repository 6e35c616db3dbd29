// IWPictureBox: the published "PictureBox" (prototype parent "Drawable"): the drawable
// control under a name of its own. It adds no member and no stored field: Basic code
// draws into it with the Drawable's methods and redraws it in "Paint". It clones from
// any Drawable.
//
// Stream block (revision 1): the revision byte, then the Drawable's block. A damaged
// block or a revision above 1 fails with ObjectLoadFailed naming "PictureBox".
#pragma once

#include "guiobjects2/iwdrawable.h"
#include "guiobjects2/oviui2_api.h"

class OVIUI2_API IWPictureBox : public POClass<IWPictureBox, IWDrawable> {
 public:
  explicit IWPictureBox(IUnknown* outer);
  ~IWPictureBox() override;
  static Faultp<InterObjRep>* PO_Object;
  static const POClassRow& PO_Row();

  void PO_Load(IStream* stream) override;

  static IWPictureBox* Native(InterObjRep* obj) { return POClass<IWPictureBox, IWDrawable>::Native(obj); }
};
