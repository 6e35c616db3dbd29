// ovcdlg.dll: its server and table, the entry point and the exports.
#include "dialogs/cdlgdll.h"

#include "dialogs/icolordialog.h"
#include "dialogs/icommondialog.h"
#include "dialogs/ifinddialog.h"
#include "dialogs/ifontdialog.h"
#include "dialogs/iopendialog.h"
#include "dialogs/isaveasdialog.h"
#include "olecls/oclclassfactory.h"
#include "store/podllserver.h"
#include "store/popublish.h"
#include "utils/dllutils.h"
#include "utils/xexception.h"
#include "winlib/module.h"

namespace {

// Lists the DLL's six dialog classes in one table that serves every purpose here: the server
// object is built on it, Row hands single rows to the classes, and POD_Populate publishes from it.
// CommonDialog stands first and has no parent. The five other rows name it as theirs through a
// function, so its object is asked for when that function is called and not while the table is
// built. The module object is made at attach, so Module gives null before that.
InterObjRep* CommonDialogPrototype() { return iCommonDialog::PO_GetObject(); }

// Class id, published name, parent, factory, registration, in the order POD_Populate
// registers them.
const POClassRow kClasses[kCdlgRowCount] = {
    {"{88ec8400-acdb-11ce-92b4-00409000733c}", "CommonDialog", nullptr, &OCLClassFactory<iCommonDialog>::Make,
     &iCommonDialog::PO_InitObject},
    {"{88ec8401-acdb-11ce-92b4-00409000733c}", "OpenDialog", &CommonDialogPrototype,
     &OCLClassFactory<iOpenDialog>::Make, &iOpenDialog::PO_InitObject},
    {"{88ec8402-acdb-11ce-92b4-00409000733c}", "SaveAsDialog", &CommonDialogPrototype,
     &OCLClassFactory<iSaveAsDialog>::Make, &iSaveAsDialog::PO_InitObject},
    {"{88ec8403-acdb-11ce-92b4-00409000733c}", "ColorDialog", &CommonDialogPrototype,
     &OCLClassFactory<iColorDialog>::Make, &iColorDialog::PO_InitObject},
    {"{88ec8404-acdb-11ce-92b4-00409000733c}", "FontDialog", &CommonDialogPrototype,
     &OCLClassFactory<iFontDialog>::Make, &iFontDialog::PO_InitObject},
    {"{88ec8405-acdb-11ce-92b4-00409000733c}", "FindDialog", &CommonDialogPrototype,
     &OCLClassFactory<iFindDialog>::Make, &iFindDialog::PO_InitObject},
};

CdlgDll* g_dll = nullptr;
TModule* g_module = nullptr;

}  // namespace

CdlgDll::CdlgDll() : OCLServer(kClasses) {}
CdlgDll* CdlgDll::TheDll() { return g_dll; }
// The row number is a plain index into kClasses, so the CdlgRow values and the table must keep the
// same order; a row moved in one alone gives a class another's id and factory.
const POClassRow& CdlgDll::Row(CdlgRow row) { return kClasses[row]; }
TModule* CdlgDll::Module() { return g_module; }

// The module attach runs once per process.
PO_DLL_SERVER_EXPORTS(OVCDLG_API, CdlgDll, g_dll,
                      [](HINSTANCE instance) {
                        DLLUtils::ModuleAttached(instance);
                        g_module = new TModule(nullptr, instance);
                      },
                      nullptr)

extern "C" OVCDLG_API void POD_Populate() { PO_Populate(kClasses); }
