// The launcher's module storage objects on real module files: each module's OLE control
// store registered when the store opens it, its count written and committed with the
// module, carried through a save under another name, forgotten with the module; a
// refused revision leaves no module loaded.
#include "runtime/appmodule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "guiobjects2/iwolecntr.h"
#include "launchertest.h"
#include "runtime/appbase.h"
#include "olecls/oclstorage.h"
#include "olecls/oclstream.h"
#include "store/interobj.h"
#include "store/objectstore.h"
#include "store/storeapp.h"
#include "store/storeexcept.h"
#include "store/value.h"
#include "testkit/testkit.h"
#include "utils/xexception.h"

using namespace launchertest;

namespace {

App& TheApp() {
  static Launch* launch = new Launch({"none.obo"}, "Main");
  static TestApp* app = [] {
    StartStore();
    return new TestApp(int(launch->argv.size()) - 1, launch->argv.data(), 0, launch->modules, &launch->app[0],
                       nullptr);
  }();
  return *app;
}

// The revision and count bytes of a module file's control store ("" when it has none).
std::string CountStream(const std::string& path) {
  OCLStorage file(path.c_str(), 0, STGM_READ | STGM_SHARE_DENY_WRITE);
  if (!file.is()) return "no file";
  OCLStorage store(file.storage(), "OleControlStore", 0, STGM_READ | STGM_SHARE_EXCLUSIVE);
  if (!store.is()) return "";
  OCLStream s(store.storage(), "NumberOfOleControls", 0, STGM_READ | STGM_SHARE_EXCLUSIVE);
  if (!s.is()) return "";
  std::string bytes(s.size(), '\0');
  if (!bytes.empty()) s.read(&bytes[0], ULONG(bytes.size()));
  std::string hex;
  for (unsigned char c : bytes) {
    char two[4];
    snprintf(two, sizeof two, "%02x", c);
    hex += two;
  }
  return hex;
}

// The control storages of a module file, by name.
std::vector<std::string> ControlStorages(const std::string& path) {
  std::vector<std::string> names;
  OCLStorage file(path.c_str(), 0, STGM_READ | STGM_SHARE_DENY_WRITE);
  if (!file.is()) return names;
  OCLStorage store(file.storage(), "OleControlStore", 0, STGM_READ | STGM_SHARE_EXCLUSIVE);
  if (!store.is()) return names;
  IEnumSTATSTG* e = nullptr;
  if (FAILED(store->EnumElements(0, nullptr, 0, &e))) return names;
  STATSTG st;
  while (e->Next(1, &st, nullptr) == S_OK) {
    if (st.type == STGTY_STORAGE) {
      char name[64];
      WideCharToMultiByte(CP_ACP, 0, st.pwcsName, -1, name, sizeof name, nullptr, nullptr);
      names.push_back(name);
    }
    CoTaskMemFree(st.pwcsName);
  }
  e->Release();
  std::sort(names.begin(), names.end());
  return names;
}

long AddControl(unsigned char m) {
  IWOleCntr cntr(ObjectStore::find("Main"));
  IStorage* stg = nullptr;
  long n = cntr.addControl(&stg, m);
  if (stg) stg->Release();
  return n;
}

TEST(AppModule, AModuleFileGetsItsControlStoreAndKeepsItsCount) {
  TheApp();
  testkit::TestDataDir dir("appmodule_count");
  std::string path = dir.File("main.ovm");
  WriteAppModule(path, "main", "Main", {"Dim Counter As Integer"});
  EXPECT_EQ("0100000000000000", CountStream(path)) << "written under the launcher's application";

  unsigned char m = ObjectStore::LoadModule(path.c_str());
  ASSERT_NE(nullptr, dynamic_cast<AppModule*>(ObjectStore::ModuleStore(m)));
  EXPECT_TRUE(static_cast<AppModule*>(ObjectStore::ModuleStore(m))->registered());
  EXPECT_TRUE(IWOleCntr::hasControlStore(m));
  EXPECT_EQ(1, AddControl(m));
  EXPECT_EQ(2, AddControl(m));
  ASSERT_EQ(1, ObjectStore::SaveModule(m));
  ObjectStore::UnloadModule(m, 1);
  EXPECT_FALSE(IWOleCntr::hasModule(m));
  EXPECT_EQ("0100000002000000", CountStream(path)) << "written and committed with the module";
  EXPECT_EQ(std::vector<std::string>({"1", "2"}), ControlStorages(path));

  // Unloaded without saving: storages made since the last save go with the changes.
  m = ObjectStore::LoadModule(path.c_str());
  EXPECT_EQ(2ul, IWOleCntr::controlCount(m));
  EXPECT_EQ(3, AddControl(m));
  ObjectStore::UnloadModule(m, 1);
  EXPECT_EQ("0100000002000000", CountStream(path));
  EXPECT_EQ(std::vector<std::string>({"1", "2"}), ControlStorages(path));

  // The same number again after the unload.
  unsigned char again = ObjectStore::LoadModule(path.c_str());
  EXPECT_EQ(m, again);
  EXPECT_EQ(3, AddControl(again));
  ObjectStore::MarkModuleDirty(again);  // as the control that made it would
  ObjectStore::UnloadModule(again, 0);  // saved on the way out
  EXPECT_EQ("0100000003000000", CountStream(path));
}

TEST(AppModule, SavingUnderAnotherNameCarriesTheControlStore) {
  TheApp();
  testkit::TestDataDir dir("appmodule_saveas");
  std::string path = dir.File("main.ovm"), copy = dir.File("copy.ovm");
  WriteAppModule(path, "main", "Main", {"Dim Counter As Integer"});
  unsigned char m = ObjectStore::LoadModule(path.c_str());
  EXPECT_EQ(1, AddControl(m));
  ASSERT_EQ(1, ObjectStore::SaveModule(m));
  // Two more not yet saved: the copy has them, numbers included.
  EXPECT_EQ(2, AddControl(m));
  EXPECT_EQ(3, AddControl(m));
  ASSERT_EQ(1, ObjectStore::SaveModule(m, copy.c_str()));
  EXPECT_EQ(copy, ObjectStore::ModulePath(m));
  EXPECT_TRUE(static_cast<AppModule*>(ObjectStore::ModuleStore(m))->registered());
  EXPECT_EQ(3ul, IWOleCntr::controlCount(m));
  EXPECT_EQ(4, AddControl(m));
  ObjectStore::MarkModuleDirty(m);
  ObjectStore::UnloadModule(m, 0);
  EXPECT_EQ("0100000001000000", CountStream(path)) << "the old file as it was saved";
  EXPECT_EQ(std::vector<std::string>({"1"}), ControlStorages(path));
  EXPECT_EQ("0100000004000000", CountStream(copy));
  EXPECT_EQ(std::vector<std::string>({"1", "2", "3", "4"}), ControlStorages(copy));
}

TEST(AppModule, AFailedSaveUnderAnotherNameGivesTheSlotBack) {
  TheApp();
  testkit::TestDataDir dir("appmodule_failsave");
  std::string path = dir.File("main.ovm");
  WriteAppModule(path, "main", "Main", {"Dim Counter As Integer"});
  unsigned char m = ObjectStore::LoadModule(path.c_str());
  EXPECT_EQ(1, AddControl(m));
  IWOleCntr::ModuleEntry* entry = IWOleCntr::moduleEntry(m);
  EXPECT_THROW(ObjectStore::SaveModule(m, (dir.File("missing") + "\\copy.ovm").c_str()), ModuleSaveFailed);
  EXPECT_EQ(entry, IWOleCntr::moduleEntry(m));
  EXPECT_EQ(2, AddControl(m));
  ObjectStore::MarkModuleDirty(m);
  ObjectStore::UnloadModule(m, 0);
  EXPECT_EQ("0100000002000000", CountStream(path));
}

TEST(AppModule, AnotherRevisionLeavesNoModuleLoaded) {
  TheApp();
  testkit::TestDataDir dir("appmodule_revision");
  std::string path = dir.File("main.ovm");
  WriteAppModule(path, "main", "Main", {"Dim Counter As Integer"});
  auto setCount = [&](unsigned long revision, unsigned long count) {
    OCLStorage file(path.c_str(), 0, STGM_READWRITE | STGM_SHARE_EXCLUSIVE);
    OCLStorage store(file.storage(), "OleControlStore", 1, STGM_READWRITE | STGM_SHARE_EXCLUSIVE);
    OCLStream s(store.storage(), "NumberOfOleControls", 1, STGM_READWRITE | STGM_SHARE_EXCLUSIVE);
    s.size(0);
    s.write((ULONG)revision);
    s.write((ULONG)count);
  };
  setCount(2, 5);
  int modules = ObjectStore::ModuleCount();
  try {
    ObjectStore::LoadModule(path.c_str());
    ADD_FAILURE() << "no exception";
  } catch (const ModuleOpenFailed& e) {
    EXPECT_NE(std::string::npos, std::string(e.what()).find("OLE storage revision error")) << e.what();
    EXPECT_NE(std::string::npos, std::string(e.what()).find("main.ovm")) << e.what();
  }
  EXPECT_EQ(modules, ObjectStore::ModuleCount());
  EXPECT_EQ(nullptr, ObjectStore::find("Main"));
  setCount(1, 5);
  unsigned char m = ObjectStore::LoadModule(path.c_str());
  EXPECT_EQ(5ul, IWOleCntr::controlCount(m));
  EXPECT_NE(nullptr, ObjectStore::find("Main"));
  ObjectStore::UnloadModule(m, 1);
}

TEST(AppModule, OperationsForAnotherModuleAreProgramErrors) {
  TheApp();
  testkit::TestDataDir dir("appmodule_index");
  std::string path = dir.File("main.ovm");
  WriteAppModule(path, "main", "Main", {});
  unsigned char m = ObjectStore::LoadModule(path.c_str());
  ObjectStore* store = ObjectStore::ModuleStore(m);
  struct Case {
    const char* name;
    std::function<void()> call;
    int line;
  } cases[] = {
      {"moduleLoaded", [&] { store->moduleLoaded(m + 1); }, 57},
      {"writeModule", [&] { store->writeModule(m + 1); }, 66},
      {"deleteModule", [&] { store->deleteModule(m + 1); }, 74},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.call();
      ADD_FAILURE() << "no assertion";
    } catch (const XAssert& x) {
      EXPECT_NE(std::string::npos, std::string(x.what()).find("m == index")) << x.what();
      EXPECT_EQ(c.line, x.Line());
    }
  }
  EXPECT_EQ(1, store->moduleLoaded(m));
  EXPECT_TRUE(IWOleCntr::hasModule(m));
  ObjectStore::UnloadModule(m, 1);
}

