// The exports every published-object library makes of its one DLL server.
//
// A library defines its server (an OCLServer over its class table, with a static
// TheDll() answering the pointer below), its own POD_Populate, and writes once:
//
//   PO_DLL_SERVER_EXPORTS(OVIUI1_API, DllInstance, g_dll, AttachModule, DetachModule)
//
// A library whose windows and resources load from itself (ovdev, oviui2) writes instead
//
//   PO_DLL_INSTANCE_WITH_MODULE(OVDEV_API, DllInstance, OvdevRow, kClasses)
//
// which also defines the server pointer, the library's module object and full path
// (set at process attach; the source must include winlib/module.h and utils/dllutils.h)
// and the class's TheDll, Row, Module and Path, and a Release that answers 0 at the
// baseline (nothing but the factories holds the server, no lock) and keeps the count.
//
// PO_DLL_SERVER_EXPORTS defines the four entry points the store and COM look for by name:
//   DllEntryPoint      makes the server on its first call, whatever the reason (plain
//                      new: it is never freed, since COM may call in until the very end);
//                      runs `attach` once per process and `detach` at process detach
//                      (either may be nullptr);
//   DllMain            the C run time's name for the same entry;
//   DllGetClassObject  the server's factory for a class id;
//   DllCanUnloadNow    S_OK when no object and no lock holds the server.
#pragma once

#include <windows.h>

#include "utils/xexception.h"

using PODllHook = void (*)(HINSTANCE);

template <class Server>
BOOL PODllEntry(Server*& server, HINSTANCE instance, DWORD reason, PODllHook attach,
                PODllHook detach) {
  static bool attached = false;
  if (!server) server = new Server;
  if (reason == DLL_PROCESS_ATTACH && !attached) {
    attached = true;
    if (attach) attach(instance);
  }
  if (reason == DLL_PROCESS_DETACH && detach) detach(instance);
  return TRUE;
}

template <class Server>
HRESULT PODllGetClassObject(Server* server, REFCLSID clsid, REFIID iid, void** out) {
  UTILS_ASSERT(server != NULL);
  return server->GetClassObject(clsid, iid, out);
}

#define PO_DLL_SERVER_EXPORTS(API, Server, slot, attach, detach)                              \
  extern "C" API BOOL WINAPI DllEntryPoint(HINSTANCE instance, DWORD reason, LPVOID) {        \
    return PODllEntry<Server>(slot, instance, reason, attach, detach);                        \
  }                                                                                           \
  extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {         \
    return DllEntryPoint(instance, reason, reserved);                                         \
  }                                                                                           \
  extern "C" API HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid,         \
                                                          void** out) {                       \
    return PODllGetClassObject(Server::TheDll(), clsid, iid, out);                            \
  }                                                                                           \
  extern "C" API HRESULT STDAPICALLTYPE DllCanUnloadNow() {                                   \
    return Server::TheDll() ? Server::TheDll()->CanUnloadNow() : S_OK;                        \
  }

#define PO_DLL_INSTANCE_WITH_MODULE(API, Class, RowEnum, classes)                              \
  namespace {                                                                                 \
  Class* g_dll = nullptr;                                                                     \
  TModule* g_module = nullptr;                                                                \
  char g_path[MAX_PATH] = "";                                                                 \
  void AttachModule(HINSTANCE instance) {                                                     \
    DLLUtils::ModuleAttached(instance, g_path, sizeof g_path);                                \
    g_module = new TModule(nullptr, instance);                                                \
  }                                                                                           \
  }                                                                                           \
  Class::Class() : OCLServer(classes) {}                                                      \
  ULONG STDMETHODCALLTYPE Class::Release() {                                                  \
    if (CanUnloadNow() == S_OK) return 0;                                                     \
    return OCLServer::Release();                                                              \
  }                                                                                           \
  Class* Class::TheDll() { return g_dll; }                                                    \
  const POClassRow& Class::Row(RowEnum row) { return classes[row]; }                          \
  TModule* Class::Module() { return g_module; }                                               \
  const char* Class::Path() { return g_path; }                                                \
  PO_DLL_SERVER_EXPORTS(API, Class, g_dll, AttachModule, nullptr)
