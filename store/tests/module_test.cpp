// Modules in compound files, the module manager, and publication of a test object DLL
// (native properties, methods and events through the DLL's class factory).
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>

#include "olecls/oclstorage.h"
#include "olecls/oclstream.h"
#include "store/enum.h"
#include "store/field_array.h"
#include "store/field_comp.h"
#include "store/field_data.h"
#include "store/groups.h"
#include "store/interobj.h"
#include "store/objectstore.h"
#include "store/signature.h"
#include "store/storeapp.h"
#include "store/storeexcept.h"
#include "store/value.h"
#include "objtest_util.h"
#include "testkit/testkit.h"

namespace {

using namespace objtest;

// The constructor runs during static initialization, so the store is already set up when the first
// test body starts. The tests rely on this and do no set-up of their own.
struct StoreSetup {
  StoreSetup() { SetUpStore(); }
} g_setup;

// The saved streams of the module below, byte for byte: the same on every build.
const char kWidgetsDump[] =
    "Module 107 "
    "4f564d4401000000080000007769646765747300010000000b00000057696467"
    "65744b696e6400010000000200000006000000536d616c6c0001000000060000"
    "004c61726765000700000004000000030000004f3000030000004f3100030000"
    "004f3200030000004f3300\n"
    "O0 196 "
    "0007000000576964676574000200010000000001000000000005000000010600"
    "0000436f756e7400000002010000000001060000004c6162656c000000060100"
    "00000002050000004b696e64000000020b0000005769646765744b696e640003"
    "050000004c696e6b000000070100000000060500000047726964000000240100"
    "0000000100000000000000020000000100000008000000507265737365640000"
    "0000000c0000002878204173204c6f6e67290000000000000000000000000000"
    "00000000\n"
    "O1 161 "
    "0003000000573100020001000000000100000000110000000000000000000000"
    "000400000006000000436f756e7400020c000000060000004c6162656c000603"
    "000000612262050000004b696e64000207000000050000004c696e6b00071102"
    "0000000100000005000000477269640001000000000200000004000000000000"
    "0000040000000000000000040000000000000440010000000300000000000000"
    "00\n"
    "O2 61 "
    "0003000000573200020001000000000100000000110000000000000000000000"
    "0001000000050000004c696e6b00071100000000000000000000000000\n"
    "O3 63 "
    "0105000000506172740003000100000000010000000011000000000000000000"
    "0000000100000006000000436f756e74000203000000000000000000000000\n";

// Builds a prototype with one field of each form used here, two objects derived from it and one
// embedded object, then checks them twice: as bytes in the saved file and as objects after a
// reload.
TEST(Modules, SavedToACompoundFileAndLoadedBackEqual) {
  testkit::TestDataDir dir("ovstore_module");
  std::string path = dir.File("widgets.obo");
  // Taken before the module exists, so the same number can be expected after both unloads. An
  // object that outlives its module shows up as a difference.
  long before = InterObjRep::LiveObjects();
  unsigned char m = ObjectStore::CreateModule("widgets", path.c_str());
  {
    // Objects made while this resource lives go to module m. The block ends before the save, so
    // the local handles are gone by then and cannot keep objects live past the unload.
    OpenModuleResource open(m);
    // There is no delete for this enumeration: it belongs to the open module, and EnumRep::find
    // must return null for it once the module is unloaded.
    EnumRep* kinds = new EnumRep("WidgetKind", 1);
    kinds->addEntry("Small", 1);
    kinds->addEntry("Large", 7);
    PrimInterObj widget("Widget", nullptr, 0);
    widget->addField(InterDataField::make("Count", 2), nullptr);
    widget->addField(InterDataField::make("Label", 6), nullptr);
    widget->addField(InterEnumField::make("Kind", kinds), nullptr);
    widget->addField(InterObjField::make("Link"), nullptr);
    InterArray<double, 4>* grid = InterArray<double, 4>::make("Grid");
    // The element set below has index 2, so the last argument is itself a valid index, not a
    // number of elements.
    grid->defineDimen(0, 0, 2);
    widget->addField(grid, nullptr);
    widget->addEventDef(new EventDef("Pressed", 0, "(x As Long)", 0));
    PrimInterObj w1(widget.get(), "W1", 0);
    PrimInterObj w2(widget.get(), "W2", 0);
    // The second template argument is the store's type number and matches the one given to
    // InterDataField::make: 2 for long, 6 for ValString. An enumeration field such as Kind takes a
    // plain long.
    Set(w1.get(), "Count", new DirectValue<long, 2>(12));
    Set(w1.get(), "Label", new DirectValue<ValString, 6>(ValString("a\"b")));
    Set(w1.get(), "Kind", new DirectValue<long, 2>(7));
    // W1 refers to W2, which was created after it, and W2 refers to their prototype, created
    // before both. Loading therefore has to restore references in both directions.
    Set(w1.get(), "Link", new DirectValue<InterObj, 7>(InterObj(w2.get())));
    Set(w2.get(), "Link", new DirectValue<InterObj, 7>(InterObj(widget.get())));
    // For kEvalSet on an array the list holds the index first and the new value last, so this
    // stores 2.5 in Grid(2).
    ValueList at;
    at.ppush(new DirectValue<long, 2>(2));
    at.ppush(new DirectValue<double, 4>(2.5));
    w1->eval("Grid", InterObjRep::kEvalSet, &at);
    // The object starts in the temporary module, not in m. It is saved with m because addEmbed
    // makes it part of W1, and after loading it is found under the combined name "W1.Part".
    PrimInterObj part(widget.get(), ObjectStore::kTempModule, 2);
    part->renameObject("Part");
    w1->addEmbed(part.get());
    Set(part.get(), "Count", new DirectValue<long, 2>(3));
  }
  // Creating and changing objects is enough to mark the module as changed; a successful save
  // clears the mark.
  EXPECT_TRUE(ObjectStore::ModuleDirty(m));
  EXPECT_EQ(1, ObjectStore::SaveModule(m));
  EXPECT_FALSE(ObjectStore::ModuleDirty(m));
  ObjectStore::UnloadModule(m, 1);
  // Compared after the unload, when the module no longer has the file open. Any change to the
  // saved format, or to the order in which fields or objects are written, fails here.
  EXPECT_EQ(kWidgetsDump, DumpCompoundFile(path));
  EXPECT_EQ(before, InterObjRep::LiveObjects());
  EXPECT_EQ(nullptr, ObjectStore::find("W1"));
  EXPECT_EQ(nullptr, EnumRep::find("WidgetKind"));

  // A valid compound file with the module's index stream.
  std::wstring wpath(path.begin(), path.end());
  IStorage* stg = nullptr;
  // An exclusive open fails while the file is still open elsewhere, so this also shows that the
  // unload let go of it. ASSERT is needed because stg is used on the next lines.
  ASSERT_EQ(S_OK, StgOpenStorage(wpath.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &stg));
  IStream* head = nullptr;
  EXPECT_EQ(S_OK, stg->OpenStream(L"Module", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &head));
  // EXPECT_EQ lets the test go on after a failed OpenStream, in which case head is still null.
  if (head) head->Release();
  // Closes the exclusive open. LoadModule opens the same file next and would otherwise meet a
  // sharing conflict.
  stg->Release();

  unsigned char lm = ObjectStore::LoadModule(path.c_str());
  // The name comes from the file's contents, not from the program: the module that carried it
  // before has been unloaded.
  EXPECT_STREQ("widgets", ObjectStore::ModuleName(lm));
  InterObjRep* w1 = ObjectStore::find("W1");
  InterObjRep* w2 = ObjectStore::find("W2");
  InterObjRep* widget = ObjectStore::find("Widget");
  ASSERT_TRUE(w1 && w2 && widget);
  EXPECT_EQ(widget, w1->parent());
  EXPECT_EQ(12, LongOf(w1->evalIMember("Count", nullptr)));
  EXPECT_EQ("a\"b", TextOf(w1->evalIMember("Label", nullptr)));
  EXPECT_EQ(7, LongOf(w1->evalIMember("Kind", nullptr)));
  // The enumeration was gone after the unload, so finding it again proves that the module file
  // brought it back with its entries.
  ASSERT_NE(nullptr, EnumRep::find("WidgetKind"));
  EXPECT_STREQ("Large", EnumRep::find("WidgetKind")->textOf(7));
  ValuePtr link;
  // evalIMember hands its result to the caller. The ValuePtr takes it over here and can be given
  // the next result later, as is done for W2's Link.
  link.adopt(w1->evalIMember("Link", nullptr));
  InterObj h;
  link->get(h);
  EXPECT_EQ(w2, h.get());
  link.adopt(w2->evalIMember("Link", nullptr));
  link->get(h);
  EXPECT_EQ(widget, h.get());
  ValueList idx;
  idx.ppush(new DirectValue<long, 2>(2));
  ValuePtr g;
  g.adopt(w1->evalIMember("Grid", &idx));
  double d = 0;
  g->get(d);
  EXPECT_EQ(2.5, d);
  InterObjRep* part = ObjectStore::find("W1.Part");
  ASSERT_NE(nullptr, part);
  EXPECT_EQ(w1, part->embeddedIn());
  EXPECT_EQ(3, LongOf(part->evalIMember("Count", nullptr)));
  // Count was set on W1 and Part but not on W2. Reading 0 shows that a value set on one object
  // does not leak into another object of the same prototype.
  EXPECT_EQ(0, LongOf(w2->evalIMember("Count", nullptr)));
  // The event was defined on Widget alone; W2 finds it through its parent.
  EXPECT_NE(nullptr, w2->findEventDef("Pressed"));
  // Loading sets many fields, yet must not leave the module marked as changed, or an unload would
  // save it again for nothing.
  EXPECT_FALSE(ObjectStore::ModuleDirty(lm));
  // Both still refer to Widget. They are cleared before the unload so that neither keeps it live
  // when LiveObjects is compared.
  h.clear();
  link.clear();
  ObjectStore::UnloadModule(lm, 1);
  EXPECT_EQ(before, InterObjRep::LiveObjects());
}

// Follows one module through a first save, a save under a second name and a save made by the
// unload, with foreign data placed in its storage along the way.
TEST(Modules, StorageForOleControlsSaveAsAndSaveOnUnload) {
  testkit::TestDataDir dir("ovstore_modstg");
  std::string first = dir.File("first.obo"), second = dir.File("second.obo");
  unsigned char m = ObjectStore::CreateModule("stg", first.c_str());
  {
    OpenModuleResource open(m);
    PrimInterObj keep("Keeper", nullptr, 0);
    keep->addField(InterDataField::make("N", 2), nullptr);
  }
  // A path alone gives the module no storage; the first save creates it.
  EXPECT_EQ(nullptr, ObjectStore::ModuleStorage(m));
  ObjectStore::SaveModule(m);
  OCLStorage* stg = ObjectStore::ModuleStorage(m);
  ASSERT_NE(nullptr, stg);
  ASSERT_NE(nullptr, ObjectStore::ModuleStore(m));
  EXPECT_EQ(m, ObjectStore::ModuleStore(m)->moduleNumber());
  {
    // The third argument is 1 together with STGM_CREATE, and 0 together with STGM_READ where the
    // storage is opened again below.
    OCLStorage controls(stg->storage(), "OleControlStore", 1,
                        STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE);
    ASSERT_TRUE(controls.is());
    OCLStream count(controls.storage(), "NumberOfOleControls", 1,
                    STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE);
    // The cast picks the width that is written. It has to match the ULONG that is read back at the
    // end.
    count.write((ULONG)3);
    // The commit passes the changes to the parent storage. The block then closes both exclusive
    // opens before SaveModule has to copy this storage.
    controls->Commit(STGC_DEFAULT);
  }
  // Save as: the new file has the controls' storage too; changes are saved on unload.
  ObjectStore::SaveModule(m, second.c_str());
  // The module has moved to the new file, so later saves, including the one made by the unload, go
  // there.
  EXPECT_STREQ(second.c_str(), ObjectStore::ModulePath(m));
  Set(ObjectStore::find("Keeper"), "N", new DirectValue<long, 2>(77));
  EXPECT_TRUE(ObjectStore::ModuleDirty(m));
  // With 0 as the second argument the changed module is written first: N was set to 77 after the
  // last explicit save, and 77 must be read from second.obo.
  ObjectStore::UnloadModule(m, 0);
  unsigned char lm = ObjectStore::LoadModule(second.c_str());
  EXPECT_EQ(77, LongOf(ObjectStore::find("Keeper")->evalIMember("N", nullptr)));
  OCLStorage controls(ObjectStore::ModuleStorage(lm)->storage(), "OleControlStore", 0,
                      STGM_READ | STGM_SHARE_EXCLUSIVE);
  ASSERT_TRUE(controls.is());
  OCLStream count(controls.storage(), "NumberOfOleControls", 0, STGM_READ | STGM_SHARE_EXCLUSIVE);
  ULONG n = 0;
  count.read(&n);
  EXPECT_EQ(3u, n);
  ObjectStore::UnloadModule(lm, 1);
}

// An application whose text object files hold one object name per line, after a
// comment line (which the store looks for to tell a text object file).
class TextApp : public StoreApplication {
 public:
  // Returns 0 if the file cannot be opened and 1 after reading it. Blank lines and lines starting
  // with an apostrophe make no object.
  int ReadTextObjectFile(const char* file, InterObjRep*) override {
    FILE* f = fopen(file, "r");
    if (!f) return 0;
    char line[100];
    while (fgets(line, sizeof line, f)) {
      // Cuts the line at the first CR or LF. If there is neither, as on a last line without a line
      // end, strcspn returns the length and the terminator is overwritten with itself.
      line[strcspn(line, "\r\n")] = 0;
      // The handle is a temporary that ends with the statement. The object stays, held by the
      // module that is open during the read.
      if (*line && *line != '\'') PrimInterObj(line, nullptr, 0);
    }
    fclose(f);
    return 1;
  }
};

// Answering 0 tells the store that the file is no text object file, which leaves it no way to load
// one.
class NoTextApp : public StoreApplication {
 public:
  int ReadTextObjectFile(const char*, InterObjRep*) override { return 0; }
};

// Loads a text object file and a compound file through one list, loads the same list again, and
// then checks the two ways a load can fail.
TEST(Modules, ModuleManagerAndTextObjectFiles) {
  testkit::TestDataDir dir("ovstore_modmgr");
  std::string text = dir.File("app.txt");
  FILE* f = fopen(text.c_str(), "w");
  fputs("' objects\nTextObjA\nTextObjB\n", f);
  fclose(f);
  std::string empty = dir.File("empty.obo");
  // An empty module is saved and unloaded to produce a real compound file, so the list below
  // covers both kinds of file.
  unsigned char em = ObjectStore::CreateModule("empty", empty.c_str());
  ObjectStore::SaveModule(em);
  ObjectStore::UnloadModule(em, 1);
  int modulesBefore = ObjectStore::ModuleCount();
  {
    // LoadModules needs an application that can read text files. The block keeps it alive through
    // the unload and removes it before NoTextApp takes its place.
    TextApp app;
    unsigned char* token = nullptr;
    std::string names = text + ";" + empty;
    EXPECT_EQ(2, iModuleManager::LoadModules(names.c_str(), 0, token));
    ASSERT_NE(nullptr, token);
    // The first byte of the token is the number of modules loaded. Each LoadModules here is
    // followed by PostLoadModulesNotify with the token it filled in.
    EXPECT_EQ(2, token[0]);
    iModuleManager::PostLoadModulesNotify(token);
    EXPECT_EQ(modulesBefore + 2, iModuleManager::pdGetModuleCount());
    InterObjRep* a = ObjectStore::find("TextObjA");
    ASSERT_NE(nullptr, a);
    // The reader does not name a module for its objects. They land in the one made for the text
    // file because the store has it open during the read.
    EXPECT_NE(ObjectStore::kTempModule, a->module());
    // Loading the same list again loads nothing new.
    EXPECT_EQ(0, iModuleManager::LoadModules(names.c_str(), 0, token));
    iModuleManager::PostLoadModulesNotify(token);
    ObjectStore::UnloadAllModules(1);
  }
  EXPECT_EQ(nullptr, ObjectStore::find("TextObjA"));
  // Zero and not modulesBefore: UnloadAllModules also removes modules that were loaded before this
  // test.
  EXPECT_EQ(0, ObjectStore::ModuleCount());
  // Without a text reader (an application that reads no text object files), and for
  // missing files: ModuleOpenFailed.
  {
    NoTextApp none;
    try {
      ObjectStore::LoadModule(text.c_str());
      // FAIL returns from the test at once, so the lines below run only if the expected exception
      // was thrown.
      FAIL();
    } catch (ModuleOpenFailed& e) {
      EXPECT_EQ("The module '" + text +
                    "' could not be opened. It is neither a module file nor a text object file.",
                std::string(e.what()));
    }
  }
  try {
    // A file that does not exist gets its own message, different from that of a file whose
    // contents are not recognized.
    ObjectStore::LoadModule(dir.File("missing.obo").c_str());
    FAIL();
  } catch (ModuleOpenFailed& e) {
    EXPECT_EQ("The module '" + dir.File("missing.obo") + "' could not be opened. The file was not found.",
              std::string(e.what()));
  }
  // The failed loads above must leave no half-made module registered.
  EXPECT_EQ(0, ObjectStore::ModuleCount());
}

// An application that also writes its text object files: the module's top-level objects,
// one name per line, in slot order.
class TextWriterApp : public TextApp {
 public:
  // Opened in binary mode so that each line ends in a bare LF; the test compares the file byte for
  // byte. Returns 0 if the file cannot be opened.
  int WriteTextObjectFile(const char* file, int module) override {
    FILE* f = fopen(file, "wb");
    if (!f) return 0;
    // A slot may hold no object, hence the null test. Embedded objects have slots as well and are
    // left out, since a line here stands for a top-level object.
    for (int i = 0; i < ObjectStore::ModuleSlotCount((unsigned char)module); ++i)
      if (InterObjRep* o = ObjectStore::ModuleSlot((unsigned char)module, i))
        if (!o->isEmbedded()) fprintf(f, "%s\n", o->name());
    fclose(f);
    return 1;
  }
};

// Reads in binary mode to match the writer. A file that cannot be opened gives an empty string,
// the same as an empty file.
std::string FileText(const std::string& path) {
  std::string out;
  if (FILE* f = fopen(path.c_str(), "rb")) {
    char buf[256];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    fclose(f);
  }
  return out;
}

// ModuleManager.<member>(args...) as Basic calls it: through the store's member evaluation.
Value* CallManager(const char* member, std::initializer_list<Value*> args) {
  InterObjRep* mgr = ObjectStore::find("ModuleManager");
  // ASSERT_NE cannot be used here: it returns without a value, and this function returns a
  // pointer.
  EXPECT_NE(nullptr, mgr);
  ValueList list;
  for (Value* v : args) list.ppush(v);
  return mgr->evalIMember(member, &list);
}

// A null pointer gives an object value that holds Nothing, which the refusal checks use.
Value* ObjectArg(InterObjRep* o) { return new DirectValue<InterObj, kTypeObject>(InterObj(o)); }
Value* TextArg(const char* s) { return new DirectValue<ValString, kTypeString>(ValString(s)); }

// Turns a call into its error text so that it can be compared in one line. Other exceptions pass
// through to gtest, and a call that succeeds gives the marker text.
std::string StoreErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (StoreException& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(Modules, ModuleManagerSavesOpensAndMakesObjectsFromBasic) {
  testkit::TestDataDir dir("ovstore_modsave");
  std::string text = dir.File("tools.txt");
  FILE* f = fopen(text.c_str(), "w");
  fputs("' objects\nSavedA\nSavedB\n", f);
  fclose(f);
  // Stays alive for the whole test because it is needed for both the load and the saves of the
  // text file.
  TextWriterApp app;
  unsigned char m = ObjectStore::LoadModule(text.c_str());
  InterObjRep* a = ObjectStore::find("SavedA");
  InterObjRep* b = ObjectStore::find("SavedB");
  ASSERT_NE(nullptr, a);
  ASSERT_NE(nullptr, b);

  // Objects made after OpenModuleOf join the module of its argument, and SaveModule
  // writes them with the rest; the previous module comes back as the answer.
  unsigned char before = ObjectStore::OpenModule();
  // The answer is the number of the module that was open before, which lets a Basic caller put it
  // back afterwards.
  EXPECT_EQ(before, LongOf(CallManager("OpenModuleOf", {ObjectArg(a)})));
  EXPECT_EQ(m, ObjectStore::OpenModule());
  ValuePtr made;
  made.adopt(CallManager("NewObject", {ObjectArg(b), TextArg("MadeC")}));
  InterObj madeObj;
  ASSERT_NE(nullptr, made.get());
  made->get(madeObj);
  ASSERT_NE(nullptr, madeObj.get());
  EXPECT_EQ(m, madeObj->module());
  // NewObject's first argument becomes the new object's ancestor, while the module comes from what
  // is open, not from that argument.
  EXPECT_TRUE(madeObj->canBeTreatedAs(b));
  ValuePtr found;
  found.adopt(CallManager("FindObject", {TextArg("MadeC")}));
  InterObj foundObj;
  found->get(foundObj);
  EXPECT_EQ(madeObj.get(), foundObj.get());
  foundObj.clear();
  // An unknown name is not an error: the result is a value that holds Nothing.
  found.adopt(CallManager("FindObject", {TextArg("NoSuchObject")}));
  found->get(foundObj);
  EXPECT_EQ(nullptr, foundObj.get());
  foundObj.clear();
  found.clear();
  madeObj.clear();
  made.clear();
  // -1 is True in Basic.
  EXPECT_EQ(-1, LongOf(CallManager("SaveModule", {ObjectArg(a)})));
  // MadeC comes last because it took the last slot. The comment line of the original file is gone,
  // as the writer puts out names only.
  EXPECT_EQ("SavedA\nSavedB\nMadeC\n", FileText(text));
  EXPECT_FALSE(ObjectStore::ModuleDirty(m));
  ObjectStore::OpenModule(before);

  // Refusals: each a store error that changes nothing.
  InterObjRep* temp = ObjectStore::find("ModuleManager");
  EXPECT_EQ("SaveModule needs an object; it was given Nothing.",
            StoreErrorOf([] { LongOf(CallManager("SaveModule", {ObjectArg(nullptr)})); }));
  // The manager itself serves as an object that lives outside any module file.
  EXPECT_EQ("The object 'ModuleManager' belongs to no module file.",
            StoreErrorOf([&] { LongOf(CallManager("SaveModule", {ObjectArg(temp)})); }));
  EXPECT_EQ("OpenModuleOf needs an object; it was given Nothing.",
            StoreErrorOf([] { LongOf(CallManager("OpenModuleOf", {ObjectArg(nullptr)})); }));
  // The refused OpenModuleOf must not have switched the open module.
  EXPECT_EQ(before, ObjectStore::OpenModule());
  EXPECT_EQ("NewObject needs an object to derive from; it was given Nothing.",
            StoreErrorOf([] { LongOf(CallManager("NewObject", {ObjectArg(nullptr), TextArg("X")})); }));
  EXPECT_EQ("NewObject needs a name for the new object.",
            StoreErrorOf([&] { LongOf(CallManager("NewObject", {ObjectArg(b), TextArg("")})); }));
  // SavedA is already taken. The test asks for some error here and leaves its wording open.
  EXPECT_NE("(no error)",
            StoreErrorOf([&] { LongOf(CallManager("NewObject", {ObjectArg(b), TextArg("SavedA")})); }));

  // A read-only file: the store's message, the file as it was.
  std::string saved = FileText(text);
  SetFileAttributesA(text.c_str(), FILE_ATTRIBUTE_READONLY);
  std::string why = StoreErrorOf([&] { LongOf(CallManager("SaveModule", {ObjectArg(b)})); });
  // StoreErrorOf has caught the exception, so this line is reached in either case. The attribute
  // is lifted before the checks because Windows does not delete a read-only file.
  SetFileAttributesA(text.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ("The module '" + text + "' could not be saved. The file is read-only.", why);
  EXPECT_EQ(saved, FileText(text));
  ObjectStore::UnloadModule(m, 1);
}

// --- publication -----------------------------------------------------------------------

int TestpubLive() {
  auto fn = reinterpret_cast<int (*)()>(
      GetProcAddress(GetModuleHandleA("ovstore_testpub.dll"), "testpubLiveObjects"));
  return fn ? fn() : -1;
}

// Exercises one native class from Basic's side: properties, methods, arguments by value and by
// reference, events, and a class derived from it.
TEST(Publication, TestDllRegistersItsClassesWithNativeMembers) {
  ObjectStore::PublishObjectDLL("ovstore_testpub");
  InterObjRep* proto = ObjectStore::find("Test");
  ASSERT_NE(nullptr, proto);
  EXPECT_TRUE(proto->isPrototype());
  EXPECT_EQ(InterObjRep::kKindClass, proto->kind());
  EXPECT_STREQ("Orvanel.Test", proto->progId());
  EXPECT_STREQ("ovstore_testpub", proto->getDefiningDLL());
  EXPECT_TRUE(proto->signature()->isCompFieldsDefined());
  int liveNatives = TestpubLive();
  EXPECT_EQ(2, liveNatives);                             // the two prototypes' natives
  // Different case and an explicit extension still name the same library, so no second prototype
  // is made.
  ObjectStore::PublishObjectDLL("OVSTORE_TESTPUB.DLL");  // once only
  EXPECT_EQ(proto, ObjectStore::find("Test"));

  PrimInterObj t(proto, ObjectStore::kTempModule, 1);
  ASSERT_NE(nullptr, t->ROCDataPtr(0));
  EXPECT_TRUE(t->canBeTreatedAs(proto));
  // The link runs both ways: the object holds its native part, and the native part knows its store
  // object.
  EXPECT_EQ(t.get(), t->ROCDataPtr(0)->storeObj());

  // Properties through native getters and setters.
  Set(t.get(), "Value", new DirectValue<short, 1>(41));
  EXPECT_EQ(41, LongOf(t->evalIMember("Value", nullptr)));
  Set(t.get(), "Caption", new DirectValue<ValString, 6>(ValString("hello")));
  EXPECT_EQ("hello", TextOf(t->evalIMember("Caption", nullptr)));
  // A null string is kept apart from an empty one on its way through the native property; TextOf
  // shows it as "<null>".
  Set(t.get(), "Caption", new DirectValue<ValString, 6>(ValString()));
  EXPECT_EQ("<null>", TextOf(t->evalIMember("Caption", nullptr)));
  Set(t.get(), "Ratio", new DirectValue<double, 4>(0.5));
  ValuePtr r;
  r.adopt(t->evalIMember("Ratio", nullptr));
  EXPECT_EQ(kTypeFloat, r->type());
  // The value went in as a double and comes back as a float. 0.5 is exact in both, so a plain
  // comparison is enough.
  EXPECT_EQ(0.5, r->asDouble());
  Set(t.get(), "Small", new DirectValue<long, 2>(-300));
  EXPECT_EQ(-300, LongOf(t->evalIMember("Small", nullptr)));
  // Any nonzero number means True, so 5 is read back as -1.
  Set(t.get(), "Enabled", new DirectValue<long, 2>(5));
  EXPECT_EQ(-1, LongOf(t->evalIMember("Enabled", nullptr)));
  EXPECT_EQ(EnumRep::find("Boolean"), t->findField("Enabled")->enumeration());
  EXPECT_EQ(7, LongOf(t->evalIMember("Raw", nullptr)));
  Set(t.get(), "Raw", new DirectValue<long, 2>(9));
  EXPECT_EQ(9, LongOf(t->evalIMember("Raw", nullptr)));
  EXPECT_EQ(4711, LongOf(t->evalIMember("Serial", nullptr)));
  try {
    Set(t.get(), "Serial", new DirectValue<long, 2>(1));
    FAIL();
  } catch (StoreException& e) {
    EXPECT_STREQ("Property 'Serial' is read-only.", e.what());
  }
  Set(t.get(), "Peer", new DirectValue<InterObj, 7>(InterObj(proto)));
  ValuePtr peer;
  peer.adopt(t->evalIMember("Peer", nullptr));
  InterObj ph;
  peer->get(ph);
  EXPECT_EQ(proto, ph.get());
  ph.clear();
  peer.clear();

  // Methods.
  ValueList ab;
  ab.ppush(new DirectValue<long, 2>(2));
  ab.ppush(new DirectValue<short, 1>(3));
  EXPECT_EQ(5, LongOf(t->evalIMember("Add", &ab)));
  ValueList join;
  join.ppush(new DirectValue<ValString, 6>(ValString("x")));
  join.ppush(new DirectValue<long, 2>(2));
  EXPECT_EQ("x:2", TextOf(t->evalIMember("Join", &join)));
  long n = 21;
  ValString s("hi");
  ValueList byRef;
  // IndirectValue refers to the local variable itself. The native method's changes therefore
  // appear directly in n (21 to 42) and s ("hi" to "hi!").
  byRef.ppush(new IndirectValue<long, 2>(n));
  byRef.ppush(new IndirectValue<ValString, 6>(s));
  EXPECT_EQ(nullptr, t->evalIMember("Swap", &byRef));
  EXPECT_EQ(42, n);
  EXPECT_EQ("hi!", s.str());
  try {
    // A null list counts as no arguments and is refused before the native method runs.
    t->evalIMember("Add", nullptr);
    FAIL();
  } catch (StoreException& e) {
    EXPECT_STREQ("'Add' takes 2 argument(s), 0 given.", e.what());
  }

  // Every argument type by value, a Currency result beyond 32 bits, every type by
  // reference written back.
  ValueList mix;
  mix.ppush(new DirectValue<short, kTypeShort>(-3));
  mix.ppush(new DirectValue<long, kTypeLong>(100000));
  mix.ppush(new DirectValue<float, kTypeFloat>(0.25f));
  mix.ppush(new DirectValue<double, kTypeDouble>(1.5));
  // Currency holds ten-thousandths: raw 12345 is 1.2345, the term in the sum below. The 4 there
  // matches the length of "abcd".
  mix.ppush(new DirectValue<Currency, kTypeCurrency>(Currency::fromRaw(12345)));
  mix.ppush(new DirectValue<ValString, kTypeString>(ValString("abcd")));
  mix.ppush(new DirectValue<InterObj, kTypeObject>(InterObj(t.get())));
  ValuePtr mixed;
  mixed.adopt(t->evalIMember("Mix", &mix));
  ASSERT_NE(nullptr, mixed.get());
  EXPECT_EQ(kTypeDouble, mixed->type());
  EXPECT_DOUBLE_EQ(-3 + 100000 + 0.25 + 1.5 + 1.2345 + 4 + 1000, mixed->asDouble());
  mixed.clear();
  ValueList scale;
  // Raw 5000000000000 is 500,000,000.0000. Doubled it is raw 10000000000000, far beyond 32 bits,
  // so a result cut to its low half would be noticed.
  scale.ppush(new DirectValue<Currency, kTypeCurrency>(Currency::fromRaw(5000000000000LL)));
  scale.ppush(new DirectValue<float, kTypeFloat>(2.0f));
  ValuePtr scaled;
  scaled.adopt(t->evalIMember("Scale", &scale));
  ASSERT_NE(nullptr, scaled.get());
  EXPECT_EQ(kTypeCurrency, scaled->type());
  Currency cy;
  scaled->get(cy);
  EXPECT_EQ(10000000000000LL, cy.raw);
  scaled.clear();
  short bs = 41;
  float bf = 1.25f;
  double bd = 10;
  // All 32 low bits are set, so adding one raw unit has to carry into the high half: 4294967295
  // becomes 4294967296.
  Currency bc = Currency::fromRaw(4294967295LL);
  ValueList bump;
  bump.ppush(new IndirectValue<short, kTypeShort>(bs));
  bump.ppush(new IndirectValue<float, kTypeFloat>(bf));
  bump.ppush(new IndirectValue<double, kTypeDouble>(bd));
  bump.ppush(new IndirectValue<Currency, kTypeCurrency>(bc));
  // This argument is a direct value, not a reference to a variable, so the object written back is
  // read from the list element itself.
  bump.ppush(new DirectValue<InterObj, kTypeObject>(InterObj(proto)));
  EXPECT_EQ(nullptr, t->evalIMember("Bump", &bump));
  EXPECT_EQ(42, bs);
  EXPECT_EQ(2.5f, bf);
  EXPECT_EQ(2.5, bd);
  EXPECT_EQ(4294967296LL, bc.raw);
  InterObj bo;
  bump[4]->get(bo);
  EXPECT_EQ(t.get(), bo.get());
  bo.clear();

  // Members declared through the parser library.
  ValString tail("n=");
  ValueList twice;
  twice.ppush(new DirectValue<long, 2>(21));
  twice.ppush(new IndirectValue<ValString, 6>(tail));
  EXPECT_EQ(42, LongOf(t->evalIMember("Twice", &twice)));
  EXPECT_EQ("n=21", tail.str());
  EXPECT_EQ("(ByVal n As Long, s As String)",
            std::string(static_cast<MethodField*>(t->findField("twice"))->paramText().data()));
  EXPECT_NE(nullptr, t->findEventDef("Pinged"));

  // The event: raised by the native code with a by-reference argument the handler
  // changes; first no handler, then one on the object, then one on a container.
  ValueList five;
  five.ppush(new DirectValue<long, 2>(5));
  EXPECT_EQ(-1, LongOf(t->evalIMember("Fire", &five)));
  EXPECT_NE(nullptr, t->findEventDef("Changed"));
  // A handler on the object is a method with the event's name. It changes its argument in place,
  // and Fire returns the result: 5 * 10 = 50.
  t->addField(new FnMethod("Changed",
                           [](InterObjRep&, ValueList* a) -> Value* {
                             (*a)[0]->set((short)((*a)[0]->asShort() * 10));
                             return nullptr;
                           }),
              nullptr);
  EXPECT_EQ(50, LongOf(t->evalIMember("Fire", &five)));
  PrimInterObj holder(nullptr, ObjectStore::kTempModule, 1);
  PrimInterObj gadget(proto, ObjectStore::kTempModule, 2);
  gadget->renameObject("T1");
  holder->addEmbed(gadget.get());
  // A handler on a container is named after the embedded object and the event, so the gadget must
  // be called T1. The list still holds 5, and 5 + 1 gives 6.
  holder->addField(new FnMethod("T1_Changed",
                                [](InterObjRep&, ValueList* a) -> Value* {
                                  (*a)[0]->set((short)((*a)[0]->asShort() + 1));
                                  return nullptr;
                                }),
                   nullptr);
  EXPECT_EQ(6, LongOf(gadget->evalIMember("Fire", &five)));

  // A derived native class: its base's members act on the derived object.
  InterObjRep* childProto = ObjectStore::find("TestChild");
  ASSERT_NE(nullptr, childProto);
  EXPECT_EQ(proto, childProto->parent());
  ASSERT_NE(nullptr, childProto->signature()->getCompBase());
  PrimInterObj c(childProto, ObjectStore::kTempModule, 1);
  EXPECT_TRUE(c->canBeTreatedAs(proto));
  Set(c.get(), "Value", new DirectValue<long, 2>(8));
  Set(c.get(), "Extra", new DirectValue<long, 2>(9));
  EXPECT_EQ(8, LongOf(c->evalIMember("Value", nullptr)));
  EXPECT_EQ(9, LongOf(c->evalIMember("Extra", nullptr)));
  EXPECT_EQ(815, LongOf(c->evalIMember("Serial", nullptr)));  // the derived declaration
  EXPECT_EQ(5, LongOf(c->evalIMember("Add", &ab)));
}

// The saved streams of the module of native objects below: the same on every build.
const char kNativesDump[] =
    "Module 42 "
    "4f564d4401000000080000006e61746976657300000000000200000003000000"
    "4f3000030000004f3100\n"
    "O0 78 "
    "00050000004e6174410002000100000000010000000012fe0500000054657374"
    "00000000000000000000000000000000000000000001017b0000000600000073"
    "6176656400000000001101000000\n"
    "O1 69 "
    "00050000004e6174420002000100000000010000000012fe0500000054657374"
    "0000000000000000000000000000000000000000000101000000000100000000"
    "0000000000\n";

// Checks that the state held by native objects goes through the module file, and that unloading
// destroys the native parts along with the store objects.
TEST(Publication, NativeObjectsSaveAndLoadWithTheirModule) {
  ObjectStore::PublishObjectDLL("ovstore_testpub");
  InterObjRep* proto = ObjectStore::find("Test");
  ASSERT_NE(nullptr, proto);
  int nativesBefore = TestpubLive();
  // Both counts are taken after publication, so the prototypes and their native parts are included
  // and do not show up as leftovers.
  long before = InterObjRep::LiveObjects();
  testkit::TestDataDir dir("ovstore_pubmod");
  std::string path = dir.File("natives.obo");
  unsigned char m = ObjectStore::CreateModule("natives", path.c_str());
  {
    OpenModuleResource open(m);
    PrimInterObj a(proto, "NatA", 0);
    PrimInterObj b(proto, "NatB", 0);
    Set(a.get(), "Value", new DirectValue<long, 2>(123));
    Set(a.get(), "Caption", new DirectValue<ValString, 6>(ValString("saved")));
    Set(a.get(), "Peer", new DirectValue<InterObj, 7>(InterObj(b.get())));
    EXPECT_EQ(nativesBefore + 2, TestpubLive());
  }
  ObjectStore::SaveModule(m);
  ObjectStore::UnloadModule(m, 1);
  EXPECT_EQ(kNativesDump, DumpCompoundFile(path));
  EXPECT_EQ(nativesBefore, TestpubLive());
  EXPECT_EQ(before, InterObjRep::LiveObjects());

  unsigned char lm = ObjectStore::LoadModule(path.c_str());
  InterObjRep* a = ObjectStore::find("NatA");
  ASSERT_NE(nullptr, a);
  EXPECT_EQ(proto, a->parent());
  EXPECT_EQ(123, LongOf(a->evalIMember("Value", nullptr)));
  EXPECT_EQ("saved", TextOf(a->evalIMember("Caption", nullptr)));
  ValuePtr peer;
  peer.adopt(a->evalIMember("Peer", nullptr));
  InterObj h;
  peer->get(h);
  // The saved reference must lead to the newly loaded NatB.
  EXPECT_EQ(ObjectStore::find("NatB"), h.get());
  h.clear();
  peer.clear();
  ObjectStore::UnloadModule(lm, 1);
  EXPECT_EQ(nativesBefore, TestpubLive());
  EXPECT_EQ(before, InterObjRep::LiveObjects());

  // A block written by a newer revision is refused with the class's name.
  PrimInterObj t(proto, ObjectStore::kTempModule, 1);
  OCLStream s;
  // A block starts with its revision as one byte; 2 is newer than the class accepts. Writing
  // leaves the position behind that byte, so the stream is rewound before loading.
  s.write((UCHAR)2);
  s.seekTo(0);
  try {
    t->ROCDataPtr(0)->PO_Load(s.stream());
    FAIL();
  } catch (ObjectLoadFailed& e) {
    EXPECT_STREQ("The stored data of class 'Test' was written by a newer version and cannot be loaded.",
                 e.what());
  }
}

// Registration first meets an object that already has the class's name, and later finds none and
// has to make a prototype.
TEST(Publication, RegistrationTakesAModulesObjectOrMakesThePrototype) {
  ObjectStore::RegisterNativeClass("Orvanel.RegTaken", []() -> IInterObj* { return new iGroup(nullptr); });
  unsigned char m = ObjectStore::CreateModule("reg");
  Faultp<InterObjRep>* holder = nullptr;
  {
    OpenModuleResource open(m);
    PrimInterObj taken("RegTaken", nullptr, 0);
    holder = ObjectStore::RegisterPublishedClass("RegTaken", nullptr);
    EXPECT_EQ(taken.get(), holder->get());
    // The holder does not count as a reference, so it cannot keep the module's object alive. That
    // is why it can become null after the unload.
    EXPECT_EQ(tUncountedIndirectReference, holder->kind());
  }
  ObjectStore::UnloadModule(m, 1);
  EXPECT_TRUE(holder->isNull());  // dropped with its module: register again
  // The caller owns the holder and deletes it; this does not touch the object it refers to.
  delete holder;
  holder = ObjectStore::RegisterPublishedClass("RegTaken", nullptr);
  ASSERT_TRUE(holder->is());
  EXPECT_TRUE((*holder)->isPrototype());
  // A prototype made by registration goes to the temporary module, so it does not depend on a
  // module file.
  EXPECT_EQ(ObjectStore::kTempModule, (*holder)->module());
  EXPECT_NE(nullptr, dynamic_cast<iGroup*>((*holder)->ROCDataPtr(0)));
  // Each call returns a holder of its own, even for the same object, so both are deleted below.
  Faultp<InterObjRep>* again = ObjectStore::RegisterPublishedClass("RegTaken", nullptr);
  EXPECT_EQ(holder->get(), again->get());  // found, not made twice
  delete again;
  delete holder;
}

TEST(Publication, Failures) {
  try {
    ObjectStore::PublishObjectDLL("ovstore_no_such_library");
    FAIL();
  } catch (StoreException& e) {
    // Compares just the start of the message; find returns 0 when the text begins with it. What
    // follows is left open.
    EXPECT_EQ(0u,
              std::string(e.what()).find("Couldn't load the object library 'ovstore_no_such_library.dll'"));
  }
  try {
    // A library that loads without trouble but lacks the expected export, to tell this failure
    // apart from the one above.
    ObjectStore::PublishObjectDLL("kernel32");
    FAIL();
  } catch (StoreException& e) {
    EXPECT_STREQ("The library 'kernel32.dll' publishes no objects (POD_Populate is missing).", e.what());
  }
  // A declaration the parser refuses comes back as a store error.
  SignatureRep scratch(nullptr);
  // The first declaration has no name, and the second declares a function where an event is
  // wanted. Both must surface as StoreException, not as an error type of the parser.
  EXPECT_THROW(ParseCppField("Sub (", scratch, nullptr), StoreException);
  EXPECT_THROW(ParseCppEvent("Function F()", scratch), StoreException);
}

}  // namespace
