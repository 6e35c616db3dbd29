// The text object file writer: a whole application written back equals its golden file
// and reads back to equal objects; method order and texts; failures that leave the
// target as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "parser/ovparse.h"
#include "textobjreader.h"
#include "textobjwriter.h"
#include "store/cdllfield.h"
#include "store/field.h"
#include "store/field_data.h"
#include "store/groups.h"
#include "store/signature.h"
#include "store/interobj.h"
#include "store/objectstore.h"
#include "store/procfield.h"
#include "store/storeapp.h"
#include "store/storeexcept.h"
#include "store/types.h"
#include "store/value.h"
#include "testkit/testkit.h"
#include "utils/xexception.h"
#include "textobj_kit.h"

using namespace textobj;

namespace {

class TextObjectWriting : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpStore();
    ASSERT_EQ(0, ObjectStore::ModuleCount());
  }
  void TearDown() override { ObjectStore::UnloadAllModules(1); }
};

std::string ValueText(InterObjRep* obj, const char* member) {
  ValuePtr v;
  v.adopt(obj->evalIMember(member, nullptr));
  return v ? v->asString().str() : "<null>";
}

// What a read of the application gives, as one text: each object's parent, fields with
// their texts and values.
std::string Snapshot() {
  std::string out;
  for (const char* name : {"Counter", "Gauge", "Gauge.Needle", "Meter", "Total"}) {
    InterObjRep* o = ObjectStore::find(name);
    if (!o) {
      out += std::string(name) + " missing\n";
      continue;
    }
    out += std::string(name) + " from " + (o->parent() ? o->parent()->name() : "-") + "\n";
    SignatureRep* sig = o->signature();
    for (int i = 0; i < sig->fieldCount(); ++i) {
      Field* f = sig->field(i);
      if (f->isCompiled()) continue;
      out +=
          std::string("  ") + f->name() + (f->hasSource() ? std::string(" = ") + f->sourceText() : "") + "\n";
    }
  }
  InterObjRep* gauge = ObjectStore::find("Gauge");
  InterObjRep* meter = ObjectStore::find("Meter");
  InterObjRep* counter = ObjectStore::find("Counter");
  if (gauge && meter && counter)
    out += ValueText(gauge, "Describe") + " " + ValueText(meter, "Extra") + " " + ValueText(meter, "Unit") +
           " " + ValueText(counter, "Title");
  return out;
}

}  // namespace

TEST_F(TextObjectWriting, ApplicationWrittenBackEqualsGoldenAndReadsBackEqual) {
  testkit::TestDataDir dir("textobj_golden");
  std::string app = dir.File("app.txt");
  WriteFile(app, ReadFile(Sample("app.txt")));
  Boxes boxes;
  unsigned char m = ObjectStore::LoadModule(app.c_str());
  std::string first = Snapshot();
  std::string written = dir.File("written.txt");
  ASSERT_EQ(1, StoreApplication::App()->WriteTextObjectFile(written.c_str(), m));
  std::string text = ReadFile(written);
  EXPECT_EQ(ReadFile(Sample("app.golden.txt")), text);
  ObjectStore::UnloadModule(m, 1);

  // Read -> write -> read: the same objects, the same text.
  m = ObjectStore::LoadModule(written.c_str());
  EXPECT_EQ(first, Snapshot());
  std::string again = dir.File("again.txt");
  ASSERT_EQ(1, StoreApplication::App()->WriteTextObjectFile(again.c_str(), m));
  EXPECT_EQ(text, ReadFile(again));
  EXPECT_TRUE(boxes.Seen().empty());
}

// A module's save holds what the module itself defines: the libraries its text publishes
// (used or not), those its objects need besides (never the store's own), and no copy of
// a library's class it only published; a class it added to stays. Saved again: the same.
struct OwnTextCase {
  const char* name;
  const char* text;
  std::vector<const char*> present, absent;
  bool publishedElsewhere;  // another module published the library before
};

