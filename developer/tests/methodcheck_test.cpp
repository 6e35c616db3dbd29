// Checking and storing the method editor's text in a tool frame under Xvfb, typed with
// real keys and checked with Ctrl+S or the Check gadget, the boxes answered by the test:
// the kind of text, storing and running a Sub under the object's module, syntax and
// parse errors with their selection, renames and replacements with the breakpoints
// moved, collisions and refusals with nothing changed, procedural properties and their
// default methods, the text kept when a check fails on a switch that cannot be refused,
// and the parser's exceptions caught by type from here.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "developer/iobjecteditor.h"
#include "developer/methodcombos.h"
#include "developer/methodeditor.h"
#include "devkit.h"
#include "methodeditorkit.h"
#include "parser/ovparse.h"
#include "parser/parseexcept.h"
#include "store/debugger.h"
#include "store/field.h"
#include "store/iinterobj.h"
#include "store/objectstore.h"
#include "store/procfield.h"
#include "store/storeexcept.h"
#include "store/value.h"

namespace {

using devkit::BasicValue;
using devkit::ReadObjects;
using devkit::RunBasic;
using namespace methodeditorkit;

// The window whose store operations can be refused and which notes the current module
// while a member goes in.
class CheckingEditor : public TMethodEditor {
 public:
  explicit CheckingEditor(TWindow* parent) : TMethodEditor(parent) {}
  void AddMemberField(InterObjRep* target, Field* field) override {
    modules.push_back(ObjectStore::OpenModule());
    TMethodEditor::AddMemberField(target, field);
  }
  void RemoveMemberField(InterObjRep* target, const char* name) override {
    if (refuseRemoval) throw AccessDenied(name);
    TMethodEditor::RemoveMemberField(target, name);
  }
  std::vector<unsigned char> modules;
  bool refuseRemoval = false;
};
using Window = WindowOf<CheckingEditor>;
using E = TMethodEditor;

// The object that a Basic editor's "Refresh" tells the reasons it hears.
class HeardNative : public IInterObj {
 public:
  HeardNative() : IInterObj(nullptr) {}
  void PO_Load(IStream*) override {}
  void PO_Save(IStream*, int) override {}
  Value* eval(const char* name, unsigned char, const ValueList* args, int* found) override {
    if (std::string(name) != "Hear" || !args || args->entries() != 1) {
      if (found) *found = 0;
      return nullptr;
    }
    if (found) *found = 1;
    reasons.push_back((*args)[0]->asLong());
    return nullptr;
  }
  static std::vector<long> reasons;
};
std::vector<long> HeardNative::reasons;

const char kBase[] =
    "Type McBase\n"
    "  Dim Kept As Long\n"
    "  Dim Label As String\n"
    "  Sub Inherited()\n  End Sub\n"
    "End Type\n"
    "Type McButton\n"
    "  Event Click()\n"
    "End Type\n"
    "Type McHeard\n"
    "End Type\n"
    "Type McListener From ObjectEditor\n"
    "  Sub Refresh(ByVal reason As RefreshReason)\n"
    "    Dim heard As Object\n"
    "    Set heard = McHeard\n"
    "    heard.Hear reason\n"
    "  End Sub\n"
    "End Type\n";

void LoadBase() {
  static bool loaded = [] {
    App();
    std::string error;
    EXPECT_TRUE(ReadObjects(kBase, &error)) << error;
    if (InterObjRep* heard = ObjectStore::find("McHeard")) heard->attachNative(new HeardNative);
    return true;
  }();
  (void)loaded;
}

// A fresh object per call: a counter, two methods, a getter and its property.
InterObjRep* NewObject(std::string* nameOut = nullptr) {
  LoadBase();
  static int n = 0;
  const std::string name = "McForm" + std::to_string(++n);
  std::string error;
  EXPECT_TRUE(ReadObjects("Type " + name +
                              " From McBase\n"
                              "  Dim Count As Long\n"
                              "  Property Size Get GetSize As Long\n"
                              "  Declare Sub McSleep Lib \"kernel32\" Alias \"Sleep\" (ByVal ms As Long)\n"
                              "  Sub Alpha()\n    Count = 1\n  End Sub\n"
                              "  Function GetSize() As Long\n    GetSize = 2\n  End Function\n"
                              "End Type\n",
                          &error))
      << error;
  if (nameOut) *nameOut = name;
  return ObjectStore::find(name.c_str());
}

std::string SourceOf(InterObjRep* obj, const char* member) {
  Field* f = obj->findField(member);
  if (!f || !f->isMethod()) return "<none>";
  const char* text = static_cast<MethodField*>(f)->sourceText();
  return text ? text : "";
}

// Replaces the whole text with typed keys (a carriage return per line).
void Retype(Window& w, const std::string& text) {
  ::SetFocus(w.ed->Edit()->HWindow);
  w.ed->SetSelection(0, int(w.ed->WholeText().size()));
  w.Key(VK_DELETE);
  w.TypeInEditor(text);
}

std::vector<std::string> Captions() {
  std::vector<std::string> out;
  for (const Box& b : Boxes::Get().shown) out.push_back(b.caption);
  return out;
}

// ---- the kind of text ----

TEST(MethodCheck, TheFirstStatementKeywordDecidesTheKind) {
  InterObjRep* obj = NewObject();
  Window w;
  std::string distant;
  while (distant.size() < 10000) distant += "' filler line of a long comment that says Function and Event\r\n";
  distant += "Sub Far()\r\nEnd Sub\r\n";
  struct Row {
    MemberKind adding;
    std::string text;
    MemberKind kind;
  } rows[] = {
      {MT_Function, "Sub X()\r\nEnd Sub\r\n", MT_Sub},
      {MT_Sub, "Function F() As Long\r\nEnd Function\r\n", MT_Function},
      {MT_Sub, "Declare Function F Lib \"k\" () As Long\r\n", MT_DeclareFunction},
      {MT_Sub, "declare sub S lib \"k\" ()\r\n", MT_DeclareSub},
      {MT_Function, "' set property value\r\nSub X()\r\nEnd Sub\r\n", MT_Sub},
      {MT_Function, "Rem the event of it\r\nSub X()\r\nEnd Sub\r\n", MT_Sub},
      {MT_Sub, "Prevented = \"Property\"\r\nFunction F()\r\n", MT_Function},
      {MT_Sub, "Prevented = 1\r\n", MT_Sub},
      {MT_Property, "x = 1\r\n", MT_Property},
      {MT_Sub, "", MT_Sub},
      {MT_Sub, "Event Moved(ByVal x As Long)\r\n", MT_Event},
      {MT_Sub, "Property P Get GetP As Long\r\n", MT_Property},
      {MT_Sub, "Static Function F() As Long\r\nEnd Function\r\n", MT_Function},
      {MT_Sub, "x = 1 : Function F()\r\n", MT_Function},
      {MT_Event, distant, MT_Sub},
  };
  for (const Row& r : rows) {
    ASSERT_TRUE(w.ed->SetCurrent(obj, "", -1, r.adding, 0));
    EXPECT_EQ(r.kind, w.ed->DetectSourceKind(r.text.c_str())) << r.text.substr(0, 60);
  }
  // Showing a member, its kind follows the member whatever the text says.
  struct Shown {
    const char* name;
    MemberKind kind;
  } shown[] = {{"Alpha", MT_Sub}, {"GetSize", MT_Sub}, {"Size", MT_Property}, {"McSleep", MT_DeclareSub}};
  for (const Shown& s : shown) {
    ASSERT_TRUE(w.ed->SetCurrent(obj, s.name, -1, MT_None, 0));
    EXPECT_EQ(s.kind, w.ed->DetectSourceKind("Event E()\r\n")) << s.name;
  }
  ASSERT_TRUE(w.ed->SetCurrent(nullptr, nullptr, -1, MT_None, 0));
  EXPECT_EQ(MT_None, w.ed->DetectSourceKind("Sub X()\r\n"));
}

// ---- storing ----

TEST(MethodCheck, ATypedSubIsStoredWithCtrlSAndRunsFromBasic) {
  std::string name;
  InterObjRep* obj = NewObject(&name);
  Window w;
  ASSERT_TRUE(w.ed->SetCurrent(obj, nullptr, -1, MT_None, 0));
  w.ed->RunCommand(E::CmAdd);
  ASSERT_EQ(MT_Sub, w.ed->AddingState());
  const unsigned char before = ObjectStore::OpenModule();
  ASSERT_NE(obj->module(), before);
  Retype(w, "Sub Beta()\rCount = 7\rEnd Sub\r");
  ASSERT_TRUE(w.ed->methodRequiresChecking());
  ASSERT_TRUE(w.ed->GadgetEnabled(E::CmCheck));
  w.Key('S', true);
  EXPECT_TRUE(Boxes::Get().shown.empty());
  ASSERT_TRUE(obj->definesField("Beta"));
  EXPECT_TRUE(Contains(SourceOf(obj, "Beta"), "Count = 7"));
  EXPECT_EQ("Beta", w.ed->MethodName());
  EXPECT_FALSE(w.ed->isAdding());
  EXPECT_FALSE(w.ed->methodRequiresChecking());
  EXPECT_FALSE(w.ed->GadgetEnabled(E::CmCheck));
  EXPECT_GE(w.ed->MethodList()->FindByName("Beta"), 0);
  // The member went in with the object's module current, and the module came back.
  EXPECT_EQ(std::vector<unsigned char>{obj->module()}, w.ed->modules);
  EXPECT_EQ(before, ObjectStore::OpenModule());
  BasicOutcome run = RunBasic(name + ".Beta");
  EXPECT_TRUE(run.ok) << run.error;
  EXPECT_EQ("7", BasicValue(name + ".Count"));

  // Checked again under its own name, the member is replaced in place.
  Field* first = obj->findField("Beta");
  Retype(w, "Sub Beta()\rCount = 9\rEnd Sub\r");
  w.Click(E::CmCheck);
  EXPECT_TRUE(Boxes::Get().shown.empty());
  EXPECT_NE(first, obj->findField("Beta"));
  RunBasic(name + ".Beta");
  EXPECT_EQ("9", BasicValue(name + ".Count"));
  EXPECT_EQ(before, ObjectStore::OpenModule());
}

TEST(MethodCheck, ErrorsSelectTheirLineAndKeepTheOldMember) {
  InterObjRep* obj = NewObject();
  Window w;
  ASSERT_TRUE(w.ed->SetCurrent(obj, "Alpha", -1, MT_None, 0));
  Field* alpha = obj->findField("Alpha");
  const unsigned char before = ObjectStore::OpenModule();
  struct Row {
    const char* text;  // typed
    const char* caption;
  } rows[] = {
      {"Sub Alpha()\rCount = = 2\rEnd Sub\r", "Syntax Error"},
      // The parser produces the procedure before the unclosed block fails it.
      {"Sub Alpha()\rIf Count Then\rCount = 3\rEnd Sub\r", "Parsing Error"},
  };
  for (const Row& r : rows) {
    Retype(w, r.text);
    const std::string typed = w.ed->WholeText();
    // The same text parsed here: the parser's exceptions are caught by type.
    int line = -1, column = -1;
    std::vector<char> buffer(typed.begin(), typed.end());
    buffer.push_back('\0');
    InterProcField* proc = nullptr;
    try {
      ParserParseProcedure(proc, buffer.data());
    } catch (const SyntaxError& e) {
      line = e.line();
      column = e.column();
    } catch (const ParserException& e) {
      line = e.line();
    }
    delete proc;
    ASSERT_GE(line, 0) << r.text;
    EXPECT_EQ(std::string("Syntax Error") == r.caption, column >= 0);

    Boxes::Get().shown.clear();
    w.Key('S', true);
    ASSERT_EQ(1u, Boxes::Get().shown.size()) << r.text;
    EXPECT_EQ(r.caption, Boxes::Get().shown[0].caption);
    EXPECT_EQ(0x2030u, Boxes::Get().shown[0].style);
    EXPECT_EQ(alpha, obj->findField("Alpha")) << r.text;
    EXPECT_TRUE(Contains(SourceOf(obj, "Alpha"), "Count = 1"));
    EXPECT_TRUE(w.ed->methodRequiresChecking());
    EXPECT_TRUE(w.ed->GadgetEnabled(E::CmCheck));
    EXPECT_EQ(typed, w.ed->WholeText());
    EXPECT_EQ(before, ObjectStore::OpenModule());
    const int lineStart = int(w.ed->Edit()->SendMessage(EM_LINEINDEX, WPARAM(line)));
    const int lineLength = int(w.ed->Edit()->SendMessage(EM_LINELENGTH, WPARAM(lineStart)));
    int start = 0, end = 0;
    w.ed->GetSelection(start, end);
    EXPECT_EQ(lineStart, start) << r.text;
    const int count = column >= 0 ? (column < 2 ? 1 : column - 1) : lineLength;
    EXPECT_EQ(lineStart + (count < 1 ? 1 : count), end) << r.text;
  }
  // An error at the first character of a line (the parser says column 1 or 2) still
  // selects one character.
  Retype(w, "Sub Alpha\r= 2\rEnd Sub\r");
  {
    const std::string typed = w.ed->WholeText();
    std::vector<char> buffer(typed.begin(), typed.end());
    buffer.push_back('\0');
    InterProcField* proc = nullptr;
    int column = -1;
    try {
      ParserParseProcedure(proc, buffer.data());
    } catch (const SyntaxError& e) {
      column = e.column();
    }
    delete proc;
    EXPECT_GE(column, 1) << typed;
    EXPECT_LE(column, 2) << typed;
  }
  Boxes::Get().shown.clear();
  w.Key('S', true);
  ASSERT_EQ(1u, Boxes::Get().shown.size()) << w.ed->WholeText();
  EXPECT_EQ("Syntax Error", Boxes::Get().shown[0].caption);
  int start = 0, end = 0;
  w.ed->GetSelection(start, end);
  EXPECT_EQ(1, end - start);
  EXPECT_EQ(int(w.ed->Edit()->SendMessage(EM_LINEINDEX, 1)), start);
  EXPECT_EQ(alpha, obj->findField("Alpha"));
}

TEST(MethodCheck, AnEmptyTextHasNothingToStore) {
  InterObjRep* obj = NewObject();
  Window w;
  ASSERT_TRUE(w.ed->SetCurrent(obj, "Alpha", -1, MT_None, 0));
  Field* alpha = obj->findField("Alpha");
  ::SetFocus(w.ed->Edit()->HWindow);
  w.ed->SetSelection(0, int(w.ed->WholeText().size()));
  w.Key(VK_DELETE);
  ASSERT_TRUE(w.ed->GadgetEnabled(E::CmCheck));
  w.Key('S', true);
  ASSERT_EQ(1u, Boxes::Get().shown.size());
  EXPECT_EQ("Nothing to store", Boxes::Get().shown[0].caption);
  EXPECT_EQ(0x2040u, Boxes::Get().shown[0].style);
  EXPECT_EQ(alpha, obj->findField("Alpha"));
  EXPECT_TRUE(w.ed->methodRequiresChecking());
}

// ---- renames ----

TEST(MethodCheck, ARenameAsksAndMovesTheBreakpoints) {
  InterObjRep* obj = NewObject();
  Window w;
  ASSERT_TRUE(w.ed->SetCurrent(obj, "Alpha", -1, MT_None, 0));
  auto* alpha = static_cast<MethodField*>(obj->findField("Alpha"));
  ASSERT_NE(nullptr, w.ed->Edit()->addBreakpoint(new SimpleBreakPoint(0, alpha, 0)));

  // No keeps both methods.
  Retype(w, "Sub Gamma()\rCount = 3\rEnd Sub\r");
  Boxes::Get().answers = {IDNO};
  w.Key('S', true);
  ASSERT_EQ(1u, Boxes::Get().shown.size());
  EXPECT_EQ("Member name changed", Boxes::Get().shown[0].caption);
  EXPECT_EQ("Delete old member: 'Alpha' \nBefore adding new member: 'Gamma' ?", Boxes::Get().shown[0].text);
  EXPECT_EQ(0x2024u, Boxes::Get().shown[0].style);
  EXPECT_TRUE(obj->definesField("Alpha"));
  EXPECT_TRUE(obj->definesField("Gamma"));
  EXPECT_EQ("Gamma", w.ed->MethodName());
  EXPECT_NE(nullptr, w.ed->Edit()->findBreakpoint(alpha, 0));

  // Back on Alpha, renamed to Delta: Yes removes Alpha and moves its breakpoint.
  ASSERT_TRUE(w.ed->SetCurrent(obj, "Alpha", -1, MT_None, 0));
  Retype(w, "Sub Delta()\rCount = 4\rEnd Sub\r");
  Boxes::Get().shown.clear();
  Boxes::Get().answers = {IDYES};
  w.Key('S', true);
  ASSERT_EQ(1u, Boxes::Get().shown.size());
  EXPECT_FALSE(obj->definesField("Alpha"));
  ASSERT_TRUE(obj->definesField("Delta"));
  auto* delta = static_cast<MethodField*>(obj->findField("Delta"));
  EXPECT_NE(nullptr, w.ed->Edit()->findBreakpoint(delta, 0));
  EXPECT_EQ("Delta", w.ed->MethodName());
  EXPECT_EQ(-1, w.ed->MethodList()->FindByName("Alpha"));

  // A rename onto a member the object defines asks to replace it; No changes nothing.
  Retype(w, "Sub Gamma()\rCount = 5\rEnd Sub\r");
  Field* gamma = obj->findField("Gamma");
  Boxes::Get().shown.clear();
  Boxes::Get().answers = {IDNO};
  w.Key('S', true);
  EXPECT_EQ((std::vector<std::string>{"Member already exists", "Method not added"}), Captions());
  EXPECT_EQ("Member 'Gamma' is already defined by this object.\nShould it be replaced?",
            Boxes::Get().shown[0].text);
  EXPECT_EQ(gamma, obj->findField("Gamma"));
  EXPECT_TRUE(obj->definesField("Delta"));
  // Yes, and Yes to the rename: Gamma is replaced and Delta goes.
  Boxes::Get().shown.clear();
  Boxes::Get().answers = {IDYES, IDYES};
  w.Key('S', true);
  EXPECT_EQ((std::vector<std::string>{"Member already exists", "Member name changed"}), Captions());
  EXPECT_TRUE(Contains(SourceOf(obj, "Gamma"), "Count = 5"));
  EXPECT_FALSE(obj->definesField("Delta"));
  EXPECT_EQ("Gamma", w.ed->MethodName());
}

TEST(MethodCheck, CollisionsAndRefusalsAreReportedWithNothingChanged) {
  InterObjRep* obj = NewObject();
  Window w;
  ASSERT_TRUE(w.ed->SetCurrent(obj, nullptr, -1, MT_None, 0));
  const size_t reports = Store().reports.size();

  // A method where the parent has data of that name.
  w.ed->RunCommand(E::CmAdd);
  Retype(w, "Sub Kept()\rEnd Sub\r");
  w.Key('S', true);
  EXPECT_FALSE(obj->definesField("Kept"));
  EXPECT_EQ(reports + 1, Store().reports.size());
  EXPECT_TRUE(w.ed->methodRequiresChecking());

  // A property whose type conflicts with the parent's data: the text stays, to be
  // stored as an override.
  w.ed->SetNeedsChecking(0);
  ASSERT_TRUE(w.ed->SetCurrent(obj, "Alpha", -1, MT_None, 0));
  w.ed->RunCommand(E::CmAdd);
  while (w.ed->AddingState() != MT_Property) w.ed->RunCommand(E::CmAdd);
  Retype(w, "Property Label Get GetSize As Long\r");
  const std::string typed = w.ed->WholeText();
  Boxes::Get().shown.clear();
  w.Key('S', true);
  EXPECT_EQ((std::vector<std::string>{"Member not added"}), Captions());
  EXPECT_FALSE(obj->definesField("Label"));
  EXPECT_EQ(MT_Override, w.ed->AddingState());
  EXPECT_EQ(typed, w.ed->WholeText());

  // A refused removal of the old member leaves both members as they were.
  ASSERT_TRUE(w.ed->SetCurrent(obj, "Alpha", -1, MT_None, 0));
  Field* alpha = obj->findField("Alpha");
  w.ed->refuseRemoval = true;
  Retype(w, "Sub Omega()\rEnd Sub\r");
  Boxes::Get().shown.clear();
  Boxes::Get().answers = {IDYES};
  const size_t before = Store().reports.size();
  w.Key('S', true);
  EXPECT_EQ(before + 1, Store().reports.size());
  EXPECT_EQ(alpha, obj->findField("Alpha"));
  EXPECT_FALSE(obj->definesField("Omega"));
  EXPECT_TRUE(w.ed->methodRequiresChecking());
  // The same refusal replacing a member in place keeps the old one under its name.
  Retype(w, "Sub Alpha()\rCount = 8\rEnd Sub\r");
  w.Key('S', true);
  EXPECT_EQ(before + 2, Store().reports.size());
  EXPECT_EQ(alpha, obj->findField("Alpha"));
  EXPECT_TRUE(Contains(SourceOf(obj, "Alpha"), "Count = 1"));
  w.ed->refuseRemoval = false;
}

TEST(MethodCheck, AHandlerTypedInAnEmbeddedObjectGoesToItsContainer) {
  LoadBase();
  std::string error;
  ASSERT_TRUE(ReadObjects("Type McPanel\n  Dim Clicks As Long\n  Type Button1 From McButton\n  End Type\n"
                          "  Sub Spare()\n  End Sub\nEnd Type\n",
                          &error))
      << error;
  InterObjRep* panel = ObjectStore::find("McPanel");
  ASSERT_NE(nullptr, panel);
  InterObjRep* button = panel->findEmbed("Button1");
  ASSERT_NE(nullptr, button);
  ASSERT_EQ(panel, button->handlerContainer());
  Window w;
  ASSERT_TRUE(w.ed->SetCurrent(button, nullptr, -1, MT_None, 0));
  w.ed->RunCommand(E::CmAdd);
  ASSERT_EQ(MT_Sub, w.ed->AddingState());
  Retype(w, "Sub Button1_Click\rClicks = Clicks + 1\rEnd Sub\r");
  w.Key('S', true);
  EXPECT_TRUE(Boxes::Get().shown.empty());
  EXPECT_TRUE(panel->definesField("Button1_Click"));
  EXPECT_FALSE(button->definesField("Button1_Click"));
  EXPECT_EQ(panel, w.ed->CurrentObject());
  EXPECT_EQ("Button1_Click", w.ed->MethodName());
}

// ---- properties ----

TEST(MethodCheck, APropertyGetsOnlyItsMissingDefaultMethods) {
  InterObjRep* obj = NewObject();
  Window w;
  HeardNative::reasons.clear();
  auto heardAdded = [] {
    size_t count = 0;
    for (long r : HeardNative::reasons) count += r == kRefreshAddedProperty;
    return count;
  };
  ASSERT_TRUE(w.ed->SetCurrent(obj, nullptr, -1, MT_None, 0));
  w.ed->RunCommand(E::CmAdd);
  while (w.ed->AddingState() != MT_Property) w.ed->RunCommand(E::CmAdd);

  // The getter exists: only the setter is added.
  Retype(w, "Property Width Get GetSize Set SetWidth As Long\r");
  w.Key('S', true);
  EXPECT_TRUE(Boxes::Get().shown.empty());
  ASSERT_TRUE(obj->definesField("Width"));
  EXPECT_EQ(
      "Sub SetWidth(newValue As Long)\r\n  ' Default method for procedural property \"Width\"\r\nEnd Sub\r\n",
      SourceOf(obj, "SetWidth"));
  EXPECT_TRUE(Contains(SourceOf(obj, "GetSize"), "GetSize = 2"));
  EXPECT_GE(w.ed->MethodList()->FindByName("SetWidth"), 0);
  EXPECT_EQ(1u, heardAdded());

  // Read-only: a getter and no setter.
  w.ed->RunCommand(E::CmAdd);
  while (w.ed->AddingState() != MT_Property) w.ed->RunCommand(E::CmAdd);
  Retype(w, "Property Height Get GetHeight As String\r");
  w.Key('S', true);
  ASSERT_TRUE(obj->definesField("Height"));
  EXPECT_EQ(
      "Function GetHeight() As String\r\n  ' Default method for procedural property \"Height\"\r\nEnd "
      "Function\r\n",
      SourceOf(obj, "GetHeight"));
  EXPECT_EQ(2u, heardAdded());
}

// ---- leaving edited text ----

TEST(MethodCheck, ASwitchThatCannotBeRefusedKeepsTheFailedText) {
  InterObjRep* obj = NewObject();
  Window w;
  ASSERT_TRUE(w.ed->SetCurrent(obj, "Alpha", -1, MT_None, 0));
  Field* alpha = obj->findField("Alpha");
  Retype(w, "Sub Alpha()\rCount = = 2\rEnd Sub\r");
  const std::string typed = w.ed->WholeText();
  Boxes::Get().answers = {IDYES};
  w.ed->Refresh(kRefreshDeletedProperty);
  // Asked with Yes and No only; the failed check shows nothing.
  ASSERT_EQ(1u, Boxes::Get().shown.size());
  EXPECT_EQ("Method needs checking", Boxes::Get().shown[0].caption);
  EXPECT_EQ(unsigned(0x2020 | MB_YESNO), Boxes::Get().shown[0].style);
  EXPECT_EQ(alpha, obj->findField("Alpha"));
  EXPECT_EQ(typed, w.ed->WholeText());
  EXPECT_TRUE(w.ed->methodRequiresChecking());
  EXPECT_TRUE(w.ed->GadgetEnabled(E::CmCheck));

  // Moved away for good, the text waits and comes back with the member.
  Boxes::Get().shown.clear();
  Boxes::Get().answers = {IDYES};
  ASSERT_TRUE(w.ed->SetCurrent(obj, "GetSize", -1, MT_None, 0));
  EXPECT_TRUE(w.ed->HoldsUnstoredText());
  EXPECT_TRUE(Contains(w.ed->WholeText(), "GetSize = 2"));
  EXPECT_FALSE(w.ed->methodRequiresChecking());
  ASSERT_TRUE(w.ed->SetCurrent(obj, "Alpha", -1, MT_None, 0));
  EXPECT_EQ(typed, w.ed->WholeText());
  EXPECT_TRUE(w.ed->methodRequiresChecking());
  EXPECT_TRUE(w.ed->GadgetEnabled(E::CmCheck));
  EXPECT_FALSE(w.ed->HoldsUnstoredText());

  // With Cancel offered, a failed check refuses the switch and says so.
  Boxes::Get().shown.clear();
  Boxes::Get().answers = {IDYES};
  EXPECT_FALSE(w.ed->SetCurrent(obj, "GetSize", -1, MT_None, E::CanDenyChange));
  EXPECT_EQ((std::vector<std::string>{"Method needs checking", "Can't save source."}), Captions());
  EXPECT_EQ("Alpha", w.ed->MethodName());
  // No throws the edits out.
  Boxes::Get().answers = {IDNO};
  EXPECT_TRUE(w.ed->SetCurrent(obj, "GetSize", -1, MT_None, E::CanDenyChange));
  EXPECT_FALSE(w.ed->HoldsUnstoredText());
  ASSERT_TRUE(w.ed->SetCurrent(obj, "Alpha", -1, MT_None, 0));
  EXPECT_TRUE(Contains(w.ed->WholeText(), "Count = 1"));
  EXPECT_FALSE(w.ed->methodRequiresChecking());

  // Yes with a text that checks: stored, and the switch goes on.
  Retype(w, "Sub Alpha\rCount = 6\rEnd Sub\r");
  Boxes::Get().shown.clear();
  Boxes::Get().answers = {IDYES};
  EXPECT_TRUE(w.ed->SetCurrent(obj, "GetSize", -1, MT_None, E::CanDenyChange));
  EXPECT_EQ((std::vector<std::string>{"Method needs checking"}), Captions());
  EXPECT_TRUE(Contains(SourceOf(obj, "Alpha"), "Count = 6"));
  EXPECT_EQ("GetSize", w.ed->MethodName());
  EXPECT_FALSE(w.ed->methodRequiresChecking());
}

// ---- bad input ----

TEST(MethodCheck, LongTextsAndNamesStayInTheirBuffers) {
  InterObjRep* obj = NewObject();
  Window w;
  ASSERT_TRUE(w.ed->SetCurrent(obj, nullptr, -1, MT_None, 0));
  w.ed->RunCommand(E::CmAdd);
  // 64 KB of comment lines in a Sub.
  std::string body;
  while (body.size() < 65536) body += "  ' a comment line that fills the text to sixty-four kilobytes\r\n";
  const std::string big = "Sub Big()\r\n" + body + "  Count = 11\r\nEnd Sub\r\n";
  w.ed->Edit()->SetWindowText(big.c_str());
  w.ed->SetNeedsChecking(1);
  w.Key('S', true);
  EXPECT_TRUE(obj->definesField("Big"));
  // A name of 200 characters: stored whole, or refused with a box.
  const std::string longName(200, 'N');
  w.ed->RunCommand(E::CmAdd);
  w.ed->Edit()->SetWindowText(("Sub " + longName + "()\r\nEnd Sub\r\n").c_str());
  w.ed->SetNeedsChecking(1);
  Boxes::Get().shown.clear();
  const size_t reports = Store().reports.size();
  w.Key('S', true);
  EXPECT_TRUE(obj->definesField(longName.c_str()) || !Boxes::Get().shown.empty() ||
              Store().reports.size() > reports);
}

}  // namespace
