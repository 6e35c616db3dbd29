// IGdiShape: the published "GdiShape" (prototype parent "GdiObject"): a rectangle, oval
// or rounded rectangle, the rubber-band shape entity (TShape) behind a drawing object.
// x1, y1, x2, y2 are its bounding rectangle (left, top, right, bottom) in the surface's
// pixels, plain Long data as the line's. "Shape" (enumeration "GdiShapeType":
// "Rectangle" 0, "Square" 1, "Oval" 2, "Circle" 3, "Rounded Rectangle" 4, "Rounded
// Square" 5) stores a new type and marks the object changed, without a redraw. SetPen and
// SetBrush copy a Pen's or Brush's description; anything else is ignored. A new shape is
// a "Rectangle" with a white, one-pixel, solid pen and a solid white brush.
//
// Stream block (revision 1): the revision byte, the GdiObject's block (its revision
// byte), then the entity block: pen style, width, colour; brush style, colour, hatch;
// left, top, right, bottom (32-bit values); the type (a byte). A damaged block or a
// revision above 1 fails with ObjectLoadFailed naming "GdiShape".
#pragma once

#include "guiobjects2/igdiobject.h"

class OVIUI2_API IGdiShape : public POClass<IGdiShape, IGdiObject>, public TShape {
 public:
  explicit IGdiShape(IUnknown* outer);
  ~IGdiShape() override;
  static Faultp<InterObjRep>* PO_Object;
  static const POClassRow& PO_Row();

  void PO_DeclareFields(SignatureRep& sig);
  void PO_Read(OCLStream& s, unsigned revision);
  void PO_Write(OCLStream& s);
  void PO_Load(IStream* stream) override;
  // From another GdiShape: its pen, brush, rectangle and type; any other source is
  // ignored.
  void clone(const IInterObj& source) override;

  TDynamicGdiEntity* Entity() override { return static_cast<TShape*>(this); }
  long pdGetShape() { return Type; }
  // A type outside 0..5 is ignored.
  void pdSetShape(long type);
  void imSetPen(InterObj* pen) { CopyPen(pen, *this); }
  void imSetBrush(InterObj* brush) { CopyBrush(brush, *this); }

  static IGdiShape* Native(InterObjRep* obj) { return POClass<IGdiShape, IGdiObject>::Native(obj); }
};