TEST_F(TextObjectWriting, SaveWritesTheModulesOwnObjectsAndLibrariesOnly) {
  const OwnTextCase cases[] = {
      {"published, unused", "Begin Code\n  ModuleManager.PublishObjectDLL(\"ovstore_testpub\")\nEnd Code\n"
                            "Type Plain\n  Dim A As Long\nEnd Type\n",
       {"ModuleManager.PublishObjectDLL(\"ovstore_testpub\")\n", "Type Plain\n"},
       {"Type Test From Test", "TestChild", "ovstore\")", "With Test\n"},
       false},
      {"nothing published", "Type Plain\n  Dim A As Long\nEnd Type\n",
       {"Type Plain\n"},
       {"PublishObjectDLL", "Type Group"},
       false},
      {"an application", "Type App From Application\nEnd Type\n",
       {"Type App From Application\n"},
       {"PublishObjectDLL", "Type Application From Application"},
       false},
      {"a library class added to", "Begin Code\n  ModuleManager.PublishObjectDLL(\"ovstore_testpub\")\nEnd Code\n"
                                   "Type Test From Test\n  Dim Added As Long\nEnd Type\n",
       {"Type Test From Test\n  Dim Added As Long\n", "PublishObjectDLL(\"ovstore_testpub\")"},
       {"TestChild"},
       false},
      {"needed, not published by the text", "Type Gauge From Test\nEnd Type\n",
       {"Type Gauge From Test\n", "PublishObjectDLL(\"ovstore_testpub\")"},
       {"Type Test From Test"},
       true},
      {"needed by an embedded object only", "Type Holder\n  Type Part From Test\n  End Type\nEnd Type\n",
       {"  Type Part From Test\n", "PublishObjectDLL(\"ovstore_testpub\")"},
       {"Type Test From Test"},
       true},
  };
  testkit::TestDataDir dir("textobj_own");
  for (const OwnTextCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string source = dir.File("own.txt");
    WriteFile(source, c.text);
    // The library's classes live in another module that published it.
    unsigned char elsewhere = ObjectStore::kTempModule;
    if (c.publishedElsewhere) {
      elsewhere = ObjectStore::CreateModule("elsewhere");
      OpenModuleResource open(elsewhere);
      ObjectStore::PublishObjectDLL("ovstore_testpub");
    }
    Boxes boxes;
    unsigned char m = ObjectStore::LoadModule(source.c_str());
    std::string first = dir.File("first.txt");
    ASSERT_EQ(1, StoreApplication::App()->WriteTextObjectFile(first.c_str(), m));
    ObjectStore::UnloadModule(m, 1);
    const std::string written = ReadFile(first);
    for (const char* p : c.present) EXPECT_NE(std::string::npos, written.find(p)) << p << " not in\n" << written;
    for (const char* a : c.absent) EXPECT_EQ(std::string::npos, written.find(a)) << a << " in\n" << written;
    m = ObjectStore::LoadModule(first.c_str());
    std::string second = dir.File("second.txt");
    ASSERT_EQ(1, StoreApplication::App()->WriteTextObjectFile(second.c_str(), m));
    ObjectStore::UnloadModule(m, 1);
    EXPECT_EQ(written, ReadFile(second));
    EXPECT_TRUE(boxes.Seen().empty());
    if (elsewhere != ObjectStore::kTempModule) ObjectStore::UnloadModule(elsewhere, 1);
  }
}

// A library the running application publishes after the read is none of the file's lines.
TEST_F(TextObjectWriting, ALibraryPublishedAtRunTimeIsNoLineOfTheFile) {
  testkit::TestDataDir dir("textobj_runtime_publish");
  std::string source = dir.File("plain.txt");
  WriteFile(source, "Type Plain\n  Dim A As Long\nEnd Type\n");
  unsigned char m = ObjectStore::LoadModule(source.c_str());
  {
    OpenModuleResource open(m);
    ObjectStore::NoteModulePublished(m, "ovstore_testpub");
  }
  EXPECT_TRUE(ObjectStore::ModulePublishedDLLs(m).empty());
  std::string out = dir.File("out.txt");
  ASSERT_EQ(1, StoreApplication::App()->WriteTextObjectFile(out.c_str(), m));
  EXPECT_EQ(std::string::npos, ReadFile(out).find("PublishObjectDLL"));
  ObjectStore::UnloadModule(m, 1);
}

// The user's comments by where they stand: each comes back right above what it stood
// before (or after its declaration on the line), and a second save is the first's text.
struct CommentCase {
  const char* comment;  // a whole line of the source, trimmed
  const char* next;     // what the written text has on the rest of the line / next line
};

TEST_F(TextObjectWriting, CommentsComeBackAboveWhatTheyStoodBefore) {
  const char* source =
      "' The file's header,\n"
      "' two lines.\n"
      "Begin Code\n"
      "  ' In the first Code block.\n"
      "  ModuleManager.PublishObjectDLL(\"ovstore_testpub\")\n"
      "End Code\n"
      "\n"
      "' Above a Type block.\n"
      "Type Counter\n"
      "  ' Above a Dim.\n"
      "  Dim Count As Long  ' after a Dim\n"
      "  Rem Above an Event.\n"
      "  Event Ticked(ByVal n As Long)\n"
      "  ' Above a nested Type.\n"
      "  Type Inner From Test\n"
      "    Dim Depth As Long\n"
      "    ' Last in the nested Type.\n"
      "  End Type\n"
      "\n"
      "  ' Above a Function.\n"
      "  Function Twice(ByVal n As Long) As Long\n"
      "    ' Inside the Function.\n"
      "    Twice = 2 * n\n"
      "  End Function\n"
      "  ' Last in the Type.\n"
      "End Type\n"
      "\n"
      "Begin Code\n"
      "  ' In the last Code block.\n"
      "  Counter.Count = 3\n"
      "End Code\n"
      "' At the end of the file.\n";
  const CommentCase cases[] = {
      {"' The file's header,", "' two lines."},
      {"' two lines.", ""},
      {"' Above a Type block.", "Type Counter"},
      {"' Above a Dim.", "  Dim Count As Long  ' after a Dim"},
      {"Rem Above an Event.", "  Event Ticked(ByVal n As Long)"},
      {"' Above a nested Type.", "  Type Inner From Test"},
      {"' Last in the nested Type.", "  End Type"},
      {"' Above a Function.", "  Function Twice(ByVal n As Long) As Long"},
      {"' Inside the Function.", "    Twice = 2 * n"},
      {"' Last in the Type.", "End Type"},
      {"' In the first Code block.", "  ' In the last Code block."},
      {"' In the last Code block.", "  ' At the end of the file."},
  };
  testkit::TestDataDir dir("textobj_comments");
  std::string file = dir.File("commented.txt");
  WriteFile(file, source);
  Boxes boxes;
  unsigned char m = ObjectStore::LoadModule(file.c_str());
  std::string first = dir.File("first.txt");
  ASSERT_EQ(1, StoreApplication::App()->WriteTextObjectFile(first.c_str(), m));
  ObjectStore::UnloadModule(m, 1);
  const std::string written = ReadFile(first);
  EXPECT_EQ(0u, written.find("' The file's header,\n' two lines.\n\n")) << written;
  for (const CommentCase& c : cases) {
    size_t at = written.find(c.comment);
    ASSERT_NE(std::string::npos, at) << c.comment << " not in\n" << written;
    EXPECT_EQ(std::string::npos, written.find(c.comment, at + 1)) << c.comment << " twice in\n" << written;
    size_t lineEnd = written.find('\n', at);
    size_t nextEnd = written.find('\n', lineEnd + 1);
    EXPECT_EQ(c.next, written.substr(lineEnd + 1, nextEnd - lineEnd - 1)) << c.comment << " in\n" << written;
  }
  // Read, save, read, save: the same text.
  m = ObjectStore::LoadModule(first.c_str());
  std::string second = dir.File("second.txt");
  ASSERT_EQ(1, StoreApplication::App()->WriteTextObjectFile(second.c_str(), m));
  ObjectStore::UnloadModule(m, 1);
  EXPECT_EQ(written, ReadFile(second));
  EXPECT_TRUE(boxes.Seen().empty());
}

