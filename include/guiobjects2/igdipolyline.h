// IGdiPolyline: the published "GdiPolyline" (prototype parent "GdiObject"): a freehand
// poly-line, the rubber-band poly-line entity (TPolyline) behind a drawing object: the
// tracking adds a point for every movement of the mouse. Its points are the surface's
// pixels; it has no Basic fields for them. SetPen copies a Pen's description (anything
// else is ignored). A new poly-line has no points and a white, one-pixel, solid pen.
//
// Stream block (revision 1): the revision byte, the GdiObject's block (its revision
// byte), then the entity block: pen style, width, colour, the point count n, then n
// pairs x, y (32-bit values). A damaged block (a count the stream cannot hold included)
// or a revision above 1 fails with ObjectLoadFailed naming "GdiPolyline".
#pragma once

#include "guiobjects2/igdiobject.h"

class OVIUI2_API IGdiPolyline : public POClass<IGdiPolyline, IGdiObject>, public TPolyline {
 public:
  enum { kInitialCapacity = 64 };  // points room is made for at once

  explicit IGdiPolyline(IUnknown* outer);
  ~IGdiPolyline() override;
  static Faultp<InterObjRep>* PO_Object;
  static const POClassRow& PO_Row();

  void PO_DeclareFields(SignatureRep& sig);
  void PO_Read(OCLStream& s, unsigned revision);
  void PO_Write(OCLStream& s);
  void PO_Load(IStream* stream) override;
  // From another GdiPolyline: its pen and points; any other source is ignored.
  void clone(const IInterObj& source) override;

  TDynamicGdiEntity* Entity() override { return static_cast<TPolyline*>(this); }
  void imSetPen(InterObj* pen) { CopyPen(pen, *this); }

  static IGdiPolyline* Native(InterObjRep* obj) { return POClass<IGdiPolyline, IGdiObject>::Native(obj); }
};
