// The store's refresh reasons as a Basic editor derived from "ObjectEditor" receives
// them through "ObjectEditorMgr": one row per store action, the last renamed object,
// and the deferrable reasons of a batch coming as one "ResetAll".
#include <gtest/gtest.h>

#include <fstream>

#include "developer/iobjecteditor.h"
#include "devkit.h"
#include "store/groups.h"

namespace {

using namespace devkit;

class Reasons : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Publish();
    std::string error;
    ASSERT_TRUE(ReadObjects(std::string(TagsType()) + EditorType("LogEd"), &error)) << error;
  }
  void SetUp() override { TakeLog("LogEd"); }
  // What the editor received, emptied.
  static std::string Received() { return TakeLog("LogEd"); }
  // A new named object of the test module with a property P, and its reference.
  static InterObjRep* Made(const char* name) {
    std::string error;
    EXPECT_TRUE(ReadObjects(
        std::string("Type ") + name + "\n  Dim P As Long\n  Sub M()\n  End Sub\nEnd Type\n", &error))
        << error;
    Received();
    return ObjectStore::find(name);
  }
  // A free object for embedding.
  static Faultp<InterObjRep> Free(const char* name) {
    return Faultp<InterObjRep>(new InterObjRep(nullptr, name, ObjectStore::kTempModule), tPrimaryReference);
  }
};

TEST_F(Reasons, OneRowPerStoreAction) {
  InterObjRep* obj = Made("Renamed1");
  ASSERT_NE(nullptr, obj);

  obj->renameObject("Renamed2");
  EXPECT_EQ("Refresh(3),", Received());
  EXPECT_EQ(obj, StoreApplication::LastRenamedObject());

  Faultp<InterObjRep> kid = Free("Kid");
  obj->addEmbed(kid.get());
  EXPECT_EQ("Refresh(7),", Received());

  kid->renameObject("Kid2");
  EXPECT_EQ("Refresh(9),", Received());
  EXPECT_EQ(kid.get(), StoreApplication::LastRenamedObject());

  obj->removeEmbed(kid.get());
  EXPECT_EQ("Refresh(8),", Received());

  obj->removeField("M");  // a method is no property
  EXPECT_EQ("", Received());
  obj->removeField("P");
  EXPECT_EQ("Refresh(5),", Received());

  obj->addEmbed(kid.get());
  Received();
  kid->Destroy();  // an embedded object: its container lost it
  EXPECT_EQ("Refresh(8),", Received());
  EXPECT_EQ(nullptr, StoreApplication::LastRenamedObject());  // it is gone

  obj->Destroy();
  EXPECT_EQ("Refresh(2),", Received());

  // Free objects are nobody's concern.
  Faultp<InterObjRep> loose = Free("Loose");
  loose->renameObject("Loose2");
  EXPECT_EQ("Refresh(3),", Received());  // renaming is always told
  loose->Destroy();
  EXPECT_EQ("", Received());
}

TEST_F(Reasons, LoadingAndUnloadingAModule) {
  std::string path = TempPath("reasons.obo");
  std::ofstream(path, std::ios::binary) << "Type LoadedA\n  Dim X As Long\nEnd Type\n"
                                        << "Type LoadedB From LoadedA\nEnd Type\n";
  ASSERT_TRUE(RunBasic("ModuleManager.LoadModule(\"" + path + "\")").ok);
  EXPECT_EQ("Refresh(14),", Received());
  InterObjRep* a = ObjectStore::find("LoadedA");
  ASSERT_NE(nullptr, a);
  ObjectStore::UnloadModule(a->module(), 1);
  EXPECT_EQ("Refresh(15),", Received());  // once: its objects are not told apart
  EXPECT_EQ(nullptr, ObjectStore::find("LoadedA"));

  // The host's preloading: one for all the modules, when it says so.
  unsigned char* token = nullptr;
  ASSERT_EQ(1, iModuleManager::LoadModules(path.c_str(), 0, token));
  EXPECT_EQ("", Received());
  iModuleManager::PostLoadModulesNotify(token);
  EXPECT_EQ("Refresh(14),", Received());
  ObjectStore::UnloadModule(ObjectStore::find("LoadedA")->module(), 1);
  EXPECT_EQ("Refresh(15),", Received());
  DeleteFileA(path.c_str());
}

// An editor that rebuilds its rows on the notice must find the embedded object's field
// gone already, whether the field is removed (the object with it) or its object is
// detached (kept for an undo): a row kept over it would read the field freed next.
TEST_F(Reasons, AnEmbeddedObjectsFieldIsGoneWhenTheEditorsHearOfIt) {
  std::string error;
  const char* refresh =
      "  Sub Refresh(ByVal reason As RefreshReason)\n"
      "    Dim o As Object\n"
      "    Try\n"
      "      Set o = RrHost.Kid\n"
      "      Heard = Heard & \"field kept,\"\n"
      "    Catch\n"
      "      Heard = Heard & \"field gone,\"\n"
      "    End Try\n"
      "  End Sub\n";
  ASSERT_TRUE(ReadObjects(EditorType("RrGoneEd", refresh, "Refresh"), &error)) << error;
  for (const char* road : {"removeField", "detachEmbedField"}) {
    SCOPED_TRACE(road);
    ASSERT_TRUE(ReadObjects("Type RrHost\n  Type Kid\n  End Type\nEnd Type\n", &error)) << error;
    InterObjRep* host = ObjectStore::find("RrHost");
    ASSERT_NE(nullptr, host);
    ASSERT_NE(nullptr, host->findEmbed("Kid"));
    TakeLog("RrGoneEd");
    InterObjRef kept;
    if (std::string(road) == "removeField")
      host->removeField("Kid");
    else
      kept = host->detachEmbedField("Kid");
    EXPECT_EQ("field gone,", TakeLog("RrGoneEd"));
    host->Destroy();
    TakeLog("RrGoneEd");
  }
  ObjectStore::find("RrGoneEd")->Destroy();
}

TEST_F(Reasons, ABatchHoldsTheDeferrableOnesForOneResetAll) {
  InterObjRep* obj = Made("Batched");
  Faultp<InterObjRep> kid = Free("BatchKid");
  StoreApplication::BatchNotifies(1);
  obj->addEmbed(kid.get());
  obj->removeEmbed(kid.get());
  obj->removeField("P");  // sent at once
  obj->Destroy();
  EXPECT_EQ("Refresh(5),", Received());
  StoreApplication::BatchNotifies(0);
  EXPECT_EQ("Refresh(13),", Received());
  StoreApplication::BatchNotifies(1);
  StoreApplication::BatchNotifies(0);
  EXPECT_EQ("", Received());  // nothing held, nothing sent
}

}  // namespace
