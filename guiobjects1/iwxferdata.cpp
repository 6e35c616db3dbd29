// IWXferData: the published "XferData".
#include "guiobjects1/iwxferdata.h"

#include <cstring>
#include <new>
#include <string>

#include "guiobjects1/clipformat.h"
#include "guiobjects1/dllinstance.h"
#include "guiobjects1/iwdndwindow.h"
#include "guiobjects1/iwwindow.h"
#include "guiobjects1/iwxferpicture.h"
#include "clipboardforward.h"
#include "olecls/ocl.h"
#include "oledragenums.h"
#include "store/podefine.h"
#include "store/storeexcept.h"
#include "store/types.h"
#include "store/valstring.h"
#include "winlib/dib.h"
#include "xfersource.h"

namespace {

enum { kFormatChars = 64 };

// Puts data on the clipboard as the OLE layer's clipboard object. The caller's
// reference is given up either way: on failure the object goes (and with it any
// object reference it held).
HRESULT PutOnClipboard(IDataObject* data) {
  HRESULT hr = ::OleSetClipboard(data);
  if (SUCCEEDED(hr)) OCL::m_xfer = data;
  data->Release();
  return hr;
}

// The same for Basic: a failure is raised as the OLE error.
void PutOnClipboardOrRaise(IDataObject* data) {
  OleException::Check(PutOnClipboard(data), "OleSetClipboard");
}

// A new temporary XferData, or a null reference when none could be made.
InterObj NewTemporary() {
  PrimInterObj made(IWXferData::PO_GetObject(), (unsigned char)ObjectStore::kTempModule, (tInterObjType)1);
  return InterObj(made.get());
}

// A new temporary XferData whose data source forwards to data (may be null).
InterObj NewOver(IDataObject* data) {
  InterObj made = NewTemporary();
  if (IWXferData* x = IWXferData::Native(made.get())) x->InitFromData(data);
  return made;
}

// The same over a data object whose reference it takes over.
InterObj NewOverTaking(IDataObject* data) {
  // A destructor does the release, so the reference is given back after NewOver has run, even when
  // it throws.
  struct Give {
    IDataObject* d;
    ~Give() { d->Release(); }
  } give{data};
  return NewOver(data);
}

// The data object behind a Basic XferData argument, counted for the caller; null for
// Nothing, another class or an object without data.
IDataObject* DataOfArgument(InterObj* d) {
  IWXferData* other = d ? IWXferData::Native(d->get()) : nullptr;
  // GetDataObject lends its pointer without a count; the QueryInterface below takes the count that
  // the caller must release.
  IDataObject* source = other ? other->GetDataObject() : nullptr;
  if (!source) return nullptr;
  IDataObject* data = nullptr;
  HRESULT hr = source->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(&data));
  if (FAILED(hr)) OleResult::Check(hr, "QueryInterface");
  return SUCCEEDED(hr) ? data : nullptr;
}

// Frees a medium that no one took (object references give their count back).
void Drop(const FORMATETC& format, STGMEDIUM& medium) {
  if (medium.tymed != TYMED_NULL) IWXferObj::FreeMedium(format, medium);
  medium = STGMEDIUM{};
}

}  // namespace

Faultp<InterObjRep>* IWXferData::PO_Object = nullptr;
const POClassRow& IWXferData::PO_Row() { return DllInstance::Row(kOviui1XferData); }

IWXferData::IWXferData(IUnknown* outer) : POClass(outer), IWDropSource(dragMode_) {}

IWXferData::~IWXferData() {
  if (data_) data_->Release();
  data_ = nullptr;
}

