// Module files: saving a module's objects into a compound file and loading them back.
//
// Per object stream: UCHAR embedded, name, UCHAR kind, UCHAR flags, progId, DLL name
// (pass 1); parent reference, own fields (count, tagged), event definitions (count,
// name, kind, parameters, flag) (pass 2); own cells (count, field name, cell), own
// arrays (count, field name, elements), embedded children (count, slot index, name of
// the holding field or null) (pass 3); UCHAR has-native and the native's persist-stream
// block (pass 4).
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>

#include "interobj_util.h"
#include "objectstore_modules.h"
#include "olecls/cfbcheck.h"
#include "olecls/oclstorage.h"
#include "olecls/oclstream.h"
#include "store/field.h"
#include "store/enum.h"
#include "store/field_array.h"
#include "store/iinterobj.h"
#include "store/interobj.h"
#include "store/objectstore.h"
#include "store/objectstore_modulefile.h"
#include "store/signature.h"
#include "store/storeapp.h"
#include "store/storeexcept.h"
#include "store/valuecell.h"
#include "store/valuecell_stream.h"
#include "utils/strutil.h"

namespace {

const char kMagic[4] = {'O', 'V', 'M', 'D'};
const ULONG kFormat = 1;
const DWORD kStreamMode = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
const UCHAR kSavedFlags =
    InterObjRep::kFlagPrototype | InterObjRep::kFlagClone | InterObjRep::kFlagEditorMark;

unsigned char g_saving = ObjectStore::kAllModules;
int g_loading = 0;
// Test seam (StoreFailModuleWrites): the error every write of a module's bytes beside
// its target fails with, 0 for none.
DWORD g_failWrites = 0;

std::string StreamName(size_t index) { return "O" + std::to_string(index); }

struct SavingScope {
  unsigned char prev;
  explicit SavingScope(unsigned char m) : prev(g_saving) { g_saving = m; }
  ~SavingScope() { g_saving = prev; }
};

struct LoadingScope {
  LoadingScope() { ++g_loading; }
  ~LoadingScope() { --g_loading; }
};

void WriteObject(InterObjRep* obj, OCLStream& s) {
  s.write((UCHAR)(obj->embeddedIn() ? 1 : 0));
  s.write(obj->name());
  s.write((UCHAR)obj->kind());
  s.write((UCHAR)(obj->flags() & kSavedFlags));
  s.write(obj->progId());
  s.write(obj->getDefiningDLL() && obj->progId()[0] ? obj->getDefiningDLL() : "");
  FaultpStreamWrite(obj->parent(), tIndirectReference, s);

  SignatureRep* sig = obj->signature();
  ULONG nf = 0;
  for (int i = 0; i < sig->fieldCount(); ++i)
    if (sig->field(i)->streamTag()) ++nf;
  s.write(nf);
  for (int i = 0; i < sig->fieldCount(); ++i)
    if (sig->field(i)->streamTag()) Field::WriteField(*sig->field(i), s);
  s.write((ULONG)sig->eventCount());
  for (int i = 0; i < sig->eventCount(); ++i) {
    EventDef* e = sig->eventDef(i);
    s.write(e->name());
    s.write((ULONG)e->kind());
    s.write(e->paramText());
    s.write((ULONG)e->flag());
  }

  std::vector<std::pair<const Field*, const ValueCell*>> cells;
  std::vector<std::pair<const Field*, const ArrayData*>> arrays;
  for (InterObjRep* o = obj; o; o = o->parent())
    for (SignatureRep* sg = o->signature(); sg; sg = sg->getCompBase())
      for (int i = 0; i < sg->fieldCount(); ++i) {
        Field* f = sg->field(i);
        if (!f->isData() || f->isCompiled()) continue;
        if (f->isArrayData()) {
          if (const ArrayData* a = obj->ownArray(static_cast<ArrayField*>(f))) arrays.push_back({f, a});
        } else if (const ValueCell* c = obj->ownCell(static_cast<DataField*>(f))) {
          cells.push_back({f, c});
        }
      }
  s.write((ULONG)cells.size());
  for (auto& c : cells) {
    s.write(c.first->name());
    WriteCell(s, *c.second);
  }
  s.write((ULONG)arrays.size());
  for (auto& a : arrays) {
    s.write(a.first->name());
    a.second->write(s);
  }
  s.write((ULONG)obj->numEmbeds());
  for (int i = 0; i < obj->numEmbeds(); ++i) {
    InterObjRep* e = obj->embed(i);
    s.write((ULONG)e->objectIndex());
    s.write(e->containingField() ? e->containingField()->name() : nullptr);
  }

  IInterObj* n = obj->ROCDataPtr(0);
  s.write((UCHAR)(n ? 1 : 0));
  if (n) {
    n->PO_Save(s.stream(), 1);  // failures stay exceptions
  }
}

}  // namespace

