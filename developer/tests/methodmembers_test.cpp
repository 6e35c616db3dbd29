// The method editor's member commands in a tool frame under Xvfb, pressed on the tool bar
// with the real mouse, the boxes and the event definitions dialog answered by the test:
// the templates of Add and their cycle, Override, a handler prepared for a chosen event
// (Basic definitions, a native's prototypes, an object's own events), Switch locale,
// the event definitions, Go to definer with the other editors told, Delete with its
// questions and what is shown next, the computed hints and the command enabling.
#include <gtest/gtest.h>
#include <windows.h>

#include <iterator>
#include <string>
#include <vector>

#include "developer/eventdialog.h"
#include "developer/iobjecteditor.h"
#include "developer/methodcombos.h"
#include "developer/methodeditor.h"
#include "developer/methodgadgets.h"
#include "developer/objecteditormgr.h"
#include "devkit.h"
#include "methodeditorkit.h"
#include "store/field.h"
#include "store/iinterobj.h"
#include "store/procfield.h"
#include "store/storeexcept.h"
#include "store/types.h"
#include "store/value.h"
#include "testkit/testkit.h"

namespace {

using devkit::ReadObjects;
using namespace methodeditorkit;
using Window = WindowOf<TMethodEditor>;
using E = TMethodEditor;

// A native class: the compiled methods "Go" and "Measure" (a Long), and events whose
// prototypes it gives: arguments, a result type, an empty prototype, and an entry that
// carries its arguments in the list.
class PartNative : public IInterObj {
 public:
  PartNative() : IInterObj(nullptr) {}
  void PO_Load(IStream*) override {}
  void PO_Save(IStream*, int) override {}
  void getExtMethodList(RWCString& out) override { out = "Go\nMeasure\n"; }
  void getExtMethodProto(const char* name, RWCString& proto, int& type) override {
    const std::string n = name;
    if (n == "Go") proto = "(ByVal n As Long)";
    if (n == "Measure") {
      proto = "()";
      type = kTypeLong;
    }
  }
  void getExtEventList(RWCString& out) override {
    out = "Moved\nResized\nClosing\nBlank\nTilted(ByVal a As Single)\n";
  }
  int getExtEventProto(const char* name, RWCString& proto, int& type) override {
    const std::string n = name;
    type = 0;
    if (n == "Moved")
      proto = "(ByVal x As Long, ByVal y As Long)";
    else if (n == "Closing") {
      proto = "()";
      type = kTypeShort;
    } else if (n == "Blank")
      proto = "";  // known, with no prototype at all
    else if (n == "Resized")
      proto = "()";
    else if (n == "Tilted")
      proto = "(ByVal a As Single)";
    else
      return 0;
    return 1;
  }
};

// The object that a second editor's "Refresh" passes its reasons to: they are kept and
// handed to the window set as the target.
class RelayNative : public IInterObj {
 public:
  RelayNative() : IInterObj(nullptr) {}
  void PO_Load(IStream*) override {}
  void PO_Save(IStream*, int) override {}
  Value* eval(const char* name, unsigned char, const ValueList* args, int* found) override {
    if (std::string(name) != "Forward" || !args || args->entries() != 1) {
      if (found) *found = 0;
      return nullptr;
    }
    if (found) *found = 1;
    // The stopAt-th call is ended as the debugger's stop button ends the handler running.
    if (stopAt > 0 && --stopAt == 0) throw TerminateExecution();
    const long reason = (*args)[0]->asLong();
    reasons.push_back(reason);
    if (target) target->Refresh(reason);
    return nullptr;
  }
  static std::vector<long> reasons;
  static TMethodEditor* target;
  static int stopAt;
};
std::vector<long> RelayNative::reasons;
TMethodEditor* RelayNative::target = nullptr;
int RelayNative::stopAt = 0;

const char kBase[] =
    "Type MmBase\n"
    "  Dim Kept As Long\n"
    "  Sub Inherited()\n    Kept = 1\n  End Sub\n"
    "End Type\n"
    "Type MmButton\n"
    "  Event Click()\n"
    "  Event Ask(ByVal n As Long) As Integer\n"
    "End Type\n"
    "Type MmRelay\n"
    "End Type\n"
    "Type MmRelayEd From ObjectEditor\n"
    "  Sub Refresh(ByVal reason As RefreshReason)\n"
    "    Dim relay As Object\n"
    "    Set relay = MmRelay\n"
    "    relay.Forward reason\n"
    "  End Sub\n"
    "End Type\n"
    "Type MmOnly From MmBase\n"
    "  Sub Solo()\n  End Sub\n"
    "End Type\n";

void LoadBase() {
  static bool loaded = [] {
    App();
    std::string error;
    EXPECT_TRUE(ReadObjects(kBase, &error)) << error;
    if (InterObjRep* relay = ObjectStore::find("MmRelay")) relay->attachNative(new RelayNative);
    return true;
  }();
  (void)loaded;
}

// A fresh form-like object per call: members of its own (methods, a procedural property,
// a Declare), an inherited method, own events with and without a result, an embedded
// button of a Basic class, an embedded part of the native class (one of its events
// handled here) and an embedded object with a long name.
InterObjRep* NewForm(std::string* nameOut = nullptr) {
  LoadBase();
  static int n = 0;
  const std::string name = "MmForm" + std::to_string(++n);
  std::string error;
  EXPECT_TRUE(
      ReadObjects("Type " + name +
                      " From MmBase\n"
                      "  Dim Count As Long\n"
                      "  Property Size Get GetSize As Long\n"
                      "  Event Changed(ByVal n As Integer)\n"
                      "  Event Query() As Long\n"
                      "  Declare Sub MmSleep Lib \"kernel32\" Alias \"Sleep\" (ByVal ms As Long)\n"
                      "  Type Button1 From MmButton\n  End Type\n"
                      "  Type Part1\n    Sub Resized()\n    End Sub\n  End Type\n"
                      "  Type " +
                      std::string(60, 'L') +
                      " From MmButton\n  End Type\n"
                      "  Sub Alpha()\n    Count = 1\n  End Sub\n"
                      "  Function GetSize() As Long\n    GetSize = 2\n  End Function\n"
                      "  Sub Part1_Moved(ByVal x As Long, ByVal y As Long)\n    Count = x\n  End Sub\n"
                      "  Sub Zulu()\n  End Sub\n"
                      "End Type\n",
                  &error))
      << error;
  InterObjRep* obj = ObjectStore::find(name.c_str());
  if (obj) obj->findEmbed("Part1")->attachNative(new PartNative);
  if (nameOut) *nameOut = name;
  return obj;
}

// The text shown, without what the editor control may keep after it.
std::string Shown(const Window& w, size_t length) { return w.ed->WholeText().substr(0, length); }

// ---- templates ----

TEST(MethodMembers, AddWalksTheTemplatesAndWraps) {
  InterObjRep* obj = NewForm();
  Window w;
  ASSERT_TRUE(w.ed->SetCurrent(obj, nullptr, -1, MT_None, 0));
  ASSERT_EQ("Alpha", w.ed->MethodName());
  w.ed->IdleAction(0);
  ASSERT_TRUE(w.ed->GadgetEnabled(E::CmAdd));
  // Showing a member: the last kind offered, Sub at first, then Function.
  w.Click(E::CmAdd);
  EXPECT_EQ(MT_Sub, w.ed->AddingState());
  EXPECT_EQ("Sub \r\nEnd Sub\r\n", Shown(w, 15));
  EXPECT_EQ(4, w.Caret());
  EXPECT_EQ(w.ed->Edit()->HWindow, ::GetFocus());
  EXPECT_FALSE(w.ReadOnly());
  EXPECT_EQ(-1, w.ed->MethodList()->GetSelIndex());
  // Leaving the template (Delete, no edits: no question) and adding again offers the
  // kind offered last.
  w.ed->RunCommand(E::CmAdd);
  EXPECT_EQ(MT_Function, w.ed->AddingState());
  w.ed->RunCommand(E::CmDelete);
  EXPECT_TRUE(Boxes::Get().shown.empty());
  EXPECT_FALSE(w.ed->isAdding());
  EXPECT_EQ("Alpha", w.ed->MethodName());
  struct Step {
    MemberKind kind;
    const char* text;
    int caret;
  };
  const Step steps[] = {
      {MT_Function, "Function  As Integer\r\nEnd Function\r\n", 9},
      {MT_DeclareSub, "Declare Sub <name> Lib \"<lib>\" ()\r\n", 12},
      {MT_DeclareFunction, "Declare Function <name> Lib \"<lib>\" () As Integer\r\n", 17},
      {MT_Event, "Event <name>[(<args>)]\r\n", 6},
      {MT_Property, "Property <name> Get <getName> [Set <setName>] [As <type>]\r\n", 9},
      {MT_Sub, "Sub \r\nEnd Sub\r\n", 4},
      {MT_Function, "Function  As Integer\r\nEnd Function\r\n", 9},
  };
  for (const Step& s : steps) {
    w.ed->RunCommand(E::CmAdd);
    EXPECT_EQ(s.kind, w.ed->AddingState());
    EXPECT_EQ(s.kind, w.ed->LastAddingType());
    EXPECT_EQ(s.text, Shown(w, std::string(s.text).size())) << s.kind;
    EXPECT_EQ(s.caret, w.Caret()) << s.kind;
    EXPECT_EQ("", w.ed->MethodName());
    int caret = 0;
    EXPECT_EQ(std::string(s.text), E::TemplateOf(s.kind, &caret));
    EXPECT_EQ(s.caret, caret);
  }
  EXPECT_TRUE(Boxes::Get().shown.empty());
}

TEST(MethodMembers, OverrideKeepsTheInheritedTextWritable) {
  InterObjRep* obj = NewForm();
  Window w;
  ASSERT_TRUE(w.ed->SetCurrent(obj, "Inherited", -1, MT_None, 0));
  EXPECT_TRUE(w.ReadOnly());
  const std::string inherited = w.ed->WholeText();
  ASSERT_TRUE(Contains(inherited, "Kept = 1"));
  w.ed->IdleAction(0);
  ASSERT_TRUE(w.ed->GadgetEnabled(E::CmOverride));
  w.Click(E::CmOverride);
  EXPECT_EQ(MT_Override, w.ed->AddingState());
  EXPECT_EQ("", w.ed->MethodName());
  EXPECT_EQ(inherited, w.ed->WholeText());
  EXPECT_FALSE(w.ReadOnly());
  EXPECT_FALSE(obj->definesField("Inherited"));  // stored only by Check
  // Adding is over for Add and Override until the text is left.
  EXPECT_FALSE(w.ed->MemberCommandEnabled(E::CmAdd));
  EXPECT_FALSE(w.ed->MemberCommandEnabled(E::CmOverride));
  EXPECT_TRUE(w.ed->MemberCommandEnabled(E::CmDelete));
}

// ---- what is shown of members ----

TEST(MethodMembers, CompiledMethodsShowTheirPrototypeAndDeclaresTheirText) {
  InterObjRep* obj = NewForm();
  Window w;
  struct Case {
    InterObjRep* object;
    const char* member;
    const char* text;
    bool readOnly;
  };
  const Case cases[] = {
      {obj->findEmbed("Part1"), "Go", "Sub Go(ByVal n As Long)\r\n  ' Compiled method\r\nEnd Sub\r\n", true},
      {obj->findEmbed("Part1"), "Measure",
       "Function Measure() As Long\r\n  ' Compiled method\r\nEnd Function\r\n", true},
      {obj, "MmSleep", "Declare Sub MmSleep Lib \"kernel32\" Alias \"Sleep\" (ByVal ms As Long)", false},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(w.ed->SetCurrent(c.object, c.member, -1, MT_None, 0)) << c.member;
    EXPECT_EQ(c.member, w.ed->MethodName());
    EXPECT_EQ(c.text, Shown(w, std::string(c.text).size())) << c.member;
    EXPECT_EQ(c.readOnly, w.ReadOnly()) << c.member;
  }
}

// ---- event handlers ----

TEST(MethodMembers, AChosenEventWithoutHandlerPreparesItsTextWhereItWillBeFound) {
  std::string name;
  InterObjRep* obj = NewForm(&name);
  InterObjRep* button = obj->findEmbed("Button1");
  InterObjRep* part = obj->findEmbed("Part1");
  Window w;
  struct Case {
    InterObjRep* object;  // whose event list is chosen from
    const char* entry;
    InterObjRep* target;  // where the handler goes
    const char* text;
    const char* firstLine;
  };
  const Case cases[] = {
      // A Basic class's events: the container holds "<name>_<event>".
      {button, "Click", obj, "Sub Button1_Click()\r\nEnd Sub\r\n", "Sub Button1_Click()\r\n"},
      {button, "Ask", obj, "Function Button1_Ask(ByVal n As Long) As Integer\r\nEnd Function\r\n",
       "Function Button1_Ask(ByVal n As Long) As Integer\r\n"},
      // A native's prototypes: a result type, an empty prototype, arguments in the list.
      {part, "Closing", obj, "Function Part1_Closing() As Integer\r\nEnd Function\r\n",
       "Function Part1_Closing() As Integer\r\n"},
      {part, "Blank", obj, "Sub Part1_Blank()\r\nEnd Sub\r\n", "Sub Part1_Blank()\r\n"},
      {part, "Tilted(ByVal a As Single)", obj, "Sub Part1_Tilted(ByVal a As Single)\r\nEnd Sub\r\n",
       "Sub Part1_Tilted(ByVal a As Single)\r\n"},
      // The object's own events: handled under their own names on the object.
      {obj, "Changed", obj, "Sub Changed(ByVal n As Integer)\r\nEnd Sub\r\n",
       "Sub Changed(ByVal n As Integer)\r\n"},
      {obj, "Query", obj, "Function Query() As Long\r\nEnd Function\r\n", "Function Query() As Long\r\n"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(w.ed->SetCurrent(c.object, nullptr, -1, MT_None, 0));
    const int at = w.ed->EventList()->FindByName(c.entry);
    w.Choose(*w.ed->EventList(), c.entry);
    EXPECT_EQ(c.target, w.ed->CurrentObject()) << c.entry;
    EXPECT_TRUE(w.ed->AddingState() == MT_Custom1 || w.ed->AddingState() == MT_Custom2) << c.entry;
    EXPECT_EQ("", w.ed->MethodName());
    EXPECT_EQ(c.text, Shown(w, std::string(c.text).size())) << c.entry;
    EXPECT_EQ(c.text, E::pendingSource);
    EXPECT_EQ(int(std::string(c.firstLine).size()), w.Caret()) << c.entry;
    EXPECT_FALSE(w.ReadOnly());
    // The entry stays chosen where the list still shows the object whose event it is.
    EXPECT_EQ(c.target == c.object ? at : -1, w.ed->EventIndex()) << c.entry;
    EXPECT_EQ(w.ed->EventIndex(), w.ed->EventList()->GetSelIndex()) << c.entry;
    EXPECT_TRUE(Boxes::Get().shown.empty());
  }
  // Choosing two events in a row loads each text (the prepared kinds alternate).
  ASSERT_TRUE(w.ed->SetCurrent(obj, nullptr, -1, MT_None, 0));
  w.Choose(*w.ed->EventList(), "Changed");
  const MemberKind first = w.ed->AddingState();
  w.Choose(*w.ed->EventList(), "Query");
  EXPECT_NE(first, w.ed->AddingState());
  EXPECT_EQ("Function Query()", Shown(w, 16));
  // A handler name longer than a member name usually is: whole, nothing cut short.
  ASSERT_TRUE(w.ed->SetCurrent(obj->findEmbed(std::string(60, 'L').c_str()), nullptr, -1, MT_None, 0));
  w.Choose(*w.ed->EventList(), "Click");
  const std::string longLine = "Sub " + std::string(60, 'L') + "_Click()\r\n";
  EXPECT_EQ(obj, w.ed->CurrentObject());
  EXPECT_EQ(longLine + "End Sub\r\n", Shown(w, longLine.size() + 9));
  EXPECT_EQ(int(longLine.size()), w.Caret());
  EXPECT_TRUE(w.ed->GadgetEnabled(E::CmSwitchLocale));
  EXPECT_TRUE(Store().reports.empty());
}

TEST(MethodMembers, AChosenEventWithAHandlerShowsIt) {
  InterObjRep* obj = NewForm();
  InterObjRep* part = obj->findEmbed("Part1");
  Window w;
  ASSERT_TRUE(w.ed->SetCurrent(part, nullptr, -1, MT_None, 0));
  w.Choose(*w.ed->EventList(), "Moved");
  EXPECT_EQ(obj, w.ed->CurrentObject());
  EXPECT_EQ("Part1_Moved", w.ed->MethodName());
  EXPECT_EQ("Part1_Moved", w.ed->MethodList()->SelectedName());
  EXPECT_FALSE(w.ed->isAdding());
  EXPECT_TRUE(Contains(w.ed->WholeText(), "Count = x"));
  EXPECT_TRUE(w.ed->GadgetEnabled(E::CmSwitchLocale));
}

TEST(MethodMembers, LeavingEditedTextForAnEventAsksAndCancelKeepsEverything) {
  InterObjRep* obj = NewForm();
  Window w;
  ASSERT_TRUE(w.ed->SetCurrent(obj, "Alpha", -1, MT_None, 0));
  E::pendingSource = "kept";
  w.TypeInEditor("q");
  const std::string edited = w.ed->WholeText();
  Boxes::Get().answers = {IDCANCEL};
  w.Choose(*w.ed->EventList(), "Changed");
  ASSERT_EQ(1u, Boxes::Get().shown.size());
  EXPECT_EQ("Method needs checking", Boxes::Get().shown[0].caption);
  EXPECT_EQ(obj, w.ed->CurrentObject());
  EXPECT_EQ("Alpha", w.ed->MethodName());
  EXPECT_EQ(edited, w.ed->WholeText());
  EXPECT_EQ(-1, w.ed->EventList()->GetSelIndex());
  EXPECT_EQ("kept", E::pendingSource);
  EXPECT_TRUE(w.ed->methodRequiresChecking());
  // No: the edits go and the handler's text comes.
  Boxes::Get().answers = {IDNO};
  w.Choose(*w.ed->EventList(), "Changed");
  EXPECT_EQ("Sub Changed(ByVal n As Integer)\r\n", Shown(w, 33));
  EXPECT_FALSE(w.ed->methodRequiresChecking());
}

TEST(MethodMembers, SwitchLocaleMovesAHandlerBetweenTheEmbeddedObjectAndItsContainer) {
  InterObjRep* obj = NewForm();
  InterObjRep* button = obj->findEmbed("Button1");
  InterObjRep* part = obj->findEmbed("Part1");
  Window w;
  // A prepared handler in the container: over to the button, under the event's name.
  ASSERT_TRUE(w.ed->SetCurrent(button, nullptr, -1, MT_None, 0));
  w.Choose(*w.ed->EventList(), "Ask");
  ASSERT_EQ(obj, w.ed->CurrentObject());
  w.ed->IdleAction(0);
  ASSERT_TRUE(w.ed->GadgetEnabled(E::CmSwitchLocale));
  w.Click(E::CmSwitchLocale);
  EXPECT_EQ(button, w.ed->CurrentObject());
  EXPECT_EQ("Function Ask(ByVal n As Long) As Integer\r\nEnd Function\r\n", Shown(w, 56));
  EXPECT_EQ(42, w.Caret());
  EXPECT_TRUE(w.ed->GadgetEnabled(E::CmSwitchLocale));
  // And back.
  w.ed->RunCommand(E::CmSwitchLocale);
  EXPECT_EQ(obj, w.ed->CurrentObject());
  EXPECT_EQ("Function Button1_Ask(ByVal n As Long) As Integer\r\n", Shown(w, 50));
  // A stored handler in the container of a native part's event: the part has none, so
  // one is prepared there with the native's arguments.
  ASSERT_TRUE(w.ed->SetCurrent(obj, "Part1_Moved", -1, MT_None, 0));
  ASSERT_TRUE(w.ed->GadgetEnabled(E::CmSwitchLocale));
  w.ed->RunCommand(E::CmSwitchLocale);
  EXPECT_EQ(part, w.ed->CurrentObject());
  EXPECT_EQ("Sub Moved(ByVal x As Long, ByVal y As Long)\r\nEnd Sub\r\n", Shown(w, 54));
  // A stored handler in the part: the container's place is prepared; one that exists
  // there is shown.
  ASSERT_TRUE(w.ed->SetCurrent(part, "Resized", -1, MT_None, 0));
  ASSERT_TRUE(w.ed->GadgetEnabled(E::CmSwitchLocale));
  w.ed->RunCommand(E::CmSwitchLocale);
  EXPECT_EQ(obj, w.ed->CurrentObject());
  EXPECT_EQ("Sub Part1_Resized()\r\nEnd Sub\r\n", Shown(w, 30));
  ASSERT_TRUE(w.ed->SetCurrent(part, nullptr, -1, MT_None, 0));
  w.Choose(*w.ed->EventList(), "Moved");  // shows the container's stored handler
  ASSERT_EQ("Part1_Moved", w.ed->MethodName());
  part->addField(new InterProcField("Moved", "Sub Moved(ByVal x As Long, ByVal y As Long)\r\nEnd Sub\r\n"),
                 nullptr);
  w.ed->RunCommand(E::CmSwitchLocale);
  EXPECT_EQ(part, w.ed->CurrentObject());
  EXPECT_EQ("Moved", w.ed->MethodName());
  EXPECT_FALSE(w.ed->isAdding());
  // Edited text takes the command away; a member that handles nothing never has it.
  w.TypeInEditor("x");
  EXPECT_FALSE(w.ed->GadgetEnabled(E::CmSwitchLocale));
  Boxes::Get().answers = {IDNO};
  ASSERT_TRUE(w.ed->SetCurrent(obj, "Alpha", -1, MT_None, 0));
  EXPECT_FALSE(w.ed->GadgetEnabled(E::CmSwitchLocale));
  w.ed->RunCommand(E::CmSwitchLocale);  // called anyway: nothing happens
  EXPECT_EQ(obj, w.ed->CurrentObject());
  EXPECT_EQ("Alpha", w.ed->MethodName());
}

// ---- event definitions ----

TEST(MethodMembers, EditEventDefinitionsPreparesTheChosenEventOrRefreshesTheList) {
  InterObjRep* obj = NewForm();
  Window w;
  ASSERT_TRUE(w.ed->SetCurrent(obj, nullptr, -1, MT_None, 0));
  w.ed->IdleAction(0);
  ASSERT_TRUE(w.ed->GadgetEnabled(E::CmEventDefs));
  ASSERT_EQ("[Changed][Query]", Window::Entries(*w.ed->EventList()));
  {
    testkit::BoxAnswerer dialog;
    dialog.Script(IDOK, [](HWND box) {
      HWND list = ::GetDlgItem(box, TEventDialog::IdList);
      ::SendMessageA(list, LB_SETCURSEL, 1, 0);  // "Query() As Long"
      ::SendMessageA(box, WM_COMMAND, MAKEWPARAM(TEventDialog::IdList, LBN_SELCHANGE), LPARAM(list));
      return 0;
    });
    w.Click(E::CmEventDefs);
    ASSERT_EQ(1u, dialog.Boxes().size());
    EXPECT_EQ("Event Definitions", dialog.Boxes()[0].caption);
  }
  EXPECT_EQ("Event Query() As Long\r\n", Shown(w, 23));
  EXPECT_EQ(6, w.Caret());
  EXPECT_TRUE(w.ed->AddingState() == MT_Custom1 || w.ed->AddingState() == MT_Custom2);
  EXPECT_FALSE(w.ReadOnly());
  // A definition deleted, then Cancel: the event list follows, the text is left.
  w.ed->RunCommand(E::CmDelete);
  ASSERT_FALSE(w.ed->isAdding());
  {
    testkit::BoxAnswerer dialog;
    dialog.Script(IDCANCEL, [](HWND box) {
      ::SendMessageA(box, WM_COMMAND, MAKEWPARAM(TEventDialog::IdDelete, BN_CLICKED),
                     LPARAM(::GetDlgItem(box, TEventDialog::IdDelete)));  // "Changed"
      return 0;
    });
    w.ed->RunCommand(E::CmEventDefs);
  }
  EXPECT_EQ("[Query]", Window::Entries(*w.ed->EventList()));
  EXPECT_FALSE(w.ed->isAdding());
  EXPECT_EQ("Alpha", w.ed->MethodName());
  // Cancel with nothing changed: the list is not filled again.
  const int fills = w.ed->FillCount(E::IdEvents);
  {
    testkit::BoxAnswerer dialog;
    dialog.Script(IDCANCEL);
    w.ed->RunCommand(E::CmEventDefs);
  }
  EXPECT_EQ(fills, w.ed->FillCount(E::IdEvents));
}

// ---- the defining object ----

TEST(MethodMembers, GoToDefinerShowsTheDefiningObjectAndTellsTheOtherEditors) {
  InterObjRep* obj = NewForm();
  InterObjRep* base = ObjectStore::find("MmBase");
  Window w;
  ASSERT_TRUE(w.ed->SetCurrent(obj, "Inherited", -1, MT_None, 0));
  w.ed->IdleAction(0);
  ASSERT_TRUE(w.ed->GadgetEnabled(E::CmGotoDefiner));
  ObjectEditorMgr* mgr = ObjectEditorMgr::Native(ObjectEditorMgr::PO_GetObject());
  ASSERT_NE(nullptr, mgr);
  mgr->pdSetEditObject(nullptr);
  w.ed->SetSelection(20, 20);  // on the second line
  w.Click(E::CmGotoDefiner);
  EXPECT_EQ(base, w.ed->CurrentObject());
  EXPECT_EQ("Inherited", w.ed->MethodName());
  EXPECT_EQ("MmBase", w.ed->ObjectList()->SelectedName());
  EXPECT_EQ("Methods: MmBase", w.Caption());
  EXPECT_FALSE(w.ReadOnly());
  EXPECT_EQ(1, w.ed->CurrentLine());
  EXPECT_EQ(base, mgr->pdGetEditObject());  // ResetOthers: the editors follow
  // Where it is defined already, and where nothing defines it: disabled, and called
  // anyway nothing happens.
  w.ed->IdleAction(0);
  EXPECT_FALSE(w.ed->GadgetEnabled(E::CmGotoDefiner));
  ASSERT_TRUE(w.ed->SetCurrent(obj->findEmbed("Part1"), "Go", -1, MT_None, 0));
  EXPECT_FALSE(w.ed->MemberCommandEnabled(E::CmGotoDefiner));
  mgr->pdSetEditObject(nullptr);
  w.ed->RunCommand(E::CmGotoDefiner);
  EXPECT_EQ(obj->findEmbed("Part1"), w.ed->CurrentObject());
  EXPECT_EQ("Go", w.ed->MethodName());
  EXPECT_EQ(nullptr, mgr->pdGetEditObject());
}

TEST(MethodMembers, TheHintsFollowTheWindow) {
  InterObjRep* obj = NewForm();
  Window w;
  auto hint = [&](int id) {
    THintGadget* g = dynamic_cast<THintGadget*>(w.ed->ToolBar()->GadgetWithId(id));
    int owned = 1;
    std::string text = g ? g->getHintText(owned) : "<no gadget>";
    EXPECT_EQ(0, owned);
    return text;
  };
  EXPECT_NE(nullptr, dynamic_cast<TDeleteGadget*>(w.ed->ToolBar()->GadgetWithId(E::CmDelete)));
  EXPECT_NE(nullptr, dynamic_cast<TGotoProtoGadget*>(w.ed->ToolBar()->GadgetWithId(E::CmGotoDefiner)));
  EXPECT_EQ("Goto method definer: <none>", hint(E::CmGotoDefiner));  // no object
  EXPECT_EQ("Delete current member", hint(E::CmDelete));
  ASSERT_TRUE(w.ed->SetCurrent(obj, "Alpha", -1, MT_None, 0));
  EXPECT_EQ("Goto method definer: Me", hint(E::CmGotoDefiner));
  EXPECT_EQ("Delete current member", hint(E::CmDelete));
  w.TypeInEditor("z");
  EXPECT_EQ("Discard current edits", hint(E::CmDelete));
  Boxes::Get().answers = {IDNO};
  ASSERT_TRUE(w.ed->SetCurrent(obj, "Inherited", -1, MT_None, 0));
  EXPECT_EQ("Goto method definer: MmBase", hint(E::CmGotoDefiner));
  ASSERT_TRUE(w.ed->SetCurrent(obj, "", -1, MT_Sub, 0));
  EXPECT_EQ("Discard current edits", hint(E::CmDelete));
  EXPECT_EQ("Goto method definer: <none>", hint(E::CmGotoDefiner));
  // A compiled method: no object defines it.
  ASSERT_TRUE(w.ed->SetCurrent(obj->findEmbed("Part1"), "Go", -1, MT_None, 0));
  EXPECT_EQ("Goto method definer: <none>", hint(E::CmGotoDefiner));
  // A definer's name is cut after 50 characters.
  const std::string longBase = "MmBase" + std::string(60, 'B');
  std::string error;
  ASSERT_TRUE(ReadObjects("Type " + longBase + "\n  Sub Up()\n  End Sub\nEnd Type\nType MmLongKid From " +
                              longBase + "\nEnd Type\n",
                          &error))
      << error;
  ASSERT_TRUE(w.ed->SetCurrent(ObjectStore::find("MmLongKid"), "Up", -1, MT_None, 0));
  EXPECT_EQ("Goto method definer: " + longBase.substr(0, 50), hint(E::CmGotoDefiner));
}

// ---- deleting ----

TEST(MethodMembers, DeleteDiscardsEditsAfterAsking) {
  InterObjRep* obj = NewForm();
  Window w;
  ASSERT_TRUE(w.ed->SetCurrent(obj, "Alpha", -1, MT_None, 0));
  const std::string stored = w.ed->WholeText();
  w.TypeInEditor("q");
  w.ed->IdleAction(0);
  ASSERT_TRUE(w.ed->GadgetEnabled(E::CmDelete));
  Boxes::Get().answers = {IDCANCEL};
  w.Click(E::CmDelete);
  ASSERT_EQ(1u, Boxes::Get().shown.size());
  EXPECT_EQ("Ok to discard edits?", Boxes::Get().shown[0].text);
  EXPECT_EQ("Discard current edits", Boxes::Get().shown[0].caption);
  EXPECT_EQ(0x2021u, Boxes::Get().shown[0].style);
  EXPECT_NE(stored, w.ed->WholeText());
  EXPECT_TRUE(w.ed->methodRequiresChecking());
  Boxes::Get().answers = {IDOK};
  w.ed->RunCommand(E::CmDelete);
  EXPECT_EQ(2u, Boxes::Get().shown.size());
  EXPECT_EQ(stored, w.ed->WholeText());
  EXPECT_FALSE(w.ed->methodRequiresChecking());
  EXPECT_FALSE(w.ed->GadgetEnabled(E::CmCheck));
  EXPECT_TRUE(obj->definesField("Alpha"));
  // Edited template text: discarded, and adding is over.
  w.ed->RunCommand(E::CmAdd);
  w.TypeInEditor("Foo");
  Boxes::Get().answers = {IDOK};
  w.ed->RunCommand(E::CmDelete);
  EXPECT_FALSE(w.ed->isAdding());
  EXPECT_EQ("Alpha", w.ed->MethodName());
  EXPECT_EQ(stored, w.ed->WholeText());
}

TEST(MethodMembers, DeleteRemovesTheMemberAndShowsTheNextOne) {
  InterObjRep* obj = NewForm();
  Window w;
  ASSERT_TRUE(w.ed->SetCurrent(obj, nullptr, -1, MT_None, 0));
  ASSERT_EQ("[Alpha][GetSize][Inherited][MmSleep][Part1_Moved][Size][Zulu]",
            Window::Entries(*w.ed->MethodList()));
  struct Step {
    const char* member;
    const char* question;
    const char* next;
    const char* left;
  };
  const Step steps[] = {
      // The last entry: the one before it is shown.
      {"Zulu", "Ok to delete current method?", "Size",
       "[Alpha][GetSize][Inherited][MmSleep][Part1_Moved][Size]"},
      // Otherwise the one after it.
      {"GetSize", "Ok to delete current method?", "Inherited",
       "[Alpha][Inherited][MmSleep][Part1_Moved][Size]"},
      {"MmSleep", "Ok to delete current method?", "Part1_Moved", "[Alpha][Inherited][Part1_Moved][Size]"},
  };
  for (const Step& s : steps) {
    ASSERT_TRUE(w.ed->SetCurrent(obj, s.member, -1, MT_None, 0));
    Boxes::Get().shown.clear();
    w.ed->RunCommand(E::CmDelete);
    ASSERT_EQ(1u, Boxes::Get().shown.size()) << s.member;
    EXPECT_EQ(s.question, Boxes::Get().shown[0].text);
    EXPECT_EQ("Delete member", Boxes::Get().shown[0].caption);
    EXPECT_EQ(0x2021u, Boxes::Get().shown[0].style);
    EXPECT_FALSE(obj->definesField(s.member)) << s.member;
    EXPECT_EQ(s.next, w.ed->MethodName()) << s.member;
    EXPECT_EQ(s.next, w.ed->MethodList()->SelectedName());
    EXPECT_EQ(s.left, Window::Entries(*w.ed->MethodList()));
  }
  // Cancel: nothing goes.
  ASSERT_TRUE(w.ed->SetCurrent(obj, "Alpha", -1, MT_None, 0));
  Boxes::Get().answers = {IDCANCEL};
  w.ed->RunCommand(E::CmDelete);
  EXPECT_TRUE(obj->definesField("Alpha"));
  EXPECT_EQ("Alpha", w.ed->MethodName());
  EXPECT_TRUE(Store().reports.empty());
}

TEST(MethodMembers, DeletingTheOnlyMemberLeavesTheFirstEntryRule) {
  LoadBase();
  InterObjRep* only = ObjectStore::find("MmOnly");
  ASSERT_NE(nullptr, only);
  Window w;
  ASSERT_TRUE(w.ed->SetCurrent(only, nullptr, -1, MT_None, 0));
  ASSERT_EQ("Solo", w.ed->MethodName());
  w.ed->IdleAction(0);
  ASSERT_TRUE(w.ed->GadgetEnabled(E::CmDelete));
  w.Click(E::CmDelete);
  EXPECT_FALSE(only->definesField("Solo"));
  // The refilled list holds the inherited member alone: it is shown, read-only.
  EXPECT_EQ("[Inherited]", Window::Entries(*w.ed->MethodList()));
  EXPECT_EQ("Inherited", w.ed->MethodName());
  EXPECT_TRUE(w.ReadOnly());
  w.ed->IdleAction(0);
  EXPECT_FALSE(w.ed->GadgetEnabled(E::CmDelete));
}

TEST(MethodMembers, DeletingAProceduralPropertyTellsASecondEditorWhichRefreshes) {
  InterObjRep* obj = NewForm();
  Window w;
  Window second;
  RelayNative::target = second.ed;
  RelayNative::reasons.clear();
  ASSERT_TRUE(second.ed->SetCurrent(obj, "Size", -1, MT_None, 0));
  ASSERT_TRUE(w.ed->SetCurrent(obj, "Size", -1, MT_None, 0));
  EXPECT_TRUE(Contains(w.ed->WholeText(), "Size"));
  Boxes::Get().shown.clear();
  w.ed->RunCommand(E::CmDelete);
  ASSERT_EQ(1u, Boxes::Get().shown.size());
  EXPECT_EQ("Ok to delete current procedural property?", Boxes::Get().shown[0].text);
  EXPECT_FALSE(obj->definesField("Size"));
  EXPECT_EQ("Zulu", w.ed->MethodName());  // the entry after it
  // The store tells the editors a property went, and so does the window: reason 5
  // each time, never 4 (which a method editor ignores).
  EXPECT_EQ((std::vector<long>{kRefreshDeletedProperty, kRefreshDeletedProperty}), RelayNative::reasons);
  EXPECT_EQ(-1, second.ed->MethodList()->FindByName("Size"));
  EXPECT_EQ("Alpha", second.ed->MethodName());
  EXPECT_TRUE(Contains(second.ed->WholeText(), "Count = 1"));
  RelayNative::target = nullptr;
}

// The debugger's stop button pressed in a handler told of a deleted property (the store's
// notice, or the window's own after it): that handler ends, no error is shown, the
// property is gone and the editor shows the next entry. After a stop at the store's
// notice no more Basic runs for the deletion (the window's notice is not sent).
TEST(MethodMembers, AStopInAHandlerToldOfTheDeletionIsNoError) {
  struct Case {
    int stopAt;
    std::vector<long> told;  // the reasons the handlers not stopped were given
  };
  const Case cases[] = {{1, {}}, {2, {kRefreshDeletedProperty}}};
  for (const Case& c : cases) {
    SCOPED_TRACE("stopped at call " + std::to_string(c.stopAt));
    InterObjRep* obj = NewForm();
    Window w;
    RelayNative::reasons.clear();
    ASSERT_TRUE(w.ed->SetCurrent(obj, "Size", -1, MT_None, 0));
    const size_t reports = Store().reports.size();
    RelayNative::stopAt = c.stopAt;
    w.ed->RunCommand(E::CmDelete);
    EXPECT_EQ(0, RelayNative::stopAt);  // the handler was told, and stopped
    EXPECT_EQ(reports, Store().reports.size()) << Store().reports.back();
    EXPECT_FALSE(obj->definesField("Size"));
    EXPECT_EQ("Zulu", w.ed->MethodName());
    EXPECT_EQ(-1, w.ed->MethodList()->FindByName("Size"));
    EXPECT_EQ(c.told, RelayNative::reasons);
    RelayNative::stopAt = 0;
  }
}

TEST(MethodMembers, DeleteOfAMemberTheStoreRefusesIsReportedAndChangesNothing) {
  InterObjRep* obj = NewForm();
  Window w;
  ASSERT_TRUE(w.ed->SetCurrent(obj, "Inherited", -1, MT_None, 0));
  EXPECT_FALSE(w.ed->MemberCommandEnabled(E::CmDelete));
  const size_t reports = Store().reports.size();
  const std::string members = Window::Entries(*w.ed->MethodList());
  const int fills = w.ed->FillCount(E::IdMethods);
  // The command of a disabled gadget is dropped; the operation called anyway is refused
  // by the store and reported.
  w.ed->RunCommand(E::CmDelete);
  EXPECT_EQ(reports, Store().reports.size());
  w.ed->DeleteMember();
  ASSERT_EQ(reports + 1, Store().reports.size());
  EXPECT_TRUE(Contains(Store().reports.back(), "Inherited")) << Store().reports.back();
  EXPECT_EQ("Inherited", w.ed->MethodName());
  EXPECT_EQ(members, Window::Entries(*w.ed->MethodList()));
  EXPECT_EQ(fills, w.ed->FillCount(E::IdMethods));
  EXPECT_TRUE(ObjectStore::find("MmBase")->definesField("Inherited"));
}

// ---- command enabling ----

TEST(MethodMembers, TheMemberCommandsFollowTheState) {
  InterObjRep* obj = NewForm();
  Window w;
  struct Row {
    const char* state;
    bool del, add, override_, eventDefs, definer;
  };
  auto row = [&](const char* state) {
    return Row{state,
               w.ed->MemberCommandEnabled(E::CmDelete),
               w.ed->MemberCommandEnabled(E::CmAdd),
               w.ed->MemberCommandEnabled(E::CmOverride),
               w.ed->MemberCommandEnabled(E::CmEventDefs),
               w.ed->MemberCommandEnabled(E::CmGotoDefiner)};
  };
  std::vector<Row> rows;
  rows.push_back(row("no object"));
  ASSERT_TRUE(w.ed->SetCurrent(obj, "Alpha", -1, MT_None, 0));
  rows.push_back(row("own method"));
  ASSERT_TRUE(w.ed->SetCurrent(obj, "Size", -1, MT_None, 0));
  rows.push_back(row("own property"));
  ASSERT_TRUE(w.ed->SetCurrent(obj, "Inherited", -1, MT_None, 0));
  rows.push_back(row("inherited"));
  ASSERT_TRUE(w.ed->SetCurrent(obj, "", -1, MT_Sub, 0));
  rows.push_back(row("adding"));
  w.TypeInEditor("A");
  rows.push_back(row("adding, edited"));
  Boxes::Get().answers = {IDNO};
  ASSERT_TRUE(w.ed->SetCurrent(obj, "", -1, MT_Override, 0));
  rows.push_back(row("override"));
  ASSERT_TRUE(w.ed->SetCurrent(obj->findEmbed("Part1"), "Go", -1, MT_None, 0));
  rows.push_back(row("compiled"));
  const Row expected[] = {
      {"no object", false, false, false, false, false}, {"own method", true, true, false, true, false},
      {"own property", true, true, false, true, false}, {"inherited", false, true, true, true, true},
      {"adding", true, true, false, false, false},      {"adding, edited", true, false, false, false, false},
      {"override", true, false, false, false, false},   {"compiled", false, true, false, false, false},
  };
  ASSERT_EQ(std::size(expected), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row &e = expected[i], &r = rows[i];
    EXPECT_EQ(e.del, r.del) << r.state;
    EXPECT_EQ(e.add, r.add) << r.state;
    EXPECT_EQ(e.override_, r.override_) << r.state;
    EXPECT_EQ(e.eventDefs, r.eventDefs) << r.state;
    EXPECT_EQ(e.definer, r.definer) << r.state;
  }
  // The idle pass sets the gadgets from the same rules.
  ASSERT_TRUE(w.ed->SetCurrent(obj, "Inherited", -1, MT_None, 0));
  w.ed->IdleAction(0);
  for (int id : {E::CmDelete, E::CmAdd, E::CmOverride, E::CmEventDefs, E::CmGotoDefiner})
    EXPECT_EQ(w.ed->MemberCommandEnabled(id), w.ed->GadgetEnabled(id)) << id;
}

}  // namespace
