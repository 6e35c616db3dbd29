// IGdiPolyline: the published "GdiPolyline": SetPen, the block and clone.
#include "guiobjects2/igdipolyline.h"

#include "guiobjects2/dllinstance.h"
#include "store/podefine.h"

Faultp<InterObjRep>* IGdiPolyline::PO_Object = nullptr;
const POClassRow& IGdiPolyline::PO_Row() { return DllInstance::Row(kOviui2GdiPolyline); }

IGdiPolyline::IGdiPolyline(IUnknown* outer) : POClass(outer) { Reserve(kInitialCapacity); }

IGdiPolyline::~IGdiPolyline() = default;

void IGdiPolyline::PO_DeclareFields(SignatureRep& sig) {
  PO_Method(sig, "Sub SetPen(newPen As Pen)", &IGdiPolyline::imSetPen);
}

// The entity checks the count against the bytes left before it keeps anything.
void IGdiPolyline::PO_Read(OCLStream& s, unsigned) { TPolyline::read(s); }

void IGdiPolyline::PO_Write(OCLStream& s) { TPolyline::write(s); }

void IGdiPolyline::PO_Load(IStream* stream) {
  try {
    POClass::PO_Load(stream);
  } catch (const ObjectLoadFailed&) {
    throw ObjectLoadFailed(PO_Row().name);
  }
}

void IGdiPolyline::clone(const IInterObj& source) {
  if (const IGdiPolyline* from = dynamic_cast<const IGdiPolyline*>(&source)) TPolyline::operator=(*from);
}