void IWXferData::PO_DeclareFields(SignatureRep& sig) {
  // The enumerations are set up first because the properties and methods below refer to them by
  // name. NONE, 0, is what Aspect reads when there is no entry. In the property calls the setter
  // comes before the getter, and a nullptr in its place leaves the property without one.
  PO_EnsureEnum(*this, "DVASPECT",
                {{"NONE", 0}, {"CONTENT", 1}, {"THUMBNAIL", 2}, {"ICON", 4}, {"DOCPRINT", 8}});
  EnsureOleDragMode(*this);
  EnsureOleDropEffect(*this);

  PO_Property(sig, "Format", kTypeString, nullptr, &IWXferData::pdGetFormat);
  PO_Property(sig, "Index", kTypeShort, &IWXferData::pdSetIndex, &IWXferData::pdGetIndex);
  PO_Property(sig, "NumOffered", kTypeShort, nullptr, &IWXferData::pdGetNumOffered);
  PO_Property(sig, "NumAccepted", kTypeShort, nullptr, &IWXferData::pdGetNumAccepted);
  PO_EnumProperty(sig, "Selected", "Boolean", &IWXferData::pdSetSelected, &IWXferData::pdGetSelected);
  PO_Property(sig, "Text", kTypeString, &IWXferData::pdSetText, &IWXferData::pdGetText);
  PO_Property(sig, "FileName", kTypeString, &IWXferData::pdSetFileName, &IWXferData::pdGetFileName);
  PO_Property(sig, "ObjectRef", kTypeObject, &IWXferData::pdSetObjectRef, &IWXferData::pdGetObjectRef);
  PO_EnumProperty(sig, "Aspect", "DVASPECT", nullptr, &IWXferData::pdGetAspect);
  PO_Property(sig, "Medium", kTypeLong, nullptr, &IWXferData::pdGetMedium);
  PO_EnumProperty(sig, "DragMode", "OleDragMode", &IWXferData::pdSetDragMode, &IWXferData::pdGetDragMode);
  PO_Method(sig, "Function Drag(ByVal effect as OleDropEffect) as OleDropEffect", &IWXferData::imDrag);
  PO_Method(sig,
            "Function IndexFromFormatEtc(ByVal s As String, ByVal a as long, ByVal m as long) as Integer",
            &IWXferData::imIndexFromFormatEtc);
  PO_Method(sig, "Function IndexFromFormat(ByVal s As String) as Integer", &IWXferData::imIndexFromFormat);
  PO_Method(sig, "Function Copy() as XferData", &IWXferData::imCopy);
  PO_Method(sig, "Sub SetData(d as XferData)", &IWXferData::imSetData);
  PO_Method(sig, "Function GetData() as XferData", &IWXferData::imGetData);
  PO_Method(sig, "Sub SetPicture(d as XferData)", &IWXferData::imSetPicture);
  PO_Method(sig, "Function GetPicture() as XferData", &IWXferData::imGetPicture);
  PO_Method(sig, "Function TextUnload(ByVal indent As String, cmds As String) As Integer",
            &IWXferData::imTextUnload);
}

// ---- IUnknown ----

HRESULT STDMETHODCALLTYPE IWXferData::QueryInterface(REFIID iid, void** out) {
  // The drop source base derives from IUnknown as well, so these three overrides send calls
  // through either base to the same identity and the same count.
  return OCLPersistStream::QueryInterface(iid, out);
}
ULONG STDMETHODCALLTYPE IWXferData::AddRef() { return IInterObj::AddRef(); }
ULONG STDMETHODCALLTYPE IWXferData::Release() { return IInterObj::Release(); }

// ---- native operations ----

void IWXferData::InitFromData(IDataObject* source) {
  // Made before the old source is released: if the construction throws, the object keeps its
  // previous data.
  XferSource* fresh = new XferSource(source);
  if (data_) data_->Release();
  data_ = fresh;
  index_ = 0;
}

IDataObject* IWXferData::GetDataObject() const { return data_; }

TDib* IWXferData::GetDib(STGMEDIUM& medium) {
  medium = STGMEDIUM{};
  return data_ ? IWXferPicture::DibFromXferData(data_, medium) : nullptr;
}

InterObj IWXferData::MakePicture(TDib& dib) { return NewOverTaking(new IWXferPicture(dib)); }

InterObj IWXferData::MakePicture(HENHMETAFILE metafile) { return NewOverTaking(new IWXferPicture(metafile)); }

void IWXferData::Paste(IUnknown* source) {
  if (!source) return;
  IDataObject* data = nullptr;
  HRESULT hr = source->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(&data));
  if (FAILED(hr) || !data) {
    OleResult::Check(FAILED(hr) ? hr : E_NOINTERFACE, "QueryInterface");
    return;
  }
  IWXferObj* copy = new IWXferObj(data);
  data->Release();
  // A clipboard that another program holds refuses the copy: the caller's Basic sees it,
  // as it does for every other write to the clipboard.
  PutOnClipboardOrRaise(copy);
}

InterObjRep* IWXferData::keep(const InterObj& made) {
  // The object holds the result in made_ so that the bare pointer stays valid after the local
  // reference is gone. The next call of imCopy, imGetData or imGetPicture replaces it and lets
  // this one go.
  made_ = made;
  return made_.get();
}

// ---- entries ----

short IWXferData::pdGetIndex() {
  if (!data_) return 0;
  // One signed number covers both lists: 0 and up are offered entries, -1 and down accepted ones.
  // An index of -3 means accepted entry -(-3 + 1) = 2, the third; with two accepted entries 2 >= 2
  // holds and the index falls back to 0. The corrected value is stored for later calls.
  if (index_ < 0 && -(index_ + 1) >= data_->Accepted().Count()) index_ = 0;
  if (index_ >= data_->Offered().Count()) index_ = 0;
  return index_;
}

