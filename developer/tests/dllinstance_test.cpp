// ovdev's server seen from OLE and the store: the class table in its order, the entry
// point building the server once, locks and counts at the baseline, objects holding the
// library, aggregation and refused interfaces leaving nothing behind, the unload answer
// before the entry point, and the library published from Basic.
#include <gtest/gtest.h>

#include <string>

#include "developer/dllinstance.h"
#include "developer/iobjecteditor.h"
#include "devkit.h"
#include "testkit/dllserverkit.h"

namespace {

using namespace devkit;

using dllserverkit::CanUnloadFn;
using dllserverkit::GetClassObjectFn;

HMODULE Ovdev() { return GetModuleHandleA("ovdev.dll"); }

template <class F>
F Export(const char* name, HMODULE from = nullptr) {
  return reinterpret_cast<F>(GetProcAddress(from ? from : Ovdev(), name));
}

// The i-th class id: the first field counts up from 0xd39f5a61.
CLSID IdOf(unsigned i) {
  CLSID id = {0xd39f5a61u + i, 0xacdc, 0x11ce, {0xa8, 0x74, 0x00, 0x20, 0xaf, 0x3b, 0xf4, 0x0d}};
  return id;
}

const char* const kNames[] = {"Debugger",       "WinDebug",        "ObjDebug",      "ObjectEditor",
                              "PropertyEditor", "MenuEditor",      "FormEditor",    "MethodEditor",
                              "Debug",          "ObjectEditorMgr", "SourceIterator"};
static_assert(sizeof kNames / sizeof kNames[0] == kOvdevRowCount, "one name a row");

// The rows whose classes are built: they have factories and prototypes (all of them).
bool Built(unsigned i) { return i < kOvdevRowCount; }
const unsigned kBuiltRows = kOvdevRowCount;
// The built editors derive from "ObjectEditor"; the other classes are roots.
bool DerivesFromEditor(unsigned i) {
  return i == kOvdevPropertyEditor || i == kOvdevFormEditor || i == kOvdevMenuEditor || i == kOvdevDebug ||
         i == kOvdevMethodEditor;
}

IClassFactory* Factory(unsigned row) {
  IClassFactory* f = nullptr;
  EXPECT_EQ(S_OK, Export<GetClassObjectFn>("DllGetClassObject")(IdOf(row), IID_IClassFactory, (void**)&f));
  return f;
}

TEST(Server, TheTableHoldsTheClassIdsAndNamesInOrder) {
  ASSERT_NE(nullptr, Ovdev());
  auto getClassObject = Export<GetClassObjectFn>("DllGetClassObject");
  ASSERT_NE(nullptr, getClassObject);
  for (unsigned i = 0; i < kOvdevRowCount; ++i) {
    SCOPED_TRACE(kNames[i]);
    const POClassRow& row = DllInstance::Row((OvdevRow)i);
    EXPECT_STREQ(kNames[i], row.name);
    EXPECT_TRUE(IsEqualCLSID(IdOf(i), POClassId(row.clsid)));
    if (DerivesFromEditor(i)) {
      EXPECT_NE(nullptr, row.parent);  // "ObjectEditor"
    } else if (Built(i)) {
      EXPECT_EQ(nullptr, row.parent);
    }
    IClassFactory* f = nullptr;
    HRESULT hr = getClassObject(IdOf(i), IID_IClassFactory, (void**)&f);
    EXPECT_EQ(Built(i) ? S_OK : E_FAIL, hr);
    EXPECT_EQ(Built(i), f != nullptr);
    EXPECT_EQ(Built(i), row.init != nullptr);
    if (f) f->Release();
  }
  // One past the block, and a null out-pointer.
  IClassFactory* f = nullptr;
  EXPECT_EQ(E_FAIL, getClassObject(IdOf(kOvdevRowCount), IID_IClassFactory, (void**)&f));
  EXPECT_EQ(nullptr, f);
  EXPECT_EQ(E_POINTER, getClassObject(IdOf(kOvdevObjectEditor), IID_IClassFactory, nullptr));
}

TEST(Server, ASecondEntryPointCallBuildsNothing) {
  dllserverkit::ExpectEntryBuildsNothingAgain<DllInstance>(Ovdev(), "ovdev", "ovdev.dll");
}

TEST(Server, LocksCountsAndTheBaseline) {
  ASSERT_EQ(kBuiltRows, (unsigned)DllInstance::TheDll()->ObjectCount());  // one share per built factory
  dllserverkit::ExpectLocksKeepTheBaseline<DllInstance>(Ovdev(), IdOf(kOvdevObjectEditorMgr),
                                                         IdOf(kOvdevObjectEditor));
}

TEST(Server, AnObjectAliveHoldsTheLibrary) {
  App();
  auto canUnload = Export<CanUnloadFn>("DllCanUnloadNow");
  for (unsigned row : {kOvdevObjectEditor, kOvdevObjectEditorMgr, kOvdevMenuEditor}) {
    SCOPED_TRACE(kNames[row]);
    IClassFactory* f = Factory(row);
    ASSERT_NE(nullptr, f);
    IPersistStream* p = nullptr;
    ASSERT_EQ(S_OK, f->CreateInstance(nullptr, IID_IPersistStream, (void**)&p));
    f->Release();
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(S_FALSE, canUnload());
    CLSID id = CLSID_NULL;
    EXPECT_EQ(S_OK, p->GetClassID(&id));
    EXPECT_TRUE(IsEqualCLSID(IdOf(row), id));
    EXPECT_EQ(0u, p->Release());
    EXPECT_EQ(S_OK, canUnload());
  }
}

TEST(Server, AggregationAndRefusedInterfacesLeaveNothing) {
  App();
  DllInstance* server = DllInstance::TheDll();
  IClassFactory* f = Factory(kOvdevObjectEditor);
  ASSERT_NE(nullptr, f);
  const ULONG refs = server->RefCount();
  const long live = InterObjRep::LiveObjects();
  IUnknown* got = reinterpret_cast<IUnknown*>(1);
  EXPECT_EQ(CLASS_E_NOAGGREGATION, f->CreateInstance(f, IID_IUnknown, (void**)&got));
  EXPECT_EQ(nullptr, got);
  EXPECT_EQ(refs, server->RefCount());
  EXPECT_EQ(live, InterObjRep::LiveObjects());
  IDispatch* d = reinterpret_cast<IDispatch*>(1);
  EXPECT_EQ(E_NOINTERFACE, f->CreateInstance(nullptr, IID_IDispatch, (void**)&d));
  EXPECT_EQ(nullptr, d);
  EXPECT_EQ(refs, server->RefCount());  // the object went, and its hold on the server
  EXPECT_EQ(live, InterObjRep::LiveObjects());
  f->Release();
  EXPECT_EQ(S_OK, Export<CanUnloadFn>("DllCanUnloadNow")());
}

// A copy of the library mapped without running its entry point answers that it can be
// unloaded: it has no server.
TEST(Server, BeforeTheEntryPointItCanUnload) {
  char path[MAX_PATH] = "";
  ASSERT_NE(0u, GetModuleFileNameA(Ovdev(), path, MAX_PATH));
  std::string copy = TempPath("unentered.dll");
  ASSERT_TRUE(CopyFileA(path, copy.c_str(), FALSE));
  HMODULE h = LoadLibraryExA(copy.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
  ASSERT_NE(nullptr, h);
  ASSERT_NE(Ovdev(), h);
  auto canUnload = Export<CanUnloadFn>("DllCanUnloadNow", h);
  ASSERT_NE(nullptr, canUnload);
  EXPECT_EQ(S_OK, canUnload());
  FreeLibrary(h);
  DeleteFileA(copy.c_str());
}

TEST(Server, BasicPublishesTheBuiltClasses) {
  Publish();
  for (unsigned i = 0; i < kOvdevRowCount; ++i) {
    SCOPED_TRACE(kNames[i]);
    InterObjRep* proto = ObjectStore::find(kNames[i]);
    EXPECT_EQ(Built(i), proto != nullptr);
    if (!proto) continue;
    EXPECT_EQ(std::string("Orvanel.") + kNames[i], proto->progId());
    EXPECT_EQ(DerivesFromEditor(i) ? ObjectStore::find("ObjectEditor") : nullptr, proto->parent());
    IInterObj* native = proto->ROCDataPtr(0);
    ASSERT_NE(nullptr, native);
    CLSID id = CLSID_NULL;
    EXPECT_EQ(S_OK, native->GetClassID(&id));
    EXPECT_TRUE(IsEqualCLSID(IdOf(i), id));
  }
  EXPECT_EQ(ObjectStore::find("ObjectEditor"), IObjectEditor::PO_GetObject());
  // Publishing again keeps the prototypes and reports nothing.
  InterObjRep* editor = ObjectStore::find("ObjectEditor");
  size_t reports = App().reports.size();
  ASSERT_TRUE(RunBasic("ModuleManager.PublishObjectDLL(\"ovdev\")").ok);
  EXPECT_EQ(editor, ObjectStore::find("ObjectEditor"));
  EXPECT_EQ(reports, App().reports.size());
}

}  // namespace
