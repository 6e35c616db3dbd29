// The store's own published classes (published by PublishObjectDLL("ovstore") first):
//
// iACL            "ACL": its native object is the standard access control
//                 (AccessControlRep) that every class prototype is given.
// iGroup          "Group": a list of counted object references, insertion order,
//                 duplicates allowed. Basic: Count, Item(i), Add(obj), Remove(i), Clear.
// iGlobals        "Globals": the globals object; SetApp records the application object.
// iApplication    "Application": the application object; events "Startup", "CanClose"
//                 (its value decides) and "Shutdown"; properties ExitCode, MainForm,
//                 ArgCount and the method Arg(index).
// iModuleManager  "ModuleManager": loads modules (LoadModules with ";"-joined names),
//                 publishes DLLs from text object files (PublishObjectDLL); Basic also
//                 saves the module of an object (SaveModule), opens it for new objects
//                 (OpenModuleOf), makes named objects there (NewObject) and finds
//                 objects by name (FindObject).
// iObjectModule   "ObjectModule": one loaded module as an object (Name, CanUnload).
#pragma once

#include <string>
#include <vector>

#include "store/iinterobj.h"
#include "store/interobj.h"
#include "store/poclass.h"

class ValString;
class ValStringRep;

// Access control: what Basic code may do with members of objects guarded by it.
class OVSTORE_API AccessControlRep {
 public:
  virtual ~AccessControlRep() {}
  // Non-zero when the access is allowed (kind: 0 read, 1 write, 2 call, 3 add member,
  // 4 delete member). The store asks it before writes by name (InterObjRep::eval); a
  // refusal is AccessDenied. The standard control allows everything.
  virtual int allows(const InterObjRep* obj, const Field* field, int kind) const;
};

// What each of the store's classes adds to POClass: its prototype's holder and its row
// of the store's table (no class id: the store makes these natives itself).
#define OVSTORE_PUBLISHED_CLASS_STATICS  \
  static Faultp<InterObjRep>* PO_Object; \
  static const POClassRow& PO_Row();

class OVSTORE_API iACL : public POClass<iACL>, public AccessControlRep {
 public:
  explicit iACL(IUnknown* outer);
  OVSTORE_PUBLISHED_CLASS_STATICS
  // The standard access control (the prototype's native object).
  static AccessControlRep* Standard();
};

class OVSTORE_API iGroup : public POClass<iGroup> {
 public:
  explicit iGroup(IUnknown* outer);
  OVSTORE_PUBLISHED_CLASS_STATICS
  void PO_DeclareFields(SignatureRep& sig);
  void PO_Read(OCLStream& s, unsigned revision);
  void PO_Write(OCLStream& s);
  void clone(const IInterObj& source) override;
  Value* eval(const ValueList* args, int* found) override;

  CountedIndirectInterObjList& members() { return members_; }
  void add(InterObjRep* obj) { members_.insert(CountedIndirectInterObj(obj)); }
  long pdGetCount();
  InterObjRep* imItem(long index);
  // Basic's Add. A group kept for one owner may be restricted (restrictAdd): what the
  // check refuses throws StoreException with the owner's text, and nothing is added.
  void imAdd(InterObjRep* obj);
  void imRemove(long index);
  void imClear();

  // Lets Basic's Add take only what check accepts; refusal is the whole error text (it
  // names the owner's property, say "Controls.Add: ..."). add() from C++, a stream read
  // and a clone are not checked: the owner's walks must still skip what it cannot use.
  using AddCheck = bool (*)(InterObjRep* obj);
  void restrictAdd(AddCheck check, const std::string& refusal);

 private:
  CountedIndirectInterObjList members_;
  AddCheck addCheck_ = nullptr;
  std::string refusal_;
};

class OVSTORE_API iGlobals : public POClass<iGlobals> {
 public:
  explicit iGlobals(IUnknown* outer);
  OVSTORE_PUBLISHED_CLASS_STATICS
  void PO_DeclareFields(SignatureRep& sig);
  static void SetApp(InterObjRep* app);
  static InterObjRep* App();
  InterObjRep* pdGetApp();
};

