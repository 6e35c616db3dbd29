// IGdiObject: the published "GdiObject": the shape enumeration, the Basic members that
// take over the entity operations, and what the concrete drawing objects share (the
// point fields, SetPen and SetBrush).
#include "guiobjects2/igdiobject.h"

#include <climits>

#include "guiobjects1/iwwindow.h"
#include "guiobjects2/dllinstance.h"
#include "guiobjects2/ibrush.h"
#include "guiobjects2/ipen.h"
#include "owlext/drawable.h"
#include "store/field.h"
#include "store/field_comp.h"
#include "store/podefine.h"
#include "store/types.h"
#include "store/value.h"

// Lets members written in Basic replace the drawing, hit testing and tracking of a built-in
// entity. Each such operation first offers itself to callMember under a fixed name; if the object
// has no such member, the call goes to Entity(), and without an entity it does nothing or gives a
// neutral answer. Reading and writing go straight to the entity. The concrete drawing classes also
// take their point fields and their pen and brush copying from here.
Faultp<InterObjRep>* IGdiObject::PO_Object = nullptr;
const POClassRow& IGdiObject::PO_Row() { return DllInstance::Row(kOviui2GdiObject); }

IGdiObject::IGdiObject(IUnknown* outer) : POClass(outer) {}

IGdiObject::~IGdiObject() = default;

void IGdiObject::PO_DeclareFields(SignatureRep&) {
  // GdiShape's Shape property refers to this enumeration by name, so the two spellings must agree.
  PO_EnsureEnum(*this, "GdiShapeType",
                {{"Rectangle", kShapeRectangle},
                 {"Square", kShapeSquare},
                 {"Oval", kShapeOval},
                 {"Circle", kShapeCircle},
                 {"Rounded Rectangle", kShapeRoundRect},
                 {"Rounded Square", kShapeRoundSquare}});
}

void IGdiObject::PO_DeclarePointFields(SignatureRep& sig, TPoint& first, TPoint& second) {
  // The cast to void* yields the start of the most derived object, not of this base. Field offsets
  // are measured from there, so first and second must be members of that same object; y1, for
  // example, lies 4 bytes after x1.
  char* start = static_cast<char*>(dynamic_cast<void*>(this));
  const struct {
    const char* name;
    LONG* at;
  } fields[] = {{"x1", &first.x}, {"y1", &first.y}, {"x2", &second.x}, {"y2", &second.y}};
  for (const auto& f : fields)
    sig.addField(CompDataField::make(f.name, kTypeLong, (size_t)(reinterpret_cast<char*>(f.at) - start)), nullptr, 0);
}

void IGdiObject::CopyPen(InterObj* pen, TPenUser& into) {
  IPen* from = pen ? IPen::Native(pen->get()) : nullptr;
  // No pen, or an object that is not a native one, leaves the old description and reports no
  // change.
  if (!from) return;
  into.setPen(from->Description());
  IInterObj::changed();
}

void IGdiObject::CopyBrush(InterObj* brush, TBrushUser& into) {
  IBrush* from = brush ? IBrush::Native(brush->get()) : nullptr;
  if (!from) return;
  into.setBrush(from->Description());
  IInterObj::changed();
}

// ---- the Basic members ----

bool IGdiObject::callMember(const char* name, TDrawable* surface, const TPoint* point, Value** result) {
  InterObjRep* me = storeObj();
  if (!me) return false;  // destroyed while listed: only the built-in entity is left
  // Looked up before the arguments are made: most objects have no such member, and the
  // point's conversion asks the screen.
  if (!me->findField(name)) return false;
  InterObjRep* on = surface ? static_cast<InterObjRep*>(surface->getObject()) : nullptr;
  ValueList args;
  if (point) {
    // A point can only be passed with a surface that has an object, because that object's window
    // converts the pixels to its units.
    if (!on) utilsAssert("obj", __FILE__, __LINE__);
    IWWindow* window = dynamic_cast<IWWindow*>(on->ROCDataPtr(0));
    if (!window) utilsAssert("iwindow", __FILE__, __LINE__);
    float x = 0, y = 0;
    window->Pixels2Units(*point, x, y);
    args.ppush(new DirectValue<InterObj, kTypeObject>(InterObj(on)));
    args.ppush(new DirectValue<float, kTypeFloat>(x));
    args.ppush(new DirectValue<float, kTypeFloat>(y));
  } else {
    args.ppush(new DirectValue<InterObj, kTypeObject>(on ? InterObj(on) : InterObj()));
  }
  Faultp<InterObjRep> hold(me);  // the member may let go of the object
  int found = 0;
  ValuePtr value;
  value.adopt(me->evalIMember(name, &args, &found));
  // False sends the caller on to the built-in entity, so it must mean that no member ran.
  if (!found) return false;
  // The caller takes over the detached value; when it asks for none, value releases it here.
  if (result) *result = value.detach();
  return true;
}

namespace {

// A member's answer as a Long (0 for none).
long LongAnswer(Value* v) {
  ValuePtr hold;
  hold.adopt(v);
  return hold ? hold->asLong() : 0;
}

}  // namespace

void IGdiObject::draw(TDrawable* surface) {
  if (callMember("Draw", surface, nullptr)) return;
  if (TDynamicGdiEntity* e = Entity()) e->draw(surface);
}

int32_t IGdiObject::distance(TDrawable* surface, const TPoint& point) {
  Value* v = nullptr;
  // A member that returns nothing counts as distance 0, not as kNever.
  if (callMember("Distance", surface, &point, &v)) return (int32_t)LongAnswer(v);
  TDynamicGdiEntity* e = Entity();
  return e ? e->distance(surface, point) : kNever;
}

void IGdiObject::write(OCLStream& s) {
  if (TDynamicGdiEntity* e = Entity()) e->write(s);
}

void IGdiObject::read(OCLStream& s) {
  if (TDynamicGdiEntity* e = Entity()) e->read(s);
}

void IGdiObject::trackOpen(TDrawable* surface, TPoint& point) {
  // The member gets converted copies of the coordinates, so only the built-in entity can change
  // the caller's point.
  if (callMember("TrackOpen", surface, &point)) return;
  if (TDynamicGdiEntity* e = Entity()) e->trackOpen(surface, point);
}

void IGdiObject::trackErase(TDrawable* surface) {
  if (callMember("TrackErase", surface, nullptr)) return;
  if (TDynamicGdiEntity* e = Entity()) e->trackErase(surface);
}

void IGdiObject::trackMove(TDrawable* surface, TPoint& point) {
  if (callMember("TrackMove", surface, &point)) return;
  if (TDynamicGdiEntity* e = Entity()) e->trackMove(surface, point);
}

int IGdiObject::trackClose(TDrawable* surface) {
  Value* v = nullptr;
  // Any nonzero answer becomes 1, so a Basic True of -1 gives 1.
  if (callMember("TrackClose", surface, nullptr, &v)) return LongAnswer(v) != 0 ? 1 : 0;
  TDynamicGdiEntity* e = Entity();
  return e ? e->trackClose(surface) : 0;
}
