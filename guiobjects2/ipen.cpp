// IPen: the published "Pen": its three properties over the pen description, the stream
// block and clone.
#include "guiobjects2/ipen.h"

#include "guiobjects2/dllinstance.h"
#include "store/podefine.h"
#include "store/types.h"

Faultp<InterObjRep>* IPen::PO_Object = nullptr;
const POClassRow& IPen::PO_Row() { return DllInstance::Row(kOviui2Pen); }

IPen::IPen(IUnknown* outer) : POClass(outer), pen_(*this) {}

IPen::~IPen() = default;

void IPen::PO_DeclareFields(SignatureRep& sig) {
  PO_Property(sig, "Color", kTypeLong, &IPen::pdSetColor, &IPen::pdGetColor);
  PO_Property(sig, "Width", kTypeShort, &IPen::pdSetWidth, &IPen::pdGetWidth);
  PO_EnumProperty(sig, "Style", "PenStyleType", &IPen::pdSetStyle, &IPen::pdGetStyle);
}

// The description reads all three values before it keeps any.
void IPen::PO_Read(OCLStream& s, unsigned) { pen_.read(s, PO_Row().name); }

void IPen::PO_Write(OCLStream& s) { pen_.write(s); }

void IPen::clone(const IInterObj& source) {
  if (const IPen* from = dynamic_cast<const IPen*>(&source)) pen_.setPen(from->pen_);
}