IWXferable* IWXferData::entry() {
  short i = pdGetIndex();
  if (!data_) return nullptr;
  IWXferables& list = i >= 0 ? data_->Offered() : data_->Accepted();
  int n = i >= 0 ? i : -(i + 1);
  return n < list.Count() ? list[n] : nullptr;
}

short IWXferData::pdGetNumOffered() { return data_ ? data_->Offered().Count() : 0; }
short IWXferData::pdGetNumAccepted() { return data_ ? data_->Accepted().Count() : 0; }

ValStringRep* IWXferData::pdGetFormat() {
  FORMATETC f = {};
  // Without an entry f stays all zero, so the name is asked for format 0; the aspect and medium
  // getters then return 0.
  if (IWXferable* e = entry()) e->GetFormat(f);
  char name[kFormatChars];
  ClipFormat::NameFromFormat(f.cfFormat, name, sizeof name);
  return new ValStringRep(name);
}

long IWXferData::pdGetAspect() {
  FORMATETC f = {};
  if (IWXferable* e = entry()) e->GetFormat(f);
  return (long)f.dwAspect;
}

long IWXferData::pdGetMedium() {
  FORMATETC f = {};
  if (IWXferable* e = entry()) e->GetFormat(f);
  return (long)f.tymed;
}

long IWXferData::pdGetSelected() {
  IWXferable* e = entry();
  // Basic's True is -1, which is also what imIndexFromFormatEtc returns for a match.
  return e && e->Selected() ? -1 : 0;
}

void IWXferData::pdSetSelected(long on) {
  if (IWXferable* e = entry()) e->Select(on ? 1 : 0);
}

// Looks through the offered entries and then the accepted ones, selected or not, and moves index_
// to the first match. The result is True or False in Basic's terms, not the position, which is
// read through Index. A miss leaves index_ alone.
short IWXferData::imIndexFromFormatEtc(const char* name, long aspect, long medium) {
  FORMATETC wanted = {ClipFormat::FormatFromName(name ? name : ""), nullptr, (DWORD)aspect, -1,
                      (DWORD)medium};
  if (!data_) return 0;
  struct {
    IWXferables& list;
    bool offered;
  } lists[] = {{data_->Offered(), true}, {data_->Accepted(), false}};
  for (auto& l : lists) {
    IWXferable* e = l.list.Start();
    for (short i = 0; e && i < l.list.Count(); ++i, e = e->Nxt(nullptr)) {
      if (!(*e == wanted)) continue;
      // The reverse of the sum in entry(): the second accepted entry, i = 1, becomes -2, and -(-2
      // + 1) gives 1 again.
      index_ = l.offered ? i : short(-1 - i);
      return -1;
    }
  }
  return 0;
}

// 0xFFFF shares a bit with each DVASPECT from 1 to 8 and each TYMED from 1 to 64, so for those the
// name alone decides.
short IWXferData::imIndexFromFormat(const char* name) { return imIndexFromFormatEtc(name, 0xFFFF, 0xFFFF); }

// ---- Text, FileName, ObjectRef ----

IDataObject* IWXferData::dataOrClipboard() {
  // Either way the caller gets a reference it must release: an added count on data_, or the first
  // count of a new forwarder. This is how an object without data of its own comes to read the
  // clipboard.
  if (data_) {
    data_->AddRef();
    return data_;
  }
  return new ClipboardForward;
}

ValStringRep* IWXferData::readText(const FORMATETC& format) {
  std::string text;
  IDataObject* data = dataOrClipboard();
  FORMATETC f = format;
  STGMEDIUM m = {};
  if (data->GetData(&f, &m) == S_OK) {
    if (m.tymed == TYMED_HGLOBAL && m.hGlobal)
      if (const char* at = static_cast<const char*>(::GlobalLock(m.hGlobal))) {
        // The block may lack a terminator, so its size bounds the search: 16 bytes that start with
        // "abc" and a zero give three characters. A failed read or another kind of medium yields
        // an empty string.
        text.assign(at, strnlen(at, ::GlobalSize(m.hGlobal)));
        ::GlobalUnlock(m.hGlobal);
      }
    Drop(f, m);
  }
  data->Release();
  return new ValStringRep(text.c_str());
}

ValStringRep* IWXferData::pdGetText() { return readText(CfText::s_fmt.format); }
ValStringRep* IWXferData::pdGetFileName() { return readText(CfFileName::s_fmt.format); }