unsigned char ObjectStore::SavingModule() { return g_saving; }
void StoreFailModuleWrites(DWORD error) { g_failWrites = error; }
bool StoreLoadingModule() { return g_loading > 0; }

int StoreWriteModule(unsigned char m, OCLStorage* stg) {
  ModuleRec* r = StoreModule(m);
  if (!r || !stg || !stg->is()) return 0;
  SavingScope saving(m);
  {
    OCLStream head(stg->storage(), "Module", 1, kStreamMode);
    if (!head.is()) throw OleException(head.result(), "the stream 'Module'");
    head.size(0);
    head.write(kMagic, 4);
    head.write(kFormat);
    head.write(r->name.c_str());
    std::vector<EnumRep*> enums;
    for (int i = 0; i < EnumRep::Count(); ++i)
      if (EnumRep::At(i)->module() == m) enums.push_back(EnumRep::At(i));
    head.write((ULONG)enums.size());
    for (EnumRep* e : enums) {
      head.write(e->name());
      head.write((ULONG)e->kind());
      head.write((ULONG)e->entries().entries());
      for (int k = 0; k < e->entries().entries(); ++k) {
        head.write(e->entries().at(k).text.c_str());
        head.write((ULONG)e->entries().at(k).value);
      }
    }
    head.write((ULONG)r->slots.size());
    for (size_t i = 0; i < r->slots.size(); ++i) head.write(r->slots[i] ? StreamName(i).c_str() : nullptr);
  }
  for (size_t i = 0; i < r->slots.size(); ++i) {
    InterObjRep* obj = r->slots[i];
    if (!obj) continue;
    OCLStream s(stg->storage(), StreamName(i).c_str(), 1, kStreamMode);
    if (!s.is()) throw OleException(s.result(), ("the stream '" + StreamName(i) + "'").c_str());
    s.size(0);
    WriteObject(obj, s);
  }
  HRESULT hr = stg->storage()->Commit(STGC_DEFAULT);
  if (FAILED(hr)) throw OleException(hr, r->path.c_str());
  r->dirty = false;
  r->edited = false;
  for (InterObjRep* o : r->slots)
    if (o) o->setFlag(InterObjRep::kFlagDirty, false);
  return 1;
}

namespace {

// A failed assertion: a program error, which stays one instead of becoming a message.
bool IsProgramError(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const XAssert&) {
    return true;
  } catch (...) {
    return false;
  }
}

// The reason an exception of any type gives, for a message that also names the file.
std::string ReasonOf(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const XException& x) {
    return x.what();
  } catch (const std::bad_alloc&) {
    return "There is not enough memory.";
  } catch (const std::exception& x) {
    return x.what();
  } catch (...) {
    return "An unexpected error stopped it.";
  }
}

std::string OleReason(HRESULT hr) {
  const char* t = OleResult::Text(hr);
  char code[16];
  snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(hr));
  return std::string(t ? t : "OLE error") + " (" + code + ")";
}

// The folder part of path ("." when it has none).
std::string FolderOf(const std::string& path) {
  size_t cut = path.find_last_of("\\/");
  if (cut == std::string::npos) return ".";
  if (cut == 0 || (cut == 2 && path[1] == ':')) return path.substr(0, cut + 1);
  return path.substr(0, cut);
}

// Refuses a target that cannot be written, before anything is written.
void CheckSaveTarget(const std::string& target) {
  DWORD folder = GetFileAttributesA(FolderOf(target).c_str());
  if (folder == INVALID_FILE_ATTRIBUTES || !(folder & FILE_ATTRIBUTE_DIRECTORY))
    throw ModuleSaveFailed(target.c_str(), "The folder does not exist.");
  DWORD attr = GetFileAttributesA(target.c_str());
  if (attr == INVALID_FILE_ATTRIBUTES) return;
  if (attr & FILE_ATTRIBUTE_DIRECTORY) throw ModuleSaveFailed(target.c_str(), "A folder has that name.");
  // Checked here: the file system does not refuse everyone (an administrator may write).
  if (attr & FILE_ATTRIBUTE_READONLY) throw ModuleSaveFailed(target.c_str(), "The file is read-only.");
}

// A failure to make or write a file beside the target, said as the user can act on it.
[[noreturn]] void ThrowBesideError(DWORD e, const char* doing) {
  if (e == ERROR_ACCESS_DENIED || e == ERROR_WRITE_PROTECT)
    throw StoreException("The folder cannot be written (it or its disk may be read-only).");
  if (e == ERROR_DISK_FULL || e == ERROR_HANDLE_DISK_FULL)
    throw StoreException("There is not enough space on the disk.");
  ThrowSystemError(e, doing);
}

