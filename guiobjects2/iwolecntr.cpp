// The OLE container's control storage: the module table and the per-control storages.
#include "guiobjects2/iwolecntr.h"
#include "iwolecntr_text.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "olecls/oclstorage.h"
#include "olecls/oclstream.h"
#include "store/interobj.h"
#include "store/objectstore.h"
#include "store/storeexcept.h"
#include "utils/xexception.h"

namespace {

// Keeps a static table with one entry per registered module, and in each module's control store
// one numbered storage per OLE control. A module is entered by newModule or attachModule before
// its controls can use it; addControl then hands out numbers, getControlStg reopens a storage and
// rmControlIn deletes it. The count grows in memory and reaches the file only through writeModule.
// Storages and monikers handed to a control carry a reference that the receiver must release.
const char kSourceName[] = "OLEBASE";
const char kControlStore[] = "OleControlStore";
const char kCountStream[] = "NumberOfOleControls";
// Stands for controls that belong to no module: addControl gives them a temporary file, and
// lookups by module find nothing.
const unsigned char kTempModule = 254;

// The line is a fixed number passed by the caller, not the compiler's own, so moving code does not
// change the message.
void Check(bool ok, const char* condition, int line) {
  if (!ok) utilsAssert(condition, kSourceName, line);
}

// The module storage's path for messages ("" when it has none).
std::string PathOf(OCLStorage& storage) {
  // The path is an array the caller must free, so it is held until the string has been copied.
  std::unique_ptr<char[]> path(storage.GetStoragePath());
  return path ? path.get() : "";
}

[[noreturn]] void OpenFailed(OCLStorage& storage, const char* why) {
  std::string path = PathOf(storage);
  if (path.empty()) throw ModuleOpenFailed(why);
  throw ModuleOpenFailed(path.c_str(), why);
}

}  // namespace

// Returns a zero-filled buffer of limit + 1 characters, so the result is terminated in every case;
// null and empty input give an empty string. With limit 3, "abcd" needs five places but has four,
// the first conversion fails, and the second keeps "abc".
std::vector<wchar_t> OleCntrWide(const char* s, size_t limit) {
  std::vector<wchar_t> w(limit + 1, 0);
  if (s && *s && !MultiByteToWideChar(CP_ACP, 0, s, -1, w.data(), int(w.size()))) {
    // Longer than the limit: keep what fits.
    size_t n = strnlen(s, limit);
    MultiByteToWideChar(CP_ACP, 0, s, int(n), w.data(), int(limit));
    w[limit] = 0;
  }
  return w;
}

// The first conversion needs room for the terminator within limit bytes. With limit 4, "abcd"
// needs five, so the fallback converts the four characters alone and the last byte of the buffer
// ends them.
std::string OleCntrNarrow(LPCOLESTR w, size_t limit) {
  if (!w) return "";
  std::vector<char> b(limit + 1, 0);
  if (!WideCharToMultiByte(CP_ACP, 0, w, -1, b.data(), int(limit), nullptr, nullptr)) {
    // Counted by hand so that no more than limit characters are looked at.
    size_t n = 0;
    while (n < limit && w[n]) ++n;
    WideCharToMultiByte(CP_ACP, 0, w, int(n), b.data(), int(limit), nullptr, nullptr);
  }
  b[limit] = 0;
  // The string is built up to the first zero, which drops the unused rest of the buffer.
  return b.data();
}

struct IWOleCntr::ModuleEntry {
  // The highest number given out, not the number of live controls: deleting a control does not
  // lower it, so its number is not given out again by this entry.
  unsigned long count = 0;
  OCLStorage* store = nullptr;  // "OleControlStore"; null when it could not exist
  IMoniker* moniker = nullptr;  // one reference

  // The entry owns both members, so freeing it closes the control store and drops the moniker.
  ~ModuleEntry() {
    if (moniker) moniker->Release();
    delete store;
  }
};

// A null slot means that the module is not registered.
IWOleCntr::ModuleEntry* IWOleCntr::moduleTable[MAX_MODULES] = {};

// Lower-case hexadecimal without a prefix, so control 26 has the storage "1a". The cast to 32 bits
// keeps a name to eight digits at most, well within the buffer.
void IWOleCntr::StorageName(long n, char (&name)[16]) {
  std::snprintf(name, sizeof name, "%lx", static_cast<unsigned long>(static_cast<uint32_t>(n)));
}

// --- the module table ---------------------------------------------------------------------

