// ovdb's registration as the store reaches it: POD_Populate publishes "DataBuffer"
// first and then the built classes, a second call creates nothing new, the class
// objects make natives and refuse aggregation, and the rows not built answer E_FAIL.
#include <gtest/gtest.h>

#include "database/dbdll.h"
#include "database/iodbcdbase.h"
#include "database/ostext.h"
#include "dynkit.h"
#include "tool/idatabuffer.h"

namespace {

using namespace dynkit;

typedef void (*PopulateFn)();

PopulateFn Populate() {
  HMODULE ovdb = GetModuleHandleA("ovdb.dll");
  return ovdb ? reinterpret_cast<PopulateFn>(GetProcAddress(ovdb, "POD_Populate")) : nullptr;
}

// The first test to run publishes ovdb on a store that knows no class of ovitool yet.
TEST(OvdbServer, PopulatePublishesDataBufferFirstAndOnlyOnce) {
  App();
  EXPECT_EQ(nullptr, ObjectStore::find("DataBuffer"));
  EXPECT_EQ(nullptr, ObjectStore::find("Dynaset"));
  ObjectStore::PublishObjectDLL("ovdb");
  InterObjRep* buffer = ObjectStore::find("DataBuffer");
  InterObjRep* dynaset = ObjectStore::find("Dynaset");
  InterObjRep* database = ObjectStore::find("Database");
  ASSERT_NE(nullptr, buffer);
  ASSERT_NE(nullptr, dynaset);
  ASSERT_NE(nullptr, database);
  // "DataBuffer" came through its own library, before ovdb's classes.
  ASSERT_NE(nullptr, buffer->getDefiningDLL());
  EXPECT_STREQ("ovitool", buffer->getDefiningDLL());
  if (buffer->module() == dynaset->module()) {
    EXPECT_LT(buffer->objectIndex(), dynaset->objectIndex());
  }
  EXPECT_LT(dynaset->objectIndex(), database->objectIndex());  // table order
  // The rows not built are not published; "Text" is, after "Dynaset" (table order).
  for (const char* name : {"Message"})
    EXPECT_EQ(nullptr, ObjectStore::find(name)) << name;
  // "ODBC" is a kind of "Database".
  InterObjRep* odbc = ObjectStore::find("ODBC");
  ASSERT_NE(nullptr, odbc);
  EXPECT_TRUE(odbc->canBeTreatedAs(database));
  InterObjRep* text = ObjectStore::find("Text");
  ASSERT_NE(nullptr, text);
  if (text->module() == dynaset->module()) {
    EXPECT_LT(dynaset->objectIndex(), text->objectIndex());
  }

  PopulateFn populate = Populate();
  ASSERT_NE(nullptr, populate);
  int slots = ObjectStore::ModuleSlotCount(dynaset->module());
  populate();
  populate();
  EXPECT_EQ(slots, ObjectStore::ModuleSlotCount(dynaset->module()));
  EXPECT_EQ(dynaset, ObjectStore::find("Dynaset"));
  EXPECT_EQ(database, ObjectStore::find("Database"));
  EXPECT_EQ(buffer, ObjectStore::find("DataBuffer"));
  EXPECT_EQ(dynaset, iDynaset::PO_GetObject());
  EXPECT_TRUE(App().reports.empty());
}

TEST(OvdbServer, DynasetClassObject) {
  App();
  ObjectStore::PublishObjectDLL("ovdb");
  IClassFactory* f = nullptr;
  CLSID id = POClassId(DbDll::Row(kOvdbDynaset).clsid);
  EXPECT_STREQ("{0c0f03c2-acda-11ce-a0f3-004090006ac3}", DbDll::Row(kOvdbDynaset).clsid);
  ASSERT_EQ(S_OK, DbDll::TheDll()->GetClassObject(id, IID_IClassFactory, reinterpret_cast<void**>(&f)));
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(CLASS_E_NOAGGREGATION, f->CreateInstance(f, IID_IUnknown, &out));
  EXPECT_EQ(nullptr, out);
  IPersistStream* ps = nullptr;
  ASSERT_EQ(S_OK, f->CreateInstance(nullptr, IID_IPersistStream, reinterpret_cast<void**>(&ps)));
  EXPECT_NE(nullptr, dynamic_cast<iDynaset*>(ps));
  CLSID got = CLSID_NULL;
  EXPECT_EQ(S_OK, ps->GetClassID(&got));
  EXPECT_TRUE(IsEqualCLSID(id, got));
  ps->Release();
  f->Release();
  // The store makes its natives through the same factory.
  InterObjRep* obj = NewObject("Dynaset", "FromFactory");
  ASSERT_NE(nullptr, obj);
  EXPECT_NE(nullptr, iDynaset::Native(obj));

  // "Text" (row 3) makes its own natives.
  IClassFactory* textFactory = nullptr;
  ASSERT_EQ(S_OK, DbDll::TheDll()->GetClassObject(POClassId(DbDll::Row(kOvdbText).clsid), IID_IClassFactory,
                                                  reinterpret_cast<void**>(&textFactory)));
  IPersistStream* textNative = nullptr;
  ASSERT_EQ(S_OK, textFactory->CreateInstance(nullptr, IID_IPersistStream, reinterpret_cast<void**>(&textNative)));
  EXPECT_NE(nullptr, dynamic_cast<IOSText*>(textNative));
  textNative->Release();
  textFactory->Release();

  IClassFactory* odbcFactory = nullptr;
  ASSERT_EQ(S_OK, DbDll::TheDll()->GetClassObject(POClassId(DbDll::Row(kOvdbOdbc).clsid), IID_IClassFactory,
                                                  reinterpret_cast<void**>(&odbcFactory)));
  IPersistStream* odbcNative = nullptr;
  ASSERT_EQ(S_OK, odbcFactory->CreateInstance(nullptr, IID_IPersistStream, reinterpret_cast<void**>(&odbcNative)));
  EXPECT_NE(nullptr, dynamic_cast<iOdbcDBase*>(odbcNative));
  odbcNative->Release();
  odbcFactory->Release();

  for (OvdbRow row : {kOvdbMessage}) {
    void* none = nullptr;
    EXPECT_EQ(E_FAIL,
              DbDll::TheDll()->GetClassObject(POClassId(DbDll::Row(row).clsid), IID_IClassFactory, &none))
        << DbDll::Row(row).name;
  }
}

}  // namespace