// A member taken out of its object and put back finds its comment again.
TEST_F(TextObjectWriting, ACommentStaysWithItsMemberByName) {
  testkit::TestDataDir dir("textobj_comment_member");
  std::string file = dir.File("holder.txt");
  WriteFile(file,
            "Type Holder\n  ' Above Part.\n  Type Part\n    Dim A As Long\n  End Type\n  Dim B As Long\nEnd Type\n");
  unsigned char m = ObjectStore::LoadModule(file.c_str());
  InterObjRep* holder = ObjectStore::find("Holder");
  ASSERT_TRUE(holder);
  EXPECT_EQ("' Above Part.", holder->comment(InterObjRep::kCommentAbove, "part"));
  InterObjRef part = holder->detachEmbedField("Part");
  std::string out = dir.File("out.txt");
  ASSERT_EQ(1, StoreApplication::App()->WriteTextObjectFile(out.c_str(), m));
  EXPECT_EQ(std::string::npos, ReadFile(out).find("Above Part")) << ReadFile(out);
  {
    OpenModuleResource open(m);
    holder->addField(EmbedObjField::make("Part", ""), new DirectValue<InterObj, kTypeObject>(InterObj(part.get())), 0);
  }
  ASSERT_EQ(1, StoreApplication::App()->WriteTextObjectFile(out.c_str(), m));
  EXPECT_NE(std::string::npos, ReadFile(out).find("  ' Above Part.\n  Type Part\n")) << ReadFile(out);
  ObjectStore::UnloadModule(m, 1);
}

TEST(TextObjectWriterOrder, MethodNamesWithoutCaseThenWithCase) {
  std::vector<std::string> names{"b", "A", "a", "ab", "AB", "Ab", "_x", "B1"};
  std::sort(names.begin(), names.end(), [](const std::string& x, const std::string& y) {
    return TextObjectWriter::MethodBefore(x.c_str(), y.c_str());
  });
  EXPECT_EQ((std::vector<std::string>{"_x", "A", "a", "AB", "Ab", "ab", "b", "B1"}), names);
  EXPECT_THROW(TextObjectWriter::MethodBefore("same", "same"), XAssert);
}

// An object with methods named "b", "A" and "c" (the store's member names ignore case,
// so "a" cannot stand beside "A"), "b" without a final line feed.
InterObjRep* MakeSorted() {
  PrimInterObj obj("Sorted", nullptr, 0);
  const char* texts[] = {"Sub b()\r\n  x = 1\r\nEnd Sub", "Sub A()\nEnd Sub\n",
                         "Function c() As Long\r\n  c = 2\r\nEnd Function\r\n"};
  for (const char* t : texts) {
    std::string copy = t;
    InterProcField* proc = nullptr;
    ParserParseProcedure(proc, &copy[0]);
    obj->addField(proc, nullptr, 0);
  }
  return obj.get();
}

TEST_F(TextObjectWriting, MethodsSortedAndEveryLineWritten) {
  testkit::TestDataDir dir("textobj_methods");
  unsigned char m = ObjectStore::CreateModule("methods");
  OpenModuleResource open(m);
  InterObj sorted(MakeSorted());
  std::string path = dir.File("sorted.txt");
  ParserWriteTextObjectFile(path.c_str(), 0, sorted);
  EXPECT_EQ(
      "Type Sorted\n\n  ' METHODS for object: Sorted\n  Sub A()\n  End Sub\n\n"
      "  Sub b()\n    x = 1\n  End Sub\n\n  Function c() As Long\n    c = 2\n  End Function\n\nEnd Type\n\n"
      "Begin Code\n' Reconstruction commands for object: Sorted\n'\n  With Sorted\n  End With  'Sorted\nEnd "
      "Code\n",
      ReadFile(path));
  // Appending adds the text after what the file holds.
  ParserWriteTextObjectFile(path.c_str(), 1, sorted);
  std::string twice = ReadFile(path);
  EXPECT_EQ(twice.substr(0, twice.size() / 2), twice.substr(twice.size() / 2));
}

