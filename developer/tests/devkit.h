// What ovdev's tests share: OLE and the store set up once with store errors recorded,
// ovdev published, Basic objects read from text object files into a test module, stream
// blocks as bytes and Basic run on the objects.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>
#include <ole2.h>

#include <fstream>
#include <string>
#include <vector>

#include "basicrunner.h"
#include "parser/ovparse.h"
#include "store/interobj.h"
#include "store/objectstore.h"
#include "store/storeapp.h"
#include "store/storeexcept.h"
#include "store/value.h"
#include "testkit/storekit.h"

namespace devkit {

using storekit::Bytes;
using storekit::Contents;
using storekit::LoadBytes;
using storekit::NewStream;
using storekit::SaveBytes;

class RecordingApp : public StoreApplication {
 public:
  int ReportStoreError(StoreException& e) override {
    if (e.userHandled(-1)) return 1;
    reports.push_back(e.what());
    return 1;
  }
  std::vector<std::string> reports;
};

// The store's message boxes, answered No (or OK) and kept.
inline std::vector<std::string>& Boxes() {
  static std::vector<std::string> boxes;
  return boxes;
}

inline RecordingApp& App() {
  RecordingApp& app = storekit::StartStore<RecordingApp>();
  static bool hooked = (StoreApplication::SetMessageBoxHook([](const char* text, const char*, unsigned) {
                          Boxes().push_back(text ? text : "");
                          return IDNO;
                        }),
                        true);
  (void)hooked;
  return app;
}

inline unsigned char TestModule() {
  static unsigned char m = (App(), ObjectStore::CreateModule("ovdev_test"));
  return m;
}

// Runs statements as a Sub; the outcome (ok, error text) is answered.
inline BasicOutcome RunBasic(const std::string& statements) {
  App();
  return BasicRunner::RunStatements(statements);
}

inline std::string BasicValue(const std::string& expression, const char* type = "Long") {
  App();
  return BasicRunner::ValueOf(expression, type);
}

// ovdev published from Basic, as the developer environment does it.
inline void Publish() {
  static bool done = [] {
    BasicOutcome out = RunBasic("ModuleManager.PublishObjectDLL(\"ovdev\")");
    EXPECT_TRUE(out.ok) << out.error;
    return true;
  }();
  (void)done;
}

// A file of the process's own in the temporary folder.
inline std::string TempPath(const std::string& leaf) {
  char dir[MAX_PATH] = "";
  GetTempPathA(MAX_PATH, dir);
  return std::string(dir) + "ovdev_" + std::to_string(GetCurrentProcessId()) + "_" + leaf;
}

// Reads text as a text object file into module (the test module by default); false
// with the store's error when it could not be read.
inline bool ReadObjects(const std::string& text, std::string* error = nullptr, unsigned char module = 0) {
  App();
  static int n = 0;
  std::string path = TempPath("read" + std::to_string(++n) + ".obo");
  std::ofstream(path, std::ios::binary) << text;
  OpenModuleResource open(module ? module : TestModule());
  size_t reports = App().reports.size(), boxes = Boxes().size();
  bool ok = false;
  try {
    InterObj none;
    ok = ParserReadTextObjectFile(path.c_str(), none, 1) != 0;
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    // The reader reported what it found first.
    if (error && App().reports.size() > reports) *error += ": " + App().reports.back();
    if (error && Boxes().size() > boxes) *error += ": " + Boxes().back();
  }
  DeleteFileA(path.c_str());
  return ok;
}

// The text of a member's value ("" when it has none).
inline std::string TextOf(InterObjRep* obj, const char* member) {
  if (!obj) return "<no object>";
  Value* v = obj->evalIMember(member, nullptr);
  if (!v) return "";
  ValuePtr hold;
  hold.adopt(v);
  return v->asString().c_str();
}

}  // namespace devkit

namespace devkit {

// "Tags": names the objects the tests hand around ("Nothing" for none). By value: a
// property handed by reference would be assigned again after the call.
inline const char* TagsType() {
  return "Type Tags\n"
         "  Function TagOf(ByVal o As Object) As String\n"
         "    If o = Nothing Then\n"
         "      TagOf = \"Nothing\"\n"
         "    Else\n"
         "      TagOf = o.Tag\n"
         "    End If\n"
         "  End Function\n"
         "End Type\n";
}

// A plain object whose Tag is its name; body (declarations first) comes before.
inline std::string TargetType(const std::string& name, const std::string& body = "") {
  return "Type " + name + "\n" + body + "  Function Tag() As String\n    Tag = \"" + name +
         "\"\n  End Function\nEnd Type\n";
}

// An editor derived from "ObjectEditor" that logs every event it receives into Heard and
// answers "DetailedEdit" and "PropertyEdit" with Answer; body comes before the
// handlers (more declarations, or a handler of its own in place of one of these: pass
// the names to leave out in skip, "," between them).
inline std::string EditorType(const std::string& name, const std::string& body = "",
                              const std::string& skip = "") {
  auto has = [&](const char* handler) {
    return ("," + skip + ",").find("," + std::string(handler) + ",") == std::string::npos;
  };
  std::string t = "Type " + name + " From ObjectEditor\n  Dim Heard As String\n  Dim Answer As Long\n" + body;
  for (const char* e : {"Selection", "Edit"})
    if (has(e))
      t += std::string("  Sub ") + e + "(obj As Object)\n    Heard = Heard & \"" + e +
           "(\" & Tags.TagOf(obj) & \"),\"\n  End Sub\n";
  for (const char* e : {"DetailedEdit", "PropertyEdit"})
    if (has(e))
      t += std::string("  Function ") + e + "(obj As Object) As Long\n    Heard = Heard & \"" + e +
           "(\" & Tags.TagOf(obj) & \"),\"\n    " + e + " = Answer\n  End Function\n";
  if (has("Refresh"))
    t += "  Sub Refresh(ByVal reason As RefreshReason)\n    Heard = Heard & \"Refresh(\" & reason & \"),\"\n"
         "  End Sub\n";
  return t + "End Type\n";
}

// Log of the named editor, emptied.
inline std::string TakeLog(const char* editor) {
  InterObjRep* obj = ObjectStore::find(editor);
  std::string log = TextOf(obj, "Heard");
  if (obj) RunBasic(std::string(editor) + ".Heard = \"\"");
  return log;
}

}  // namespace devkit
