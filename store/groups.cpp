// The store's own published classes: access control, groups, globals, the application
// object, the module manager and module objects.
#include "store/groups.h"

#include <initializer_list>

#include "interobj_util.h"
#include "objectstore_modules.h"
#include "olecls/oclstream.h"
#include "store/enum.h"
#include "store/field_comp.h"
#include "store/objectstore.h"
#include "store/popublish.h"
#include "store/signature.h"
#include "store/storeapp.h"
#include "store/storeexcept.h"
#include "store/valstring.h"
#include "store/value.h"

namespace {

// One parameter of a published method, as listed in the PO_DeclareFields tables below.
struct Param {
  const char* name;
  unsigned char type;
  bool byRef;
};

// A result type of 0 declares a procedure and anything else a function: "Add" passes 0 and returns
// nothing, while "Item" passes kTypeObject. Parameters are added in list order, which must match
// the arguments of the member function. The class name cls is used for functions only.
void AddMethod(SignatureRep& sig, const char* name, MemberFn fn, unsigned char result,
               std::initializer_list<Param> params, const char* cls = "") {
  CppProcField* f = result ? new CppFuncField(name, fn, result, cls) : new CppProcField(name, fn);
  for (const Param& p : params) f->addParam(p.name, p.type, p.byRef);
  sig.addField(f, nullptr, 0);
}

}  // namespace

// The store's table: no class ids (the store makes its natives itself, see
// StorePopulateOwnClasses) and no parents.
enum StoreClassRow { kRowACL, kRowGroup, kRowGlobals, kRowApplication, kRowModuleManager, kRowObjectModule };

// The rows must stay in the order of StoreClassRow, because PO_Row picks a row by that number. A
// new class needs its enumerator and its row at the same position.
const POClassRow kStoreClasses[] = {
    {nullptr, "ACL", nullptr, nullptr, &iACL::PO_InitObject},
    {nullptr, "Group", nullptr, nullptr, &iGroup::PO_InitObject},
    {nullptr, "Globals", nullptr, nullptr, &iGlobals::PO_InitObject},
    {nullptr, "Application", nullptr, nullptr, &iApplication::PO_InitObject},
    {nullptr, "ModuleManager", nullptr, nullptr, &iModuleManager::PO_InitObject},
    {nullptr, "ObjectModule", nullptr, nullptr, &iObjectModule::PO_InitObject},
};

// Defines the two statics that each published class needs. PO_Object starts as null, so code that
// may run before publication has to test it, as iACL::Standard does.
#define OVSTORE_CLASS_STATICS(Class, Row)          \
  Faultp<InterObjRep>* Class::PO_Object = nullptr; \
  const POClassRow& Class::PO_Row() { return kStoreClasses[Row]; }

// --- access control ------------------------------------------------------------------------

// The standard control allows everything: read-only and constant members refuse writes
// themselves, with their own messages.
int AccessControlRep::allows(const InterObjRep*, const Field*, int) const { return 1; }

OVSTORE_CLASS_STATICS(iACL, kRowACL)

iACL::iACL(IUnknown* outer) : POClass(outer) {}

// Prefers the control held by the published ACL object. Before publication, or when that object's
// data is not an AccessControlRep, the local static stands in, so the result is never null. The
// caller must not delete it.
AccessControlRep* iACL::Standard() {
  static AccessControlRep standard;
  InterObjRep* proto = PO_Object && PO_Object->is() ? PO_Object->get() : nullptr;
  if (proto)
    if (AccessControlRep* acl = dynamic_cast<AccessControlRep*>(proto->ROCDataPtr(0))) return acl;
  return &standard;
}

// --- groups ----------------------------------------------------------------------------------

OVSTORE_CLASS_STATICS(iGroup, kRowGroup)

iGroup::iGroup(IUnknown* outer) : POClass(outer) {}

// Count is given no setter, so it can be read but not assigned. The indexes taken by Item and
// Remove start at 0.
void iGroup::PO_DeclareFields(SignatureRep& sig) {
  sig.addField(CompProcDataField::make("Count", kTypeLong, nullptr, &iGroup::pdGetCount), nullptr, 0);
  AddMethod(sig, "Item", &iGroup::imItem, kTypeObject, {{"index", kTypeLong, false}});
  AddMethod(sig, "Add", &iGroup::imAdd, 0, {{"obj", kTypeObject, false}});
  AddMethod(sig, "Remove", &iGroup::imRemove, 0, {{"index", kTypeLong, false}});
  AddMethod(sig, "Clear", &iGroup::imClear, 0, {});
}

