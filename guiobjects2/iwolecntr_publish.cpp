// IWOleCntr: what Basic sees of the container: its signature, the properties, the
// actions run by setting "Action", the transfer methods and the text unload.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "guiobjects1/iwxferdata.h"
#include "guiobjects1/iwxferpicture.h"
#include "guiobjects2/iwautomation.h"
#include "guiobjects2/iwolecntr.h"
#include "iwolecntr_text.h"
#include "store/objectstore.h"
#include "store/field_comp.h"
#include "store/podefine.h"
#include "store/poevent.h"
#include "store/storeapp.h"
#include "store/storeexcept.h"
#include "store/valstring.h"

namespace {

// What a kept "Automate" object points at once its control is gone: always null, and
// alive as long as the library.
IUnknown* g_noObject = nullptr;

// A counted interface released at the end of a scope.
template <class I>
struct Ref {
  I* p = nullptr;
  Ref() = default;
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  ~Ref() {
    if (p) p->Release();
  }
  void** out() { return reinterpret_cast<void**>(&p); }
};

// The clipboard's data object in data (counted), or null when the clipboard holds
// nothing: an empty clipboard pastes nothing and allows nothing. A clipboard that
// holds data but cannot be read (another program has it open) answers the failure:
// the platform's clipboard object would only refuse its formats later, one by one.
// It is tried for the control's window (asker, when it has one): on this platform a
// clipboard another program holds open without a window still opens for a caller
// without one.
HRESULT ClipboardData(IDataObject*& data, HWND asker) {
  data = nullptr;
  if (::CountClipboardFormats() == 0) return S_OK;
  if (!::OpenClipboard(asker)) return CLIPBRD_E_CANT_OPEN;
  ::CloseClipboard();
  HRESULT hr = OleGetClipboard(&data);
  if (FAILED(hr) || !data) {
    data = nullptr;
    return FAILED(hr) ? hr : E_FAIL;
  }
  return S_OK;
}

// The text format in global memory.
FORMATETC TextFormat() { return FORMATETC{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}; }

// A new XferData of the temporary module over data (null: an empty one).
InterObj NewXferData(IDataObject* data) {
  PrimInterObj made(IWXferData::PO_GetObject(), ObjectStore::kTempModule, 1);
  if (IWXferData* x = IWXferData::Native(made.get())) x->InitFromData(data);
  return InterObj(made.get());
}

}  // namespace

// ---- the signature -----------------------------------------------------------------------