TEST_F(TextObjectWriting, NonTopLevelObjectFailsAndLeavesTheTarget) {
  testkit::TestDataDir dir("textobj_nontop");
  std::string app = dir.File("app.txt");
  WriteFile(app, ReadFile(Sample("app.txt")));
  ObjectStore::LoadModule(app.c_str());
  std::string target = dir.File("target.txt");
  WriteFile(target, "old text\n");
  PrimInterObj group(iGroup::PO_GetObject(), ObjectStore::kTempModule, 1);
  iGroup::Native(group.get())->add(ObjectStore::find("Counter"));
  iGroup::Native(group.get())->add(ObjectStore::find("Gauge.Needle"));
  InterObj g(group.get());
  Boxes boxes;
  try {
    ParserWriteTextObjectsFile(target.c_str(), 0, g);
    FAIL();
  } catch (StoreException& e) {
    EXPECT_STREQ("Cannot write non-toplevel objects", e.what());
  }
  EXPECT_EQ("old text\n", ReadFile(target));
  ASSERT_EQ(1u, boxes.Seen().size());
  EXPECT_EQ("Text Write Failed", boxes.Seen()[0].caption);
  const std::string head = "Text write failed, partial write left in:\n\n";
  ASSERT_EQ(head, boxes.Seen()[0].text.substr(0, head.size()));
  std::string temp = boxes.Seen()[0].text.substr(head.size());
  EXPECT_NE(std::string::npos, temp.find("oto"));
  // The partial text is in the temporary file: the module's header and libraries, then the
  // first object's Type block, and nothing after it.
  const std::string partial = ReadFile(temp);
  EXPECT_EQ(0u, partial.find("' A small application")) << partial;
  EXPECT_NE(std::string::npos, partial.find("\nType Counter\n  Dim Count As Long\n")) << partial;
  EXPECT_EQ(std::string::npos, partial.find("Needle")) << partial;
  DeleteFileA(temp.c_str());
}

// A module without objects is still written as a module (a blank file is refused as
// one), and it loads back with nothing in it.
TEST_F(TextObjectWriting, EmptyModuleWritesAFileThatLoadsBack) {
  testkit::TestDataDir dir("textobj_empty");
  std::string target = dir.File("empty.txt");
  PrimInterObj group(iGroup::PO_GetObject(), ObjectStore::kTempModule, 1);
  InterObj g(group.get());
  ParserWriteTextObjectsFile(target.c_str(), 0, g);
  EXPECT_EQ("' An empty module.\n", ReadFile(target));
  unsigned char m = ObjectStore::LoadModule(target.c_str());
  EXPECT_EQ(0, ObjectStore::ModuleSlotCount(m));
  ObjectStore::UnloadModule(m, 1);
  WriteFile(target, "");
  EXPECT_THROW(ObjectStore::LoadModule(target.c_str()), ModuleOpenFailed);
}

int FailingCopy(const char*, const char*, int) {
  SetLastError(ERROR_DISK_FULL);
  return 0;
}

TEST_F(TextObjectWriting, FailedCopyLeavesTheTargetAndNamesTheTemporaryFile) {
  testkit::TestDataDir dir("textobj_copy");
  unsigned char m = ObjectStore::CreateModule("copy");
  OpenModuleResource open(m);
  PrimInterObj obj("Copied", nullptr, 0);
  InterObj o(obj.get());
  std::string target = dir.File("target.txt");
  WriteFile(target, "old text\n");
  Boxes boxes;
  TextObjectWriter::CopyFn previous = TextObjectWriter::SetCopyHook(&FailingCopy);
  try {
    ParserWriteTextObjectFile(target.c_str(), 0, o);
    TextObjectWriter::SetCopyHook(previous);
    FAIL();
  } catch (StoreException& e) {
    TextObjectWriter::SetCopyHook(previous);
    EXPECT_NE(std::string::npos, std::string(e.what()).find("copying the text over the file")) << e.what();
  }
  EXPECT_EQ("old text\n", ReadFile(target));
  ASSERT_EQ(1u, boxes.Seen().size());
  std::string temp =
      boxes.Seen()[0].text.substr(std::string("Text write failed, partial write left in:\n\n").size());
  EXPECT_EQ(0u, ReadFile(temp).find("Type Copied\nEnd Type\n"));
  DeleteFileA(temp.c_str());

  // The real copy over a file another program holds open fails the same way.
  HANDLE held = CreateFileA(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, held);
  EXPECT_THROW(ParserWriteTextObjectFile(target.c_str(), 0, o), StoreException);
  CloseHandle(held);
  EXPECT_EQ("old text\n", ReadFile(target));
  ASSERT_EQ(2u, boxes.Seen().size());
  DeleteFileA(boxes.Seen()[1]
                  .text.substr(std::string("Text write failed, partial write left in:\n\n").size())
                  .c_str());
}