// --- text modules: the ".orc" side file ---

// Writes bytes as the whole of the file at path.
void WriteBytes(const std::string& path, const std::string& bytes) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD n = 0;
  WriteFile(h, bytes.data(), DWORD(bytes.size()), &n, nullptr);
  CloseHandle(h);
}

// A text module holding one object, "Main", written at path.
void WriteTextModule(const std::string& path) {
  WriteBytes(path, "Type Main\n  Dim Counter As Integer\nEnd Type\n");
}

std::string Bytes(const std::string& path) { return ReadWholeFile(path); }

TEST(AppModuleText, ATextModuleGetsItsSideFileOnlyWhenAControlNeedsIt) {
  TheApp();
  testkit::TestDataDir dir("appmodule_text");
  std::string path = dir.File("app.obo"), side = dir.File("app.orc");
  WriteTextModule(path);
  unsigned char m = ObjectStore::LoadModule(path.c_str());
  EXPECT_EQ(nullptr, ObjectStore::ModuleStorage(m)) << "no storage before a control needs one";
  ASSERT_EQ(1, ObjectStore::SaveModule(m));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(side.c_str())) << "no objects, no side file";

  EXPECT_EQ(1, AddControl(m));
  EXPECT_EQ(2, AddControl(m));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(side.c_str())) << "made in memory";
  ASSERT_EQ(1, ObjectStore::SaveModule(m));
  EXPECT_EQ("0100000002000000", CountStream(side));
  EXPECT_EQ(std::vector<std::string>({"1", "2"}), ControlStorages(side));
  // The module goes on over its storage: the next number follows.
  EXPECT_EQ(3, AddControl(m));
  ObjectStore::UnloadModule(m, 1);
  EXPECT_FALSE(IWOleCntr::hasModule(m));

  m = ObjectStore::LoadModule(path.c_str());
  EXPECT_TRUE(IWOleCntr::hasControlStore(m)) << "registered from the side file";
  EXPECT_EQ(2ul, IWOleCntr::controlCount(m));
  EXPECT_EQ(3, AddControl(m));
  // Saved under another name as a module file: the control store goes along.
  std::string copy = dir.File("copy.ovm");
  ASSERT_EQ(1, ObjectStore::SaveModule(m, copy.c_str()));
  ObjectStore::UnloadModule(m, 1);
  EXPECT_EQ("0100000003000000", CountStream(copy));
  EXPECT_EQ(std::vector<std::string>({"1", "2", "3"}), ControlStorages(copy));
  EXPECT_EQ(std::vector<std::string>({"1", "2"}), ControlStorages(side)) << "the side file as it was";
}

