// IGdiLine: the published "GdiLine": the point fields, SetPen, the block and clone.
#include "guiobjects2/igdiline.h"

#include "guiobjects2/dllinstance.h"
#include "store/podefine.h"

Faultp<InterObjRep>* IGdiLine::PO_Object = nullptr;
const POClassRow& IGdiLine::PO_Row() { return DllInstance::Row(kOviui2GdiLine); }

IGdiLine::IGdiLine(IUnknown* outer) : POClass(outer) {}

IGdiLine::~IGdiLine() = default;

void IGdiLine::PO_DeclareFields(SignatureRep& sig) {
  PO_DeclarePointFields(sig, Start, End);
  PO_Method(sig, "Sub SetPen(newPen As Pen)", &IGdiLine::imSetPen);
}

// The entity reads its whole block before it keeps anything.
void IGdiLine::PO_Read(OCLStream& s, unsigned) { TLine::read(s); }

void IGdiLine::PO_Write(OCLStream& s) { TLine::write(s); }

void IGdiLine::PO_Load(IStream* stream) {
  try {
    POClass::PO_Load(stream);
  } catch (const ObjectLoadFailed&) {  // the GdiObject's block inside names its own class
    throw ObjectLoadFailed(PO_Row().name);
  }
}

void IGdiLine::clone(const IInterObj& source) {
  if (const IGdiLine* from = dynamic_cast<const IGdiLine*>(&source)) TLine::operator=(*from);
}