// Reads what PO_Write puts out: a count, then that many references. The old members are dropped
// first, so reading replaces the contents instead of adding to them.
void iGroup::PO_Read(OCLStream& st, unsigned) {
  ULONG n = 0;
  st.read(&n);
  members_.clear();
  // References are read with respect to the module of the object that owns this data. Data without
  // an owner uses the temporary module.
  unsigned char m = store_ ? store_->module() : (unsigned char)ObjectStore::kTempModule;
  for (ULONG i = 0; i < n; ++i) {
    CountedIndirectInterObj r;
    r.read(st, m);
    members_.insert(r);
  }
}

void iGroup::PO_Write(OCLStream& st) {
  st.write((ULONG)members_.size());
  for (auto& r : members_) r.write(st);
}

// Copies the references, so both groups then refer to the same objects. A source that is not a
// group leaves this one unchanged.
void iGroup::clone(const IInterObj& source) {
  if (const iGroup* g = dynamic_cast<const iGroup*>(&source)) members_ = g->members_;
}

// Exactly one argument makes the group itself indexable, so calling it with 2 gives the same
// object as Item(2). Any other argument count goes to the base class. The found flag is set before
// the lookup, so a bad index is reported as a range error and not as a missing member.
Value* iGroup::eval(const ValueList* args, int* found) {
  if (!args || args->entries() != 1) return IInterObj::eval(args, found);
  if (found) *found = 1;
  return CountedResult<Value>(new DirectValue<InterObj, kTypeObject>(InterObj(imItem((*args)[0]->asLong()))));
}

long iGroup::pdGetCount() { return (long)members_.size(); }

// With three members the valid indexes are 0 to 2. An empty group refuses every index, and the
// error then gives -1 as the upper bound.
InterObjRep* iGroup::imItem(long index) {
  if (index < 0 || index >= (long)members_.size())
    throw RangeError(kMsgIndexOutOfRange, 0, (long)members_.size() - 1, index);
  auto it = members_.begin();
  std::advance(it, index);
  return it->get();
}

// The check runs before the group is touched, so a refused object neither joins it nor marks it as
// changed. Without a check every object is passed on to add.
void iGroup::imAdd(InterObjRep* obj) {
  if (addCheck_ && !addCheck_(obj)) throw StoreException(refusal_);
  add(obj);
  changed();
}

// The check applies to later imAdd calls; members already in the group are not tested again. A
// null check lifts the restriction.
void iGroup::restrictAdd(AddCheck check, const std::string& refusal) {
  addCheck_ = check;
  refusal_ = refusal;
}

// Members after the removed one move down by one: once index 0 is removed, the former index 1 is
// index 0. Code that removes several by index should work from the highest down.
void iGroup::imRemove(long index) {
  if (index < 0 || index >= (long)members_.size())
    throw RangeError(kMsgIndexOutOfRange, 0, (long)members_.size() - 1, index);
  auto it = members_.begin();
  std::advance(it, index);
  members_.erase(it);
  changed();
}

void iGroup::imClear() {
  members_.clear();
  changed();
}

// Unwraps the group object and lets the other overload fill its member list. Null, or an object
// whose data is not a group, throws TypeMismatch.
int ObjectStore::GetStaticObjects(unsigned char m, InterObjRep* group, int flag) {
  iGroup* g = group ? dynamic_cast<iGroup*>(group->ROCDataPtr(0)) : nullptr;
  if (!g) throw TypeMismatch("GetStaticObjects");
  return GetStaticObjects(m, g->members(), flag);
}

// --- globals ------------------------------------------------------------------------------------

namespace {
Faultp<InterObjRep> g_appObject;  // uncounted: the launcher holds the application
}

OVSTORE_CLASS_STATICS(iGlobals, kRowGlobals)