void IWOleCntr::PO_DeclareFields(SignatureRep& sig) {
  PO_EnsureEnum(*this, "OleType", {{"Linked", kLinked}, {"Embedded", kEmbedded}, {"Either", kEither}, {"Empty", kEmpty}});
  PO_EnsureEnum(*this, "OleAction",
                {{"Create Embed", kCreateEmbed},
                 {"Create Link", kCreateLink},
                 {"Write Class", kWriteClass},
                 {"Copy", kCopy},
                 {"Paste", kPaste},
                 {"Update", kUpdate},
                 {"Do Verb", kDoVerb},
                 {"Close", kClose},
                 {"Delete", kDelete},
                 {"Save", kSave},
                 {"Embed From File", kEmbedFromFile},
                 {"Insert Object", kInsertObject},
                 {"No action", kNoAction}});
  PO_EnsureEnum(*this, "OleSizeMode", {{"Clip", kClip}, {"Stretch", kStretch}, {"Autosize", kAutosize}});

  PO_Property(sig, "Verb", kTypeShort, &IWOleCntr::pdSetVerb, &IWOleCntr::pdGetVerb);
  PO_EnumProperty(sig, "Action", "OleAction", &IWOleCntr::pdSetAction, &IWOleCntr::pdGetAction);
  PO_EnumProperty(sig, "OleTypeAllowed", "OleType", &IWOleCntr::pdSetOleTypeAllowed,
                  &IWOleCntr::pdGetOleTypeAllowed);
  PO_Property(sig, "HostName", kTypeString, &IWOleCntr::pdSetHostName, &IWOleCntr::pdGetHostName);
  PO_Property(sig, "Class", kTypeString, &IWOleCntr::pdSetClass, &IWOleCntr::pdGetClass);
  PO_Property(sig, "SourceDoc", kTypeString, &IWOleCntr::pdSetSourceDoc, &IWOleCntr::pdGetSourceDoc);
  PO_Property(sig, "lpOleObject", kTypeLong, nullptr, &IWOleCntr::pdGetlpOleObject);
  PO_EnumProperty(sig, "OleType", "OleType", nullptr, &IWOleCntr::pdGetOleType);
  PO_EnumProperty(sig, "AppIsRunning", "Boolean", nullptr, &IWOleCntr::pdGetAppIsRunning);
  PO_EnumProperty(sig, "PasteOk", "Boolean", nullptr, &IWOleCntr::pdGetPasteOk);
  PO_Property(sig, "Automate", kTypeObject, nullptr, &IWOleCntr::pdGetAutomate, "Automation");
  PO_Property(sig, "Text", kTypeString, &IWControl::pdSetText, &IWControl::pdGetText);
  PO_EnumProperty(sig, "SizeMode", "OleSizeMode", &IWOleCntr::pdSetSizeMode, &IWOleCntr::pdGetSizeMode);
  PO_Property(sig, "ObjectVerbsIndex", kTypeShort, &IWOleCntr::pdSetObjectVerbsIndex,
              &IWOleCntr::pdGetObjectVerbsIndex);
  PO_Property(sig, "ObjectVerbsCount", kTypeShort, &IWOleCntr::pdSetObjectVerbsCount,
              &IWOleCntr::pdGetObjectVerbsCount);
  PO_Property(sig, "ObjectVerbs", kTypeString, nullptr, &IWOleCntr::pdGetObjectVerbs);
  PO_Property(sig, "ObjectVerbFlags", kTypeString, nullptr, &IWOleCntr::pdGetObjectVerbFlags);
  // The storage number a text module's lines carry: hidden from the tools.
  Field* storage = CompProcDataField::make("OleStorage", kTypeLong, &IWOleCntr::pdSetOleStorage,
                                           &IWOleCntr::pdGetOleStorage);
  storage->setFieldFlags(storage->fieldFlags() | Field::kHidden);
  sig.addField(storage, nullptr, 0);

  PO_Method(sig, "Sub SetData(d as XferData)", &IWOleCntr::imSetData);
  PO_Method(sig, "Function GetData() as XferData", &IWOleCntr::imGetData);
  PO_Method(sig, "Function GetPicture() as XferData", &IWOleCntr::imGetPicture);
  PO_Method(sig, "Function TextUnload(ByVal indent As String, cmds As String) As Integer",
            &IWOleCntr::imTextUnload);

  PO_DeclareFocusAndKeyEvents(sig);
  PO_Event(sig, "Event DblClick()");
  PO_Event(sig, "Event DoInsertObject()");
}

// ---- properties --------------------------------------------------------------------------

void IWOleCntr::pdSetVerb(short verb) {
  verb_ = verb;
  if (storeObj()) storeObj()->changed();
}

void IWOleCntr::pdSetOleTypeAllowed(long type) {
  if (type >= kLinked && type <= kEither) allowed_ = ole_types(type);
  if (storeObj()) storeObj()->changed();
}

ValStringRep* IWOleCntr::pdGetHostName() { return new ValStringRep(hostName_.c_str()); }

void IWOleCntr::pdSetHostName(const char* name) {
  if (storeObj()) storeObj()->changed();
  SetHostName(name);
  if (!oleObject_) return;
  char title[kNameChars + 1] = "";
  if (HWindow) ::GetWindowTextA(HWindow, title, sizeof title);
  std::vector<wchar_t> host = OleCntrWide(hostName_.c_str(), kNameChars), doc = OleCntrWide(title, kNameChars);
  oleObject_->SetHostNames(host.data(), doc.data());
}

ValStringRep* IWOleCntr::pdGetClass() { return new ValStringRep(class_.c_str()); }

void IWOleCntr::pdSetClass(const char* name) { SetClassName(name); }

ValStringRep* IWOleCntr::pdGetSourceDoc() { return new ValStringRep(sourceDoc_.c_str()); }

void IWOleCntr::pdSetSourceDoc(const char* doc) {
  if (storeObj()) storeObj()->changed();
  SetSourceDoc(doc);
}

long IWOleCntr::pdGetlpOleObject() {
  auto p = reinterpret_cast<uintptr_t>(oleObject_);
  auto low = static_cast<uint32_t>(p);
  // A 64-bit pointer whose low half is zero still reads as "an object is held".
  return long(int32_t(low ? low : static_cast<uint32_t>(static_cast<uint64_t>(p) >> 32)));
}

long IWOleCntr::pdGetAppIsRunning() { return oleObject_ && OleIsRunning(oleObject_) ? -1 : 0; }

bool IWOleCntr::PasteOk() {
  Ref<IDataObject> data;
  if (FAILED(ClipboardData(data.p, HWindow)) || !data.p) return false;
  if ((allowed_ == kEmbedded || allowed_ == kEither) && OleQueryCreateFromData(data.p) == S_OK) return true;
  return (allowed_ == kLinked || allowed_ == kEither) && QueryLinkFromData(data.p);
}

