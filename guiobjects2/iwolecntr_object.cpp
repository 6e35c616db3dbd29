// IWOleCntr: the held object's life: creation, replacement, connection, verbs, loading,
// unloading, copies, moves between modules, the control's stream block.
#include <oledlg.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "comheld.h"
#include "guiobjects2/dllinstance.h"
#include "guiobjects2/iwolecntr.h"
#include "iwolecntr_sites.h"
#include "iwolecntr_text.h"
#include "oleui/olecreate.h"
#include "oleui/oleuistd.h"
#include "store/objectstore.h"
#include "store/storeapp.h"
#include "store/storeexcept.h"
#include "utils/xexception.h"

namespace {

// Carries one OLE object per control through creation, loading, saving, copying and removal. The
// object, its storage, the storage number and the type are set together by install or
// LoadOleObject, and InitObject then connects sinks, verbs and names. ReplaceObject, clone and
// attach share one order: make the new object in a fresh storage, unload the old one, delete its
// storage, install the new one. A failure to make the new object therefore leaves the old one in
// place. The result of the last creation attempt is shared by all controls.
HRESULT g_lastCreate = S_OK;

}  // namespace

HRESULT IWOleCntr::LastCreateResult() { return g_lastCreate; }

// ---- construction ------------------------------------------------------------------------

IWOleCntr::IWOleCntr(IUnknown* outer)
    : POClass(outer), clientSite_(new ClientSite(this)), adviseSink_(new AdviseSink(this)) {
  if (DllInstance::Module()) SetModule(DllInstance::Module());
  Attr.Style |= WS_CLIPSIBLINGS;
}

IWOleCntr::IWOleCntr(InterObjRep* object) : IWOleCntr(static_cast<IUnknown*>(nullptr)) { object_ = object; }

// Unloading comes first because it may still save into the storage, which has to be released
// before it is deleted. Errors are reported here, since an exception must not leave a destructor.
IWOleCntr::~IWOleCntr() {
  try {
    UnloadOleObject();
    // Unloading a module keeps its controls' storages; deleting one control removes its own.
    if (controlObject() && stgNum_ > 0 && !ObjectStore::DeletingModule(controlObject()->module()))
      rmControl(stgNum_);
  } catch (StoreException& e) {
    StoreApplication::HandleException(e);
  } catch (...) {
  }
  releaseAutomation();
  ClearVerbs();
  // Both sinks are reference counted and a server may still hold them, so they are orphaned before
  // the control gives up its own references.
  clientSite_->Orphan();
  clientSite_->Release();
  adviseSink_->Orphan();
  adviseSink_->Release();
}

void IWOleCntr::SetClassName(const char* name) {
  class_ = name ? name : "";
  if (storeObj()) storeObj()->changed();
}

// ---- class names -------------------------------------------------------------------------

