// ovitool.dll: its server and table, the entry point and the exports.
#include "tool/tooldll.h"

#include "olecls/oclclassfactory.h"
#include "store/podllserver.h"
#include "store/popublish.h"
#include "tool/idatabuffer.h"
#include "tool/ifile.h"
#include "utils/dllutils.h"
#include "utils/xexception.h"
#include "winlib/module.h"

namespace {

// Class id, published name, parent, factory, registration.
const POClassRow kClasses[kOvitoolRowCount] = {
    {"{3c6e1d40-b52a-11ce-9e1f-0040900071c5}", "BinaryFile", nullptr, &OCLClassFactory<iFile>::Make,
     &iFile::PO_InitObject},
    {"{3c6e1d41-b52a-11ce-9e1f-0040900071c5}", "DataBuffer", nullptr, &OCLClassFactory<iDataBuffer>::Make,
     &iDataBuffer::PO_InitObject},
};

ToolDll* g_dll = nullptr;
// Set while this library is being published, by PublishSelf or POD_Populate, so that a nested
// PublishSelf returns at once.
bool g_publishing = false;
TModule* g_module = nullptr;

}  // namespace

ToolDll::ToolDll() : OCLServer(kClasses) {}
ToolDll* ToolDll::TheDll() { return g_dll; }
// The row number is used directly as an index, so OvitoolRow must list the classes in table order.
const POClassRow& ToolDll::Row(OvitoolRow row) { return kClasses[row]; }
TModule* ToolDll::Module() { return g_module; }

void ToolDll::PublishSelf() {
  if (g_publishing) return;
  g_publishing = true;
  try {
    ObjectStore::PublishObjectDLL("ovitool");
  } catch (...) {
    // Cleared on failure too, otherwise each later call would return early and the library could
    // not be published again.
    g_publishing = false;
    throw;
  }
  g_publishing = false;
}

// The module attach runs once per process.
PO_DLL_SERVER_EXPORTS(OVITOOL_API, ToolDll, g_dll,
                      [](HINSTANCE instance) {
                        DLLUtils::ModuleAttached(instance);
                        // Made at attach with the library's own instance; Module() answers null
                        // until then.
                        g_module = new TModule(nullptr, instance);
                      },
                      nullptr)

extern "C" OVITOOL_API void POD_Populate() {
  // Only the call that raised the flag lowers it. When reached from inside PublishSelf, the flag
  // stays set until PublishSelf itself has finished.
  bool outer = !g_publishing;
  g_publishing = true;
  PO_Populate(kClasses);
  if (outer) g_publishing = false;
}
