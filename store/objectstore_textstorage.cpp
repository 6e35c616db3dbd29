// The storage a text module's OLE controls keep their objects in: taken from the side
// file beside the text by the launcher, or made empty in memory on first need.
#include <windows.h>

#include <memory>
#include <string>

#include "objectstore_modules.h"
#include "olecls/oclstorage.h"
#include "store/objectstore.h"
#include "store/storeexcept.h"

namespace {

// Gives a module a storage with a store over it, and keeps two notes per module: why a save is
// refused and where the side file is. A storage comes from a caller or from MakeTextModuleStorage,
// which builds one in memory and passes it through the same attach step. Every entry point treats
// kTempModule and an empty g_modules slot as no module.
const DWORD kMemoryMode = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

}  // namespace

void ObjectStore::AttachModuleStorage(unsigned char m, OCLStorage* storage) {
  // Ownership passes at the call: each throw below also deletes the storage, so a caller must not
  // delete it after a failure.
  std::unique_ptr<OCLStorage> owned(storage);
  ModuleRec* r = m == kTempModule ? nullptr : g_modules[m];
  if (!r || !owned || !owned->is()) throw StoreException("The module has no storage to take.");
  if (r->storage) throw StoreException("The module '" + r->name + "' has a storage already.");
  // Set before the store is made and taken back if that throws, so the record is not left pointing
  // at a deleted storage.
  r->storage = owned.get();
  try {
    r->store = StoreNewModuleStore(m, owned.get());
  } catch (...) {
    r->storage = nullptr;
    throw;
  }
  owned.release();
}

bool ObjectStore::MakeTextModuleStorage(unsigned char m) {
  ModuleRec* r = m == kTempModule ? nullptr : g_modules[m];
  if (!r) return false;
  if (r->storage) return true;
  if (!r->text || !r->saveRefused.empty()) return false;
  DWORD attr = GetFileAttributesA(r->path.c_str());
  // A path with no file yields INVALID_FILE_ATTRIBUTES, which has every bit set and would
  // otherwise pass for read-only.
  if (attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_READONLY)) return false;
  ILockBytes* bytes = nullptr;
  if (FAILED(CreateILockBytesOnHGlobal(nullptr, TRUE, &bytes))) return false;
  OCLStorage* stg = new OCLStorage(bytes, kMemoryMode);
  bytes->Release();  // the storage keeps its own reference
  if (!stg->is()) {
    delete stg;
    return false;
  }
  AttachModuleStorage(m, stg);
  return true;
}

void ObjectStore::RefuseModuleSave(unsigned char m, const std::string& why) {
  if (ModuleRec* r = m == kTempModule ? nullptr : g_modules[m]) r->saveRefused = why;
}

std::string ObjectStore::ModuleSaveRefusal(unsigned char m) {
  ModuleRec* r = m == kTempModule ? nullptr : g_modules[m];
  return r ? r->saveRefused : "";
}

void ObjectStore::SetModuleOleSideFile(unsigned char m, const std::string& path) {
  if (ModuleRec* r = m == kTempModule ? nullptr : g_modules[m]) r->oleSideFile = path;
}

std::string ObjectStore::ModuleOleSideFile(unsigned char m) {
  ModuleRec* r = m == kTempModule ? nullptr : g_modules[m];
  return r ? r->oleSideFile : "";
}
