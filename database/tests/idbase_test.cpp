// "Database": registered once and found again, its revision byte on a memory stream, a
// newer revision refused, every base operation neutral, and the library's class objects.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>

#include "database/dbdll.h"
#include "database/idbase.h"
#include "database/recrdsrc.h"
#include "dbkit.h"
#include "store/signature.h"
#include "utils/xexception.h"

namespace {

using namespace dbkit;

// DatabaseClass() registers the class if need be, so a test that starts here needs no set-up of
// its own. Each test passes a name of its own, so dirty flags set by one do not reach another.
iDatabase* NewDatabase(const char* name) { return iDatabase::Native(NewObject(DatabaseClass(), name)); }

// First in the file: nothing is registered yet.
TEST(Database, InitObjectCreatesThePrototypeOnceAndFindsItAgain) {
  App();
  // Holds only while no earlier test in the process has called DatabaseClass(), which the next
  // line shows registers the class. A test placed above this one, or a shuffled run, would break
  // it.
  ASSERT_EQ(nullptr, ObjectStore::find("Database"));
  InterObjRep* proto = DatabaseClass();
  ASSERT_NE(nullptr, proto);
  EXPECT_EQ(proto, ObjectStore::find("Database"));
  EXPECT_STREQ("Orvanel.Database", proto->progId());
  EXPECT_STREQ("Database", proto->name());
  EXPECT_TRUE(proto->isPrototype());
  ASSERT_NE(nullptr, proto->ROCDataPtr(0));
  EXPECT_NE(nullptr, dynamic_cast<iDatabase*>(proto->ROCDataPtr(0)));
  // Fields defined, none of them its own.
  ASSERT_NE(nullptr, proto->signature());
  EXPECT_TRUE(proto->signature()->isCompFieldsDefined());
  // Again: the same prototype, nothing new made.
  iDatabase::PO_InitObject();
  EXPECT_EQ(proto, iDatabase::PO_GetObject());
  EXPECT_EQ(proto, ObjectStore::find("Database"));
  // Defining the fields twice is a program error.
  EXPECT_THROW(proto->ROCDataPtr(0)->PO_DefineFields(*proto->signature()), XAssert);
}

TEST(Database, RevisionByteOneIsTheWholeBlock) {
  iDatabase* db = NewDatabase("Saved");
  ASSERT_NE(nullptr, db);
  // Set first, so that the S_FALSE after Save shows a change of state and not a flag that was
  // clear all along.
  db->setDirty(true);
  IStream* s = NewStream();
  // TRUE asks Save to clear the dirty flag; with FALSE the IsDirty check below would not hold.
  ASSERT_EQ(S_OK, db->Save(s, TRUE));
  EXPECT_EQ(Bytes({1}), Contents(s));
  EXPECT_EQ(S_FALSE, db->IsDirty());  // cleared by Save
  s->Release();
  EXPECT_EQ(1, db->PO_GetRevisionLevel());

  // Read back: one byte consumed, the object unchanged.
  IStream* in = NewStream({1, 0xAB});
  // Cleared before the load, so the check afterwards shows that a block of the current revision
  // does not mark the object changed.
  db->storeObj()->setFlag(InterObjRep::kFlagDirty, false);
  db->PO_Load(in);
  LARGE_INTEGER zero = {};
  ULARGE_INTEGER at = {};
  // A seek of zero from the current position moves nothing and reports how far the load has read.
  in->Seek(zero, STREAM_SEEK_CUR, &at);
  // 1 and not 2: the 0xAB after the revision byte stays in the stream for whoever reads next.
  EXPECT_EQ(1u, at.QuadPart);
  EXPECT_FALSE(db->storeObj()->flags() & InterObjRep::kFlagDirty);
  in->Release();
}

TEST(Database, RevisionZeroLoadsAndMarksTheObjectChanged) {
  iDatabase* db = NewDatabase("Old");
  db->storeObj()->setFlag(InterObjRep::kFlagDirty, false);
  IStream* in = NewStream({0});
  db->PO_Load(in);
  // Revision 0 is below the current level of 1, and the flag was cleared above, so only the load
  // can have set it.
  EXPECT_TRUE(db->storeObj()->flags() & InterObjRep::kFlagDirty);
  in->Release();
}

TEST(Database, ANewerRevisionFailsBeforeAnythingMoreIsRead) {
  iDatabase* db = NewDatabase("Newer");
  // 2 is the first level above the current 1; 0xFF is the largest a byte holds and would pass for
  // an older revision if it were read as signed -1.
  for (uint8_t revision : {2, 3, 0xFF}) {
    IStream* in = NewStream({revision, 1, 2, 3});
    // Stays in place when PO_Load returns normally, so the comparison below fails with a readable
    // text.
    std::string name = "<nothing thrown>";
    try {
      db->PO_Load(in);
    } catch (ObjectLoadFailed& e) {
      name = e.arg(0);
    }
    EXPECT_EQ("Database", name) << (int)revision;
    LARGE_INTEGER zero = {};
    ULARGE_INTEGER at = {};
    in->Seek(zero, STREAM_SEEK_CUR, &at);
    // One of the four bytes is consumed: the revision is refused before the 1, 2, 3 behind it are
    // touched.
    EXPECT_EQ(1u, at.QuadPart);
    in->Release();
  }
  // An empty stream is damaged data of the class.
  IStream* empty = NewStream();
  EXPECT_THROW(db->PO_Load(empty), ObjectLoadFailed);
  empty->Release();
}

TEST(Database, EveryBaseOperationAnswersNeutrally) {
  iDatabase* db = NewDatabase("Neutral");
  ASSERT_NE(nullptr, db);
  EXPECT_EQ(kDatabasePlain, db->pdGetDatabaseType());
  struct LongCase {
    const char* name;
    std::function<long()> get;
  };
  // The lambdas run only when called, so the tables built here read the object after the setters
  // below have run.
  const LongCase longs[] = {
      {"AutoUpdate", [&] { return db->pdGetAutoUpdate(); }},
      {"Connected", [&] { return db->pdGetConnected(); }},
      {"ReadOnly", [&] { return db->pdGetReadOnly(); }},
      {"KindValue1", [&] { return db->pdGetKindValue1(); }},
      {"KindValue2", [&] { return db->pdGetKindValue2(); }},
      {"QueryTimeout", [&] { return db->pdGetQueryTimeout(); }},
      {"IsolationLevel", [&] { return db->pdGetIsolationLevel(); }},
      {"KindValue3", [&] { return db->pdGetKindValue3(); }},
      {"KindValue4", [&] { return db->pdGetKindValue4(); }},
      {"KindValue5", [&] { return db->pdGetKindValue5(); }},
  };
  struct TextCase {
    const char* name;
    std::function<ValStringRep*()> get;
  };
  const TextCase texts[] = {
      {"Connect", [&] { return db->pdGetConnect(); }},
      {"KindText1", [&] { return db->pdGetKindText1(); }},
      {"KindText2", [&] { return db->pdGetKindText2(); }},
      {"KindText3", [&] { return db->pdGetKindText3(); }},
      {"EmptyColumnText", [&] { return db->emptyColumnText(0); }},
  };
  // The setters and operations have no effect: the queries read the same afterwards.
  db->storeObj()->setFlag(InterObjRep::kFlagDirty, false);
  // The values passed from here on are not the neutral ones, so a setter that kept its argument
  // would show up in the loops below.
  db->pdSetAutoUpdate(-1);
  db->pdSetConnect("DSN=OrvanelTest");
  db->pdSetReadOnly(-1);
  db->pdSetKindValue1(5);
  db->pdSetQueryTimeout(30);
  db->pdSetIsolationLevel(8);
  db->imBeginTrans();
  db->imCommitTrans();
  db->imRollback();
  db->imRefresh();
  db->imDisconnect();
  for (const LongCase& c : longs) EXPECT_EQ(0, c.get()) << c.name;
  for (const TextCase& c : texts) {
    // Both strings are fetched before either is read, so the pointer comparison is between two
    // results held at the same time.
    ValStringRep* a = c.get();
    ValStringRep* b = c.get();
    EXPECT_NE(a, b) << c.name << ": each call hands out a new string";
    EXPECT_EQ("", Text(a)) << c.name;
    EXPECT_EQ("", Text(b)) << c.name;
  }
  EXPECT_EQ(nullptr, db->recordSource());
  // The flag was cleared before the setters, so none of them, nor the operations after them, marks
  // the object changed.
  EXPECT_FALSE(db->storeObj()->flags() & InterObjRep::kFlagDirty);
}

// The kinds pass their type to the base.
TEST(Database, AKindKeepsItsType) {
  // Built directly with no store object behind them, so the type can come only from the
  // constructor's second argument.
  iDatabase odbc(nullptr, kDatabaseOdbc), fixed(nullptr, kDatabaseFixed);
  EXPECT_EQ(kDatabaseOdbc, odbc.pdGetDatabaseType());
  EXPECT_EQ(kDatabaseFixed, fixed.pdGetDatabaseType());
}

TEST(Database, CanBeTreatedAsDatabaseAndOthersCannot) {
  InterObjRep* db = NewObject(DatabaseClass(), "TreatedAs");
  EXPECT_TRUE(db->canBeTreatedAs(DatabaseClass()));
  EXPECT_EQ(iDatabase::Native(db), db->ROCDataPtr(0));
  EXPECT_EQ(nullptr, iDatabase::Native(nullptr));
}

// The library's class objects: the "Database" factory makes natives and refuses
// aggregation; ids of classes it does not build, and unknown ids, answer E_FAIL.
TEST(Database, ClassObjectsOfTheLibrary) {
  App();
  ASSERT_NE(nullptr, DbDll::TheDll());
  IClassFactory* f = nullptr;
  CLSID id = POClassId(DbDll::Row(kOvdbDatabase).clsid);
  ASSERT_EQ(S_OK, DbDll::TheDll()->GetClassObject(id, IID_IClassFactory, reinterpret_cast<void**>(&f)));
  // Any non-null outer object asks for aggregation; the factory itself is simply at hand.
  IUnknown* outer = f;
  // Starts as a non-null pointer, so the check for null shows that the refused call cleared it.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(CLASS_E_NOAGGREGATION, f->CreateInstance(outer, IID_IUnknown, &out));
  EXPECT_EQ(nullptr, out);
  IPersistStream* ps = nullptr;
  ASSERT_EQ(S_OK, f->CreateInstance(nullptr, IID_IPersistStream, reinterpret_cast<void**>(&ps)));
  CLSID got = CLSID_NULL;
  // The new object reports the id its factory was asked for, which ties the class object to the
  // class it builds.
  EXPECT_EQ(S_OK, ps->GetClassID(&got));
  EXPECT_TRUE(IsEqualCLSID(id, got));
  ps->Release();
  f->Release();
  for (OvdbRow row : {kOvdbMessage}) {
    void* none = nullptr;
    EXPECT_EQ(E_FAIL,
              DbDll::TheDll()->GetClassObject(POClassId(DbDll::Row(row).clsid), IID_IClassFactory, &none))
        << DbDll::Row(row).name;
  }
  void* none = nullptr;
  // IID_IUnknown is a well-formed id that names an interface, so it stands for an id the library
  // does not know.
  EXPECT_EQ(E_FAIL, DbDll::TheDll()->GetClassObject(IID_IUnknown, IID_IClassFactory, &none));
  // The id is pinned as text because whatever refers to the class by id finds it only while the id
  // stays the same.
  EXPECT_STREQ("{0c0f03c5-acda-11ce-a0f3-004090006ac3}", DbDll::Row(kOvdbDatabase).clsid);
}

}  // namespace
