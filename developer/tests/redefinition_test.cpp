// Basic redefinitions of the manager's members: a text module that publishes ovdev and
// redefines "RefreshOthers" on the "ObjectEditorMgr" prototype wins over the compiled
// member for the tools' SendRefreshOthers, and still does after the module is saved
// and loaded again, as text and as a module file. The manager's other members stay
// the compiled ones. Nothing may publish ovdev before this test does.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "developer/iobjecteditor.h"
#include "developer/objecteditormgr.h"
#include "devkit.h"
#include "store/field.h"

namespace {

using namespace devkit;

const char kRedefinition[] =
    "Type ObjectEditorMgr From ObjectEditorMgr\n"
    "  Dim Sent As String\n"
    "  Sub RefreshOthers(callingEditor As Object, ByVal reason As RefreshReason)\n"
    "    Sent = Sent & \"RefreshOthers(\" & Tags.TagOf(callingEditor) & \",\" & reason & \"),\"\n"
    "  End Sub\n"
    "End Type\n";

std::string ModuleText() {
  return std::string("Begin Code\n  ModuleManager.PublishObjectDLL(\"ovdev\")\nEnd Code\n") + TagsType() +
         EditorType("RedefA", "  Function Tag() As String\n    Tag = \"RedefA\"\n  End Function\n") +
         EditorType("RedefB") + kRedefinition;
}

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Sends RefreshOthers from RedefA with reason 6: what the Basic member recorded and
// what RedefB received.
std::string SendAndSee() {
  ObjectEditorMgr::SendRefreshOthers(ObjectStore::find("RedefA"), 6);
  std::string seen = TextOf(ObjectStore::find("ObjectEditorMgr"), "Sent") + "|" + TakeLog("RedefB");
  RunBasic("ObjectEditorMgr.Sent = \"\"");  // the value is saved with the module
  return seen;
}

// The manager's own members are still there and compiled behind the Basic one.
void ExpectTheCompiledMembers() {
  InterObjRep* mgr = ObjectStore::find("ObjectEditorMgr");
  ASSERT_NE(nullptr, mgr);
  Field* own = mgr->findField("RefreshOthers");
  ASSERT_NE(nullptr, own);
  EXPECT_FALSE(own->isCompiled());
  ASSERT_NE(nullptr, mgr->signature()->getCompBase());
  Field* compiled = mgr->signature()->getCompBase()->findOwnField("RefreshOthers");
  ASSERT_NE(nullptr, compiled);
  EXPECT_TRUE(compiled->isCompiled());
  ASSERT_TRUE(RunBasic("ObjectEditorMgr.Refresh 4").ok);
  EXPECT_EQ("Refresh(4),", TakeLog("RedefA"));
  EXPECT_EQ("Refresh(4),", TakeLog("RedefB"));
}

TEST(Redefinition, ABasicRefreshOthersWinsThroughSaveAndLoad) {
  App();
  ASSERT_EQ(nullptr, ObjectStore::find("ObjectEditorMgr")) << "ovdev was published before";
  std::string path = TempPath("redefine.obo");
  std::ofstream(path, std::ios::binary) << ModuleText();
  unsigned char m = ObjectStore::LoadModule(path.c_str());
  ASSERT_EQ(m, ObjectStore::find("ObjectEditorMgr")->module());  // published while it was read
  EXPECT_TRUE(App().reports.empty()) << App().reports.front();
  EXPECT_EQ("RefreshOthers(RedefA,6),|", SendAndSee());
  ExpectTheCompiledMembers();

  // Saved as text and read again.
  ObjectStore::MarkModuleDirty(m);
  ObjectStore::SaveModule(m);
  std::string text = FileText(path);
  EXPECT_NE(std::string::npos, text.find("Type ObjectEditorMgr From ObjectEditorMgr")) << text;
  EXPECT_NE(std::string::npos, text.find("Sub RefreshOthers(")) << text;
  ObjectStore::UnloadModule(m, 1);
  EXPECT_EQ(nullptr, ObjectStore::find("ObjectEditorMgr"));
  m = ObjectStore::LoadModule(path.c_str());
  ASSERT_NE(nullptr, ObjectStore::find("ObjectEditorMgr"));
  EXPECT_EQ("RefreshOthers(RedefA,6),|", SendAndSee());
  ExpectTheCompiledMembers();

  // Saved as a module file and loaded again: the Basic member is read before the class
  // declares its own.
  std::string file = TempPath("redefine.obm");
  DeleteFileA(file.c_str());
  unsigned char copy = ObjectStore::CreateModule("redefine_file", file.c_str());
  ObjectStore::UnloadModule(m, 1);
  {
    OpenModuleResource open(copy);
    ASSERT_TRUE(RunBasic("ModuleManager.PublishObjectDLL(\"ovdev\")").ok);
  }
  std::string error;
  std::string body = ModuleText();
  body = body.substr(body.find("End Code\n") + 9);
  ASSERT_TRUE(ReadObjects(body, &error, copy)) << error;
  ASSERT_EQ(copy, ObjectStore::find("ObjectEditorMgr")->module());
  EXPECT_EQ("RefreshOthers(RedefA,6),|", SendAndSee());
  ObjectStore::SaveModule(copy);
  ObjectStore::UnloadModule(copy, 1);
  size_t reports = App().reports.size();
  copy = ObjectStore::LoadModule(file.c_str());
  EXPECT_EQ(reports, App().reports.size()) << App().reports.back();
  ASSERT_NE(nullptr, ObjectStore::find("ObjectEditorMgr"));
  EXPECT_EQ("RefreshOthers(RedefA,6),|", SendAndSee());
  ExpectTheCompiledMembers();
  ObjectStore::UnloadModule(copy, 1);
  DeleteFileA(path.c_str());
  DeleteFileA(file.c_str());
}

// Without a redefinition the compiled member broadcasts; a second Basic definition of
// the same member on the prototype is refused as any double definition is.
TEST(Redefinition, TheCompiledMemberAndADoubleDefinition) {
  App();
  unsigned char m = ObjectStore::CreateModule("plain");
  {
    OpenModuleResource open(m);
    ASSERT_TRUE(RunBasic("ModuleManager.PublishObjectDLL(\"ovdev\")").ok);
  }
  std::string error;
  ASSERT_TRUE(ReadObjects(
      std::string(TagsType()) +
          EditorType("PlainA", "  Function Tag() As String\n    Tag = \"PlainA\"\n  End Function\n") +
          EditorType("PlainB"),
      &error, m))
      << error;
  ObjectEditorMgr::SendRefreshOthers(ObjectStore::find("PlainA"), 6);
  EXPECT_EQ("", TakeLog("PlainA"));
  EXPECT_EQ("Refresh(6),", TakeLog("PlainB"));

  ASSERT_TRUE(ReadObjects(kRedefinition, &error, m)) << error;
  ObjectEditorMgr::SendRefreshOthers(ObjectStore::find("PlainA"), 5);
  EXPECT_EQ("RefreshOthers(PlainA,5),", TextOf(ObjectStore::find("ObjectEditorMgr"), "Sent"));
  EXPECT_EQ("", TakeLog("PlainB"));

  EXPECT_FALSE(
      ReadObjects("Type ObjectEditorMgr From ObjectEditorMgr\n"
                  "  Sub RefreshOthers(a As Object, ByVal r As Long)\n  End Sub\nEnd Type\n",
                  &error, m));
  EXPECT_NE(std::string::npos, error.find("RefreshOthers")) << error;
  ObjectStore::UnloadModule(m, 1);
}

}  // namespace