// Writes the compound file held in bytes into a new temporary file in target's folder,
// after checking the disk has room for it; answers the file's name. The file is gone
// again when anything fails.
std::string WriteBesideTarget(const std::string& target, ILockBytes* bytes) {
  STATSTG st = {};
  HRESULT hr = bytes->Stat(&st, STATFLAG_NONAME);
  if (FAILED(hr)) throw OleException(hr, "measuring the module");
  const uint64_t size = st.cbSize.QuadPart;
  const std::string folder = FolderOf(target);
  HGLOBAL mem = nullptr;
  hr = GetHGlobalFromILockBytes(bytes, &mem);
  if (FAILED(hr)) throw OleException(hr, "reading the module");
  // The temporary file first: a read-only disk says so, whatever space it reports. (The
  // name may come back even when the file could not be made: opening it tells.)
  char temp[MAX_PATH];
  if (!GetTempFileNameA(folder.c_str(), "ovm", 0, temp))
    ThrowBesideError(GetLastError(), "making a temporary file beside it");
  HANDLE file = CreateFileA(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD e = GetLastError();
    DeleteFileA(temp);
    ThrowBesideError(e, "opening the temporary file");
  }
  ULARGE_INTEGER avail = {};
  if (GetDiskFreeSpaceExA(folder.c_str(), &avail, nullptr, nullptr) && avail.QuadPart < size) {
    CloseHandle(file);
    DeleteFileA(temp);
    throw StoreException("There is not enough space on the disk: the module needs " +
                         std::to_string((size + 1023) / 1024) + " KB, " +
                         std::to_string(avail.QuadPart / 1024) + " KB are free.");
  }
  const char* data = static_cast<const char*>(GlobalLock(mem));
  DWORD error = data || size == 0 ? 0 : GetLastError();
  uint64_t done = 0;
  bool shortWrite = false;
  while (!error && !shortWrite && done < size) {
    const DWORD chunk = (DWORD)std::min<uint64_t>(size - done, 1u << 20);
    DWORD wrote = 0;
    if (g_failWrites) {
      error = g_failWrites;  // as a disk filled by another program since the check
      break;
    }
    // A write that succeeds with fewer bytes (a limit on file size) sets no error code:
    // the last one is stale.
    if (!WriteFile(file, data + done, chunk, &wrote, nullptr))
      error = GetLastError();
    else
      shortWrite = wrote < chunk;
    done += wrote;
  }
  if (data) GlobalUnlock(mem);
  if (!error && !shortWrite && !FlushFileBuffers(file)) error = GetLastError();
  if (!CloseHandle(file) && !error && !shortWrite) error = GetLastError();
  if (error || shortWrite) DeleteFileA(temp);
  if (shortWrite)
    throw StoreException("The temporary file was written short: only " + std::to_string(done) + " of " +
                         std::to_string(size) +
                         " bytes reached the disk (it may be full, or files of that size may not be allowed).");
  if (error) ThrowBesideError(error, "writing the temporary file");
  return temp;
}

}  // namespace

std::string ObjectStore::WriteElementBeside(const std::string& target, OCLStorage& root, const char* element) {
  ILockBytes* bytes = nullptr;
  HRESULT hr = CreateILockBytesOnHGlobal(nullptr, TRUE, &bytes);
  if (FAILED(hr)) throw OleException(hr, target.c_str());
  std::unique_ptr<OCLStorage> copy(new OCLStorage(bytes, kStreamMode));
  try {
    if (!copy->is()) throw OleException(copy->result(), target.c_str());
    // The whole root is copied but for its other elements (the platform may not copy a
    // single element, and the element is open exclusively by its users).
    std::vector<wchar_t> name(strlen(element) + 1);
    MultiByteToWideChar(CP_ACP, 0, element, -1, name.data(), int(name.size()));
    std::vector<std::wstring> others;
    IEnumSTATSTG* e = nullptr;
    hr = root.storage()->EnumElements(0, nullptr, 0, &e);
    if (FAILED(hr)) throw OleException(hr, element);
    STATSTG st;
    while (e->Next(1, &st, nullptr) == S_OK) {
      if (lstrcmpiW(st.pwcsName, name.data()) != 0) others.push_back(st.pwcsName);
      CoTaskMemFree(st.pwcsName);
    }
    e->Release();
    std::vector<OLECHAR*> exclude;
    for (std::wstring& o : others) exclude.push_back(&o[0]);
    exclude.push_back(nullptr);
    hr = root.storage()->CopyTo(0, nullptr, others.empty() ? nullptr : exclude.data(), copy->storage());
    if (FAILED(hr)) throw OleException(hr, element);
    copy.reset();  // the compound file is complete in memory
    std::string temp = WriteBesideTarget(target, bytes);
    bytes->Release();
    return temp;
  } catch (...) {
    copy.reset();
    bytes->Release();
    throw;
  }
}