// Every kind of declaration a Type block holds is written so that it reads back the same.
TEST_F(TextObjectWriting, DeclarationsReadBackTheSame) {
  testkit::TestDataDir dir("textobj_decls");
  std::string first = dir.File("decls.txt");
  WriteFile(first,
            "Type Decls\n"
            "  Dim Grid(1 To 3) As Long\n"
            "  Const Limit& = 5\n"
            "  Dim Kind As Boolean\n"
            "  Dim Other As Decls\n"
            "  Property Size Get GetSize Set SetSize As Long\n"
            "  Dim Stored As Long\n"
            "  Event Moved(ByVal x As Long, y As String)\n"
            "  Function GetSize() As Long\n"
            "    GetSize = Stored + Limit\n"
            "  End Function\n"
            "  Sub SetSize(ByVal v As Long)\n"
            "    Stored = v\n"
            "  End Sub\n"
            "End Type\n"
            "Begin Code\n"
            "  Decls.Size = 4\n"
            "  Decls.Kind = True\n"
            "End Code\n");
  Boxes boxes;
  unsigned char m = 0;
  ASSERT_NO_THROW(m = ObjectStore::LoadModule(first.c_str())) << boxes.Seen()[0].text;
  InterObjRep* decls = ObjectStore::find("Decls");
  ASSERT_NE(nullptr, decls);
  EXPECT_EQ("9", ValueText(decls, "Size"));
  std::string once = dir.File("once.txt");
  ASSERT_EQ(1, StoreApplication::App()->WriteTextObjectFile(once.c_str(), m));
  ObjectStore::UnloadModule(m, 1);
  ASSERT_NO_THROW(m = ObjectStore::LoadModule(once.c_str())) << boxes.Seen()[0].text << "\n"
                                                             << ReadFile(once);
  decls = ObjectStore::find("Decls");
  ASSERT_NE(nullptr, decls);
  EXPECT_EQ("9", ValueText(decls, "Size"));
  EXPECT_EQ("-1", ValueText(decls, "Kind"));
  std::string twice = dir.File("twice.txt");
  ASSERT_EQ(1, StoreApplication::App()->WriteTextObjectFile(twice.c_str(), m));
  EXPECT_EQ(ReadFile(once), ReadFile(twice));
  EXPECT_TRUE(boxes.Seen().empty()) << boxes.Seen()[0].text;
  std::string text = ReadFile(once);
  for (const char* line : {"  Dim Grid(1 To 3) As Long\n", "  Const Limit& = 5\n",
                           "  Property Size Get GetSize Set SetSize As Long\n", "  Event Moved("})
    EXPECT_NE(std::string::npos, text.find(line)) << line << "\n" << text;
}

namespace {

const char kDeclaresModule[] =
    "Type Natives\n"
    "  Declare Function TextLength Lib \"kernel32\" Alias \"lstrlenA\" (ByVal s As String) As Long\n"
    "  Dim Stored As Long\n"
    "  declare sub Rest lib \"kernel32\" alias \"Sleep\" (byval ms as long) ' waits\n"
    "  Declare Function Ticks& Lib \"kernel32\" Alias \"GetTickCount\" ()\n"
    "  Function Five() As Long\n"
    "    Rest 0\n"
    "    Five = TextLength(\"hello\")\n"
    "  End Function\n"
    "End Type\n";

// Each Declare member's text, in field order.
std::string DeclareTexts(InterObjRep* obj) {
  std::string out;
  SignatureRep* sig = obj ? obj->signature() : nullptr;
  for (int i = 0; sig && i < sig->fieldCount(); ++i) {
    Field* f = sig->field(i);
    if (f->hasSource() && !f->isBasicProcedure()) out += std::string(f->sourceText()) + "\n";
  }
  return out;
}

}  // namespace

// Declare members keep their text: a text module writes them among the fields as written,
// reads back and writes again the same; a compound module keeps them too.
TEST_F(TextObjectWriting, DeclareMembersWrittenReadBackAndKeptByCompoundModules) {
  testkit::TestDataDir dir("textobj_declares");
  std::string first = dir.File("declares.txt");
  WriteFile(first, kDeclaresModule);
  Boxes boxes;
  unsigned char m = 0;
  ASSERT_NO_THROW(m = ObjectStore::LoadModule(first.c_str())) << boxes.Seen()[0].text;
  const std::string texts =
      "Declare Function TextLength Lib \"kernel32\" Alias \"lstrlenA\" (ByVal s As String) As Long\n"
      "declare sub Rest lib \"kernel32\" alias \"Sleep\" (byval ms as long) ' waits\n"
      "Declare Function Ticks& Lib \"kernel32\" Alias \"GetTickCount\" ()\n";
  EXPECT_EQ(texts, DeclareTexts(ObjectStore::find("Natives")));
  EXPECT_EQ("5", ValueText(ObjectStore::find("Natives"), "Five"));

  std::string once = dir.File("once.txt");
  ASSERT_EQ(1, StoreApplication::App()->WriteTextObjectFile(once.c_str(), m));
  const std::string written = ReadFile(once);
  EXPECT_EQ(0u, written.find("Type Natives\n"
                             "  Declare Function TextLength Lib \"kernel32\" Alias \"lstrlenA\" (ByVal s As "
                             "String) As Long\n"
                             "  Dim Stored As Long\n"
                             "  declare sub Rest lib \"kernel32\" alias \"Sleep\" (byval ms as long) ' waits\n"
                             "  Declare Function Ticks& Lib \"kernel32\" Alias \"GetTickCount\" ()\n"
                             "\n"
                             "  ' METHODS for object: Natives\n"))
      << written;
  ObjectStore::UnloadModule(m, 1);
  ASSERT_NO_THROW(m = ObjectStore::LoadModule(once.c_str())) << boxes.Seen()[0].text;
  EXPECT_EQ(texts, DeclareTexts(ObjectStore::find("Natives")));
  std::string twice = dir.File("twice.txt");
  ASSERT_EQ(1, StoreApplication::App()->WriteTextObjectFile(twice.c_str(), m));
  EXPECT_EQ(written, ReadFile(twice));

  // Saved as a compound module and loaded: the same texts, the same text file written.
  std::string compound = dir.File("declares.ovm");
  ASSERT_EQ(1, ObjectStore::SaveModule(m, compound.c_str()));
  ObjectStore::UnloadModule(m, 1);
  ASSERT_NO_THROW(m = ObjectStore::LoadModule(compound.c_str()));
  EXPECT_EQ(0, ObjectStore::ModuleIsText(m));
  EXPECT_EQ(texts, DeclareTexts(ObjectStore::find("Natives")));
  EXPECT_EQ("5", ValueText(ObjectStore::find("Natives"), "Five"));
  std::string thrice = dir.File("thrice.txt");
  ASSERT_EQ(1, StoreApplication::App()->WriteTextObjectFile(thrice.c_str(), m));
  EXPECT_EQ(written, ReadFile(thrice));
  EXPECT_TRUE(boxes.Seen().empty()) << boxes.Seen()[0].text;
}

