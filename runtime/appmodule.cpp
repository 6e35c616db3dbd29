// AppModule: a module's storage with the OLE controls' store in it.
#include "runtime/appmodule.h"

#include <windows.h>

#include <memory>
#include <set>

#include "olecls/cfbcheck.h"
#include "olecls/oclstorage.h"
#include "runtime/appbase.h"
#include "store/interobj.h"
#include "store/storeapp.h"
#include "store/storeexcept.h"
#include "utils/xexception.h"

namespace {

const char kSourceName[] = "appmodul";
const char kOleSideExtension[] = ".orc";
const char kControlStore[] = "OleControlStore";

const DWORD kFileReadMode = STGM_READ | STGM_SHARE_DENY_WRITE;
const DWORD kMemoryMode = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

bool ReadOnlyFile(const std::string& path) {
  DWORD attr = GetFileAttributesA(path.c_str());
  return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_READONLY);
}

// The side file's contents in a new storage in memory (null with hr set on failure).
OCLStorage* ReadIntoMemory(const std::string& side, HRESULT& hr) {
  OCLStorage file(side.c_str(), 0, kFileReadMode);
  if (!file.is()) {
    hr = file.result();
    return nullptr;
  }
  ILockBytes* bytes = nullptr;
  hr = CreateILockBytesOnHGlobal(nullptr, TRUE, &bytes);
  if (FAILED(hr)) return nullptr;
  std::unique_ptr<OCLStorage> memory(new OCLStorage(bytes, kMemoryMode));
  bytes->Release();  // the storage keeps its own reference
  if (!memory->is()) {
    hr = memory->result();
    return nullptr;
  }
  hr = file.storage()->CopyTo(0, nullptr, nullptr, memory->storage());
  return SUCCEEDED(hr) ? memory.release() : nullptr;
}

void CheckIndex(bool ok, int line) {
  if (!ok) utilsAssert("m == index", kSourceName, line);
}

}  // namespace

AppModule::AppModule(OCLStorage* storage) : ObjectStore(storage) {
  unsigned char m = moduleNumber();
  if (m >= IWOleCntr::MAX_MODULES || !storage || !storage->is()) return;
  displaced_ = IWOleCntr::detachModule(m);
  try {
    IWOleCntr::newModule(m, *storage);
  } catch (...) {
    if (displaced_) IWOleCntr::attachModule(m, displaced_);
    displaced_ = nullptr;
    throw;
  }
  // Numbers the displaced storage handed out stay taken in the new one.
  if (displaced_) IWOleCntr::raiseCount(m, IWOleCntr::entryCount(displaced_));
  entry_ = IWOleCntr::moduleEntry(m);
}

AppModule::~AppModule() {
  unsigned char m = moduleNumber();
  if (registered()) IWOleCntr::delModule(m);
  if (displaced_) {
    if (IWOleCntr::hasModule(m))
      IWOleCntr::freeModule(displaced_);
    else
      IWOleCntr::attachModule(m, displaced_);
  }
}

bool AppModule::registered() const { return entry_ && IWOleCntr::moduleEntry(moduleNumber()) == entry_; }

int AppModule::moduleLoaded(unsigned char m) {
  CheckIndex(m == moduleNumber(), 57);
  return 1;
}

int AppModule::writeModule(unsigned char m) {
  CheckIndex(m == moduleNumber(), 66);
  if (!registered()) return ObjectStore::writeModule(m);
  // The count goes in before the store's write commits the storage; controls that make
  // their storages while being written raise it, and it is written again.
  IWOleCntr::writeModule(m);
  unsigned long before = IWOleCntr::controlCount(m);
  int written = ObjectStore::writeModule(m);
  if (IWOleCntr::controlCount(m) != before) {
    IWOleCntr::writeModule(m);
    OleException::Check(storage()->storage()->Commit(STGC_DEFAULT), "OleControlStore");
  }
  return written;
}

void AppModule::deleteModule(unsigned char m) {
  CheckIndex(m == moduleNumber(), 74);
  if (registered()) IWOleCntr::delModule(m);
  entry_ = nullptr;
}

std::string AppModule::OleSideFileFor(const char* textFile) {
  return AppBase::SideFileFor(textFile, kOleSideExtension);
}

void AppModule::OpenOleSideFile(unsigned char m, const char* textFile) {
  std::string side = OleSideFileFor(textFile);
  // A missing one is said by the first control that names a storage in it, once
  // (IWOleCntr::pdSetOleStorage): a module without OLE objects has none.
  ObjectStore::SetModuleOleSideFile(m, side);
  DWORD attr = GetFileAttributesA(side.c_str());
  if (side.empty() || attr == INVALID_FILE_ATTRIBUTES) return;
  auto unread = [&](const std::string& why) {
    std::string what = "The OLE side file '" + side + "' cannot be read: " + why;
    ObjectStore::RefuseModuleSave(m, what + " Save the module under another name.");
    StoreException shown(what + " Its OLE controls load empty.");
    StoreApplication::HandleException(shown);
  };
  if (attr & FILE_ATTRIBUTE_DIRECTORY) return unread("it is a folder.");
  // The platform's storage code trusts the file's structure: it is checked first.
  CfbReport check = CfbCheckFile(side.c_str());
  if (!check.ok()) return unread(check.what);
  HRESULT hr = S_OK;
  OCLStorage* stg = nullptr;
  if (ReadOnlyFile(textFile) || ReadOnlyFile(side)) {
    stg = new OCLStorage(side.c_str(), 0, kFileReadMode);
    hr = stg->result();
  } else {
    stg = ReadIntoMemory(side, hr);
  }
  if (!stg || !stg->is()) {
    delete stg;
    const char* text = OleResult::Text(hr);
    return unread(text ? text : "it is not a compound file.");
  }
  try {
    ObjectStore::AttachModuleStorage(m, stg);
  } catch (const XException& e) {
    unread(e.what());
  }
}

std::string AppModule::WriteOleSideFile(unsigned char m, const std::string& side) {
  // Checked before the container is asked anything: a module without a storage loads
  // no OLE container library for it.
  OCLStorage* stg = ObjectStore::ModuleStorage(m);
  if (!stg || !stg->is() || !IWOleCntr::hasControlStore(m)) return "";
  IWOleCntr::writeModule(m);
  return ObjectStore::WriteElementBeside(side, *stg, kControlStore);
}

namespace {

// Saves the objects of obj's Ole controls, obj's own and its embedded objects' at any
// depth; each object once.
void SaveOleObjectsOf(InterObjRep* obj, std::set<InterObjRep*>& seen, IWOleCntr::SavePass& pass) {
  if (!obj || !seen.insert(obj).second) return;
  // Through the native object: asking the class would publish it.
  if (auto* c = dynamic_cast<IWOleCntr*>(obj->ROCDataPtr(0)))
    if (c->pdGetOleType() != IWOleCntr::kEmpty)
      OleException::Check(pass.save(*c), ("the OLE object of '" + obj->fullName() + "'").c_str());
  for (int i = 0; i < obj->numEmbeds(); ++i) SaveOleObjectsOf(obj->embed(i), seen, pass);
}

}  // namespace

void AppModule::SaveOleObjects(unsigned char m, IWOleCntr::SavePass& pass) {
  OCLStorage* stg = ObjectStore::ModuleStorage(m);
  if (!stg || !stg->is() || !IWOleCntr::hasControlStore(m)) return;
  std::set<InterObjRep*> seen;
  for (int i = 0; i < ObjectStore::ModuleSlotCount(m); ++i)
    SaveOleObjectsOf(ObjectStore::ModuleSlot(m, i), seen, pass);
}