void IWOleCntr::newModule(unsigned char m, OCLStorage& moduleStorage) {
  Check(m < MAX_MODULES, "m<MAX_MODULES", 23);
  Check(!moduleTable[m], "!moduleTable[m]", 24);
  Check(moduleStorage.is(), "moduleStorage", 25);
  // Entry and store stay in local owners until the end, so an exception on the way frees them and
  // leaves the slot empty.
  std::unique_ptr<ModuleEntry> entry(new ModuleEntry);
  bool readOnly = !moduleStorage.isWritable();
  std::unique_ptr<OCLStorage> store(new OCLStorage(moduleStorage.storage(), kControlStore, 1, kStorageMode));
  if (!store->is()) {
    // A read-only module that never had OLE controls: they find no storage.
    if (!(readOnly && store->result() == STG_E_FILENOTFOUND))
      OleException::Check(FAILED(store->result()) ? store->result() : E_FAIL, kControlStore);
    // The module is still registered, but without a store: controls asking for a storage get none
    // and writeModule does nothing.
    store.reset();
  }
  if (store) {
    // The stream holds a four-byte revision followed by a four-byte count. If it is missing or
    // empty the count stays 0.
    OCLStream count(store->storage(), kCountStream, 1, kStorageMode);
    if (count.is() && count.size() != 0) {
      // The size is tested in two steps so that the revision is judged first. Six bytes with a
      // wrong revision report the revision, and six bytes with the right one report a damaged
      // count.
      if (count.size() < 4) OpenFailed(moduleStorage, "The OLE control count is damaged.");
      ULONG revision = 0;
      count.read(&revision);
      if (revision != kRevision) OpenFailed(moduleStorage, "OLE storage revision error");
      if (count.size() < 8) OpenFailed(moduleStorage, "The OLE control count is damaged.");
      ULONG n = 0;
      count.read(&n);
      entry->count = n;
    } else if (!count.is() && count.result() != STG_E_FILENOTFOUND) {
      OleException::Check(FAILED(count.result()) ? count.result() : E_FAIL, kCountStream);
    }
  }
  entry->store = store.release();
  moduleTable[m] = entry.release();
}

// Writes the same two values that newModule reads, from the start of the stream, so the old ones
// are overwritten in place.
void IWOleCntr::writeModule(unsigned char m) {
  Check(m < MAX_MODULES, "m<MAX_MODULES", 38);
  Check(moduleTable[m] != nullptr, "moduleTable[m]", 39);
  ModuleEntry& entry = *moduleTable[m];
  if (!entry.store) return;
  OCLStream count(entry.store->storage(), kCountStream, 1, kStorageMode);
  if (!count.is()) OleException::Check(FAILED(count.result()) ? count.result() : E_FAIL, kCountStream);
  count.seekTo(0);
  count.write(static_cast<ULONG>(kRevision));
  count.write(static_cast<ULONG>(entry.count));
}

void IWOleCntr::delModule(unsigned char m) {
  Check(m < MAX_MODULES, "m<MAX_MODULES", 30);
  Check(moduleTable[m] != nullptr, "moduleTable[m]", 31);
  delete moduleTable[m];
  moduleTable[m] = nullptr;
}

IMoniker* IWOleCntr::renameModule(unsigned char m, const char* path) {
  Check(m < MAX_MODULES, "m<MAX_MODULES", 45);
  Check(moduleTable[m] != nullptr, "moduleTable[m]", 46);
  std::vector<wchar_t> wide = OleCntrWide(path, 1024);
  IMoniker* moniker = nullptr;
  // The new moniker is made before the old one is released, so a failure leaves the entry as it
  // was.
  HRESULT hr = CreateFileMoniker(wide.data(), &moniker);
  if (SUCCEEDED(hr) && !moniker) hr = E_FAIL;
  OleException::Check(hr, nullptr);
  ModuleEntry& entry = *moduleTable[m];
  if (entry.moniker) entry.moniker->Release();
  entry.moniker = moniker;
  // This is the entry's own reference, not an extra one; getFileMoniker, by contrast, adds one for
  // its caller.
  return moniker;
}

bool IWOleCntr::hasModule(unsigned char m) { return m < MAX_MODULES && moduleTable[m] != nullptr; }

IWOleCntr::ModuleEntry* IWOleCntr::moduleEntry(unsigned char m) {
  return m < MAX_MODULES ? moduleTable[m] : nullptr;
}

unsigned long IWOleCntr::controlCount(unsigned char m) { return hasModule(m) ? moduleTable[m]->count : 0; }

bool IWOleCntr::hasControlStore(unsigned char m) { return hasModule(m) && moduleTable[m]->store != nullptr; }

// Takes the entry out without freeing it. The caller owns it until it goes back through
// attachModule or is given to freeModule.
IWOleCntr::ModuleEntry* IWOleCntr::detachModule(unsigned char m) {
  if (!hasModule(m)) return nullptr;
  ModuleEntry* entry = moduleTable[m];
  moduleTable[m] = nullptr;
  return entry;
}

// Ownership passes to the table, and the slot must be empty or the entry already there would be
// lost.
void IWOleCntr::attachModule(unsigned char m, ModuleEntry* entry) {
  Check(m < MAX_MODULES, "m<MAX_MODULES", 50);
  Check(!moduleTable[m], "!moduleTable[m]", 51);
  moduleTable[m] = entry;
}