iGlobals::iGlobals(IUnknown* outer) : POClass(outer) {}
// App has no setter here, so it is read-only for the users of the object. C++ code puts the
// application in place with SetApp.
void iGlobals::PO_DeclareFields(SignatureRep& sig) {
  sig.addField(CompProcDataField::make("App", kTypeObject, nullptr, &iGlobals::pdGetApp, "Application"),
               nullptr, 0);
}
// The reference is set uncounted, so storing the application here does not keep it alive. Someone
// else has to hold it for as long as App() is used.
void iGlobals::SetApp(InterObjRep* app) { g_appObject.set(app, tUncountedIndirectReference); }
InterObjRep* iGlobals::App() { return g_appObject.get(); }
InterObjRep* iGlobals::pdGetApp() { return App(); }

// --- application -------------------------------------------------------------------------------

OVSTORE_CLASS_STATICS(iApplication, kRowApplication)

iApplication::iApplication(IUnknown* outer) : POClass(outer) {}

// MainForm and ExitCode can be assigned; ArgCount comes from SetInfo and has no setter.
void iApplication::PO_DeclareFields(SignatureRep& sig) {
  sig.addField(CompProcDataField::make("MainForm", kTypeObject, &iApplication::pdSetMainForm,
                                       &iApplication::pdGetMainForm, ""),
               nullptr, 0);
  sig.addField(CompProcDataField::make("ExitCode", kTypeLong, &iApplication::pdSetExitCode,
                                       &iApplication::pdGetExitCode),
               nullptr, 0);
  sig.addField(CompProcDataField::make("ArgCount", kTypeLong, nullptr, &iApplication::pdGetArgCount), nullptr,
               0);
  AddMethod(sig, "Arg", &iApplication::imArg, kTypeString, {{"index", kTypeLong, false}});
  sig.addEventDef(new EventDef("Startup", 1, "()", 0));
  sig.addEventDef(new EventDef("CanClose", 1, "() As Integer", 0));
  sig.addEventDef(new EventDef("Shutdown", 1, "()", 0));
}

// The application's own arguments: 0 is the program, 1 to ArgCount - 1 what followed
// the application's name on the command line.
ValStringRep* iApplication::imArg(long index) {
  // With argc_ at 3 the valid indexes are 0 to 2. A missing argument array or a null entry in it
  // yields empty text instead of an error.
  if (index < 0 || index >= argc_) throw RangeError(kMsgIndexOutOfRange, 0, argc_ - 1, index);
  return new ValStringRep(argv_ && argv_[index] ? argv_[index] : "");
}

// The main form comes first and the exit code second, as PO_Write puts them out. Changing one
// method means changing the other.
void iApplication::PO_Read(OCLStream& st, unsigned) {
  mainForm_.read(st, store_ ? store_->module() : (unsigned char)ObjectStore::kTempModule);
  ULONG code = 0;
  st.read(&code);
  exitCode_ = (long)code;
}

void iApplication::PO_Write(OCLStream& st) {
  mainForm_.write(st);
  // A negative exit code goes out as an unsigned number, and the cast in PO_Read turns it back.
  // Where long is as wide as ULONG, -1 is read back as -1.
  st.write((ULONG)exitCode_);
}

// Copies the same two values that are saved with the object. The command line, flags, module list
// and splash text belong to the running program and are not taken over.
void iApplication::clone(const IInterObj& source) {
  if (const iApplication* a = dynamic_cast<const iApplication*>(&source)) {
    mainForm_ = a->mainForm_;
    exitCode_ = a->exitCode_;
  }
}

// The argument array is kept by pointer and not copied, so it must stay valid for as long as imArg
// may be called. Null for the module list or the splash text is turned into empty text.
void iApplication::SetInfo(int argc, char** argv, unsigned long flags, const char* moduleList,
                           const char* splash) {
  argc_ = argc;
  argv_ = argv;
  flags_ = flags;
  modules_ = moduleList ? moduleList : "";
  splash_ = splash ? splash : "";
}

InterObjRep* iApplication::pdGetMainForm() { return mainForm_.get(); }
void iApplication::pdSetMainForm(InterObjRep* form) {
  mainForm_.set(form, tIndirectReference);
  changed();
}

// --- module manager and module objects ----------------------------------------------------------

OVSTORE_CLASS_STATICS(iModuleManager, kRowModuleManager)

iModuleManager::iModuleManager(IUnknown* outer) : POClass(outer) {}