// A module read from a text object file is written back as text, through the
// application (the parser library's writer: the file changes only when the whole text
// was written). One read only in part is refused: its file holds more than the module.
static int SaveTextModule(unsigned char m, ModuleRec* r) {
  if (r->partial)
    throw ModuleSaveFailed(r->path.c_str(),
                           "Only part of its text object file was read; save it under another name.");
  if (!r->saveRefused.empty()) throw ModuleSaveFailed(r->path.c_str(), r->saveRefused);
  CheckSaveTarget(r->path);
  StoreApplication* app = StoreApplication::App();
  int written = 0;
  try {
    written = app ? app->WriteTextObjectFile(r->path.c_str(), m) : 0;
  } catch (...) {
    std::exception_ptr failure = std::current_exception();
    if (IsProgramError(failure)) throw;
    throw ModuleSaveFailed(r->path.c_str(), ReasonOf(failure));
  }
  if (!written) throw ModuleSaveFailed(r->path.c_str(), "No text object file writer is available.");
  r->dirty = false;
  r->edited = false;
  for (InterObjRep* o : r->slots)
    if (o) o->setFlag(InterObjRep::kFlagDirty, false);
  return 1;
}

namespace {

// Opens the compound file at path as the module's storage, as a loaded module has it
// (transacted, so that the storage's users write nothing into the file before a save).
void ContinueOnFile(unsigned char m, ModuleRec* r, const std::string& path) {
  OCLStorage* stg = new OCLStorage(path.c_str(), 0, STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_TRANSACTED);
  if (!stg->is()) {
    HRESULT hr = stg->result();
    delete stg;
    throw ModuleOpenFailed(path.c_str(), "It was saved but could not be opened again: " + OleReason(hr));
  }
  r->storage = stg;
  r->store = StoreNewModuleStore(m, stg);
}

}  // namespace