class OVSTORE_API iApplication : public POClass<iApplication> {
 public:
  explicit iApplication(IUnknown* outer);
  OVSTORE_PUBLISHED_CLASS_STATICS
  void PO_DeclareFields(SignatureRep& sig);
  void PO_Read(OCLStream& s, unsigned revision);
  void PO_Write(OCLStream& s);
  void clone(const IInterObj& source) override;

  void SetInfo(int argc, char** argv, unsigned long flags, const char* moduleList, const char* splash);
  InterObjRep* pdGetMainForm();
  void pdSetMainForm(InterObjRep* form);
  long pdGetExitCode() { return exitCode_; }
  void pdSetExitCode(long c) { exitCode_ = c; }
  long pdGetArgCount() { return argc_; }
  // Basic "Arg(index)": argument index of the application's vector (0 the program);
  // out of 0 to ArgCount - 1 a RangeError.
  ValStringRep* imArg(long index);
  int argc() const { return argc_; }
  char** argv() const { return argv_; }
  unsigned long startFlags() const { return flags_; }

 private:
  int argc_ = 0;
  char** argv_ = nullptr;
  unsigned long flags_ = 0;
  std::string modules_, splash_;
  Faultp<InterObjRep> mainForm_;
  long exitCode_ = 0;
};

class OVSTORE_API iModuleManager : public POClass<iModuleManager> {
 public:
  explicit iModuleManager(IUnknown* outer);
  OVSTORE_PUBLISHED_CLASS_STATICS
  void PO_DeclareFields(SignatureRep& sig);

  // Loads each of the ";"-joined module files not loaded yet; token gets a new[] list
  // of the module numbers loaded (count byte first) that PostLoadModulesNotify takes
  // (and deletes). Returns the number of modules loaded. flags: 0.
  static int LoadModules(const char* names, int flags, unsigned char*& token);
  // Tells the loaded modules' objects that loading is complete (their natives'
  // attach(module)) and deletes token.
  static void PostLoadModulesNotify(unsigned char* token);
  static int pdGetModuleCount();
  // The i-th loaded module as an ObjectModule object (module 254), or null.
  static InterObjRep* imModule(int index);
  void imPublishObjectDLL(const char* name);
  long imLoadModule(const char* name);
  // Saves the module holding obj where it came from (ObjectStore::SaveModule): True, or
  // the store's error. An object of no module (the temporary one) is refused.
  long imSaveModule(InterObjRep* obj);
  // Whether the module holding obj was changed through the developer tools' editors
  // since it was last saved (ObjectStore::ModuleEdited): True or False.
  long imUnsaved(InterObjRep* obj);
  // The name of the file of the module holding obj, without its folder ("" for a module
  // without a file).
  ValStringRep* imModuleFileOf(InterObjRep* obj);
  // Makes the module holding obj the one that new top-level objects join (the developer
  // tools' prompts make menus there); answers the number of the module open before.
  long imOpenModuleOf(InterObjRep* obj);
  // A new top-level object named name of the kind of proto, in the open module.
  InterObjRep* imNewObject(InterObjRep* proto, const char* name);
  // The top-level object (or dotted name) of that name, Nothing when there is none.
  InterObjRep* imFindObject(const char* name);
};

class OVSTORE_API iObjectModule : public POClass<iObjectModule> {
 public:
  explicit iObjectModule(IUnknown* outer);
  OVSTORE_PUBLISHED_CLASS_STATICS
  void PO_DeclareFields(SignatureRep& sig);
  void pdSetCanUnload(long on) { canUnload_ = on; }
  long pdGetCanUnload() { return canUnload_; }
  long pdGetNumber() { return module_; }
  void setModule(unsigned char m) { module_ = m; }

 private:
  long canUnload_ = -1;
  unsigned char module_ = 254;
};