// A compound module whose Declare members carry no text (as every module saved before the
// texts were kept) loads with the texts made from the members' parts, which a text file
// then holds and reads back.
TEST_F(TextObjectWriting, CompoundModuleWithoutDeclareTextsLoadsWithTextsMade) {
  testkit::TestDataDir dir("textobj_olddeclares");
  unsigned char m = ObjectStore::CreateModule("olddeclares");
  {
    OpenModuleResource open(m);
    PrimInterObj obj("OldNatives", nullptr, 0);
    CDLLFuncField* len = new CDLLFuncField("TextLength", kTypeLong, "kernel32", "lstrlenA");
    len->addArgument(InterDataField::make("s", kTypeString, 2));
    obj->addField(len, nullptr, 0);
    obj->addField(new CDLLProcField("Rest", "kernel32", "Sleep"), nullptr, 0);
    ASSERT_FALSE(len->hasOwnText());
  }
  std::string compound = dir.File("old.ovm");
  ASSERT_EQ(1, ObjectStore::SaveModule(m, compound.c_str()));
  ObjectStore::UnloadModule(m, 1);
  Boxes boxes;
  ASSERT_NO_THROW(m = ObjectStore::LoadModule(compound.c_str()));
  const std::string texts =
      "Declare Function TextLength Lib \"kernel32\" Alias \"lstrlenA\" (ByVal s As String) As Long\n"
      "Declare Sub Rest Lib \"kernel32\" Alias \"Sleep\" ()\n";
  EXPECT_EQ(texts, DeclareTexts(ObjectStore::find("OldNatives")));
  std::string text = dir.File("old.txt");
  ASSERT_EQ(1, StoreApplication::App()->WriteTextObjectFile(text.c_str(), m));
  ObjectStore::UnloadModule(m, 1);
  ASSERT_NO_THROW(m = ObjectStore::LoadModule(text.c_str())) << boxes.Seen()[0].text;
  EXPECT_EQ(texts, DeclareTexts(ObjectStore::find("OldNatives")));
  EXPECT_TRUE(boxes.Seen().empty()) << boxes.Seen()[0].text;
}

namespace {

// "Changed through the editors since saved": set only by changes made while an editor
// changes objects (or an editor says so), cleared by a save.
TEST_F(TextObjectWriting, EditorChangesAreUnsavedUntilSavedRunTimeChangesNever) {
  testkit::TestDataDir dir("textobj_unsaved");
  std::string file = dir.File("counter.txt");
  WriteFile(file, "Type Counter\n  Dim Count As Long\nEnd Type\n");
  unsigned char m = ObjectStore::LoadModule(file.c_str());
  InterObjRep* counter = ObjectStore::find("Counter");
  ASSERT_NE(nullptr, counter);
  EXPECT_EQ(0, ObjectStore::ModuleEdited(m));
  ValuePtr three, four;
  three = new DirectValue<long, kTypeLong>(3);
  four = new DirectValue<long, kTypeLong>(4);
  counter->deepDataMemberSet("Count", *three);  // the application's own change
  EXPECT_EQ(0, ObjectStore::ModuleEdited(m));
  {
    EditorChange editing;
    counter->deepDataMemberSet("Count", *four);
  }
  EXPECT_EQ(1, ObjectStore::ModuleEdited(m));
  ASSERT_EQ(1, ObjectStore::SaveModule(m));
  EXPECT_EQ(0, ObjectStore::ModuleEdited(m));
  ObjectStore::MarkModuleEdited(m);
  EXPECT_EQ(1, ObjectStore::ModuleEdited(m));
  ObjectStore::UnloadModule(m, 1);
}

}  // namespace