InterObjRep* IWXferData::pdGetObjectRef() {
  InterObjRep* obj = nullptr;
  IDataObject* data = dataOrClipboard();
  FORMATETC f = ProcessFormat::s_fmt.format;
  STGMEDIUM m = {};
  if (data->GetData(&f, &m) == S_OK) {
    // The memory's own count keeps the object while it is read; the clipboard's or the
    // entry's copy keeps it afterwards, so the object is only borrowed here. (The
    // clipboard answers references only from this process's live data object.)
    if (m.tymed == TYMED_HGLOBAL && m.hGlobal && ::GlobalSize(m.hGlobal) >= sizeof(Faultp<InterObjRep>))
      if (void* at = ::GlobalLock(m.hGlobal)) {
        obj = static_cast<Faultp<InterObjRep>*>(at)->get();
        ::GlobalUnlock(m.hGlobal);
      }
    Drop(f, m);
  }
  data->Release();
  return obj;
}

void IWXferData::writeText(const FORMATETC& format, const char* text) {
  if (!text) text = "";
  STGMEDIUM m = {};
  // Adds one for the terminator, so "abc" is stored as 4 bytes. When the copy cannot be made,
  // nothing is written.
  if (!ClipFormat::CopyToHGlobalMedium(m, (unsigned)std::strlen(text) + 1, text)) {
    if (m.tymed != TYMED_NULL) ::ReleaseStgMedium(&m);
    return;
  }
  place(format, m);
}

void IWXferData::pdSetText(const char* text) { writeText(CfText::s_fmt.format, text); }
void IWXferData::pdSetFileName(const char* name) { writeText(CfFileName::s_fmt.format, name); }

void IWXferData::pdSetObjectRef(InterObjRep* obj) {
  // The memory holds a counted reference: made here (one more count) and copied byte
  // for byte; given back here when the memory cannot be made.
  alignas(Faultp<InterObjRep>) unsigned char ref[sizeof(Faultp<InterObjRep>)];
  // Built in a raw buffer, so no destructor runs at the end of the scope. That is needed on
  // success, when the bytes in global memory own the count.
  auto* held = new (ref) Faultp<InterObjRep>(obj);
  STGMEDIUM m = {};
  if (!ClipFormat::CopyToHGlobalMedium(m, sizeof ref, ref)) {
    held->~Faultp();
    if (m.tymed != TYMED_NULL) ::ReleaseStgMedium(&m);
    return;
  }
  place(ProcessFormat::s_fmt.format, m);
}

// Takes over the medium, failures included, so callers must not free it afterwards. In a drag mode
// it goes to an offered entry, otherwise to data_ through SetData, and without data_ onto the
// clipboard.
void IWXferData::place(const FORMATETC& format, STGMEDIUM& medium) {
  if (dragMode_ != 0) {
    if (!data_) data_ = new XferSource(nullptr);
    FORMATETC f = format;
    IWXferables& offered = data_->Offered();
    IWXferable* start = offered.Start();
    if (IWXferable* e = start ? start->FindXferable(&f) : nullptr) {
      if (SUCCEEDED(e->SetMedium(medium, TRUE, data_->Forward()))) return;
      // A forwarding entry whose object refuses data: an entry of our own takes its
      // place in look-ups, so the write is never lost.
      e->Select(0);
    }
    // The nothrow form leaves a chance to free the medium before the exception is raised. With
    // data_ as the owner, GetMedium can lend out held memory without copying it.
    IWAnyGetable* own = new (std::nothrow) IWAnyGetable(f, medium, static_cast<IDataObject*>(data_));
    if (!own) {
      Drop(f, medium);
      throw std::bad_alloc();
    }
    // If the list is full, AddXferable deletes the entry, and the medium goes with it.
    offered.AddXferable(own);
    return;
  }
  if (data_) {
    FORMATETC f = format;
    HRESULT hr = data_->SetData(&f, &medium, TRUE);
    if (FAILED(hr)) {  // not taken: the medium is still ours
      Drop(f, medium);
      OleResult::Check(hr, "SetData");
    }
    return;
  }
  IWXferObj* single = new IWXferObj(format, medium, nullptr);  // frees the medium if it throws
  PutOnClipboardOrRaise(single);
}

// ---- SetData, SetPicture, GetData, Copy, GetPicture ----

