// IWMarkupLayer: the published "MarkupLayer": the list of drawing objects over the
// overlay, its members, painting, the stream block, the store hooks.
#include "guiobjects2/iwmarkuplayer.h"

#include <algorithm>
#include <memory>

#include "guiobjects2/dllinstance.h"
#include "guiobjects2/igdiobject.h"
#include "iwmarkuplayer_objects.h"
#include "olecls/oclstream.h"
#include "store/podefine.h"
#include "utils/xexception.h"

Faultp<InterObjRep>* IWMarkupLayer::PO_Object = nullptr;
const POClassRow& IWMarkupLayer::PO_Row() { return DllInstance::Row(kOviui2MarkupLayer); }

// Own entries: the overlay's background (none), its capture watch, and the handlers the
// two bases would both answer; then the Drawable's search, then the overlay's.
DEFINE_RESPONSE_TABLE2(IWMarkupLayer, IWDrawable, TOverlay)
EV_WM_MOVE, EV_WM_SIZE, EV_WM_LBUTTONDBLCLK, WL_MSG(WM_ERASEBKGND, HandleW, TOverlay::EvEraseBkgnd),
    EV_MESSAGE(WM_CAPTURECHANGED, TOverlay::EvCaptureChanged), EV_MESSAGE(WM_CANCELMODE, TOverlay::EvCancelMode),
    END_RESPONSE_TABLE;

namespace {

// The drawing object behind a Basic argument, or null.
IGdiObject* GdiObjectOf(InterObj* obj) { return obj ? IGdiObject::Native(obj->get()) : nullptr; }

}  // namespace

// The overlay starts the window again: a transparent child titled "OVERLAY".
IWMarkupLayer::IWMarkupLayer(IUnknown* outer) : POClass(outer), TOverlay(nullptr, 0, 0, 0, 0) {
  if (DllInstance::Module()) SetModule(DllInstance::Module());
}

IWMarkupLayer::~IWMarkupLayer() { dropAll(false); }

void IWMarkupLayer::PO_DeclareFields(SignatureRep& sig) {
  PO_Method(sig, "Function TrackObject(obj As GdiObject, ByVal x As Single, ByVal y As Single) As GdiObject",
            &IWMarkupLayer::imTrackObject);
  PO_Method(sig, "Sub AddObject(obj As GdiObject)", &IWMarkupLayer::imAddObject);
  PO_Method(sig, "Function FindObject(ByVal x As Single, ByVal y As Single) As GdiObject",
            &IWMarkupLayer::imFindObject);
  PO_Method(sig, "Sub DeleteObject(obj As GdiObject)", &IWMarkupLayer::imDeleteObject);
  PO_Method(sig, "Sub Clear()", &IWMarkupLayer::imClear);
  PO_DeclareTextMembers(sig);
}

// ---- the list ----

bool IWMarkupLayer::IsListed(const InterObjRep* obj) const {
  return obj && std::any_of(listed_.begin(), listed_.end(), [&](const Listed& l) { return l.obj.raw() == obj; });
}

void IWMarkupLayer::append(InterObjRep* obj) {
  Listed entry;
  entry.obj = Faultp<InterObjRep>(obj);
  listed_.push_back(entry);
  relist();
}

void IWMarkupLayer::release(Listed& entry) {
  if (entry.native) entry.native->Release();
  entry.native = nullptr;
  entry.obj.clear();
}

void IWMarkupLayer::relist() {
  clearObjects();
  // An object the store has destroyed meanwhile (Basic may do so) leaves the list: it
  // can neither run its members nor be stored.
  for (size_t i = listed_.size(); i-- > 0;)
    if (!listed_[i].obj.raw() || listed_[i].obj->isDestroyed()) {
      release(listed_[i]);
      listed_.erase(listed_.begin() + (long)i);
    }
  for (Listed& l : listed_) {
    if (!l.native && l.obj.get())
      if (IGdiObject* n = dynamic_cast<IGdiObject*>(l.obj->ROCDataPtr(0))) {
        n->AddRef();
        l.native = n;
      }
    if (l.native) addObj(l.native->Listed());
  }
}

void IWMarkupLayer::dropAll(bool destroy) {
  std::vector<Listed> gone;
  gone.swap(listed_);
  clearObjects();
  for (Listed& l : gone) {
    if (destroy && l.obj.raw() && !l.obj->isDestroyed()) l.obj->Destroy();
    release(l);
  }
}

// ---- Basic members ----

InterObjRep* IWMarkupLayer::imTrackObject(InterObj* obj, float x, float y) {
  if (!GdiObjectOf(obj)) return nullptr;
  PrimInterObj made((*obj).get(), ObjectStore::kTempModule, 1);
  IGdiObject* entity = made.get() ? dynamic_cast<IGdiObject*>(made->ROCDataPtr(0)) : nullptr;
  if (!entity) return nullptr;
  tracked_ = made;
  TPoint at;
  Units2Pixels(x, y, at);
  // The native object stays while it is tracked, whatever its members do to the store
  // object.
  entity->AddRef();
  try {
    trackObject(entity->Listed(), at);
  } catch (...) {
    entity->Release();
    tracked_.clear();
    throw;
  }
  entity->Release();
  return tracked_.get();
}

void IWMarkupLayer::imAddObject(InterObj* obj) {
  IGdiObject* n = GdiObjectOf(obj);
  InterObjRep* rep = n ? obj->get() : nullptr;
  if (!rep || rep->isPrototype() || IsListed(rep)) return;
  InterObjRep* me = storeObj();
  append(rep);
  if (me) {
    rep->convertToComponent(me->module());
    n->attach(me->module());
  }
  IInterObj::changed();
}

