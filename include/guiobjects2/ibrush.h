// IBrush: the published "Brush" (a root class): one brush description that Basic code
// sets up and hands to a drawing surface's SetBrush, which copies it. A new Brush is
// solid white. FillStyle is kept as the brush's style and hatch: 0 solid, 1 hollow, 2 to
// 7 hatched with hatch FillStyle - 2, and reads back the same way. Every accepted change
// marks the object changed; values a brush cannot take are refused with 32712 (the
// description's checks) and change nothing.
//
// Stream block (revision 1): brush style (0 solid, 1 hollow, 2 hatched), colour, hatch
// index (unsigned 32-bit each). A damaged block or a revision above 1 fails with
// ObjectLoadFailed naming "Brush".
#pragma once

#include "guiobjects2/oviui2_api.h"
#include "owlext/extpen.h"
#include "store/poclass.h"

class OVIUI2_API IBrush : public POClass<IBrush> {
 public:
  explicit IBrush(IUnknown* outer);
  ~IBrush() override;
  static Faultp<InterObjRep>* PO_Object;
  static const POClassRow& PO_Row();

  void PO_DeclareFields(SignatureRep& sig);
  void PO_Read(OCLStream& s, unsigned revision);
  void PO_Write(OCLStream& s);
  // Copies the description of another Brush; any other source is ignored.
  void clone(const IInterObj& source) override;

  const TExtBrush& Description() const { return brush_; }

  long pdGetFillColor() { return (long)brush_.getBrushColor(); }
  void pdSetFillColor(long colour) { brush_.setBrushColor((uint32_t)colour); }
  long pdGetFillStyle() { return brush_.getBrushFillStyle(); }
  void pdSetFillStyle(long style) { brush_.setBrushFillStyle(style); }

  static IBrush* Native(InterObjRep* obj) { return POClass<IBrush>::Native(obj); }

 private:
  class Description_ : public TBrushUser {
   public:
    explicit Description_(IBrush& owner) : owner_(owner) {}
    void changed() override { owner_.changed(); }

   private:
    IBrush& owner_;
  };
  Description_ brush_;
};