int ObjectStore::SaveModule(unsigned char m, const char* path) {
  ModuleRec* r = StoreModule(m);
  if (!r || m == kTempModule) throw ModuleSaveFailed(("module " + std::to_string(m)).c_str(), "");
  bool own = !path || !*path || StrEqualNoCase(path, r->path.c_str());
  if (own && r->text) return SaveTextModule(m, r);
  // The module's own compound file, open as its storage, is replaced like any other.
  const bool inPlace = own && r->store && r->storage && r->storage->is();
  if (inPlace && !r->storage->isWritable())
    throw ModuleSaveFailed(r->path.c_str(), "The file was opened read-only.");
  std::string target = own ? r->path : path;
  if (target.empty()) throw ModuleSaveFailed(r->name.c_str(), "The module has no file name.");
  CheckSaveTarget(target);
  // The module is built whole as a compound file in memory, written into a new file
  // beside the target with plain file writes, and that file replaces the target only
  // when every byte is on the disk: a full disk or any other failure leaves the old file
  // as it was. (The platform's storage code must never meet a full disk: it may end the
  // process there, leaving a file that no longer loads.) The module then continues on
  // the new file, which takes over what others kept in the old one (the OLE controls'
  // storage).
  ILockBytes* bytes = nullptr;
  HRESULT made = CreateILockBytesOnHGlobal(nullptr, TRUE, &bytes);
  if (FAILED(made)) throw ModuleSaveFailed(target.c_str(), OleReason(made));
  OCLStorage* stg = new OCLStorage(bytes, kStreamMode);
  if (!stg->is()) {
    HRESULT hr = stg->result();
    delete stg;
    bytes->Release();
    throw ModuleSaveFailed(target.c_str(), OleReason(hr));
  }
  ObjectStore* store = nullptr;
  ObjectStore* oldStore = r->store;
  OCLStorage* oldStorage = r->storage;
  std::string oldPath = r->path;
  bool oldDirty = r->dirty;
  std::string temp;
  try {
    if (oldStorage && oldStorage->is()) {
      HRESULT hr = oldStorage->storage()->CopyTo(0, nullptr, nullptr, stg->storage());
      if (FAILED(hr)) throw OleException(hr, "copying the module's storage");
    }
    store = StoreNewModuleStore(m, stg);
    // Writers that reach the module's storage through the record find the new one.
    r->store = store;
    r->storage = stg;
    r->path = target;
    store->writeModule(m);
    r->store = nullptr;
    r->storage = nullptr;
    delete store;
    store = nullptr;
    delete stg;  // the compound file is complete in memory
    stg = nullptr;
    temp = WriteBesideTarget(target, bytes);
    if (inPlace) {
      // The old file is held open by its storage, which lets go of it before the
      // replacement; on failure the module opens the old file again below.
      delete oldStore;
      delete oldStorage;
      oldStore = nullptr;
      oldStorage = nullptr;
    }
    if (!MoveFileExA(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      ThrowSystemError(GetLastError(), "replacing the old file");
    temp.clear();
    bytes->Release();
    bytes = nullptr;
  } catch (...) {
    // Whatever was thrown, of any type: the module goes back to its old file and
    // storage before anything is said, and what the save made is released.
    std::exception_ptr failure = std::current_exception();
    std::string why = ReasonOf(failure);
    r->store = oldStore;
    r->storage = oldStorage;
    r->path = oldPath;
    r->dirty = oldDirty;
    for (InterObjRep* o : r->slots)
      if (o && oldDirty) o->setFlag(InterObjRep::kFlagDirty, true);
    delete store;
    delete stg;
    if (bytes) bytes->Release();
    if (!temp.empty()) DeleteFileA(temp.c_str());
    if (inPlace && !oldStorage) {
      try {
        ContinueOnFile(m, r, oldPath);
      } catch (...) {
        why += " The module's file could not be opened again: " + ReasonOf(std::current_exception());
      }
    }
    if (IsProgramError(failure)) std::rethrow_exception(failure);
    throw ModuleSaveFailed(target.c_str(), why);
  }
  delete oldStore;
  delete oldStorage;
  r->store = nullptr;
  r->storage = nullptr;
  r->path = target;
  // Continue on the new file as a loaded module does.
  ContinueOnFile(m, r, target);
  r->dirty = false;
  r->edited = false;
  // Saved whole under the new name: the module is a compound file from now on.
  r->text = false;
  r->partial = false;
  return 1;
}

void StorePlaceInSlot(InterObjRep* obj, unsigned char m, unsigned index) {
  ModuleRec* r = StoreModule(m);
  if (r->slots.size() <= index) r->slots.resize(index + 1, nullptr);
  if (r->slots[index]) throw ModuleOpenFailed("two objects in one slot");
  obj->ref();
  r->slots[index] = obj;
  obj->setDescriptor(m, index);
  obj->setFlag(InterObjRep::kFlagStatic, true);
}

namespace {

// The smallest stream image of one entry of each counted list: a count read from the
// stream is checked against the bytes left before it sizes or drives anything.
enum MinBytes : ULONG {
  kMinEnum = 12,      // name, kind, entry count
  kMinEnumEntry = 8,  // text, value
  kMinSlot = 4,       // stream name
  kMinField = 12,     // tag, name, flags, type, class
  kMinEvent = 16,     // name, kind, parameters, flag
  kMinCell = 5,       // field name, type byte
  kMinEmbed = 8,      // slot index, field name
};

ULONG ReadCount(OCLStream& s, ULONG bytesEach, const char* what) {
  ULONG n = 0;
  s.read(&n);
  s.checkCount(n, bytesEach, what);
  return n;
}

[[noreturn]] void Damaged(const std::string& what) {
  throw StoreException("Stream data is damaged: " + what);
}

// Reads module m's streams from stg (see the layout at the top); throws on any damage,
// leaving the caller to unload what was made.
void ReadModuleStreams(unsigned char m, OCLStorage* stg) {
  ModuleRec* r = g_modules[m];
  OCLStream head(stg->storage(), "Module", 0, STGM_READ | STGM_SHARE_EXCLUSIVE);
  if (!head.is()) throw StoreException("It is not a module file: it has no stream 'Module'.");
  char magic[4] = {};
  ULONG format = 0;
  head.read(magic, 4);
  head.read(&format);
  if (memcmp(magic, kMagic, 4) != 0) throw StoreException("It is not a module file.");
  if (format != kFormat)
    throw StoreException("Its format " + std::to_string(format) + " is not known to this version.");
  std::string modName = StoreReadText(head);
  if (!modName.empty()) r->name = modName;
  ULONG nenums = ReadCount(head, kMinEnum, "an enumeration count");
  for (ULONG i = 0; i < nenums; ++i) {
    std::string en = StoreReadText(head);
    ULONG kind = 0;
    head.read(&kind);
    ULONG entries = ReadCount(head, kMinEnumEntry, "an enumeration's entry count");
    EnumRep* e = EnumRep::find(en.c_str()) ? nullptr : new EnumRep(en.c_str(), (int)kind);
    for (ULONG k = 0; k < entries; ++k) {
      std::string text = StoreReadText(head);
      ULONG value = 0;
      head.read(&value);
      if (e) e->addEntry(text.c_str(), (int32_t)value);
    }
  }
  ULONG count = ReadCount(head, kMinSlot, "the slot count");
  std::vector<std::unique_ptr<OCLStream>> streams(count);
  std::vector<InterObjRep*> objs(count, nullptr);
  // Pass 1: the objects, so that references between them resolve.
  for (ULONG i = 0; i < count; ++i) {
    std::string sn = StoreReadText(head);
    if (sn.empty()) continue;
    streams[i].reset(new OCLStream(stg->storage(), sn.c_str(), 0, STGM_READ | STGM_SHARE_EXCLUSIVE));
    OCLStream& s = *streams[i];
    if (!s.is()) Damaged("the object stream '" + sn + "' is missing.");
    UCHAR emb = 0, kind = 0, flags = 0;
    s.read(&emb);
    std::string on = StoreReadText(s);
    s.read(&kind);
    s.read(&flags);
    std::string prog = StoreReadText(s), dll = StoreReadText(s);
    // What the writer never writes: marks, kinds and flags of another program or damage.
    if (emb > 1) Damaged("the object '" + on + "' has an embedding mark of " + std::to_string(emb) + ".");
    if (kind > InterObjRep::kKindEmbedded)
      Damaged("the object '" + on + "' is of the unknown kind " + std::to_string(kind) + ".");
    if (flags & ~kSavedFlags) Damaged("the object '" + on + "' has unknown flags (" + std::to_string(flags) + ").");
    InterObjRep* obj = new InterObjRep(nullptr, on.c_str(), m);
    obj->ref();
    obj->setKind(kind);
    obj->setFlag(flags, true);
    obj->setProgId(prog.c_str(), dll.empty() ? nullptr : dll.c_str());
    try {
      StorePlaceInSlot(obj, m, i);
    } catch (...) {
      obj->unref();
      throw;
    }
    obj->unref();
    objs[i] = obj;
    if (!emb && obj->hasName()) ObjectStore::registerTopLevel(obj);
  }
  // Pass 2: parents, fields and events.
  for (ULONG i = 0; i < count; ++i) {
    if (!objs[i]) continue;
    OCLStream& s = *streams[i];
    InterObjRep* obj = objs[i];
    InterObjRep* parent = nullptr;
    unsigned char kind = 0;
    FaultpStreamRead(s, m, parent, kind);
    obj->setParent(parent);  // refuses a chain that returns to obj
    ULONG nf = ReadCount(s, kMinField, "a field count");
    for (ULONG k = 0; k < nf; ++k) {
      std::unique_ptr<Field> f(Field::ReadField(s));
      obj->signature()->addField(f.release(), nullptr, 0);
    }
    ULONG ne = ReadCount(s, kMinEvent, "an event count");
    for (ULONG k = 0; k < ne; ++k) {
      std::string en = StoreReadText(s);
      ULONG ek = 0, flag = 0;
      s.read(&ek);
      std::string ep = StoreReadText(s);
      s.read(&flag);
      obj->signature()->addEventDef(new EventDef(en.c_str(), (int)ek, ep.c_str(), (int)flag));
    }
  }
  // Pass 3: values and embedding.
  for (ULONG i = 0; i < count; ++i) {
    if (!objs[i]) continue;
    OCLStream& s = *streams[i];
    InterObjRep* obj = objs[i];
    ULONG nc = ReadCount(s, kMinCell, "a value count");
    for (ULONG k = 0; k < nc; ++k) {
      std::string fn = StoreReadText(s);
      ValueCellVar c;
      ReadCell(s, c.c, m);
      Field* f = obj->findField(fn.c_str());
      if (f && f->isData() && !f->isArrayData()) obj->makeOwnCell(static_cast<DataField*>(f)).copyFrom(c.c);
    }
    ULONG na = ReadCount(s, kMinCell, "an array count");
    for (ULONG k = 0; k < na; ++k) {
      std::string fn = StoreReadText(s);
      Field* f = obj->findField(fn.c_str());
      std::unique_ptr<ArrayData> a(NewArrayData(f && f->isArrayData() ? f->typeCode() : 0));
      a->read(s, m);
      if (f && f->isArrayData()) obj->setOwnArray(static_cast<ArrayField*>(f), a.release());
    }
    ULONG nemb = ReadCount(s, kMinEmbed, "an embedded object count");
    for (ULONG k = 0; k < nemb; ++k) {
      ULONG index = 0;
      s.read(&index);
      std::string fn = StoreReadText(s);
      InterObjRep* child = index < count ? objs[index] : nullptr;
      if (!child) Damaged("an embedded object names slot " + std::to_string(index) + ", which is empty.");
      if (child->embeddedIn() && child->embeddedIn() != obj)
        Damaged(std::string("the object '") + child->name() + "' is embedded twice.");
      obj->addEmbed(child, fn.empty() ? nullptr : obj->findField(fn.c_str()));  // refuses cycles
    }
  }
  // Pass 4: native objects, made by their classes and loaded from their blocks.
  for (ULONG i = 0; i < count; ++i) {
    if (!objs[i]) continue;
    OCLStream& s = *streams[i];
    InterObjRep* obj = objs[i];
    UCHAR hasNative = 0;
    s.read(&hasNative);
    if (!hasNative) continue;
    IInterObj* n = ObjectStore::CreateNative(obj);
    if (!n) throw ObjectLoadFailed(obj->progId()[0] ? obj->progId() : obj->name());
    obj->attachNative(n);
    if (obj->isPrototype() && !obj->signature()->isCompFieldsDefined()) {
      if (obj->parent() && obj->parent()->ROCDataPtr(0)) obj->signature()->makeCompBase();
      try {
        n->PO_DefineFields(*obj->signature());
      } catch (StoreException& e) {
        StoreApplication::HandleException(e);
      }
      obj->signature()->setCompFieldsDefined(true);
    }
    n->PO_Load(s.stream());
  }
  for (ULONG i = 0; i < count; ++i)
    if (objs[i] && objs[i]->ROCDataPtr(0)) objs[i]->ROCDataPtr(0)->attach(m);
}

// How a file that is not a compound file begins, read as a text object file.
enum class TextStart {
  kBlank,       // nothing but blanks and line ends (or nothing at all)
  kTextObject,  // text: the reader makes a module of it or names the line where it stops
  kForeign,     // not text: an image, an archive, a program, UTF-16...
  kUnread,      // it could not be read here; the reader says why
};

bool IsBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Bytes that no text object file holds: NULs and the other control characters but for
// tab, line and form feeds, carriage return and the old end-of-file mark (Ctrl+Z).
bool IsBinaryByte(unsigned char c) {
  if (c == 0x7F) return true;
  if (c >= 0x20) return false;
  return c != '\t' && c != '\n' && c != '\v' && c != '\f' && c != '\r' && c != 0x1A;
}

// Where a byte of a text stands: Basic keeps any byte inside a string literal or a
// comment (after ' or the word Rem), so the control bytes there are text; only those
// elsewhere are stray.
class TextPlace {
 public:
  // Takes the next byte: true when it is a control byte outside a literal and a comment.
  bool stray(unsigned char c) {
    const bool wordChar =
        c >= 0x80 || (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || c == '_';
    if (c == '\n') {
      literal_ = comment_ = false;  // both end at the line's end
    } else if (literal_) {
      literal_ = c != '"';  // a doubled quote closes and opens again
    } else if (!comment_) {
      comment_ = c == '\'' || (!wordChar && word_ == 3 && rem_);
      literal_ = !comment_ && c == '"';
    }
    if (!wordChar) {
      word_ = 0;
    } else if (word_ < 4) {
      static const char kRem[] = "rem";
      rem_ = (word_ == 0 || rem_) && word_ < 3 && (c | 0x20) == kRem[word_];
      ++word_;
    }
    return !literal_ && !comment_ && IsBinaryByte(c);
  }

 private:
  bool literal_ = false, comment_ = false;
  int word_ = 0;      // letters of the current word read so far (up to 4)
  bool rem_ = false;  // and they begin "rem"
};

// A text object file is plain text in the system's code page. A file that is not (a
// UTF-16 byte order mark, a NUL or many other control bytes outside literals and comments
// in its first block: pictures, archives, programs and UTF-16 text all have them) is no
// module: it is refused before the reader makes anything of it (a picture would otherwise
// be read as a text full of errors). Any text goes to the reader, which names the line
// where it stops, the first one too, and the stray byte that a damaged text may hold.
TextStart ClassifyTextStart(const char* path) {
  HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return TextStart::kUnread;
  TextStart kind = TextStart::kBlank;
  unsigned char buf[4096];
  DWORD got = 0;
  bool first = true;
  // The block where the first character that is not blank stands is looked at whole;
  // the blocks before it are all blank.
  while (kind == TextStart::kBlank && ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0) {
    // A UTF-16 byte order mark, or the start of a compound file's signature (a damaged
    // or cut one).
    if (first && got >= 2 && ((buf[0] == 0xFF && buf[1] == 0xFE) || (buf[0] == 0xFE && buf[1] == 0xFF))) {
      kind = TextStart::kForeign;
      break;
    }
    if (first && got >= 4 && std::memcmp(buf, "\xD0\xCF\x11\xE0", 4) == 0) {
      kind = TextStart::kForeign;
      break;
    }
    // A UTF-8 byte-order mark at the start is no part of the text (the reader drops it):
    // a file of the mark and blanks is as empty as one of blanks alone.
    const DWORD from = first ? (DWORD)Utf8MarkLength((const char*)buf, got) : 0;
    first = false;
    DWORD stray = 0;
    TextPlace place;
    for (DWORD i = from; i < got; ++i) {
      if (buf[i] == 0) {
        kind = TextStart::kForeign;
        break;
      }
      if (place.stray(buf[i])) ++stray;
      if (!IsBlank(buf[i])) kind = TextStart::kTextObject;
    }
    // A few stray bytes are a text's damage, a short text's one or two too; data has one
    // in a dozen or so.
    const DWORD kFewStray = 2;
    if (kind == TextStart::kTextObject && stray > std::max<DWORD>(got / 64, kFewStray))
      kind = TextStart::kForeign;
  }
  CloseHandle(h);
  return kind;
}

}  // namespace

unsigned char ObjectStore::LoadModule(const char* path) {
  if (!path || !*path) throw ModuleOpenFailed("");
  std::string name = path;
  size_t cut = name.find_last_of("\\/");
  if (cut != std::string::npos) name = name.substr(cut + 1);
  StoreApplication* app = StoreApplication::App();
  if (!OCLStorage::IsStorageFile(path)) {
    DWORD attr = GetFileAttributesA(path);
    if (attr == INVALID_FILE_ATTRIBUTES) throw ModuleOpenFailed(path, "The file was not found.");
    if (attr & FILE_ATTRIBUTE_DIRECTORY) throw ModuleOpenFailed(path, "It is a folder.");
    switch (ClassifyTextStart(path)) {
      case TextStart::kBlank:
        throw ModuleOpenFailed(path, "The file is empty, so it is not a module file.");
      case TextStart::kForeign:
        throw ModuleOpenFailed(path, "It is not a module file: neither a compound file nor a text object file.");
      case TextStart::kTextObject:
      case TextStart::kUnread:
        break;
    }
    unsigned char m = CreateModule(name.c_str(), path);
    unsigned char prev = OpenModule(m);
    int read = 0;
    // The editors hear of what the read made once the module keeps it: what their
    // handlers do then (a stop, the debugger's terminate) is no failure of the read.
    StoreApplication::NotifyBatch told;
    try {
      // What the module keeps beside its text (its OLE controls' store) comes first:
      // the controls read from the text find it.
      if (app) app->TextModuleOpening(m, path);
      read = app ? app->ReadTextObjectFile(path, nullptr) : 0;
      if (!read) throw ModuleOpenFailed(path, "It is neither a module file nor a text object file.");
    } catch (...) {
      OpenModule(prev);
      UnloadModule(m, 1);
      throw;
    }
    OpenModule(prev);
    ModuleRec* r = g_modules[m];
    r->text = true;
    r->partial = read == 2;
    r->dirty = false;
    for (InterObjRep* o : r->slots)
      if (o) o->setFlag(InterObjRep::kFlagDirty, false);
    told.End();
    return m;
  }

  // The platform's storage code trusts the file's structure (a damaged one can keep it
  // looping for ever): the structure is checked first.
  CfbReport check = CfbCheckFile(path);
  if (!check.ok()) throw ModuleOpenFailed(path, check.what);

  // A file with the read-only attribute opens for reading only, whoever we are.
  DWORD attr = GetFileAttributesA(path);
  bool readOnly = attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_READONLY);
  OCLStorage* stg = nullptr;
  if (!readOnly) {
    stg = new OCLStorage(path, 0, STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_TRANSACTED);
    if (!stg->is()) {
      delete stg;
      stg = nullptr;
    }
  }
  if (!stg) stg = new OCLStorage(path, 0, STGM_READ | STGM_SHARE_EXCLUSIVE);
  if (!stg->is()) {
    HRESULT hr = stg->result();
    delete stg;
    const char* why = OleResult::Text(hr);
    throw ModuleOpenFailed(path, why ? why : "");
  }
  unsigned char m = CreateModule(name.c_str(), path);
  ModuleRec* r = g_modules[m];
  r->storage = stg;
  LoadingScope loading;
  unsigned char prev = OpenModule(m);
  // Whatever goes wrong, nothing of the module stays loaded: no objects to find, no
  // registration, no enumerations half made.
  auto unload = [&] {
    OpenModule(prev);
    UnloadModule(m, 1);
  };
  // The storage object comes first: what the objects' classes keep beside the module's
  // streams (the OLE controls' storages) is registered before they load.
  try {
    r->store = StoreNewModuleStore(m, stg);
  } catch (...) {
    unload();
    throw;
  }
  try {
    ReadModuleStreams(m, stg);
  } catch (const XAssert&) {
    unload();
    throw;  // a program error stays one
  } catch (const XException& e) {
    unload();
    throw ModuleOpenFailed(path, e.what());
  } catch (const std::bad_alloc&) {
    unload();
    throw ModuleOpenFailed(path, "There is not enough memory.");
  } catch (const std::exception& e) {
    unload();
    throw ModuleOpenFailed(path, e.what());
  } catch (...) {
    unload();
    throw;
  }
  OpenModule(prev);
  r->store->moduleLoaded(m);
  r->dirty = false;
  for (InterObjRep* o : r->slots)
    if (o) o->setFlag(InterObjRep::kFlagDirty, false);
  return m;
}