void iModuleManager::PO_DeclareFields(SignatureRep& sig) {
  AddMethod(sig, "PublishObjectDLL", &iModuleManager::imPublishObjectDLL, 0, {{"name", kTypeString, false}});
  AddMethod(sig, "LoadModule", &iModuleManager::imLoadModule, kTypeLong, {{"name", kTypeString, false}});
  AddMethod(sig, "SaveModule", &iModuleManager::imSaveModule, kTypeObject, {{"obj", kTypeObject, false}},
            "Boolean");
  AddMethod(sig, "ModuleFileOf", &iModuleManager::imModuleFileOf, kTypeString, {{"obj", kTypeObject, false}});
  AddMethod(sig, "Unsaved", &iModuleManager::imUnsaved, kTypeObject, {{"obj", kTypeObject, false}}, "Boolean");
  AddMethod(sig, "OpenModuleOf", &iModuleManager::imOpenModuleOf, kTypeLong, {{"obj", kTypeObject, false}});
  AddMethod(sig, "NewObject", &iModuleManager::imNewObject, kTypeObject,
            {{"proto", kTypeObject, false}, {"name", kTypeString, false}});
  AddMethod(sig, "FindObject", &iModuleManager::imFindObject, kTypeObject, {{"name", kTypeString, false}});
}

void iModuleManager::imPublishObjectDLL(const char* name) {
  // The open module is noted before the library is published, because publishing can open another
  // one, as StorePopulateOwnClasses does with the temporary module. Otherwise the library could be
  // recorded for the wrong module.
  const unsigned char reading = ObjectStore::OpenModule();
  ObjectStore::PublishObjectDLL(name);  // a library that failed is no line of the module
  ObjectStore::NoteModulePublished(reading, name);
}

// Returns a copy, so the caller's list does not follow later publications. The temporary module
// and unknown modules give an empty list.
std::vector<std::string> ObjectStore::ModulePublishedDLLs(unsigned char m) {
  ModuleRec* r = m == kTempModule ? nullptr : StoreModule(m);
  return r ? r->published : std::vector<std::string>();
}

void ObjectStore::NoteModulePublished(unsigned char m, const char* name) {
  ModuleRec* r = m == kTempModule ? nullptr : StoreModule(m);
  // Only while its text is read (a text module is marked as one when the read ends): a
  // library the running application publishes later is none of the file's lines.
  if (!r || r->text || r->path.empty() || !name || !*name) return;
  // A library is listed once, whatever the case of its name: after "Tools", a later "TOOLS" adds
  // nothing and the first spelling stays. New names go to the end, so the list keeps the order of
  // publication.
  for (const std::string& known : r->published)
    if (StrEqualNoCase(known.c_str(), name)) return;
  r->published.push_back(name);
}

namespace {
// A counter and not a flag, so that EditorChange objects can be nested. With two alive it is 2;
// when the inner one goes it is 1 and EditorChanging() still answers true.
int g_editorChanges = 0;
}

EditorChange::EditorChange() { ++g_editorChanges; }
EditorChange::~EditorChange() { --g_editorChanges; }
bool ObjectStore::EditorChanging() { return g_editorChanges > 0; }

// The temporary module and modules without a record count as not edited.
int ObjectStore::ModuleEdited(unsigned char m) {
  ModuleRec* r = m == kTempModule ? nullptr : StoreModule(m);
  return r && r->edited ? 1 : 0;
}

void ObjectStore::MarkModuleEdited(unsigned char m) {
  if (ModuleRec* r = m == kTempModule ? nullptr : StoreModule(m)) r->edited = true;
}

// Any place other than kModuleHeader selects the code comments. A module without a record gives
// empty text.
std::string ObjectStore::ModuleComments(unsigned char m, ModuleCommentPlace place) {
  ModuleRec* r = m == kTempModule ? nullptr : StoreModule(m);
  if (!r) return std::string();
  return place == kModuleHeader ? r->headerComments : r->codeComments;
}

// Replaces the stored text and does not append to it. For the temporary module or one without a
// record the text is dropped silently.
void ObjectStore::SetModuleComments(unsigned char m, ModuleCommentPlace place, const std::string& text) {
  ModuleRec* r = m == kTempModule ? nullptr : StoreModule(m);
  if (!r) return;
  (place == kModuleHeader ? r->headerComments : r->codeComments) = text;
}
// The application is told after the load has returned, so a load that throws sends no
// notification. The module number is returned even when there is no application to tell.
long iModuleManager::imLoadModule(const char* name) {
  long m = ObjectStore::LoadModule(name);
  if (StoreApplication* app = StoreApplication::App()) app->NotifyModuleLoaded();
  return m;
}

