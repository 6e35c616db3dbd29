// IBrush: the published "Brush": FillColor and FillStyle over the brush description, the
// stream block and clone.
#include "guiobjects2/ibrush.h"

#include "guiobjects2/dllinstance.h"
#include "store/podefine.h"
#include "store/types.h"

Faultp<InterObjRep>* IBrush::PO_Object = nullptr;
const POClassRow& IBrush::PO_Row() { return DllInstance::Row(kOviui2Brush); }

IBrush::IBrush(IUnknown* outer) : POClass(outer), brush_(*this) {}

IBrush::~IBrush() = default;

void IBrush::PO_DeclareFields(SignatureRep& sig) {
  PO_Property(sig, "FillColor", kTypeLong, &IBrush::pdSetFillColor, &IBrush::pdGetFillColor);
  PO_EnumProperty(sig, "FillStyle", "FillStyleType", &IBrush::pdSetFillStyle, &IBrush::pdGetFillStyle);
}

// The description reads all three values before it keeps any.
void IBrush::PO_Read(OCLStream& s, unsigned) { brush_.read(s, PO_Row().name); }

void IBrush::PO_Write(OCLStream& s) { brush_.write(s); }

void IBrush::clone(const IInterObj& source) {
  if (const IBrush* from = dynamic_cast<const IBrush*>(&source)) brush_.setBrush(from->brush_);
}
