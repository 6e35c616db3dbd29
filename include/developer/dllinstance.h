// DllInstance: ovdev's server (one class factory per row of its table) and the table
// itself: class id, published name, parent, in registration order (POD_Populate).
//
// The class ids are {d39f5a61-acdc-11ce-a874-0020af3bf40d} for the first row up to
// {d39f5a6b-...} for the last. Every row has its class's factory, and POD_Populate
// publishes every row.
#pragma once

#include <windows.h>

#include "developer/ovdev_api.h"
#include "olecls/oclserver.h"
#include "store/poclass.h"

class TModule;

// The rows, in table order.
enum OvdevRow {
  kOvdevDebugger,
  kOvdevWinDebug,
  kOvdevObjDebug,
  kOvdevObjectEditor,
  kOvdevPropertyEditor,
  kOvdevMenuEditor,
  kOvdevFormEditor,
  kOvdevMethodEditor,
  kOvdevDebug,
  kOvdevObjectEditorMgr,
  kOvdevSourceIterator,
  kOvdevRowCount
};

class OVDEV_API DllInstance : public OCLServer<kOvdevRowCount> {
 public:
  DllInstance();

  // At the baseline (nothing but the factories holds the server, no lock) a Release
  // answers 0 and keeps the count; otherwise as the shared server's.
  ULONG STDMETHODCALLTYPE Release() override;

  // The library's server; made by the entry point on its first call, never freed.
  static DllInstance* TheDll();
  static const POClassRow& Row(OvdevRow row);
  // The module object of the library's own windows and resources; null before process
  // attach.
  static TModule* Module();
  // The library's full path as the module attach read it ("" before).
  static const char* Path();
};