namespace {
// The module of a saved or opened object: that of its outermost container, which is
// never the temporary module.
unsigned char UserModuleOf(InterObjRep* obj, const char* member) {
  // The member name serves the message only, so that the user sees which call was given Nothing.
  if (!obj) throw StoreException(std::string(member) + " needs an object; it was given Nothing.");
  InterObjRep* top = obj;
  while (top->embeddedIn()) top = top->embeddedIn();
  // An embedded object is judged by the module of its outermost container, since that is where it
  // is saved.
  unsigned char m = top->module();
  if (m == ObjectStore::kTempModule || !ObjectStore::ValidIndex(m))
    throw StoreException("The object '" + top->fullName() + "' belongs to no module file.");
  return m;
}
}  // namespace

// Results are -1 for true and 0 for false, the usual Basic truth values. UserModuleOf throws for
// Nothing and for objects that belong to no module file, so 0 here means that the save itself did
// not succeed.
long iModuleManager::imSaveModule(InterObjRep* obj) {
  return ObjectStore::SaveModule(UserModuleOf(obj, "SaveModule")) ? -1 : 0;
}

ValStringRep* iModuleManager::imModuleFileOf(InterObjRep* obj) {
  const char* file = ObjectStore::ModulePath(UserModuleOf(obj, "ModuleFileOf"));
  const std::string path = file ? file : "";
  // Either kind of slash ends the folder part, so both "apps\main.txt" and "apps/main.txt" give
  // "main.txt". A path without a slash is returned whole, and a null path gives empty text.
  const size_t slash = path.find_last_of("\\/");
  return new ValStringRep(slash == std::string::npos ? path.c_str() : path.c_str() + slash + 1);
}

long iModuleManager::imUnsaved(InterObjRep* obj) {
  return ObjectStore::ModuleEdited(UserModuleOf(obj, "Unsaved")) ? -1 : 0;
}

long iModuleManager::imOpenModuleOf(InterObjRep* obj) {
  return ObjectStore::OpenModule(UserModuleOf(obj, "OpenModuleOf"));
}

// Both arguments are checked before anything is created, and each failure has its own message.
InterObjRep* iModuleManager::imNewObject(InterObjRep* proto, const char* name) {
  if (!proto) throw StoreException("NewObject needs an object to derive from; it was given Nothing.");
  if (!name || !*name) throw StoreException("NewObject needs a name for the new object.");
  PrimInterObj made(proto, name, tInterObjType(0));
  return made.get();
}

// A null or empty name gives Nothing without a search.
InterObjRep* iModuleManager::imFindObject(const char* name) {
  return name && *name ? ObjectStore::find(name) : nullptr;
}

// Loads the modules in a list separated by semicolons, skipping those already loaded, and returns
// how many it read. The token handed back belongs to the caller, who passes it to
// PostLoadModulesNotify to be freed.
int iModuleManager::LoadModules(const char* names, int, unsigned char*& token) {
  std::vector<unsigned char> loaded;
  std::string list = names ? names : "";
  size_t start = 0;
  // Each piece moves start one past its separator. For "a;b", of length 3, the pieces start at 0
  // and 2, then start becomes 4 and the loop ends. An empty list makes one pass with an empty
  // piece, which is skipped.
  while (start <= list.size()) {
    size_t end = list.find(';', start);
    if (end == std::string::npos) end = list.size();
    std::string one = list.substr(start, end - start);
    start = end + 1;
    if (one.empty()) continue;
    // The test looks at the modules loaded at this moment, including those read earlier from the
    // same list. It compares the full module path with the text as given, ignoring case.
    bool already = false;
    for (int m = 0; m <= ObjectStore::kMaxModule && !already; ++m)
      if (ObjectStore::ValidIndex((unsigned char)m) &&
          StrEqualNoCase(ObjectStore::ModulePath((unsigned char)m), one.c_str()))
        already = true;
    if (!already) loaded.push_back(ObjectStore::LoadModule(one.c_str()));
  }
  // The first byte is the count and the module numbers follow: modules 4 and 5 give 2, 4, 5. The
  // extra byte means there is a valid array even when nothing was loaded.
  token = new unsigned char[loaded.size() + 1];
  token[0] = (unsigned char)loaded.size();
  for (size_t i = 0; i < loaded.size(); ++i) token[i + 1] = loaded[i];
  return (int)loaded.size();
}