InterObjRep* IWMarkupLayer::imFindObject(float x, float y) {
  relist();
  TPoint at;
  Units2Pixels(x, y, at);
  TGdiEntity* hit = findObject(at);
  if (!hit) return nullptr;
  for (const Listed& l : listed_)
    if (l.native && l.native->Listed() == hit) return l.obj.get();
  return nullptr;  // taken out of the list by a member while it was measured
}

void IWMarkupLayer::imDeleteObject(InterObj* obj) {
  if (!GdiObjectOf(obj)) return;
  InterObjRep* rep = obj->get();
  auto at = std::find_if(listed_.begin(), listed_.end(), [&](const Listed& l) { return l.obj.raw() == rep; });
  if (at == listed_.end()) return;
  Listed gone = *at;
  if (gone.native) gone.native->AddRef();  // the copy's own reference
  listed_.erase(at);
  if (gone.native) deleteObject(gone.native->Listed());  // repaints what it covered
  release(gone);
  IInterObj::changed();
}

void IWMarkupLayer::imClear() { dropAll(true); }

// ---- painting ----

void IWMarkupLayer::Paint(TDC& dc, bool erase, TRect& rect) {
  relist();
  TOverlay::Paint(dc, erase, rect);
  IWDrawable::Paint(dc, erase, rect);
}

// ---- the stream block ----

// After the Drawable's block (POClass writes it first). An object the store can find
// again (one of the module being saved, or a named one) goes as a reference; any other
// (unnamed, outside the save of its module: a copy through the stream) goes whole. An
// object destroyed while listed is left out.
void IWMarkupLayer::PO_Write(OCLStream& s) {
  const unsigned char saving = ObjectStore::SavingModule();
  for (const Listed& l : listed_) {
    InterObjRep* o = l.obj.get();
    if (!o || o->isDestroyed()) continue;
    const bool bySlot = saving != ObjectStore::kAllModules && o->isStaticObj() && o->module() == saving;
    if (bySlot || !o->fullName().empty())
      Faultp<InterObjRep>(o).write(s);
    else if (IGdiObject::Native(o))
      markup::WriteWhole(s, o);
  }
  Faultp<InterObjRep>().write(s);
}

// Every entry is read and checked before anything is listed; a whole object read is
// made new, and destroyed again when a later entry fails or the block is not applied.
// An object whose native part is not made yet is one still to come in a module being
// loaded; its class (the prototype chain is complete by then) says whether it is a
// drawing object.
POApply IWMarkupLayer::PO_Stage(OCLStream& s, unsigned) {
  const char* const kClass = PO_Row().name;
  InterObjRep* me = storeObj();
  const unsigned char module = me ? me->module() : ObjectStore::OpenModule();
  InterObjRep* gdiClass = IGdiObject::PO_GetObject();
  // The objects made whole belong to the list once it is applied; until then to this.
  struct Staged {
    std::vector<Faultp<InterObjRep>> refs, made;
    bool applied = false;
    ~Staged() {
      if (applied) return;
      for (Faultp<InterObjRep>& o : made)
        if (o.get() && !o->isDestroyed()) o->Destroy();
    }
  };
  auto staged = std::make_shared<Staged>();
  try {
    for (;;) {
      const ULONG at = s.currOffset();
      UCHAR first = 0;
      s.read(&first);
      if (first == markup::kWholeObject) {
        staged->made.push_back(markup::ReadWhole(s, module, kClass));
        staged->refs.push_back(staged->made.back());
        continue;
      }
      s.seekTo(at);
      Faultp<InterObjRep> ref;
      ref.read(s, module);
      if (ref.isNull()) break;
      IInterObj* native = ref->ROCDataPtr(0);
      if (!ref->canBeTreatedAs(gdiClass) || ref->isPrototype() || (native && !dynamic_cast<IGdiObject*>(native)))
        throw ObjectLoadFailed(kClass);
      if (std::find(staged->refs.begin(), staged->refs.end(), ref) == staged->refs.end())
        staged->refs.push_back(ref);
    }
  } catch (const XAssert&) {
    throw;
  } catch (const ObjectLoadFailed&) {
    throw;
  } catch (const XException&) {
    throw ObjectLoadFailed(kClass);
  }
  return [this, staged]() {
    staged->applied = true;
    dropAll(false);
    for (const Faultp<InterObjRep>& ref : staged->refs) append(ref.get());
  };
}

void IWMarkupLayer::PO_Load(IStream* stream) {
  try {
    POClass::PO_Load(stream);
  } catch (const ObjectLoadFailed&) {  // the Drawable's block inside names its own class
    throw ObjectLoadFailed(PO_Row().name);
  }
}

// ---- store hooks ----

void IWMarkupLayer::clone(const IInterObj& source) {
  if (dynamic_cast<const IWMarkupLayer*>(&source)) IWDrawable::clone(source);
}

void IWMarkupLayer::attach(unsigned char module) {
  IWDrawable::attach(module);
  relist();
  for (Listed& l : listed_)
    if (l.native) l.native->attach(module);
}

void IWMarkupLayer::destruct() {
  InterObjRep* me = storeObj();
  const bool moduleGoes = me && ObjectStore::DeletingModule(me->module());
  dropAll(!moduleGoes);
  tracked_.clear();
  IWDrawable::destruct();
}