HRESULT IWOleCntr::ClassIdOf(const char* name, CLSID* out) {
  *out = CLSID_NULL;
  // The name is tried as a ProgID first. InitObject stores the readable type name in class_,
  // however, so a name that is no ProgID is then looked up among the registered classes.
  std::vector<wchar_t> wide = OleCntrWide(name ? name : "", kClassChars);
  if (SUCCEEDED(CLSIDFromProgID(wide.data(), out))) return S_OK;
  HKEY classes = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID", 0, KEY_READ, &classes) != ERROR_SUCCESS) return REGDB_E_KEYMISSING;
  HRESULT hr = REGDB_E_CLASSNOTREG;
  char key[64];
  // Compares the default value of each key under CLSID with the name, case included. The first
  // match wins, and with no match the result stays REGDB_E_CLASSNOTREG.
  for (DWORD i = 0;; ++i) {
    // The call overwrites the length with that of the key it found, so it is set again on every
    // turn.
    DWORD len = sizeof key;
    if (RegEnumKeyExA(classes, i, key, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    char value[kNameChars + 1] = "";
    // One byte is kept back for the terminator set below. A value too long for the buffer makes
    // the query fail and the class is skipped.
    LONG size = sizeof value - 1;
    if (RegQueryValueA(classes, key, value, &size) != ERROR_SUCCESS) continue;
    value[kNameChars] = 0;
    if (name && std::strcmp(value, name) == 0) {
      // The key's own name is the class id in text form.
      std::vector<wchar_t> id = OleCntrWide(key, sizeof key);
      hr = CLSIDFromString(id.data(), out);
      break;
    }
  }
  RegCloseKey(classes);
  return hr;
}

bool IWOleCntr::QueryLinkFromData(IDataObject* data) {
  if (!data) return false;
  if (OleQueryLinkFromData(data) == S_OK) return true;
  // Some sources offer a link only as this clipboard format, so it is asked for directly, as a
  // stream or as global memory.
  FORMATETC link = {CLIPFORMAT(::RegisterClipboardFormatA("Link Source")), nullptr, DVASPECT_CONTENT, -1,
                    TYMED_ISTREAM | TYMED_HGLOBAL};
  return data->QueryGetData(&link) == S_OK;
}

// ---- creation ----------------------------------------------------------------------------

HRESULT IWOleCntr::Create(CreateKind kind, IDataObject* data, IStorage* stg, IOleObject** out) {
  *out = nullptr;
  void** place = reinterpret_cast<void**>(out);
  IOleClientSite* site = clientSite_;
  HRESULT hr = E_FAIL;
  switch (kind) {
    case kCreateNew: {
      CLSID id;
      // A class name that cannot be resolved skips the creation, and its error becomes the result.
      hr = ClassIdOf(class_.c_str(), &id);
      if (SUCCEEDED(hr)) hr = OleCreate(id, IID_IOleObject, OLERENDER_DRAW, nullptr, site, stg, place);
      break;
    }
    case kCreateLinkToFile: {
      std::vector<wchar_t> file = OleCntrWide(sourceDoc_.c_str(), kDocumentChars);
      hr = OvOleCreateLinkToFile(file.data(), IID_IOleObject, OLERENDER_DRAW, nullptr, site, stg, place);
      break;
    }
    case kCreateFromFile: {
      std::vector<wchar_t> file = OleCntrWide(sourceDoc_.c_str(), kDocumentChars);
      // OLE finds the class from the file itself, which is why no class id is given.
      hr = OleCreateFromFile(CLSID_NULL, file.data(), IID_IOleObject, OLERENDER_DRAW, nullptr, site, stg, place);
      break;
    }
    case kCreateFromData:
      hr = OvOleCreateFromData(data, IID_IOleObject, OLERENDER_DRAW, nullptr, site, stg, place);
      break;
    case kCreateLinkFromData:
      hr = OvOleCreateLinkFromData(data, IID_IOleObject, OLERENDER_DRAW, nullptr, site, stg, place);
      break;
  }
  // Afterwards success and a non-null object mean the same thing: success without an object
  // becomes E_FAIL, and an object that came with a failure is released.
  if (SUCCEEDED(hr) && !*out) hr = E_FAIL;
  if (FAILED(hr) && *out) {
    (*out)->Release();
    *out = nullptr;
  }
  g_lastCreate = hr;
  return hr;
}

// Takes over the caller's references to object and storage without adding any. A previous object
// must be unloaded first, because the pointers are simply overwritten.
void IWOleCntr::install(IOleObject* object, IStorage* storage, long n, ole_types type) {
  oleObject_ = object;
  storage_ = storage;
  stgNum_ = n;
  oleType_ = type;
}

void IWOleCntr::ReplaceObject(ole_types type, IDataObject* data) {
  // The target module is taken from the store object, so the control must have one.
  if (!controlObject()) utilsAssert("storeObj()", "OLEOWL", 156);
  unsigned char m = controlObject()->module();
  Held<IStorage> stg;
  long n = addControl(stg.out(), m);
  // Thrown before anything has changed, so the control keeps what it held.
  if (n < 0) OleException::Check(STG_E_ACCESSDENIED, NoStorageReason(m).c_str());
  // This attempt's result, whatever an earlier attempt left.
  g_lastCreate = E_FAIL;
  Held<IOleObject> made;
  int show = 0;
  bool refused = false;
  switch (type) {
    // A link comes from the source document when no data is given, otherwise from the data if it
    // offers a link.
    case kLinked:
      if (!data)
        Create(kCreateLinkToFile, nullptr, stg.p, made.out());
      else if (QueryLinkFromData(data))
        Create(kCreateLinkFromData, data, stg.p, made.out());
      else
        refused = true;
      break;
    case kEmbedded:
      if (!data)
        Create(kCreateFromFile, nullptr, stg.p, made.out());
      else if (OleQueryCreateFromData(data) == S_OK)
        Create(kCreateFromData, data, stg.p, made.out());
      else
        refused = true;
      break;
    // Without data the user chooses in the dialog. With data an embedded object is preferred, and
    // a link is made only when embedding is not offered.
    case kEither:
      if (!data) {
        try {
          CmInsertObject(stg.p, made.out(), show);
        } catch (...) {
          // The new storage must be released before it can be deleted. Clearing the pointer keeps
          // the holder from releasing it a second time.
          stg.p->Release();
          stg.p = nullptr;
          rmControlIn(m, n);
          throw;
        }
      } else if (OleQueryCreateFromData(data) == S_OK) {
        Create(kCreateFromData, data, stg.p, made.out());
      } else if (QueryLinkFromData(data)) {
        Create(kCreateLinkFromData, data, stg.p, made.out());
      } else {
        refused = true;
      }
      break;
    case kEmpty:
      // A new, empty object is opened at once so that the user can fill it.
      show = 1;
      Create(kCreateNew, nullptr, stg.p, made.out());
      break;
  }
  // Nothing was attempted, so the result is set here to say that the data has no usable format.
  if (refused) g_lastCreate = DV_E_FORMATETC;
  if (!made.p) {
    // Nothing made: the new storage goes, the old object stays.
    stg.p->Release();
    stg.p = nullptr;
    rmControlIn(m, n);
    HRESULT hr = g_lastCreate;
    if (type == kEither && SUCCEEDED(hr)) return;  // a cancelled dialog is no failure
    // The message names the class for a new object and the source document otherwise.
    OleException::Check(FAILED(hr) ? hr : E_FAIL, type == kEmpty ? class_.c_str() : sourceDoc_.c_str());
    return;
  }
  if (storeObj()) storeObj()->changed();
  // The new object is made: the old one and its storage go.
  long old = stgNum_;
  // Unloading leaves stgNum_ alone, but install overwrites it, hence the copy of the old number.
  UnloadOleObject();
  rmControlIn(m, old);
  IOleLink* link = nullptr;
  ole_types kind = kEmbedded;
  // The kind is read from the object itself and not from the request, because the dialog or the
  // data may have given a link where either was allowed.
  if (SUCCEEDED(made.p->QueryInterface(IID_IOleLink, reinterpret_cast<void**>(&link))) && link) {
    kind = kLinked;
    link->Release();
  }
  install(made.release(), stg.release(), n, kind);
  InitObject(show);
}

void IWOleCntr::CmInsertObject(IStorage* stg, IOleObject** out, int& show) {
  *out = nullptr;
  char file[kNameChars] = "";
  // The dialog creates the object itself, so it gets the storage, the client site and the place
  // for the pointer.
  OLEUIINSERTOBJECTA io = {};
  io.cbStruct = sizeof io;
  io.dwFlags = kInsertFlags;
  io.hWndOwner = HWindow;
  io.lpszCaption = "Insert Object";
  io.iid = IID_IOleObject;
  io.oleRender = OLERENDER_DRAW;
  io.lpIOleClientSite = clientSite_;
  io.lpIStorage = stg;
  io.ppvObj = reinterpret_cast<void**>(out);
  io.lpszFile = file;
  io.cchFile = sizeof file;
  // The object is always shown by its content, even if an icon was picked, which is why the icon
  // picture is freed below.
  drawAspect_ = DVASPECT_CONTENT;
  UINT result = OleUIInsertObjectA(&io);
  if (io.hMetaPict) {  // the icon picture the dialog made: not used here
    // The metafile is a separate object inside the memory block, so it has to be deleted before
    // the block is freed.
    if (auto* pict = static_cast<METAFILEPICT*>(GlobalLock(io.hMetaPict))) DeleteMetaFile(pict->hMF);
    GlobalUnlock(io.hMetaPict);
    GlobalFree(io.hMetaPict);
  }
  if (file[0]) sourceDoc_ = file;
  if (result == OLEUI_OK && *out) {
    g_lastCreate = S_OK;
    show = (io.dwFlags & IOF_SELECTCREATENEW) ? 1 : 0;
    // A file's object was made: the platform's dialog may leave "create new" set.
    if (file[0]) show = 0;
    return;
  }
  if (*out) {
    (*out)->Release();
    *out = nullptr;
  }
  // S_OK without an object is how ReplaceObject recognises a cancelled dialog and returns quietly.
  g_lastCreate = S_OK;
  // This result carries its own error code in the structure, and the code is raised with the
  // document's name.
  if (result == OLEUI_IOERR_SCODEHASERROR) OleException::Check(io.sc, sourceDoc_.c_str());
}

// ---- connection --------------------------------------------------------------------------

void IWOleCntr::InitObject(int show) {
  // Connects an object that has just been installed and does nothing when there is none. A step
  // that fails throws and leaves the object installed, so UnloadOleObject still has to undo
  // whatever was connected.
  IOleObject* obj = oleObject_;
  if (!obj) return;
  LPOLESTR type = nullptr;
  HRESULT hr = obj->GetUserType(USERCLASSTYPE_FULL, &type);
  // OLE_S_USEREG is a success code that means the registry holds the answer, so it has to be
  // tested before plain success.
  if (hr == OLE_S_USEREG || (SUCCEEDED(hr) && !type)) {
    if (type) OleStdFreeString(type, nullptr);
    type = nullptr;
    CLSID id;
    hr = obj->GetUserClassID(&id);
    if (SUCCEEDED(hr)) hr = OleRegGetUserType(id, USERCLASSTYPE_FULL, &type);
  }
  // From here on class_ holds the readable type name, which ClassIdOf can also resolve.
  if (SUCCEEDED(hr) && type) SetClassName(OleCntrNarrow(type, kNameChars).c_str());
  if (type) OleStdFreeString(type, nullptr);

  Held<IEnumOLEVERB> verbs;
  hr = obj->EnumVerbs(verbs.out());
  // As with the type name, the server may point to the registry for its verbs.
  if (hr == OLE_S_USEREG) {
    CLSID id;
    if (SUCCEEDED(obj->GetUserClassID(&id))) hr = OleRegEnumVerbs(id, verbs.out());
  }
  // A class that registers no verbs has an empty list: the object is connected all the
  // same. (The platform's registry walk may report the missing "Verb" key itself.)
  if (hr == OLEOBJ_E_NOVERBS || hr == REGDB_E_KEYMISSING) hr = S_OK;
  OleException::Check(hr, class_.c_str());
  // Cleared even when no enumerator came back, so the verbs of an earlier object cannot remain.
  ClearVerbs();
  if (verbs.p) FillVerbs(verbs.p);

  Held<IViewObject> view;
  OleException::Check(obj->QueryInterface(IID_IViewObject, view.vout()), class_.c_str());
  // ADVF_PRIMEFIRST asks for one notification straight away, without waiting for the first change
  // in the view.
  OleException::Check(view.p->SetAdvise(drawAspect_, ADVF_PRIMEFIRST, adviseSink_), class_.c_str());
  OleException::Check(obj->GetExtent(drawAspect_, &extent_), class_.c_str());
  OleException::Check(obj->SetClientSite(clientSite_), class_.c_str());
  // The connection number is kept because UnloadOleObject needs it to end the advice.
  OleException::Check(obj->Advise(adviseSink_, &adviseConn_), class_.c_str());
  char title[kNameChars + 1] = "";
  if (HWindow) ::GetWindowTextA(HWindow, title, sizeof title);
  std::vector<wchar_t> host = OleCntrWide(hostName_.c_str(), kNameChars), doc = OleCntrWide(title, kNameChars);
  // The server may show these names in its own window: the host name and this window's title,
  // which is empty without a window.
  OleException::Check(obj->SetHostNames(host.data(), doc.data()), class_.c_str());
  OleException::Check(OleSetContainedObject(obj, TRUE), class_.c_str());
  if (show) {
    // The new object is saved before the server opens it, so its storage already holds a complete
    // object.
    OleException::Check(SaveObject(), class_.c_str());
    OleException::Check(DoVerb(OLEIVERB_SHOW), class_.c_str());
  }
  // A link is saved at once, after a load as well as after its creation.
  if (oleType_ == kLinked) OleException::Check(SaveObject(), class_.c_str());
}

// ---- the verb list -----------------------------------------------------------------------

void IWOleCntr::FillVerbs(IEnumOLEVERB* e) {
  ClearVerbs();
  e->Reset();
  short count = 0;
  OLEVERB one;
  // The first pass only counts. Each name fetched is allocated by the enumerator and must be freed
  // even though it is not used.
  while (e->Next(1, &one, nullptr) == S_OK) {
    OleStdFree(one.lpszVerbName);
    ++count;
  }
  if (count == 0) return;
  verbs_ = new OLEVERB[count]();
  e->Reset();
  ULONG got = 0;
  // If the second pass brings fewer verbs than were counted, the names received are freed and the
  // list stays empty: with 3 counted and 2 fetched, both are released.
  if (FAILED(e->Next(ULONG(count), verbs_, &got)) || got < ULONG(count)) {
    for (ULONG i = 0; i < got && i < ULONG(count); ++i) OleStdFree(verbs_[i].lpszVerbName);
    delete[] verbs_;
    verbs_ = nullptr;
    return;
  }
  // Set only once the array is complete, so ClearVerbs frees exactly the names that were fetched.
  verbCount_ = count;
}

void IWOleCntr::ClearVerbs() {
  // Each name is task memory of the enumerator's.
  for (short i = 0; i < verbCount_; ++i) OleStdFree(verbs_[i].lpszVerbName);
  delete[] verbs_;
  verbs_ = nullptr;
  verbCount_ = 0;
  // The copy shares its name pointer with the array, so it would point to freed memory if it were
  // kept.
  currentVerb_ = OLEVERB{};
}

// An index outside the list becomes 0 and is written back to the caller: with three verbs, 5 and
// -1 both give the first. The result points to a single shared copy that the next call overwrites
// and ClearVerbs empties.
const OLEVERB* IWOleCntr::Verb(short& index) {
  if (index >= verbCount_ || index < 1) index = 0;
  verbIndex_ = index;
  if (verbCount_ == 0) return nullptr;
  currentVerb_ = verbs_[index];
  return &currentVerb_;
}

// ---- loading and unloading ---------------------------------------------------------------

void IWOleCntr::UnloadOleObject() {
  IOleObject* obj = oleObject_;
  if (!obj) return;
  // Saves changes without asking. It has to come first, while the client site and the storage are
  // still attached.
  obj->Close(OLECLOSE_SAVEIFDIRTY);
  Passivate();
  IViewObject* view = nullptr;
  if (SUCCEEDED(obj->QueryInterface(IID_IViewObject, reinterpret_cast<void**>(&view))) && view) {
    // A null sink ends the view notifications that InitObject asked for.
    view->SetAdvise(drawAspect_, 0, nullptr);
    view->Release();
  }
  if (adviseConn_) obj->Unadvise(adviseConn_);
  adviseConn_ = 0;
  obj->SetClientSite(nullptr);
  // Cleared before the release, so a call that comes back during it finds no object.
  oleObject_ = nullptr;
  obj->Release();
  oleType_ = kEmpty;
  windowOpen_ = 0;
  // The storage goes after the object that works in it. stgNum_ is left as it is, so the caller
  // can still delete the storage or load from it again.
  if (storage_) storage_->Release();
  storage_ = nullptr;
  ClearVerbs();
  if (HWindow) ::InvalidateRect(HWindow, nullptr, TRUE);
}

void IWOleCntr::RemoveOleObject() {
  if (storeObj()) storeObj()->changed();
  UnloadOleObject();
  // The unloading above has released the storage, and the number is forgotten only after it has
  // been used here.
  rmControl(stgNum_);
  stgNum_ = kNoStorage;
}

void IWOleCntr::LoadOleObject() {
  // A negative number means that the control has no storage and stays empty.
  if (stgNum_ < 0) return;
  IStorage* stg = getControlStg(stgNum_);
  if (!stg) return;
  storage_ = stg;
  Held<IOleObject> obj;
  // A storage that names no class holds no object (it was missing and made empty, or
  // lost its contents): the platform would load a blank object from it.
  STATSTG st = {};
  // STATFLAG_NONAME leaves the name out, so nothing has to be freed afterwards.
  HRESULT hr = stg->Stat(&st, STATFLAG_NONAME);
  if (SUCCEEDED(hr) && IsEqualCLSID(st.clsid, CLSID_NULL)) hr = STG_E_FILENOTFOUND;
  if (SUCCEEDED(hr)) hr = OleLoad(stg, IID_IOleObject, clientSite_, obj.vout());
  if (FAILED(hr) || !obj.p) {
    // A missing or damaged storage: the control stays empty, the rest loads on.
    storage_ = nullptr;
    stg->Release();
    char name[16];
    // The message names the storage as it is called in the module, "1a" for control 26. The number
    // itself is kept.
    StorageName(stgNum_, name);
    OleException::Check(FAILED(hr) ? hr : E_FAIL, name);
    return;
  }
  IOleLink* link = nullptr;
  if (SUCCEEDED(obj.p->QueryInterface(IID_IOleLink, reinterpret_cast<void**>(&link))) && link) {
    oleType_ = kLinked;
    LPOLESTR name = nullptr;
    // The link knows its source better than the stored text does, so sourceDoc_ is replaced
    // whenever it gives a name.
    hr = link->GetSourceDisplayName(&name);
    link->Release();
    if (name) sourceDoc_ = OleCntrNarrow(name, kDocumentChars);
    OleStdFree(name);
    // Handed to the control before the check, so that an error in reading the name leaves an
    // object which is properly unloaded later.
    oleObject_ = obj.release();
    OleException::Check(hr, sourceDoc_.c_str());
  } else {
    oleType_ = kEmbedded;
    oleObject_ = obj.release();
  }
  InitObject(0);
}

// Returns the result instead of throwing, with E_FAIL when there is no object; the callers decide
// what a failure means.
HRESULT IWOleCntr::SaveObject() {
  if (!oleObject_) return E_FAIL;
  Held<IPersistStorage> persist;
  HRESULT hr = oleObject_->QueryInterface(IID_IPersistStorage, persist.vout());
  if (FAILED(hr)) return hr;
  // TRUE says that the object is saved into the storage it was loaded from.
  hr = OleSave(persist.p, storage_, TRUE);
  if (FAILED(hr)) return hr;
  // Ends the state in which the object may not write to its storage; null means that it keeps the
  // same one.
  return persist.p->SaveCompleted(nullptr);
}

namespace {
IWOleCntr::SavePass* g_savePass = nullptr;
}  // namespace

// Passes nest: each remembers the one outside it and puts it back at its end, so they must end in
// the reverse order of their start.
IWOleCntr::SavePass::SavePass() : outer_(g_savePass) { g_savePass = this; }

IWOleCntr::SavePass::~SavePass() { g_savePass = outer_; }

// Saves a control at most once in a pass. A failed save is not recorded, so a later call tries
// again.
HRESULT IWOleCntr::SavePass::save(IWOleCntr& c) {
  if (saved(c)) return S_OK;
  HRESULT hr = c.SaveObject();
  if (SUCCEEDED(hr)) saved_.insert(&c);
  return hr;
}

bool IWOleCntr::SavePass::saved(const IWOleCntr& c) const { return saved_.count(&c) != 0; }

// Null when no pass is running.
IWOleCntr::SavePass* IWOleCntr::SavePass::current() { return g_savePass; }

// ---- copies and moves --------------------------------------------------------------------

IOleObject* IWOleCntr::copyInto(IOleObject* object, IStorage* stg) {
  // Returns a copy with one reference for the caller, or null when the object cannot be saved or
  // loaded again. Deleting the storage after a failure is left to the caller.
  Held<IPersistStorage> persist;
  if (FAILED(object->QueryInterface(IID_IPersistStorage, persist.vout())) || !persist.p) return nullptr;
  // FALSE says that this is a foreign storage, so the source object keeps working in its own.
  HRESULT hr = OleSave(persist.p, stg, FALSE);
  // Called even after a failed save, so that the source object may write to its storage again.
  persist.p->SaveCompleted(nullptr);
  if (FAILED(hr)) return nullptr;
  IOleObject* copy = nullptr;
  if (FAILED(OleLoad(stg, IID_IOleObject, clientSite_, reinterpret_cast<void**>(&copy)))) return nullptr;
  return copy;
}

void IWOleCntr::clone(const IInterObj& source) {
  auto* from = dynamic_cast<const IWOleCntr*>(&source);
  if (!from) return;
  IWControl::clone(source);
  extent_ = from->extent_;
  drawAspect_ = from->drawAspect_;
  verb_ = from->verb_;
  allowed_ = from->allowed_;
  // When the source is empty only the settings are copied, and an object already held here stays.
  if (!from->oleObject_) return;
  if (!controlObject()) utilsAssert("storeObj()", "OLECNTR", 90);
  unsigned char m = controlObject()->module();
  Held<IStorage> stg;
  long n = addControl(stg.out(), m);
  // Without a storage the copy ends with the settings alone; unlike ReplaceObject, this is not
  // raised as an error.
  if (n < 0) return;
  sourceDoc_ = from->sourceDoc_;
  IOleObject* copy = copyInto(from->oleObject_, stg.p);
  if (!copy) {
    stg.p->Release();
    stg.p = nullptr;
    rmControlIn(m, n);
    return;
  }
  // What this control held goes with its storage: the copy replaces it.
  long old = stgNum_;
  UnloadOleObject();
  // The guard keeps the new storage from being deleted when both numbers are the same.
  if (old != n) rmControlIn(m, old);
  // The type comes from the source because the unloading above has set this control's to kEmpty.
  install(copy, stg.release(), n, from->oleType_);
  InitObject(0);
}

void IWOleCntr::attach(unsigned char m) {
  unsigned char before = controlModuleNumber();
  // Within the same module, or with no object to carry, only the base class has work to do.
  if (before == m || !oleObject_) {
    IWControl::attach(m);
    return;
  }
  // The object is copied into the target first: a move that cannot be made leaves the
  // control, its object and its storage where they were.
  std::string control = controlObject() && controlObject()->name() ? controlObject()->name() : "";
  const char* module = m == ObjectStore::kTempModule ? nullptr : ObjectStore::ModuleName(m);
  std::string target = module ? "the module '" + std::string(module) + "'" : std::string("no module");
  // Throws in every case, so the code after a call can rely on the step before it having
  // succeeded.
  auto refuse = [&](const std::string& why) {
    throw StoreException("The OLE object of the control '" + control + "' cannot be moved into " + target +
                         ": " + why + ".");
  };
  // Saved now because UnloadOleObject resets it.
  ole_types type = oleType_;
  Held<IStorage> stg;
  long n = kNoStorage;
  try {
    n = addControl(stg.out(), m);
  } catch (const OleException& e) {
    refuse(e.what());
  }
  if (n < 0) refuse(NoStorageReason(m));
  IOleObject* moved = copyInto(oleObject_, stg.p);
  if (!moved) {
    stg.p->Release();
    stg.p = nullptr;
    rmControlIn(m, n);
    refuse("its server cannot save it");
  }
  // From here the control reports the new module, so its former number has to come from the
  // variable before.
  IWControl::attach(m);
  long old = stgNum_;
  UnloadOleObject();
  // The old storage is in the module the control came from.
  rmControlIn(before, old);
  install(moved, stg.release(), n, type);
  InitObject(0);
}

// ---- the stream block --------------------------------------------------------------------

void IWOleCntr::PO_Write(OCLStream& s) {
  // Order and widths must match PO_Stage. verb_ is not written and starts at 0 after loading.
  s.write(ULONG(stgNum_));
  s.write(ULONG(extent_.cx));
  s.write(ULONG(extent_.cy));
  s.write(ULONG(drawAspect_));
  s.write(ULONG(sizeMode_));
  s.write(UCHAR(allowed_));
  // Empty strings go out as null, and ReadText turns them back into empty ones.
  s.write(hostName_.empty() ? nullptr : hostName_.c_str());
  s.write(class_.empty() ? nullptr : class_.c_str());
  s.write(sourceDoc_.empty() ? nullptr : sourceDoc_.c_str());
  // The held object goes into its storage with the block; a server that cannot save
  // fails the write (an empty control's E_FAIL is no failure).
  if (oleObject_) OleException::Check(SaveObject(), class_.c_str());
}

namespace {

// A string of the block, or "" for a null one; the stream's buffer freed either way.
std::string ReadText(OCLStream& s) {
  char* t = nullptr;
  s.read(&t);
  // Owned before the string is built, so the buffer is freed even if the copy throws.
  std::unique_ptr<char[]> held(t);
  return t ? std::string(t) : std::string();
}

}  // namespace

POApply IWOleCntr::PO_Stage(OCLStream& s, unsigned) {
  // Reads into locals only, so a stream that breaks off leaves the control unchanged.
  ULONG n = 0, cx = 0, cy = 0, aspect = 0, mode = 0;
  UCHAR allowed = 0;
  s.read(&n);
  s.read(&cx);
  s.read(&cy);
  s.read(&aspect);
  s.read(&mode);
  s.read(&allowed);
  std::string host = ReadText(s);
  std::string cls = ReadText(s);
  std::string doc = ReadText(s);
  // Everything read: only now does the control change.
  return [this, n, cx, cy, aspect, mode, allowed, host = std::move(host), cls = std::move(cls),
          doc = std::move(doc)]() {
    // The number was written unsigned; going through 32 signed bits restores the sign, so
    // 0xFFFFFFFF becomes -1 again. The extents are treated the same way.
    stgNum_ = long(int32_t(n));
    extent_ = SIZEL{LONG(int32_t(cx)), LONG(int32_t(cy))};
    drawAspect_ = aspect;
    verb_ = 0;  // not stored
    // An unknown mode falls back to kStretch, and an unknown allowed type below to kEither, so
    // later code sees only known values.
    sizeMode_ = mode <= kAutosize ? mode : kStretch;
    allowed_ = allowed <= kEither ? ole_types(allowed) : kEither;
    hostName_ = host;
    class_ = cls;
    sourceDoc_ = doc;
  };
}

// The fields come first because LoadOleObject needs the storage number they bring. A bad block is
// thrown again under this class's name, while a bad storage is only reported.
void IWOleCntr::PO_Load(IStream* stream) {
  try {
    POClass::PO_Load(stream);
  } catch (const ObjectLoadFailed&) {
    throw ObjectLoadFailed(PO_Row().name);
  }
  // A storage that is missing or damaged leaves the control empty: reported once, the
  // rest of the module loads.
  try {
    LoadOleObject();
  } catch (StoreException& e) {
    StoreApplication::HandleException(e);
  }
}