// The developer tools hear of the modules LoadModules read once, when the host is ready.
void iModuleManager::PostLoadModulesNotify(unsigned char* token) {
  // The count has to be read before the token is freed. A null token is accepted and causes no
  // notification, and several loaded modules cause a single one.
  bool loaded = token && token[0] > 0;
  delete[] token;
  if (loaded)
    if (StoreApplication* app = StoreApplication::App()) app->NotifyModuleLoaded();
}

int iModuleManager::pdGetModuleCount() { return ObjectStore::ModuleCount(); }

// The index counts the modules in use, not the module numbers. If 0, 2 and 5 are in use, index 1
// gives module 2. An index with no match returns null.
InterObjRep* iModuleManager::imModule(int index) {
  int seen = 0;
  for (int m = 0; m <= ObjectStore::kMaxModule; ++m) {
    if (!ObjectStore::ValidIndex((unsigned char)m)) continue;
    if (seen++ != index) continue;
    // Each call makes a new object in the temporary module, then sets the module number it stands
    // for.
    PrimInterObj obj(iObjectModule::PO_GetObject(), ObjectStore::kTempModule, 1);
    if (iObjectModule* n = dynamic_cast<iObjectModule*>(obj->ROCDataPtr(0))) n->setModule((unsigned char)m);
    InterObjRep* rep = obj.get();
    rep->ref();  // handed to the caller as a new object: keep it past obj
    obj.clear();
    rep->BeginDestroy();  // ...until the next message-loop pass unless someone holds it
    // The local reference is given up last, so the object is still held while its later
    // destruction is being arranged.
    rep->unref();
    return rep;
  }
  return nullptr;
}

OVSTORE_CLASS_STATICS(iObjectModule, kRowObjectModule)

iObjectModule::iObjectModule(IUnknown* outer) : POClass(outer) {}
// CanUnload can be assigned, while Number has no setter.
void iObjectModule::PO_DeclareFields(SignatureRep& sig) {
  sig.addField(CompProcDataField::make("CanUnload", kTypeLong, &iObjectModule::pdSetCanUnload,
                                       &iObjectModule::pdGetCanUnload),
               nullptr, 0);
  sig.addField(CompProcDataField::make("Number", kTypeLong, nullptr, &iObjectModule::pdGetNumber), nullptr,
               0);
}

// --- the store's own publication ----------------------------------------------------------------

namespace {
// Gives each class a plain function that can be registered as its factory. The null argument means
// that the object has no outer unknown, so it is not part of a COM aggregate.
template <class C>
IInterObj* Make() {
  return new C(nullptr);
}
}  // namespace

// The factories are registered before the rows are published, because the table has no class ids
// from which the natives could be made.
void StorePopulateOwnClasses() {
  ObjectStore::RegisterNativeClass("Orvanel.ACL", &Make<iACL>);
  ObjectStore::RegisterNativeClass("Orvanel.Group", &Make<iGroup>);
  ObjectStore::RegisterNativeClass("Orvanel.Globals", &Make<iGlobals>);
  ObjectStore::RegisterNativeClass("Orvanel.Application", &Make<iApplication>);
  ObjectStore::RegisterNativeClass("Orvanel.ModuleManager", &Make<iModuleManager>);
  ObjectStore::RegisterNativeClass("Orvanel.ObjectModule", &Make<iObjectModule>);
  // The store's own classes live in the temporary module, so that no user module saves
  // them.
  OpenModuleResource temp(ObjectStore::kTempModule);
  // The temporary module must still be open here; temp keeps it open until the function returns.
  PO_Populate(kStoreClasses);
}

namespace {
bool g_initialized = false;
}

void ObjectStore::Initialize() {
  if (g_initialized) return;
  // Set before the work starts, so that a nested call during publication returns at once instead
  // of publishing again.
  g_initialized = true;
  EnumRep::Boolean();
  EnumRep::EnsureEvalRequiresEnum();
  PublishObjectDLL("ovstore");
}

// Modules are unloaded first, while their objects still exist; the remaining objects are deleted
// after that.
void ObjectStore::Terminate() {
  UnloadAllModules(1);
  InterObjRep::DeleteObjects();
}

bool ObjectStore::Initialized() { return g_initialized; }
