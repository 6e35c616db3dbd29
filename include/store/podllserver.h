// The exports every published-object library makes of its one DLL server.
//
// A library defines its server (an OCLServer over its class table, with a static
// TheDll() answering the pointer below), its own POD_Populate, and writes once:
//
//   PO_DLL_SERVER_EXPORTS(OVIUI1_API, DllInstance, g_dll, AttachModule, DetachModule)
//
// which defines the four entry points the store and COM look for by name:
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
