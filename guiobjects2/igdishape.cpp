// IGdiShape: the published "GdiShape": the rectangle fields, Shape, SetPen and SetBrush,
// the block and clone.
#include "guiobjects2/igdishape.h"

#include "guiobjects2/dllinstance.h"
#include "store/podefine.h"

// Publishes a TShape as a Basic object. The corner fields map directly onto First and Second,
// while Shape goes through a checked setter; streaming and cloning are left to the TShape part.
Faultp<InterObjRep>* IGdiShape::PO_Object = nullptr;
const POClassRow& IGdiShape::PO_Row() { return DllInstance::Row(kOviui2GdiShape); }

IGdiShape::IGdiShape(IUnknown* outer) : POClass(outer), TShape(kShapeRectangle) {}

IGdiShape::~IGdiShape() = default;

void IGdiShape::PO_DeclareFields(SignatureRep& sig) {
  PO_DeclarePointFields(sig, First, Second);
  PO_EnumProperty(sig, "Shape", "GdiShapeType", &IGdiShape::pdSetShape, &IGdiShape::pdGetShape);
  PO_Method(sig, "Sub SetPen(newPen As Pen)", &IGdiShape::imSetPen);
  PO_Method(sig, "Sub SetBrush(newBrush As Brush)", &IGdiShape::imSetBrush);
}

void IGdiShape::pdSetShape(long type) {
  // Unknown kinds are ignored without an error, and an equal one reports no change. The range is
  // tested before the narrowing cast, which would turn 256 into 0.
  if (type < kShapeRectangle || type > kShapeRoundSquare || type == Type) return;
  Type = (uint8_t)type;
  IInterObj::changed();
}

// The entity reads its whole block before it keeps anything.
void IGdiShape::PO_Read(OCLStream& s, unsigned) { TShape::read(s); }

void IGdiShape::PO_Write(OCLStream& s) { TShape::write(s); }

void IGdiShape::PO_Load(IStream* stream) {
  try {
    POClass::PO_Load(stream);
  } catch (const ObjectLoadFailed&) {
    // Replaces the class name given by the inherited load with this one's.
    throw ObjectLoadFailed(PO_Row().name);
  }
}

void IGdiShape::clone(const IInterObj& source) {
  // Only the TShape part is assigned, and a source of another class changes nothing.
  if (const IGdiShape* from = dynamic_cast<const IGdiShape*>(&source)) TShape::operator=(*from);
}
