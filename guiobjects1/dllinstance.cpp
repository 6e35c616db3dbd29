// oviui1.dll: its server and table, the entry point and the exports.
#include "guiobjects1/dllinstance.h"

#include "guiobjects1/controlgroup.h"
#include "guiobjects1/idatacontrol.h"
#include "guiobjects1/imenu.h"
#include "guiobjects1/ibuttongadget.h"
#include "guiobjects1/iwbitmap.h"
#include "guiobjects1/imenubar.h"
#include "guiobjects1/iprinter.h"
#include "guiobjects1/ipopupmenu.h"
#include "guiobjects1/iwbutton.h"
#include "guiobjects1/iwcontrol.h"
#include "guiobjects1/iwfont.h"
#include "guiobjects1/iwform.h"
#include "guiobjects1/iwobjectbox.h"
#include "guiobjects1/iwscreen.h"
#include "guiobjects1/iwwindow.h"
#include "guiobjects1/iwxferdata.h"
#include "guiobjects1/iwxferpicture.h"
#include "olecls/oclclassfactory.h"
#include "store/podllserver.h"
#include "store/popublish.h"
#include "utils/dllutils.h"
#include "utils/xexception.h"
#include "winlib/module.h"

namespace {

// Class id, published name, parent, factory, registration. The ids differ only in the
// last digit of their first field. Form, ObjectBox and Control sit under Window, Button
// under Control, MenuBar and PopupMenu under Menu.
const POClassRow kClasses[kOviui1RowCount] = {
    {"{785a0280-acda-11ce-8d9a-0040900071a7}", "Screen", nullptr, &OCLClassFactory<IWScreen>::Make,
     &IWScreen::PO_InitObject},
    {"{785a0281-acda-11ce-8d9a-0040900071a7}", "Window", nullptr, &OCLClassFactory<IWWindow>::Make,
     &IWWindow::PO_InitObject},
    {"{785a0282-acda-11ce-8d9a-0040900071a7}", "Form", &IWWindow::PO_GetObject,
     &OCLClassFactory<IWForm>::Make, &IWForm::PO_InitObject},
    {"{785a0283-acda-11ce-8d9a-0040900071a7}", "ObjectBox", &IWWindow::PO_GetObject,
     &OCLClassFactory<IWObjectBox>::Make, &IWObjectBox::PO_InitObject},
    {"{785a0284-acda-11ce-8d9a-0040900071a7}", "Control", &IWWindow::PO_GetObject,
     &OCLClassFactory<IWControl>::Make, &IWControl::PO_InitObject},
    {"{785a0285-acda-11ce-8d9a-0040900071a7}", "Button", &IWControl::PO_GetObject,
     &OCLClassFactory<IWButton>::Make, &IWButton::PO_InitObject},
    {"{785a0286-acda-11ce-8d9a-0040900071a7}", "ButtonGadget", nullptr, &OCLClassFactory<IButtonGadget>::Make,
     &IButtonGadget::PO_InitObject},
    {"{785a0287-acda-11ce-8d9a-0040900071a7}", "Bitmap", nullptr, &OCLClassFactory<IWBitmap>::Make,
     &IWBitmap::PO_InitObject},
    {"{785a0288-acda-11ce-8d9a-0040900071a7}", "Font", nullptr, &OCLClassFactory<IWFont>::Make,
     &IWFont::PO_InitObject},
    {"{785a0289-acda-11ce-8d9a-0040900071a7}", "XferData", nullptr, &OCLClassFactory<IWXferData>::Make,
     &IWXferData::PO_InitObject},
    {"{785a028a-acda-11ce-8d9a-0040900071a7}", "ControlGroup", nullptr, &OCLClassFactory<ControlGroup>::Make,
     &ControlGroup::PO_InitObject},
    {"{785a028b-acda-11ce-8d9a-0040900071a7}", "Menu", nullptr, &OCLClassFactory<iMenu>::Make,
     &iMenu::PO_InitObject},
    {"{785a028c-acda-11ce-8d9a-0040900071a7}", "MenuBar", &iMenu::PO_GetObject,
     &OCLClassFactory<iMenuBar>::Make, &iMenuBar::PO_InitObject},
    {"{785a028d-acda-11ce-8d9a-0040900071a7}", "PopupMenu", &iMenu::PO_GetObject,
     &OCLClassFactory<iPopupMenu>::Make, &iPopupMenu::PO_InitObject},
    {"{785a028e-acda-11ce-8d9a-0040900071a7}", "RecordSet", nullptr, &OCLClassFactory<IDataControl>::Make,
     &IDataControl::PO_InitObject},
    {"{785a028f-acda-11ce-8d9a-0040900071a7}", "Printer", nullptr, &OCLClassFactory<iPrinter>::Make,
     &iPrinter::PO_InitObject},
};

// Starts null and is handed by name to PO_DLL_SERVER_EXPORTS below; TheDll only reads it.
DllInstance* g_dll = nullptr;
// Null until the attach function below creates it. Nothing here deletes it, so it stays valid for
// windows that are still closing late in the process.
TModule* g_module = nullptr;

}  // namespace

// The server is built on the same table that Row and POD_Populate use, so a class added to the
// table reaches all three together.
DllInstance::DllInstance() : OCLServer(kClasses) {}
// Gives the pointer as it stands, without creating a server, so a caller that may run before the
// server exists has to allow for null.
DllInstance* DllInstance::TheDll() { return g_dll; }
// Indexes without a bounds check, so the rows of kClasses must stand in the order of Oviui1Row.
// ControlGroup, for example, fetches its row with kOviui1ControlGroup and would take on another
// class's name and factory if the two orders drifted apart.
const POClassRow& DllInstance::Row(Oviui1Row row) { return kClasses[row]; }
// TFormClient's constructor passes this as the module of its window, so it must not be asked for
// before the attach function has run.
TModule* DllInstance::Module() { return g_module; }

// The module attach runs once per process, the detach at its end.
PO_DLL_SERVER_EXPORTS(OVIUI1_API, DllInstance, g_dll,
                      [](HINSTANCE instance) {
                        // Both calls get the library's own instance handle, not the program's, so
                        // what is looked up through it belongs to this DLL.
                        DLLUtils::ModuleAttached(instance);
                        // The name is null because the library is already loaded: the TModule is
                        // built on the existing handle and has nothing to load.
                        g_module = new TModule(nullptr, instance);
                      },
                      [](HINSTANCE) { IWXferPicture::ReleaseNullReader(); })

extern "C" OVIUI1_API void POD_Populate() { PO_Populate(kClasses); }
