// IGdiLine: the published "GdiLine" (prototype parent "GdiObject"): a straight line, the
// rubber-band line entity (TLine) behind a drawing object. x1, y1, x2, y2 are its end
// points in the surface's pixels, plain Long data read and written in place: writing
// one neither redraws nor marks the object changed; the layer's next repaint shows it.
// SetPen copies a Pen's description (anything else is ignored). A new line is white,
// one pixel wide and solid, from (0, 0) to (0, 0).
//
// Stream block (revision 1): the revision byte, the GdiObject's block (its revision
// byte), then the line's entity block: pen style, width, colour, x1, y1, x2, y2 (seven
// 32-bit values). A damaged block or a revision above 1 fails with ObjectLoadFailed
// naming "GdiLine".
#pragma once

#include "guiobjects2/igdiobject.h"

class OVIUI2_API IGdiLine : public POClass<IGdiLine, IGdiObject>, public TLine {
 public:
  explicit IGdiLine(IUnknown* outer);
  ~IGdiLine() override;
  static Faultp<InterObjRep>* PO_Object;
  static const POClassRow& PO_Row();

  void PO_DeclareFields(SignatureRep& sig);
  void PO_Read(OCLStream& s, unsigned revision);
  void PO_Write(OCLStream& s);
  void PO_Load(IStream* stream) override;
  // From another GdiLine: its pen and points; any other source is ignored.
  void clone(const IInterObj& source) override;

  TDynamicGdiEntity* Entity() override { return static_cast<TLine*>(this); }
  void imSetPen(InterObj* pen) { CopyPen(pen, *this); }

  static IGdiLine* Native(InterObjRep* obj) { return POClass<IGdiLine, IGdiObject>::Native(obj); }
};