InterObjRep* IWOleCntr::pdGetAutomate() {
  if (!automation_.is()) {
    Value* v = IWAutomation::Create(reinterpret_cast<IUnknown**>(&oleObject_));
    InterObj made;
    v->get(made);
    v->unref();
    automation_ = made;
  }
  return automation_.get();
}

void IWOleCntr::releaseAutomation() {
  if (IWAutomation* a = automation_.is() ? IWAutomation::Native(automation_.get()) : nullptr) a->BindTo(&g_noObject);
  automation_ = InterObj();
}

ValStringRep* IWOleCntr::pdGetText() const {
  if (!oleObject_) return new ValStringRep("");
  Ref<IDataObject> data;
  if (FAILED(oleObject_->QueryInterface(IID_IDataObject, data.out())) || !data.p) return new ValStringRep("");
  FORMATETC format = TextFormat();
  STGMEDIUM medium = {};
  if (FAILED(data.p->GetData(&format, &medium))) return new ValStringRep("");
  std::string text;
  if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal) {
    if (const char* p = static_cast<const char*>(::GlobalLock(medium.hGlobal))) {
      text.assign(p, strnlen(p, ::GlobalSize(medium.hGlobal)));
      ::GlobalUnlock(medium.hGlobal);
    }
  }
  ReleaseStgMedium(&medium);
  return new ValStringRep(text.c_str());
}

void IWOleCntr::pdSetText(const char* text) {
  if (!text) text = "";
  size_t n = std::strlen(text) + 1;
  HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, n);
  if (!block) return;
  if (void* p = ::GlobalLock(block)) {
    std::memcpy(p, text, n);
    ::GlobalUnlock(block);
  }
  HRESULT hr = E_FAIL;
  Ref<IDataObject> data;
  if (oleObject_ && SUCCEEDED(oleObject_->QueryInterface(IID_IDataObject, data.out())) && data.p) {
    FORMATETC format = TextFormat();
    STGMEDIUM medium = {};
    medium.tymed = TYMED_HGLOBAL;
    medium.hGlobal = block;
    hr = data.p->SetData(&format, &medium, TRUE);
  }
  // The object owns the block only when it took it.
  if (FAILED(hr)) ::GlobalFree(block);
}

short IWOleCntr::pdGetObjectVerbsIndex() {
  short i = verbIndex_;
  Verb(i);
  return i;
}

ValStringRep* IWOleCntr::pdGetObjectVerbs() {
  short i = verbIndex_;
  const OLEVERB* v = Verb(i);
  return new ValStringRep(v ? OleCntrNarrow(v->lpszVerbName, kNameChars).c_str() : "");
}

ValStringRep* IWOleCntr::pdGetObjectVerbFlags() {
  short i = verbIndex_;
  const OLEVERB* v = Verb(i);
  if (!v) return new ValStringRep("");
  char number[16];
  std::snprintf(number, sizeof number, "%lu", static_cast<unsigned long>(v->fuFlags));
  return new ValStringRep(number);
}

// ---- actions -----------------------------------------------------------------------------

void IWOleCntr::writeClass() {
  std::vector<wchar_t> file = OleCntrWide(sourceDoc_.c_str(), kDocumentChars);
  Ref<IStorage> stg;
  HRESULT hr = StgOpenStorage(file.data(), nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, nullptr, 0, &stg.p);
  if (SUCCEEDED(hr) && !stg.p) hr = E_FAIL;
  OleException::Check(hr, sourceDoc_.c_str());
  CLSID id;
  OleException::Check(ClassIdOf(class_.c_str(), &id), class_.c_str());
  OleException::Check(WriteClassStg(stg.p, id), sourceDoc_.c_str());
}

void IWOleCntr::RunAction(long action) {
  switch (action) {
    case kCreateEmbed:
      ReplaceObject(kEmpty, nullptr);
      break;
    case kCreateLink:
      ReplaceObject(kLinked, nullptr);
      break;
    case kWriteClass:
      writeClass();
      break;
    case kCopy:  // a clipboard that refuses the copy throws
      if (oleObject_) IWXferData::Paste(oleObject_);
      break;
    case kPaste: {
      Ref<IDataObject> data;
      OleException::Check(ClipboardData(data.p, HWindow), "OleGetClipboard");
      if (data.p) ReplaceObject(allowed_, data.p);
      break;
    }
    case kUpdate:
      if (oleObject_) OleException::Check(oleObject_->Update(), sourceDoc_.c_str());
      break;
    case kDoVerb:
      OleException::Check(DoVerb(verb_), class_.c_str());
      break;
    case kClose:
      UnloadOleObject();
      break;
    case kDelete:
      RemoveOleObject();
      break;
    case kSave:
      OleException::Check(SaveObject(), class_.c_str());
      break;
    case kEmbedFromFile:
      ReplaceObject(kEmbedded, nullptr);
      break;
    case kInsertObject:
      // A handler that ran answers the request itself: no dialog.
      if (!PO_RaiseEvent(storeObj(), "DoInsertObject")) ReplaceObject(kEither, nullptr);
      break;
    default:  // "No action" and the values without a name
      break;
  }
}

