// IWXferables: the ring list of transferables and the ways a data object fills it.
#include "guiobjects1/iwxferables.h"

#include <new>

#include "guiobjects1/clipformat.h"
#include "owndata.h"

IWXferables::~IWXferables() { Clear(); }

IWXferable* IWXferables::Start() const { return tail_ ? tail_->Nxt(nullptr) : nullptr; }

// Indexes from 0 and stops when the walk is back at the first entry, so an index past the end
// yields the first entry, not null: with three entries, [5] returns the same as [0]. Callers that
// need null must compare with Count first.
IWXferable* IWXferables::operator[](int i) const {
  IWXferable* first = Start();
  IWXferable* e = first;
  for (; e && i > 0; --i) {
    e = e->Nxt(nullptr);
    if (e == first) break;
  }
  return e;
}

// Owns the entry from the call on: a full list deletes it. A null entry, as left by a failed
// allocation, is ignored.
IWXferable* IWXferables::AddXferable(IWXferable* entry) {
  if (!entry) return nullptr;
  if (count_ >= kMaxCount) {
    delete entry;
    return nullptr;
  }
  tail_ = entry->OntoEndOf(tail_);
  ++count_;
  return tail_;
}

void IWXferables::Clear() {
  if (tail_) {
    IWXferable* e = tail_->Nxt(nullptr);
    for (;;) {
      IWXferable* next = e->Nxt(nullptr);
      // Worked out before the delete, like next, because e cannot be read afterwards.
      bool last = e == tail_;
      delete e;
      if (last) break;
      e = next;
    }
  }
  tail_ = nullptr;
  count_ = 0;
}

void IWXferables::TakeFrom(IWXferables& other) {
  // Without this test, Clear would delete the very entries that are to be taken.
  if (&other == this) return;
  Clear();
  tail_ = other.tail_;
  count_ = other.count_;
  other.tail_ = nullptr;
  other.count_ = 0;
}

namespace {

// The next format of e, without the target device (freed here); false at the end.
bool NextFormat(IEnumFORMATETC* e, FORMATETC& f) {
  f = FORMATETC{};
  if (e->Next(1, &f, nullptr) != S_OK) return false;
  if (f.ptd) {
    ::CoTaskMemFree(f.ptd);
    f.ptd = nullptr;
  }
  return true;
}

HRESULT Query(IDataObject* object, const ClipFormat& cf) {
  FORMATETC f = cf.format;
  return object->QueryGetData(&f);
}

}  // namespace

void IWXferables::InitFwds(IEnumFORMATETC* e, const IDataObject* source) {
  if (!e) return;
  Clear();
  FORMATETC f;
  while (count_ < kMaxCount && NextFormat(e, f))
    if (OwnData::MayTake(source, f)) AddXferable(new (std::nothrow) IWFwdXferable(f));
}

// Adds to the entries already in the list, where InitFwds clears them first. A format whose data
// cannot be fetched still gets an entry, which stays empty.
void IWXferables::InitCopy(IDataObject* source, IEnumFORMATETC* e, IUnknown* owner) {
  if (!e) return;
  FORMATETC f;
  while (count_ < kMaxCount && NextFormat(e, f))
    if (OwnData::MayTake(source, f)) AddXferable(new (std::nothrow) IWAnyGetable(source, f, owner));
}

void IWXferables::InitOle(IDataObject* object, IEnumFORMATETC* e) {
  if (!object) return;
  IOleLink* link = nullptr;
  if (object->QueryInterface(IID_IOleLink, reinterpret_cast<void**>(&link)) != S_OK) link = nullptr;
  if (!link) {
    // Formats made on demand are added just when the object does not answer for them itself. The
    // embedding ones go ahead of the object's own formats and the link ones behind, which matters
    // because a search from Start takes the first match.
    if (Query(object, CfEmbeddedObject::s_fmt) != S_OK) AddXferable(new (std::nothrow) IWEOXferable);
    if (Query(object, CfObjectDescriptor::s_fmt) != S_OK) AddXferable(new (std::nothrow) IWEDXferable);
  }
  FORMATETC f;
  if (e)
    while (count_ < kMaxCount && NextFormat(e, f))
      if (OwnData::MayTake(object, f)) AddXferable(new (std::nothrow) IWFwdXferable(f));
  if (link) {
    if (Query(object, CfLinkSource::s_fmt) != S_OK) AddXferable(new (std::nothrow) IWLSXferable);
    if (Query(object, CfLinkSourceDescriptor::s_fmt) != S_OK) AddXferable(new (std::nothrow) IWLDXferable);
    link->Release();
  }
}