// A save that fails at any step leaves the text, the ".oro" and the ".orc" as they were
// and the module dirty, with an error naming the module; the next save succeeds.
TEST(AppModuleText, AFailedSaveChangesNoneOfTheThreeFiles) {
  TheApp();
  testkit::TestDataDir dir("appmodule_textfail");
  std::string path = dir.File("app.obo"), side = dir.File("app.orc"), oro = dir.File("app.oro");
  WriteTextModule(path);
  unsigned char m = ObjectStore::LoadModule(path.c_str());
  EXPECT_EQ(1, AddControl(m));
  ASSERT_EQ(1, ObjectStore::SaveModule(m));
  std::string text = Bytes(path), ole = Bytes(side);
  ASSERT_FALSE(ole.empty());
  // A save that must fail: the error names the module and why; nothing changed.
  auto failingSave = [&](const char* reason) {
    int reporting = StoreApplication::HandleExceptions(0);
    try {
      ObjectStore::SaveModule(m);
      ADD_FAILURE() << "no exception";
    } catch (const ModuleSaveFailed& e) {
      EXPECT_NE(std::string::npos, std::string(e.what()).find("app.obo")) << e.what();
      EXPECT_NE(std::string::npos, std::string(e.what()).find(reason)) << e.what();
    }
    StoreApplication::HandleExceptions(reporting);
    EXPECT_EQ(text, Bytes(path));
    EXPECT_EQ(ole, Bytes(side));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(oro.c_str()));
    EXPECT_TRUE(ObjectStore::ModuleDirty(m));
  };
  {
    SCOPED_TRACE("the side file's rename");
    EXPECT_EQ(2, AddControl(m));
    ObjectStore::MarkModuleDirty(m);
    AppBase::MoveFn before = AppBase::SetMoveHook([](const char*, const char*, DWORD) -> BOOL {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    });
    failingSave("app.orc");
    AppBase::SetMoveHook(before);
  }
  ASSERT_EQ(1, ObjectStore::SaveModule(m));
  EXPECT_EQ(std::vector<std::string>({"1", "2"}), ControlStorages(side));
  ObjectStore::UnloadModule(m, 1);

  // The side file's write: a read-only side file is opened read-only, and writing the
  // control count into it fails after the text was written.
  {
    SCOPED_TRACE("the side file's write");
    text = Bytes(path);
    ole = Bytes(side);
    ASSERT_TRUE(SetFileAttributesA(side.c_str(), FILE_ATTRIBUTE_READONLY));
    m = ObjectStore::LoadModule(path.c_str());
    ObjectStore::MarkModuleDirty(m);
    failingSave("read-only");
    ObjectStore::UnloadModule(m, 1);
    SetFileAttributesA(side.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

// A side file that is damaged (garbage, or a good one cut short): the module loads, its
// save over its files is refused naming the side file, which stays as it was; a
// read-only text gets no storage.
TEST(AppModuleText, ADamagedSideFileOrAReadOnlyTextIsNeverWritten) {
  TheApp();
  testkit::TestDataDir dir("appmodule_textbad");
  std::string path = dir.File("app.obo"), side = dir.File("app.orc");
  WriteTextModule(path);
  unsigned char m = ObjectStore::LoadModule(path.c_str());
  EXPECT_EQ(1, AddControl(m));
  ASSERT_EQ(1, ObjectStore::SaveModule(m));
  ObjectStore::UnloadModule(m, 1);
  const std::string good = Bytes(side);
  ASSERT_GT(good.size(), 1024u);
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"garbage", "not a compound file at all"},
      {"cut short", good.substr(0, good.size() / 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(side, c.bytes);
    {
      testkit::BoxAnswerer boxes;
      boxes.Script(IDOK);
      m = ObjectStore::LoadModule(path.c_str());
      ASSERT_EQ(1u, boxes.Boxes().size()) << "reported once";
      EXPECT_NE(std::string::npos, boxes.Boxes()[0].text.find("app.orc")) << boxes.Boxes()[0].text;
    }
    EXPECT_NE(nullptr, ObjectStore::find("Main")) << "the rest of the module loads";
    EXPECT_NE(std::string::npos, ObjectStore::ModuleSaveRefusal(m).find("app.orc"));
    EXPECT_EQ(-1, AddControl(m));
    try {
      ObjectStore::SaveModule(m);
      ADD_FAILURE() << "no exception";
    } catch (const ModuleSaveFailed& e) {
      EXPECT_NE(std::string::npos, std::string(e.what()).find("app.orc")) << e.what();
    }
    EXPECT_EQ(c.bytes, Bytes(side));
    ObjectStore::UnloadModule(m, 1);
  }

  DeleteFileA(side.c_str());
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
  m = ObjectStore::LoadModule(path.c_str());
  EXPECT_EQ(-1, AddControl(m));
  ObjectStore::UnloadModule(m, 1);
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(side.c_str()));
}

// ---- a damaged side file, reported once however many controls name it ----

// A control storage of module m holding a stream of 1500 bytes (so that the side file
// spans many sectors); its number.
long AddFilledControl(unsigned char m) {
  IWOleCntr cntr(ObjectStore::find("Main"));
  IStorage* stg = nullptr;
  long n = cntr.addControl(&stg, m);
  if (!stg) return n;
  IStream* s = nullptr;
  if (SUCCEEDED(
          stg->CreateStream(L"Contents", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &s))) {
    std::string bytes(1500, char('a' + n));
    s->Write(bytes.data(), ULONG(bytes.size()), nullptr);
    s->Release();
  }
  stg->Release();
  return n;
}

// A text module whose form holds `controls` Ole controls, control i naming storage i;
// the code after those lines sets Main.Counter to 7.
std::string OleControlsText(int controls) {
  std::string text =
      "Begin Code\n  ModuleManager.PublishObjectDLL(\"oviui1\")\n  "
      "ModuleManager.PublishObjectDLL(\"oviui2\")\n"
      "End Code\nType SideForm From Form\n";
  for (int i = 1; i <= controls; ++i) text += "  Type C" + std::to_string(i) + " From Ole\n  End Type\n";
  text += "End Type\nType Main\n  Dim Counter As Integer\nEnd Type\nBegin Code\n";
  for (int i = 1; i <= controls; ++i)
    text += "  SideForm.C" + std::to_string(i) + ".OleStorage = " + std::to_string(i) + "\n";
  return text + "  Main.Counter = 7\nEnd Code\n";
}

// A side file cut at every 512 bytes, under a text with 0, 1 and 3 Ole controls naming
// its storages: one message naming the file each time (not one more per control), the
// controls empty, the rest of the module run, the side file never written.
TEST(OleSideFile, OneMessageForADamagedFile) {
  TheApp();
  testkit::TestDataDir dir("appmodule_sidecut");
  std::string path = dir.File("app.obo"), side = dir.File("app.orc");
  WriteTextModule(path);
  unsigned char m = ObjectStore::LoadModule(path.c_str());
  for (int i = 1; i <= 3; ++i) ASSERT_EQ(i, AddFilledControl(m));
  ASSERT_EQ(1, ObjectStore::SaveModule(m));
  ObjectStore::UnloadModule(m, 1);
  const std::string good = Bytes(side);
  ASSERT_GT(good.size(), 2048u);

  for (int controls : {0, 1, 3}) {
    WriteBytes(path, OleControlsText(controls));
    for (size_t cut = 0; cut < good.size(); cut += 512) {
      SCOPED_TRACE(std::to_string(controls) + " controls, the side file cut at " + std::to_string(cut));
      const std::string bytes = good.substr(0, cut);
      WriteBytes(side, bytes);
      std::vector<testkit::AnsweredBox> seen;
      {
        testkit::BoxAnswerer boxes;
        m = ObjectStore::LoadModule(path.c_str());
        seen = boxes.Boxes();
      }
      std::string texts;
      for (const auto& b : seen) texts += "[" + b.caption + ": " + b.text + "]";
      ASSERT_EQ(1u, seen.size()) << texts;
      EXPECT_NE(std::string::npos, seen[0].text.find("app.orc")) << texts;
      InterObjRep* form = ObjectStore::find("SideForm");
      ASSERT_NE(nullptr, form);
      int empty = 0;
      for (int i = 0; i < form->numEmbeds(); ++i)
        if (auto* c = dynamic_cast<IWOleCntr*>(form->embed(i)->ROCDataPtr(0)))
          if (c->pdGetOleType() == IWOleCntr::kEmpty && !c->OleObject()) ++empty;
      EXPECT_EQ(controls, empty) << "the controls come up empty";
      InterObjRep* main = ObjectStore::find("Main");
      ASSERT_NE(nullptr, main);
      Value* v = main->evalIMember("Counter", nullptr, nullptr, 0);
      ValuePtr hold;
      hold.adopt(v);
      EXPECT_EQ(7, v ? v->asLong() : -1) << "the module ran on";
      ObjectStore::UnloadModule(m, 1);
      EXPECT_TRUE(bytes == Bytes(side)) << "the side file was written";
      if (HasFatalFailure()) return;
    }
  }
}

// A text module whose side file is missing (copied without it): with Ole controls naming
// storages, one message naming the file (not one per control), the controls empty, the
// rest of the module run, and a save over its files refused as for a damaged side file,
// so that the text keeps the controls' lines for the file put back. Without such
// controls the module needs no side file: no message, and it saves.
TEST(OleSideFile, OneMessageForAMissingFile) {
  TheApp();
  testkit::TestDataDir dir("appmodule_sidemissing");
  std::string path = dir.File("app.obo"), side = dir.File("app.orc");
  for (int controls : {0, 1, 3}) {
    SCOPED_TRACE(std::to_string(controls) + " controls");
    WriteBytes(path, OleControlsText(controls));
    DeleteFileA(side.c_str());
    const std::string text = Bytes(path);
    std::vector<testkit::AnsweredBox> seen;
    unsigned char m = 0;
    {
      testkit::BoxAnswerer boxes;
      m = ObjectStore::LoadModule(path.c_str());
      seen = boxes.Boxes();
    }
    std::string texts;
    for (const auto& b : seen) texts += "[" + b.caption + ": " + b.text + "]";
    InterObjRep* main = ObjectStore::find("Main");
    ASSERT_NE(nullptr, main);
    Value* v = main->evalIMember("Counter", nullptr, nullptr, 0);
    ValuePtr hold;
    hold.adopt(v);
    EXPECT_EQ(7, v ? v->asLong() : -1) << "the module ran on";
    if (controls == 0) {
      EXPECT_TRUE(seen.empty()) << texts;
      EXPECT_EQ("", ObjectStore::ModuleSaveRefusal(m));
      ObjectStore::UnloadModule(m, 1);
      continue;
    }
    ASSERT_EQ(1u, seen.size()) << texts;
    EXPECT_NE(std::string::npos, seen[0].text.find(side)) << texts;
    EXPECT_NE(std::string::npos, seen[0].text.find("does not exist")) << texts;
    EXPECT_NE(std::string::npos, ObjectStore::ModuleSaveRefusal(m).find("app.orc"));
    try {
      ObjectStore::SaveModule(m);
      ADD_FAILURE() << "no exception";
    } catch (const ModuleSaveFailed& e) {
      EXPECT_NE(std::string::npos, std::string(e.what()).find("app.orc")) << e.what();
    }
    ObjectStore::UnloadModule(m, 1);
    EXPECT_EQ(text, Bytes(path));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(side.c_str()));
  }
}

}  // namespace