// ---- methods -----------------------------------------------------------------------------

void IWOleCntr::imSetData(InterObj* d) {
  IWXferData* x = d && d->is() ? IWXferData::Native(d->get()) : nullptr;
  IDataObject* data = x ? x->GetDataObject() : nullptr;
  if (!data) return;
  data->AddRef();  // the replacement may run Basic that changes d
  Ref<IDataObject> hold;
  hold.p = data;
  ReplaceObject(allowed_, data);
}

InterObjRep* IWOleCntr::keep(const InterObj& made) {
  made_ = made;
  return made_.get();
}

InterObjRep* IWOleCntr::imGetData() {
  Ref<IDataObject> data;
  if (oleObject_) oleObject_->QueryInterface(IID_IDataObject, data.out());
  return keep(NewXferData(data.p));
}

InterObjRep* IWOleCntr::imGetPicture() {
  Ref<IDataObject> data;
  if (oleObject_) oleObject_->QueryInterface(IID_IDataObject, data.out());
  if (!data.p) return keep(NewXferData(nullptr));
  Ref<IWXferPicture> picture;
  picture.p = new IWXferPicture(data.p);
  return keep(NewXferData(picture.p));
}

short IWOleCntr::imTextUnload(const char* indent, ValString* cmds) {
  static const char* const kNames[] = {"Verb", "OleTypeAllowed", "HostName", "Class", "SourceDoc", "SizeMode", nullptr};
  if (!cmds) return -1;
  if (!indent) indent = "";
  static const char* const kStorage[] = {"OleStorage", nullptr};
  IWControl::imTextUnload(indent, cmds);
  InterObjRep* me = storeObj();
  if (!me) return -1;
  me->textFieldsUnload(kNames, indent, *cmds);
  // The held object goes into its storage and the line naming it follows: a server that
  // cannot save fails the write. (A temporary storage, 0, is written nowhere.) A save
  // pass that put it there already spares the server a second save.
  SavePass* pass = SavePass::current();
  if (oleObject_ && !(pass && pass->saved(*this))) OleException::Check(SaveObject(), class_.c_str());
  if (oleObject_ && stgNum_ > 0) me->textFieldsUnload(kStorage, indent, *cmds);
  return -1;
}

void IWOleCntr::pdSetOleStorage(long n) {
  if (n == stgNum_ && oleObject_) return;
  std::string control = controlObject() && controlObject()->name() ? controlObject()->name() : "";
  if (oleObject_)
    throw StoreException("The control '" + control + "' holds an OLE object: its storage cannot change.");
  stgNum_ = n;
  // A number with no storage behind it loads the control empty; the rest of the module
  // loads on. A side file that could not be read was reported when the module opened,
  // naming the file: its controls come up empty without a box each. A missing one is
  // reported here, by the first control that needs it, as a damaged one is: one box
  // naming the file, and the module is refused a save over its files (which would drop
  // the controls' storage lines, and with them the objects of a side file put back).
  try {
    unsigned char m = controlModuleNumber();
    if (n > 0 && !hasControlStore(m)) {
      if (!ObjectStore::ModuleSaveRefusal(m).empty()) return;
      const std::string side = ObjectStore::ModuleOleSideFile(m);
      if (!side.empty()) {
        // Told, not thrown: the module's Code block that runs this line goes on.
        const std::string what = "The OLE side file '" + side + "' cannot be read: it does not exist.";
        ObjectStore::RefuseModuleSave(m, what + " Save the module under another name.");
        StoreException shown(what + " Its OLE controls load empty.");
        StoreApplication::App()->ReportStoreError(shown);
        return;
      }
      const char* module = ObjectStore::ModuleName(m);
      throw StoreException("The OLE object of the control '" + control + "' cannot be loaded: the module '" +
                           std::string(module ? module : "") + "' has no OLE side file.");
    }
    LoadOleObject();
  } catch (StoreException& e) {
    StoreApplication::HandleException(e);
  }
}

