// AppModule: the launcher's storage object of one module (the object store makes it
// through App::NewModuleStore when it opens, or saves under another name, a module's
// compound file). It registers the module with the OLE container's control storage,
// which keeps the module's OLE controls in the same compound file, writes the control
// count with the module and forgets the module when the store deletes it.
//
// Saving under another name makes a second storage object for the module while the
// first one lives: the second takes the table slot over (keeping the numbers the first
// has handed out) and gives it back if it goes without the first having gone.
//
// A module read from a text object file keeps its OLE controls in a compound side file
// beside the text, named by AppBase::SideFileFor with ".orc" ("app.obo" has "app.orc"),
// holding only "OleControlStore" as a module file has it. Loading reads it whole into a
// storage in memory (read-only texts use the file itself, read-only), so the controls'
// storages stay open across saves; without one the store makes the memory storage on a
// control's first need, and a module without OLE objects never has a side file.
#pragma once

#include <string>

#include "guiobjects2/iwolecntr.h"
#include "store/objectstore.h"

class AppModule : public ObjectStore {
 public:
  explicit AppModule(OCLStorage* storage);
  ~AppModule() override;

  // The store's operations for module m (m must be this object's module: assertion).
  // Non-zero: the module stays loaded.
  int moduleLoaded(unsigned char m) override;
  // The module's objects, then its control count; answers what the store's write does.
  int writeModule(unsigned char m) override;
  // Forgets the module's control store.
  void deleteModule(unsigned char m) override;

  // Whether the module's control store is registered by this object.
  bool registered() const;

  // The side file of the text object file textFile.
  static std::string OleSideFileFor(const char* textFile);
  // Gives text module m the storage of textFile's side file, when there is one. One
  // that is damaged or cannot be read is reported once (naming the file); the module
  // then loads with its OLE controls empty and is refused a save over its files.
  static void OpenOleSideFile(unsigned char m, const char* textFile);
  // Writes module m's control count and its control store into a new compound file
  // beside side under a temporary name, and answers that name ("" when the module keeps
  // no OLE controls). Failures throw; nothing is left behind.
  static std::string WriteOleSideFile(unsigned char m, const std::string& side);
  // Every Ole control of module m that holds an object saves it into its storage, before
  // any file is written: a server that cannot save fails the save with nothing touched.
  static void SaveOleObjects(unsigned char m);
  // Writing the control store beside the side file (ObjectStore::WriteElementBeside's
  // contract); tests replace it to make the write fail. Answers the one replaced.
  typedef std::string (*WriteBesideFn)(const std::string& target, OCLStorage& root, const char* element);
  static WriteBesideFn SetWriteBesideHook(WriteBesideFn hook);

 private:
  IWOleCntr::ModuleEntry* entry_ = nullptr;      // ours while in the table
  IWOleCntr::ModuleEntry* displaced_ = nullptr;  // the slot's entry before us
};