namespace {

// Every declaration form of the grammar as a member of a Type block; "@" marks where a
// comment inside its body goes (procedures and nested Types only).
struct DeclarationForm {
  const char* name;
  const char* lines;  // under the Type's indent, "\n" between them
};

const DeclarationForm kDeclarationForms[] = {
    {"Dim", "Dim Count As Long"},
    {"Dim of two names", "Dim A, B As Long"},
    {"Dim of an array", "Dim Grid(1 To 3) As Long"},
    {"Static", "Static Hits As Long"},
    {"Const", "Const Limit& = 5"},
    {"Const of two names", "Const Low = 1, High = 9"},
    {"Global Const", "Global Const Limit = 10"},
    {"Const with a quote in its string", "Const Mark = \"don't\""},
    {"Event", "Event Ticked(ByVal n As Long)"},
    {"Property Get Set", "Property Size Get GetSize Set SetSize As Long\nDim Stored As Long\n"
                         "Function GetSize() As Long\n  GetSize = Stored\nEnd Function\n"
                         "Sub SetSize(ByVal v As Long)\n  Stored = v\nEnd Sub"},
    {"Property Get", "Property Area Get GetArea As Long\nFunction GetArea() As Long\n  GetArea = 4\nEnd Function"},
    {"Declare Function Alias",
     "Declare Function TextLength Lib \"kernel32\" Alias \"lstrlenA\" (ByVal s As String) As Long"},
    {"Declare Function", "Declare Function GetTickCount Lib \"kernel32\" () As Long"},
    {"Declare Sub Alias", "Declare Sub Rest Lib \"kernel32\" Alias \"Sleep\" (ByVal ms As Long)"},
    {"Declare Sub", "Declare Sub Sleep Lib \"kernel32\" (ByVal ms As Long)"},
    {"Sub", "Sub Plain()\n@  Dim n As Long\n  n = 1\nEnd Sub"},
    {"Function", "Function Twice(ByVal n As Long) As Long\n@  Twice = 2 * n\nEnd Function"},
    {"Private Sub", "Private Sub Helper()\n@  Dim n As Long\n  n = 2\nEnd Sub"},
    {"Static Function", "Static Function Counted() As Long\n@  Dim n As Long\n  n = n + 1\n  Counted = n\nEnd Function"},
    {"Private Static Sub", "Private Static Sub Spare()\n@  Dim n As Long\nEnd Sub"},
    {"Static Private Function", "Static Private Function Other() As Long\n@  Other = 3\nEnd Function"},
    {"Type", "Type Inner\n@  Dim Depth As Long\nEnd Type"},
    {"Type From", "Type Part From Base\n@  Dim Extra As Long\nEnd Type"},
};

enum class CommentPlace { kAbove, kInside, kAfter, kLineEnds };

// A module with form as Holder's member and a comment at place; "" when the form has no
// such place. A procedure's or a Type's comment after comes on the line after its end;
// at the line ends, a comment closes the form's first and last lines and Holder's own
// "Type" and "End Type" lines.
std::string ModuleWith(const DeclarationForm& form, CommentPlace place) {
  std::string lines = form.lines;
  const bool body = lines.find('@') != std::string::npos;
  if (place == CommentPlace::kInside && !body) return std::string();
  std::string member;
  if (place == CommentPlace::kAbove) member += "  ' above " + std::string(form.name) + "\n";
  size_t start = 0;
  bool first = true;
  while (start <= lines.size()) {
    size_t end = lines.find('\n', start);
    if (end == std::string::npos) end = lines.size();
    std::string line = lines.substr(start, end - start);
    if (!line.empty() && line[0] == '@') {
      line.erase(0, 1);
      if (place == CommentPlace::kInside) member += "    Rem inside " + std::string(form.name) + "\n";
    }
    if (first && !body && place == CommentPlace::kAfter) line += "  ' after " + std::string(form.name);
    if (place == CommentPlace::kLineEnds && (first || end == lines.size()))
      line += std::string(first ? "  ' first line of " : " ' last line of ") + form.name;
    member += "  " + line + "\n";
    first = false;
    start = end + 1;
  }
  if (body && place == CommentPlace::kAfter) member += "  ' after " + std::string(form.name) + "\n";
  if (place == CommentPlace::kLineEnds)
    return "Type Base  ' Base's line\n  Dim X As Long\nEnd Type   ' Base ends\n\nType Holder  ' Holder's line\n"
           "  Dim Before As Long\n" +
           member + "End Type ' Holder ends\n";
  return "Type Base\n  Dim X As Long\nEnd Type\n\nType Holder\n  Dim Before As Long\n" + member + "End Type\n";
}

bool IsCommentLine(const std::string& line) {
  const size_t at = line.find_first_not_of(' ');
  return at != std::string::npos && (line[at] == '\'' || line.compare(at, 4, "Rem ") == 0);
}

// Each line of source stands in written as a whole line; each comment line comes right
// before the line it came before.
void ExpectLinesInPlace(const std::string& source, const std::string& written, const std::string& label) {
  const std::vector<std::string> in = Lines(source), out = Lines(written);
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i].empty()) continue;
    auto at = std::find(out.begin(), out.end(), in[i]);
    if (at == out.end()) {
      ADD_FAILURE() << label << ": \"" << in[i] << "\" not in\n" << written;
      continue;
    }
    if (IsCommentLine(in[i]) && i + 1 < in.size() && !in[i + 1].empty()) {
      EXPECT_TRUE(at + 1 != out.end() && *(at + 1) == in[i + 1])
          << label << ": \"" << in[i] << "\" not before \"" << in[i + 1] << "\" in\n" << written;
    }
  }
}

}  // namespace

