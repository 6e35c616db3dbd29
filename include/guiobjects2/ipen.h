// IPen: the published "Pen" (a root class): one pen description that Basic code sets up
// and hands to a drawing surface's SetPen, which copies it; later changes to the Pen do
// not reach a surface that received it before. A new Pen is white, one pixel wide and
// solid. Every accepted change marks the object changed; values a pen cannot take are
// refused with 32712 (the description's checks) and change nothing.
//
// Stream block (revision 1): pen style, width, colour (unsigned 32-bit each). A damaged
// block or a revision above 1 fails with ObjectLoadFailed naming "Pen".
#pragma once

#include "guiobjects2/oviui2_api.h"
#include "owlext/extpen.h"
#include "store/poclass.h"

class OVIUI2_API IPen : public POClass<IPen> {
 public:
  explicit IPen(IUnknown* outer);
  ~IPen() override;
  static Faultp<InterObjRep>* PO_Object;
  static const POClassRow& PO_Row();

  void PO_DeclareFields(SignatureRep& sig);
  void PO_Read(OCLStream& s, unsigned revision);
  void PO_Write(OCLStream& s);
  // Copies the description of another Pen; any other source is ignored.
  void clone(const IInterObj& source) override;

  const TExtPen& Description() const { return pen_; }

  long pdGetColor() { return (long)pen_.getPenColor(); }
  void pdSetColor(long colour) { pen_.setPenColor((uint32_t)colour); }
  short pdGetWidth() { return (short)pen_.getPenWidth(); }
  void pdSetWidth(short width) { pen_.setPenWidth(width); }
  long pdGetStyle() { return (long)pen_.getPenStyle(); }
  void pdSetStyle(long style) { pen_.setPenStyle(style); }

  static IPen* Native(InterObjRep* obj) { return POClass<IPen>::Native(obj); }

 private:
  // The description, telling its object of each change.
  class Description_ : public TPenUser {
   public:
    explicit Description_(IPen& owner) : owner_(owner) {}
    void changed() override { owner_.changed(); }

   private:
    IPen& owner_;
  };
  Description_ pen_;
};
