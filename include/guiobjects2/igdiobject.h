// IGdiObject: the published "GdiObject" (a root class), the base of the drawing objects a
// markup layer lists, draws, hit-tests and lets the user draw with the mouse. It is a
// store object and a rubber-band entity (TDynamicGdiEntity) at once; the layer lists it
// by its entity part.
//
// Every entity operation first looks up a Basic member of its name on the object and
// runs it when the object's class has one; only without one does the built-in entity of
// "GdiLine", "GdiPolyline" or "GdiShape" act (Entity()). A plain GdiObject without the
// member draws and tracks nothing, is never hit (distance 2147483647) and ends a
// tracking (close answers 0). The members a Basic class derived from a drawing object
// may define, with the surface being the layer's object and points in its units:
//
//   Sub Draw(surface As Object)
//   Function Distance(surface As Object, ByVal x As Single, ByVal y As Single) As Long
//   Sub TrackOpen(surface As Object, ByVal x As Single, ByVal y As Single)
//   Sub TrackMove(surface As Object, ByVal x As Single, ByVal y As Single)
//   Sub TrackErase(surface As Object)
//   Function TrackClose(surface As Object) As Long   ' non-zero: track another pass
//
// Distance answers pixels: below 10 counts as a hit. A failure raised by a member goes
// to the caller of the operation (the layer's hit test, tracking or painting).
//
// Registration makes the enumeration "GdiShapeType" (in the prototype's module) when the
// store does not know it yet. Stream block (revision 1): the revision byte only; the
// concrete classes put their entity's block after it. The entity's write and read are
// never delegated to Basic.
#pragma once

#include "guiobjects2/oviui2_api.h"
#include "owlext/gdientity.h"
#include "store/poclass.h"

class InterObj;
class TBrushUser;
class TPenUser;
class Value;

class OVIUI2_API IGdiObject : public POClass<IGdiObject>, public TDynamicGdiEntity {
 public:
  explicit IGdiObject(IUnknown* outer);
  ~IGdiObject() override;
  static Faultp<InterObjRep>* PO_Object;
  static const POClassRow& PO_Row();

  void PO_DeclareFields(SignatureRep& sig);

  // ---- entity operations (Basic member first, then the built-in entity) ----
  void draw(TDrawable* surface) override;
  int32_t distance(TDrawable* surface, const TPoint& point) override;
  void write(OCLStream& s) override;
  void read(OCLStream& s) override;
  void trackOpen(TDrawable* surface, TPoint& point) override;
  void trackErase(TDrawable* surface) override;
  void trackMove(TDrawable* surface, TPoint& point) override;
  int trackClose(TDrawable* surface) override;

  // The built-in entity of the concrete classes; none for a plain GdiObject.
  virtual TDynamicGdiEntity* Entity() { return nullptr; }
  // The entity part the layer lists.
  TDynamicGdiEntity* Listed() { return this; }

  static IGdiObject* Native(InterObjRep* obj) { return POClass<IGdiObject>::Native(obj); }

 protected:
  // x1, y1, x2, y2 as Long data fields over the two points, read and written in place
  // (no setter, no redraw, no change mark).
  void PO_DeclarePointFields(SignatureRep& sig, TPoint& first, TPoint& second);
  // Copies a Pen's (Brush's) description into into and marks the object changed; any
  // other argument, Nothing included, is ignored.
  void CopyPen(InterObj* pen, TPenUser& into);
  void CopyBrush(InterObj* brush, TBrushUser& into);

 private:
  // Runs the Basic member name with the surface's object (and, with a point, x and y
  // in the surface's units). False when the object's class has no such member; result
  // (may be null) gets the member's value.
  bool callMember(const char* name, TDrawable* surface, const TPoint* point, Value** result = nullptr);
};
