// ovdb.dll: its server and table, the entry point, the class-object exports and the
// registration of the classes with the store.
#include "database/dbdll.h"

#include "database/idbase.h"
#include "database/idelimdb.h"
#include "database/ifixeddb.h"
#include "database/idynaset.h"
#include "database/iodbcdbase.h"
#include "database/omapi.h"
#include "database/ostext.h"
#include <string>

#include "olecls/oclclassfactory.h"
#include "store/podllserver.h"
#include "store/popublish.h"
#include "tool/idatabuffer.h"
#include "tool/ifile.h"
#include "utils/dllutils.h"
#include "utils/xexception.h"

namespace {

// The text kinds derive from "Database": "FixedAscii" comes before it in the table, so
// its parent is made (with the ProgID the store needs for it) on the way.
InterObjRep* DatabaseParent() {
  DbDll::RegisterProgId(kOvdbDatabase);
  return iDatabase::PO_GetObject();
}

// "ODBC" derives from "Database" too, and its Execute and OpenTable answer a "Dynaset",
// which must be known when its members are declared.
InterObjRep* OdbcParent() {
  DbDll::RegisterProgId(kOvdbDynaset);
  iDynaset::PO_GetObject();
  return DatabaseParent();
}

// "Text" derives from ovitool's "BinaryFile".
InterObjRep* FileParent() { return iFile::PO_GetObject(); }

// Class id, published name, parent, factory, registration.
const POClassRow kClasses[kOvdbRowCount] = {
    {"{0c0f03c0-acda-11ce-a0f3-004090006ac3}", "Message", nullptr, &OCLClassFactory<IOMapi>::Make,
     &IOMapi::PO_InitObject},
    {"{0c0f03c1-acda-11ce-a0f3-004090006ac3}", "ODBC", &OdbcParent, &OCLClassFactory<iOdbcDBase>::Make,
     &iOdbcDBase::PO_InitObject},
    {"{0c0f03c2-acda-11ce-a0f3-004090006ac3}", "Dynaset", nullptr, &OCLClassFactory<iDynaset>::Make,
     &iDynaset::PO_InitObject},
    {"{0c0f03c3-acda-11ce-a0f3-004090006ac3}", "Text", &FileParent, &OCLClassFactory<IOSText>::Make,
     &IOSText::PO_InitObject},
    {"{0c0f03c4-acda-11ce-a0f3-004090006ac3}", "FixedAscii", &DatabaseParent,
     &OCLClassFactory<iFixedDBase>::Make, &iFixedDBase::PO_InitObject},
    {"{0c0f03c5-acda-11ce-a0f3-004090006ac3}", "Database", nullptr, &OCLClassFactory<iDatabase>::Make,
     &iDatabase::PO_InitObject},
    {"{0c0f03c6-acda-11ce-a0f3-004090006ac3}", "DelimitedAscii", &DatabaseParent,
     &OCLClassFactory<iDelimitedDBase>::Make, &iDelimitedDBase::PO_InitObject},
};

DbDll* g_dll = nullptr;

}  // namespace

DbDll::DbDll() : OCLServer(kClasses) {}
DbDll* DbDll::TheDll() { return g_dll; }
const POClassRow& DbDll::Row(OvdbRow row) { return kClasses[row]; }

void DbDll::RegisterProgId(OvdbRow row) {
  ObjectStore::RegisterProgId((std::string("Orvanel.") + kClasses[row].name).c_str(),
                              POClassId(kClasses[row].clsid));
}

// The module attach runs once per process.
PO_DLL_SERVER_EXPORTS(OVDB_API, DbDll, g_dll,
                      [](HINSTANCE instance) { DLLUtils::ModuleAttached(instance); }, nullptr)

// "DataBuffer" first: the Dynaset's ValueData and ModifyData declare arguments of it.
// Then the built rows in table order.
extern "C" OVDB_API void POD_Populate() {
  iDataBuffer::PO_GetObject();
  PO_Populate(kClasses);
}
