// Checks every publishing library's server test makes of its DllInstance: the entry
// point called again builds nothing, and locks and counts keep the baseline. Dll is the
// library's server class (TheDll, Module, Path, RefCount, ObjectCount, Release).
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <initializer_list>
#include <string>

#include "utils/dllutils.h"
#include "winlib/module.h"

namespace dllserverkit {

typedef HRESULT(STDAPICALLTYPE* GetClassObjectFn)(REFCLSID, REFIID, void**);
typedef HRESULT(STDAPICALLTYPE* CanUnloadFn)();
typedef BOOL(WINAPI* EntryFn)(HINSTANCE, DWORD, LPVOID);

template <class F>
F Export(HMODULE dll, const char* name) {
  return reinterpret_cast<F>(GetProcAddress(dll, name));
}

// How often name stands in the list of attached libraries ("name:version" entries,
// ";" between them).
inline int AttachedCount(const char* name) {
  std::string all = ";" + std::string(DLLUtils::AttachedDLLs().data());
  std::string key = std::string(";") + name + ":";
  int n = 0;
  for (size_t at = 0; (at = all.find(key, at)) != std::string::npos; ++at) ++n;
  return n;
}

// The server, its module object (the loaded library's) and its path (ending in file)
// are there, and the entry point called again for any reason builds none of them anew
// nor attaches the library twice.
template <class Dll>
void ExpectEntryBuildsNothingAgain(HMODULE dll, const char* name, const char* file) {
  auto entry = Export<EntryFn>(dll, "DllEntryPoint");
  ASSERT_NE(nullptr, entry);
  Dll* server = Dll::TheDll();
  TModule* module = Dll::Module();
  ASSERT_NE(nullptr, server);
  ASSERT_NE(nullptr, module);
  EXPECT_EQ((HINSTANCE)dll, module->GetInstance());
  std::string path = Dll::Path(), tail = file;
  ASSERT_GE(path.size(), tail.size());
  EXPECT_EQ(0, lstrcmpiA(path.substr(path.size() - tail.size()).c_str(), file)) << path;
  EXPECT_EQ(1, AttachedCount(name));
  for (DWORD reason : {DLL_THREAD_ATTACH, DLL_PROCESS_ATTACH, DLL_THREAD_DETACH})
    EXPECT_EQ(TRUE, entry((HINSTANCE)dll, reason, nullptr));
  EXPECT_EQ(server, Dll::TheDll());
  EXPECT_EQ(module, Dll::Module());
  EXPECT_EQ(1, AttachedCount(name));
}

// At the baseline (one share per built factory) the library can unload; a factory held
// or a lock keeps it; a Release at the baseline answers 0 and takes nothing away. The
// lock is taken through the factory of lockerId and given back through unlockerId's.
template <class Dll>
void ExpectLocksKeepTheBaseline(HMODULE dll, REFCLSID lockerId, REFCLSID unlockerId) {
  auto getClassObject = Export<GetClassObjectFn>(dll, "DllGetClassObject");
  auto canUnload = Export<CanUnloadFn>(dll, "DllCanUnloadNow");
  ASSERT_TRUE(getClassObject && canUnload);
  Dll* server = Dll::TheDll();
  const ULONG base = server->RefCount();
  ASSERT_EQ((ULONG)server->ObjectCount(), base);
  ASSERT_EQ(S_OK, canUnload());
  IClassFactory* locker = nullptr;
  ASSERT_EQ(S_OK, getClassObject(lockerId, IID_IClassFactory, (void**)&locker));
  EXPECT_EQ(base + 1, server->RefCount());
  EXPECT_EQ(S_FALSE, canUnload());
  EXPECT_EQ(S_OK, locker->LockServer(TRUE));
  locker->Release();
  EXPECT_EQ(base, server->RefCount());
  EXPECT_EQ(S_FALSE, canUnload());  // the lock alone holds the library
  IClassFactory* unlocker = nullptr;
  ASSERT_EQ(S_OK, getClassObject(unlockerId, IID_IClassFactory, (void**)&unlocker));
  EXPECT_EQ(S_OK, unlocker->LockServer(FALSE));
  unlocker->Release();
  EXPECT_EQ(S_OK, canUnload());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(0u, server->Release());
  EXPECT_EQ(base, server->RefCount());
  EXPECT_EQ(S_OK, canUnload());
}

}  // namespace dllserverkit