void IWXferData::merge(IDataObject* data) {
  IEnumFORMATETC* e = nullptr;
  HRESULT hr = data->EnumFormatEtc(DATADIR_GET, &e);
  if (hr != S_OK || !e) {
    if (FAILED(hr)) OleResult::Check(hr, "EnumFormatEtc");
    if (e) e->Release();
    return;
  }
  FORMATETC f;
  // The bound counts the formats enumerated, skipped ones too, so an enumerator without an end
  // cannot hold the loop.
  for (int n = 0; n < IWXferables::kMaxCount && e->Next(1, &f, nullptr) == S_OK; ++n) {
    if (f.ptd) ::CoTaskMemFree(f.ptd);
    f.ptd = nullptr;
    STGMEDIUM m = {};
    if (data->GetData(&f, &m) != S_OK) continue;
    // An IWAnyGetable that holds nothing answers S_OK with an empty medium, which must not replace
    // real data.
    if (m.tymed == TYMED_NULL) continue;
    place(f, m);
  }
  e->Release();
}

// Takes over the caller's reference to data. A drag mode with data_ merges into the offered
// entries, and without data_ starts a new source. Outside a drag mode the selected accepted
// entries of data_ are filled, or, without data_, the clipboard.
void IWXferData::setFrom(IDataObject* data, bool picture) {
  if (picture) {
    // The wrapper's first reference stands in for the one released here, so the code below gives
    // up one reference to whichever object data names.
    IDataObject* wrapper = new IWXferPicture(data);
    data->Release();
    data = wrapper;
  }
  if (dragMode_ != 0 && data_) {
    merge(data);
  } else if (dragMode_ != 0) {
    if (picture) {
      // A picture wrapper becomes the source as it is, while other data goes in through a new
      // IWXferObj.
      InitFromData(data);
    } else {
      IWXferObj* copy = new IWXferObj(data);
      InitFromData(copy);
      copy->Release();
    }
  } else if (data_) {
    IWXferables& accepted = data_->Accepted();
    IWXferable* e = accepted.Start();
    for (short i = 0; e && i < accepted.Count(); ++i, e = e->Nxt(nullptr)) {
      // Data is asked just for the accepted formats that are selected; those it cannot supply are
      // skipped.
      if (!e->Selected()) continue;
      FORMATETC f = {};
      e->GetFormat(f);
      STGMEDIUM m = {};
      if (data->GetData(&f, &m) != S_OK) continue;
      HRESULT hr = e->SetMedium(m, TRUE, data_->Forward());
      if (FAILED(hr)) {
        Drop(f, m);
        OleResult::Check(hr, "SetData");
      }
    }
  } else {
    IDataObject* copy = picture ? data : new IWXferObj(data);
    // For a picture, copy and data are the same object, so the extra count balances the release on
    // the next line. One reference is left for PutOnClipboardOrRaise to give up, and the early
    // return avoids the release at the end.
    if (picture) data->AddRef();
    data->Release();
    data = nullptr;
    PutOnClipboardOrRaise(copy);
    return;
  }
  data->Release();
}

void IWXferData::imSetData(InterObj* d) {
  if (IDataObject* data = DataOfArgument(d)) setFrom(data, false);
}

void IWXferData::imSetPicture(InterObj* d) {
  if (IDataObject* data = DataOfArgument(d)) setFrom(data, true);
}

// The result forwards to the same data object, or to the clipboard when there is none; imCopy puts
// a new IWXferObj in between.
InterObjRep* IWXferData::imGetData() { return keep(NewOverTaking(dataOrClipboard())); }

InterObjRep* IWXferData::imCopy() {
  IDataObject* data = dataOrClipboard();
  IWXferObj* copy = new IWXferObj(data);
  data->Release();
  return keep(NewOverTaking(copy));
}

InterObjRep* IWXferData::imGetPicture() {
  IDataObject* data = dataOrClipboard();
  IWXferPicture* picture = new IWXferPicture(data);
  data->Release();
  return keep(NewOverTaking(picture));
}

// ---- drag ----

void IWXferData::pdSetDragMode(long mode) {
  // Tested as a long before the cast below, which would turn 256 into 0.
  if (!IWDndWindow::IsDragMode(mode)) throw StoreException(kMsgInvalidArgument, "DragMode");
  dragMode_ = (uint8_t)mode;
}

long IWXferData::imDrag(long effect) {
  IWXferObj* copy = new IWXferObj(data_);
  ::ReleaseCapture();
  // Stays 0, DROPEFFECT_NONE, unless runDrag stores an effect. The copy is released after the drag
  // has ended.
  DWORD done = 0;
  IWWindow::DragSteps().runDrag(copy, static_cast<IDropSource*>(this), (DWORD)effect, &done);
  copy->Release();
  return (long)done;
}

short IWXferData::imTextUnload(const char*, ValString*) { return 1; }