// Over the grammar's declaration forms, a comment above, inside and after each, and at
// the ends of its lines and of its Type's: an unedited save gives back every line as
// written, each comment where it stood, and a second save is the first.
TEST_F(TextObjectWriting, EveryDeclarationFormKeepsItsCommentsAndKeywords) {
  testkit::TestDataDir dir("textobj_declforms");
  Boxes boxes;
  for (const DeclarationForm& form : kDeclarationForms) {
    for (CommentPlace place :
         {CommentPlace::kAbove, CommentPlace::kInside, CommentPlace::kAfter, CommentPlace::kLineEnds}) {
      const std::string source = ModuleWith(form, place);
      if (source.empty()) continue;
      const std::string label = std::string(form.name) + " / " + std::to_string((int)place);
      std::string file = dir.File("module.txt");
      WriteFile(file, source);
      unsigned char m = 0;
      ASSERT_NO_THROW(m = ObjectStore::LoadModule(file.c_str())) << label << "\n" << source;
      ASSERT_TRUE(boxes.Seen().empty()) << label << ": " << boxes.Seen()[0].text;
      std::string first = dir.File("first.txt");
      ASSERT_EQ(1, StoreApplication::App()->WriteTextObjectFile(first.c_str(), m)) << label;
      ObjectStore::UnloadModule(m, 1);
      const std::string written = ReadFile(first);
      ExpectLinesInPlace(source, written, label);
      ASSERT_NO_THROW(m = ObjectStore::LoadModule(first.c_str())) << label << "\n" << written;
      std::string second = dir.File("second.txt");
      ASSERT_EQ(1, StoreApplication::App()->WriteTextObjectFile(second.c_str(), m)) << label;
      ObjectStore::UnloadModule(m, 1);
      EXPECT_EQ(written, ReadFile(second)) << label;
    }
  }
  EXPECT_TRUE(boxes.Seen().empty()) << boxes.Seen()[0].text;
}

// A module in the writer's own layout with every form and comments in odd places (Rem
// lines, between Type blocks, after a string holding a quote, the last line a comment
// with no line end): an unedited save gives back its text, the writer's Code block after.
TEST_F(TextObjectWriting, AnUneditedSaveGivesBackEveryFormAsWritten) {
  const std::string source =
      "' The module's header.\n"
      "\n"
      "Type Base\n"
      "  Dim X As Long\n"
      "End Type\n"
      "\n"
      "' Between the Type blocks.\n"
      "Rem And a Rem line.\n"
      "Type Holder\n"
      "  Static Hits As Long\n"
      "  Dim A, B As Long  ' two on a line\n"
      "  ' Above a constant.\n"
      "  Global Const Limit = 10\n"
      "  Const Mark = \"don't\"  ' a quote in the string\n"
      "  ' Below the string's quote.\n"
      "  Const Low = 1, High = 9\n"
      "  Property Size Get GetSize Set SetSize As Long\n"
      "  Rem Above a Declare.\n"
      "  Declare Sub Rest Lib \"kernel32\" Alias \"Sleep\" (ByVal ms As Long)\n"
      "  Type Part From Base\n"
      "    ' Inside the nested Type.\n"
      "    Dim Extra As Long\n"
      "  End Type\n"
      "  Event Ticked(ByVal n As Long)\n"
      "\n"
      "  ' METHODS for object: Holder\n"
      "  ' Above a Function.\n"
      "  Function GetSize() As Long\n"
      "    GetSize = Hits\n"
      "  End Function\n"
      "\n"
      "  Rem Above a Private Static Sub.\n"
      "  Private Static Sub SetSize(ByVal v As Long)\n"
      "    ' Above a local Dim.\n"
      "    Dim n As Long\n"
      "    Hits = v + n\n"
      "  End Sub\n"
      "\n"
      "  ' Above a Static Function.\n"
      "  Static Function Twice(ByVal n As Long) As Long\n"
      "    Twice = 2 * n\n"
      "  End Function\n"
      "\n"
      "  ' Last in Holder.\n"
      "End Type\n"
      "\n";
  const std::string last = "' The last line, with no line end.";
  testkit::TestDataDir dir("textobj_asread");
  std::string file = dir.File("module.txt");
  WriteFile(file, source + last);
  Boxes boxes;
  unsigned char m = 0;
  ASSERT_NO_THROW(m = ObjectStore::LoadModule(file.c_str()));
  ASSERT_TRUE(boxes.Seen().empty()) << boxes.Seen()[0].text;
  std::string first = dir.File("first.txt");
  ASSERT_EQ(1, StoreApplication::App()->WriteTextObjectFile(first.c_str(), m));
  ObjectStore::UnloadModule(m, 1);
  const std::string written = ReadFile(first);
  EXPECT_EQ(source, written.substr(0, source.size())) << written;
  EXPECT_EQ(source.size(), written.find("Begin Code\n  " + last + "\n", source.size())) << written;
  ASSERT_NO_THROW(m = ObjectStore::LoadModule(first.c_str()));
  std::string second = dir.File("second.txt");
  ASSERT_EQ(1, StoreApplication::App()->WriteTextObjectFile(second.c_str(), m));
  EXPECT_EQ(written, ReadFile(second));

  // A member changed or taken away: its line is written as the store has it now.
  InterObjRep* holder = ObjectStore::find("Holder");
  ASSERT_NE(nullptr, holder);
  {
    OpenModuleResource open(m);
    holder->removeField("B");
  }
  std::string third = dir.File("third.txt");
  ASSERT_EQ(1, StoreApplication::App()->WriteTextObjectFile(third.c_str(), m));
  ObjectStore::UnloadModule(m, 1);
  const std::string changed = ReadFile(third);
  EXPECT_NE(std::string::npos, changed.find("\n  Dim A As Long  ' two on a line\n")) << changed;
  EXPECT_EQ(std::string::npos, changed.find(" B ")) << changed;
  EXPECT_NE(std::string::npos, changed.find("\n  Static Hits As Long\n")) << changed;
  EXPECT_TRUE(boxes.Seen().empty()) << boxes.Seen()[0].text;
}