void IWOleCntr::freeModule(ModuleEntry* entry) { delete entry; }

unsigned long IWOleCntr::entryCount(const ModuleEntry* entry) { return entry ? entry->count : 0; }

// Only ever raises: with a count of 5, a call with 3 changes nothing and a call with 9 makes the
// next control number 10.
void IWOleCntr::raiseCount(unsigned char m, unsigned long count) {
  if (hasModule(m) && moduleTable[m]->count < count) moduleTable[m]->count = count;
}

// --- a control's storage ---

std::string IWOleCntr::NoStorageReason(unsigned char m) {
  if (m == ObjectStore::kTempModule) return "the control belongs to no module";
  const char* name = ObjectStore::ModuleName(m);
  std::string module = name ? name : "";
  // A registered module without a control store was opened read-only; a text module
  // gets its store on first need unless its text is read-only or its side file unread.
  std::string refused = ObjectStore::ModuleSaveRefusal(m);
  // A refusal stated by the store comes first, as it is more exact than the two general reasons.
  std::string why = !refused.empty()                                   ? refused
                    : hasModule(m) || ObjectStore::ModuleIsText(m) ? "it is read-only"
                                                                   : "it keeps no OLE objects";
  return "the module '" + module + "' has no storage for OLE objects: " + why;
}

// Null for a control in the temporary module or in an unregistered one; a control without a store
// object is an assertion failure.
IWOleCntr::ModuleEntry* IWOleCntr::controlModule(int line) const {
  Check(controlObject() != nullptr, "storeObj()", line);
  unsigned char m = controlObject()->module();
  if (m == kTempModule || !hasModule(m)) return nullptr;
  return moduleTable[m];
}

unsigned char IWOleCntr::controlModuleNumber() const {
  return controlObject() ? controlObject()->module() : kTempModule;
}

// Returns the new control number, or kTemporaryStorage or kNoStorage. On success the caller owns
// the reference in out; a storage that cannot be opened throws.
long IWOleCntr::addControl(IStorage** out, unsigned char m) {
  Check(out != nullptr, "out", 60);
  *out = nullptr;
  if (m == kTempModule) {
    // The wrapper lets its reference go: the file lives while the caller holds *out.
    OCLStorage temporary(nullptr, 1, kStorageMode);
    if (!temporary.is()) return kNoStorage;
    *out = temporary.storage();
    (*out)->AddRef();
    return kTemporaryStorage;
  }
  // A text module has no storage until one of its controls needs it.
  if (!hasModule(m) && ObjectStore::ModuleIsText(m)) ObjectStore::MakeTextModuleStorage(m);
  // Looked up afresh, since the call above may just have registered the module.
  if (!hasModule(m) || !moduleTable[m]->store) return kNoStorage;
  ModuleEntry& entry = *moduleTable[m];
  // Numbers start at 1, which lets the other methods take zero and below as no storage. A count of
  // 4 gives control 5.
  long n = static_cast<long>(entry.count + 1);
  char name[16];
  StorageName(n, name);
  OCLStorage control(entry.store->storage(), name, 1, kStorageMode);
  if (!control.is()) OleException::Check(FAILED(control.result()) ? control.result() : E_FAIL, name);
  *out = control.storage();
  (*out)->AddRef();
  // Raised only once the storage is open, so a failed attempt uses up no number.
  entry.count = static_cast<unsigned long>(n);
  return n;
}

void IWOleCntr::rmControl(long n) {
  Check(controlObject() != nullptr, "storeObj()", 73);
  rmControlIn(controlObject()->module(), n);
}

// Takes the module explicitly because a control that is moving has already left the one that holds
// its old storage. The callers release their own reference to the storage first.
void IWOleCntr::rmControlIn(unsigned char m, long n) {
  ModuleEntry* entry = m == kTempModule || !hasModule(m) ? nullptr : moduleTable[m];
  if (!entry || !entry->store || n <= 0) return;
  char name[16];
  StorageName(n, name);
  std::vector<wchar_t> wide = OleCntrWide(name, sizeof name);
  OleException::Check(entry->store->storage()->DestroyElement(wide.data()), name);
}

IStorage* IWOleCntr::getControlStg(long n) {
  ModuleEntry* entry = controlModule(85);
  if (!entry || !entry->store || n <= 0) return nullptr;
  char name[16];
  StorageName(n, name);
  OCLStorage control(entry->store->storage(), name, 1, kStorageMode);
  if (!control.is()) OleException::Check(FAILED(control.result()) ? control.result() : E_FAIL, name);
  IStorage* stg = control.storage();
  // The wrapper drops its reference on return, so the caller needs one of its own.
  stg->AddRef();
  return stg;
}

IMoniker* IWOleCntr::getFileMoniker() {
  ModuleEntry* entry = controlModule(96);
  if (!entry || !entry->moniker) return nullptr;
  entry->moniker->AddRef();
  return entry->moniker;
}
