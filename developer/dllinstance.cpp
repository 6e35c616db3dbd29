// ovdev.dll: its server and table, the entry point and the exports.
#include "developer/dllinstance.h"

#include "developer/idebug.h"
#include "developer/idebugger.h"
#include "developer/iformeditor.h"
#include "developer/imethodeditor.h"
#include "developer/iobjdebug.h"
#include "developer/iobjecteditor.h"
#include "developer/menueditor.h"
#include "developer/ipropertyeditor.h"
#include "developer/isourceiterator.h"
#include "developer/iwindebug.h"
#include "developer/objecteditormgr.h"
#include "olecls/oclclassfactory.h"
#include "store/objectstore.h"
#include "store/podllserver.h"
#include "store/popublish.h"
#include "utils/dllutils.h"
#include "utils/xexception.h"
#include "winlib/module.h"

namespace {

// Class id, published name, parent, factory, registration. The ids differ only in the
// last digit of their first field. The editors' parent is "ObjectEditor"; the other
// classes are roots.
#define OVDEV_ID(n) "{d39f5a6" n "-acdc-11ce-a874-0020af3bf40d}"
const POClassRow kClasses[kOvdevRowCount] = {
    {OVDEV_ID("1"), "Debugger", nullptr, &OCLClassFactory<IDebugger>::Make, &IDebugger::PO_InitObject},
    {OVDEV_ID("2"), "WinDebug", nullptr, &OCLClassFactory<IWinDebug>::Make, &IWinDebug::PO_InitObject},
    {OVDEV_ID("3"), "ObjDebug", nullptr, &OCLClassFactory<IObjDebug>::Make, &IObjDebug::PO_InitObject},
    {OVDEV_ID("4"), "ObjectEditor", nullptr, &OCLClassFactory<IObjectEditor>::Make,
     &IObjectEditor::PO_InitObject},
    {OVDEV_ID("5"), "PropertyEditor", &IObjectEditor::PO_GetObject, &OCLClassFactory<IPropertyEditor>::Make,
     &IPropertyEditor::PO_InitObject},
    {OVDEV_ID("6"), "MenuEditor", &IObjectEditor::PO_GetObject, &OCLClassFactory<MenuEditor>::Make,
     &MenuEditor::PO_InitObject},
    {OVDEV_ID("7"), "FormEditor", &IObjectEditor::PO_GetObject, &OCLClassFactory<IFormEditor>::Make,
     &IFormEditor::PO_InitObject},
    {OVDEV_ID("8"), "MethodEditor", &IObjectEditor::PO_GetObject, &OCLClassFactory<IMethodEditor>::Make,
     &IMethodEditor::PO_InitObject},
    {OVDEV_ID("9"), "Debug", &IObjectEditor::PO_GetObject, &OCLClassFactory<IDebug>::Make, &IDebug::PO_InitObject},
    {OVDEV_ID("a"), "ObjectEditorMgr", nullptr, &OCLClassFactory<ObjectEditorMgr>::Make,
     &ObjectEditorMgr::PO_InitObject},
    {OVDEV_ID("b"), "SourceIterator", nullptr, &OCLClassFactory<ISourceIterator>::Make,
     &ISourceIterator::PO_InitObject},
};
#undef OVDEV_ID

}  // namespace

// The server, its module attach (once per process) and the exports.
PO_DLL_INSTANCE_WITH_MODULE(OVDEV_API, DllInstance, OvdevRow, kClasses)

extern "C" OVDEV_API void POD_Populate() {
  // The editors' members name the window library's classes ("Menu", "PopupMenu"): they
  // are published first, as the store publishes its own classes before any library's.
  ObjectStore::PublishObjectDLL("oviui1");
  PO_Populate(kClasses);
}
