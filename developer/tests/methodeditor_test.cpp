// The method editor window in a tool frame under Xvfb, with real keys and the boxes
// answered by the test: the layout, browsing objects, members and events, the state
// machine's questions and read-only rule, the store's refreshes counted by refills, the
// keys of the tool bar, the idle passes and the whole text of an emptied editor.
#include "developer/methodeditor.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "developer/iobjecteditor.h"
#include "developer/methodcombos.h"
#include "devkit.h"
#include "methodeditorkit.h"
#include "owlext/hinttoolbox.h"
#include "store/field.h"
#include "store/iinterobj.h"
#include "store/procfield.h"
#include "testkit/inputfeed.h"
#include "tool/toolframe.h"
#include "winlib/applicat.h"

namespace {

using devkit::ReadObjects;
using namespace methodeditorkit;

// A native part: the compiled method "Go" and the events "Clicked" and "Opened".
class TestNative : public IInterObj {
 public:
  TestNative() : IInterObj(nullptr) {}
  void PO_Load(IStream*) override {}
  void PO_Save(IStream*, int) override {}
  // The list comes back as newline-separated names. "Go" has no closing newline here while the
  // event list ends with one, and the tests expect [Go] and [Clicked][Opened] with no blank entry,
  // so both endings have to be read the same way.
  void getExtMethodList(RWCString& out) override { out = "Go"; }
  // For a name other than "Go" the outputs are left untouched. The tests see the prototype again
  // in the text the editor builds for a compiled method: "Sub Go" followed by "(ByVal n As Long)",
  // so type 0 has to come out as a Sub.
  void getExtMethodProto(const char* name, RWCString& proto, int& type) override {
    if (std::string(name) == "Go") {
      proto = "(ByVal n As Long)";
      type = 0;
    }
  }
  void getExtEventList(RWCString& out) override { out = "Clicked\nOpened\n"; }
  // The prototype and type are filled in before the name is looked at, so the return value alone
  // tells whether the event exists: nonzero for Clicked and Opened, zero for other names.
  int getExtEventProto(const char* name, RWCString& proto, int& type) override {
    proto = "()";
    type = 0;
    std::string n = name;
    return n == "Clicked" || n == "Opened";
  }
};

// A fresh object per call (the tests change the store): methods, a procedural property,
// an inherited method, a compiled method, events with and without handlers, and
// embedded objects two deep.
InterObjRep* NewObject(std::string* nameOut = nullptr) {
  App();
  // A function-local static is initialised once, so MeBase is read on the first call only and the
  // later objects all derive from that one type.
  static bool based = ReadObjects("Type MeBase\n  Sub Inherited()\n  End Sub\nEnd Type\n");
  (void)based;
  // The counter gives MeObj1, MeObj2 and so on, which keeps objects of different tests apart in
  // the store. A test that compares captions or list entries gets the generated name through
  // nameOut.
  static int n = 0;
  const std::string name = "MeObj" + std::to_string(++n);
  std::string error;
  // EXPECT is used because a fatal ASSERT cannot stand in a function that returns a value. After a
  // failed read the function goes on, which is why the result of find is tested for null before
  // the natives are attached.
  EXPECT_TRUE(ReadObjects("Type " + name +
                              " From MeBase\n"
                              "  Dim Count As Long\n"
                              "  Property Size Get GetSize As Long\n"
                              "  Type Part\n    Type Deep\n    End Type\n  End Type\n"
                              "  Type Other\n  End Type\n"
                              "  Sub Alpha()\n    Count = 1\n  End Sub\n"
                              "  Function GetSize() As Long\n    GetSize = 2\n  End Function\n"
                              "  Sub Opened()\n  End Sub\n"
                              "  Sub Part_Clicked()\n  End Sub\n"
                              "End Type\n",
                          &error))
      << error;
  InterObjRep* obj = ObjectStore::find(name.c_str());
  if (obj) {
    // The root and Part each get a native, so both have the events Clicked and Opened. In the
    // source above, Sub Opened handles the root's own event and Sub Part_Clicked handles Part's.
    // Deep and Other get none, which is what makes Deep the object with empty lists.
    obj->attachNative(new TestNative);
    obj->findEmbed("Part")->attachNative(new TestNative);
  }
  if (nameOut) *nameOut = name;
  return obj;
}

// The window with its commands, help requests and command enabling recorded.
class TTestMethodEditor : public TMethodEditor {
 public:
  explicit TTestMethodEditor(TWindow* parent) : TMethodEditor(parent) {}
  // The base class is not called, so a command only leaves its id here. A key that runs Check
  // therefore does not check anything, and the edited text stays as it was for the next steps of
  // the test.
  void RunCommand(int id) override { commands.push_back(id); }
  void HelpRequest() override { ++helps; }
  // Stands in for the program's decision about Run: the test sets runEnabled, and the count shows
  // whether an enabling pass took place at all.
  void CeRun(TCommandEnabler& ce) {
    ++enablings;
    ce.Enable(runEnabled);
  }
  std::vector<int> commands;
  int helps = 0, enablings = 0;
  bool runEnabled = true;

  DECLARE_RESPONSE_TABLE(TTestMethodEditor);
};
// Naming TMethodEditor as the base sends messages not matched here on to its own table, so the
// window otherwise behaves as the real one. This table is searched first, so CeRun is the one that
// answers for CmRun.
DEFINE_RESPONSE_TABLE1(TTestMethodEditor, TMethodEditor)
EV_COMMAND_ENABLE(TMethodEditor::CmRun, CeRun), END_RESPONSE_TABLE;

using Window = WindowOf<TTestMethodEditor>;

// ---- layout ----

TEST(MethodEditor, ListsToolBarAndEditorLaidOut) {
  InterObjRep* obj = NewObject();
  Window w;
  EXPECT_EQ("Methods", w.Caption());
  // A null member name asks the window to choose the first member the object defines itself. An
  // empty string with a method type means adding a new one instead, and the last argument 0 means
  // the user may not refuse the change.
  ASSERT_TRUE(w.ed->SetCurrent(obj, nullptr, -1, MT_None, 0));
  RECT client;
  ::GetClientRect(w.ed->HWindow, &client);
  // The lists take 40, 35 and 24 percent of the client width, with one pixel at the left and two
  // between them. At 600 pixels that is 1 to 241, 243 to 453 and 455 to 599. The checks allow one
  // pixel for rounding.
  const int width = client.right;
  RECT objects = w.ChildRect(w.ed->ObjectList()->HWindow);
  RECT members = w.ChildRect(w.ed->MethodList()->HWindow);
  RECT events = w.ChildRect(w.ed->EventList()->HWindow);
  RECT bar = w.ChildRect(w.ed->ToolBar()->HWindow);
  RECT edit = w.ChildRect(w.ed->Edit()->HWindow);
  EXPECT_EQ(1, objects.left);
  EXPECT_EQ(1, objects.top);
  EXPECT_NEAR(width * 40 / 100, objects.right - objects.left, 1);
  EXPECT_EQ(objects.right + 2, members.left);
  EXPECT_EQ(objects.top, members.top);
  EXPECT_NEAR(width * 35 / 100, members.right - members.left, 1);
  EXPECT_EQ(members.right + 2, events.left);
  EXPECT_NEAR(width * 24 / 100, events.right - events.left, 1);
  // The bar runs one pixel past the client area on both sides. The editor below starts exactly at
  // the bar's bottom edge and fills the rest, so a change of the bar's height must move the editor
  // too.
  EXPECT_EQ(-1, bar.left);
  EXPECT_EQ(TMethodEditor::kToolBarTop, bar.top);
  EXPECT_EQ(width + 1, bar.right);
  EXPECT_GT(bar.bottom, bar.top);
  EXPECT_EQ(1, edit.left);
  EXPECT_EQ(bar.bottom, edit.top);
  EXPECT_EQ(width, edit.right);
  EXPECT_EQ(client.bottom, edit.bottom);
  for (int id : {TMethodEditor::IdObjects, TMethodEditor::IdMethods, TMethodEditor::IdEvents})
    EXPECT_NE(nullptr, ::GetDlgItem(w.ed->HWindow, id)) << id;
  // The tool bar's gadgets: Check and the computed ones start disabled.
  for (int id :
       {1601, 1602, 1603, 1604, 1605, 1606, 1607, 1608, 1609, 1610, 1611, 1612, 1613, 1614, 1617, 1620, 1621})
    EXPECT_NE(nullptr, w.ed->ToolBar()->GadgetWithId(id)) << id;
  EXPECT_FALSE(w.ed->GadgetEnabled(TMethodEditor::CmDelete));
  EXPECT_FALSE(w.ed->GadgetEnabled(TMethodEditor::CmGotoDefiner));
  EXPECT_FALSE(w.ed->GadgetEnabled(TMethodEditor::CmCheck));
  // The frame registered for idle passes, and forgotten when the window goes.
  ASSERT_FALSE(Store().idle.empty());
  // The handle is copied first, because it is compared with the forgotten list after the frame has
  // been destroyed and deleted.
  HWND frame = w.frame->HWindow;
  EXPECT_EQ(frame, Store().idle.back());
  w.frame->Destroy();
  delete w.frame;
  // w still holds this pointer when it goes out of scope, so it must not be left pointing at the
  // deleted frame.
  w.frame = nullptr;
  ASSERT_FALSE(Store().forgotten.empty());
  EXPECT_EQ(frame, Store().forgotten.back());
}

// ---- browsing ----

TEST(MethodEditor, BrowsesObjectsMembersAndEvents) {
  std::string name;
  InterObjRep* obj = NewObject(&name);
  Window w;
  ASSERT_TRUE(w.ed->SetCurrent(obj, nullptr, -1, MT_None, 0));
  EXPECT_EQ("Methods: " + name, w.Caption());
  // Embedded objects after their container, two blanks in.
  EXPECT_EQ("[" + name + "][  Part][  Deep][  Other]", Window::Entries(*w.ed->ObjectList()));
  // The list is in alphabetical order and mixes own, inherited and compiled members with the
  // procedural property Size. The plain data member Count is not in it.
  EXPECT_EQ("[Alpha][GetSize][Go][Inherited][Opened][Part_Clicked][Size]",
            Window::Entries(*w.ed->MethodList()));
  EXPECT_EQ("[Clicked][Opened]", Window::Entries(*w.ed->EventList()));
  // The first member the object defines itself, shown.
  EXPECT_EQ("Alpha", w.ed->MethodName());
  EXPECT_EQ("Alpha", w.ed->MethodList()->SelectedName());
  EXPECT_TRUE(Contains(w.ed->WholeText(), "Count = 1"));
  EXPECT_FALSE(w.ed->methodRequiresChecking());
  // Entry states: own members bold, the compiled one grey, handled events bold.
  TMethodCombo& members = *w.ed->MethodList();
  EXPECT_TRUE(members.EntryStateAt(members.FindByName("Alpha")).bold);
  EXPECT_FALSE(members.EntryStateAt(members.FindByName("Inherited")).bold);
  EXPECT_TRUE(members.EntryStateAt(members.FindByName("Go")).grey);
  TEventCombo& events = *w.ed->EventList();
  EXPECT_TRUE(events.EntryStateAt(events.FindByName("Opened")).bold);
  EXPECT_FALSE(events.EntryStateAt(events.FindByName("Clicked")).bold);

  // One row per kind of member: the name to pick, a piece of text that must appear, and whether
  // the editor must refuse typing. Inherited and compiled members are read-only, the object's own
  // are not.
  struct Case {
    const char* member;
    const char* shows;
    bool readOnly;
  };
  const Case cases[] = {
      {"GetSize", "GetSize = 2", false},
      {"Size", "Size", false},  // the procedural property's declaration
      {"Inherited", "Sub Inherited()", true},
      {"Go", "Sub Go(ByVal n As Long)\r\n  ' Compiled method\r\nEnd Sub", true},
      {"Alpha", "Count = 1", false},
  };
  // Each choice goes through the list as a user's would. Nothing is typed in between, so no
  // question may appear. Alpha comes last and was also shown first, so its row proves that the way
  // back from a read-only member makes the editor writable again.
  for (const Case& c : cases) {
    w.Choose(members, c.member);
    EXPECT_EQ(c.member, w.ed->MethodName());
    EXPECT_TRUE(Contains(w.ed->WholeText(), c.shows)) << c.member << ": " << w.ed->WholeText();
    EXPECT_EQ(c.readOnly, w.ReadOnly()) << c.member;
    EXPECT_TRUE(Boxes::Get().shown.empty()) << c.member;
  }
  EXPECT_TRUE(Contains(w.ed->WholeText(), "Sub Alpha()"));

  // An embedded object: its own events; the handler lives in the container.
  w.Choose(*w.ed->ObjectList(), "  Part");
  EXPECT_EQ(obj->findEmbed("Part"), w.ed->CurrentObject());
  EXPECT_EQ(obj, w.ed->RootObject());
  EXPECT_EQ("Methods: " + name + ".Part", w.Caption());
  // The same list has been refilled for Part. Clicked was not bold for the root, which has no Sub
  // Clicked, but is bold here because the root holds Part_Clicked.
  EXPECT_TRUE(events.EntryStateAt(events.FindByName("Clicked")).bold);
  // An object with no members: empty lists, an empty read-only editor, no Check.
  w.Choose(*w.ed->ObjectList(), "  Deep");
  EXPECT_EQ("Methods: " + name + ".Part.Deep", w.Caption());
  EXPECT_EQ("", Window::Entries(members));
  EXPECT_EQ("", Window::Entries(events));
  EXPECT_EQ("", w.ed->MethodName());
  EXPECT_EQ("", w.ed->WholeText());
  EXPECT_TRUE(w.ReadOnly());
  EXPECT_FALSE(w.ed->GadgetEnabled(TMethodEditor::CmCheck));
  // Typing there changes nothing.
  w.TypeInEditor("xy");
  EXPECT_EQ("", w.ed->WholeText());
  EXPECT_FALSE(w.ed->methodRequiresChecking());
}

TEST(MethodEditor, UnknownNamesPickTheFirstOwnMemberAndLongNamesWork) {
  InterObjRep* obj = NewObject();
  Window w;
  ASSERT_TRUE(w.ed->SetCurrent(obj, "GetSize", -1, MT_None, 0));
  EXPECT_EQ("GetSize", w.ed->MethodName());
  ASSERT_TRUE(w.ed->SetCurrent(obj, "NoSuchMember", -1, MT_None, 0));
  EXPECT_EQ("Alpha", w.ed->MethodName());
  // A member whose name is longer than 63 characters is shown whole.
  const std::string longName = "M" + std::string(80, 'x');
  std::string error;
  ASSERT_TRUE(ReadObjects("Type MeLong\n  Dim Count As Long\n  Sub Zed()\n  End Sub\n  Sub " + longName +
                              "()\n    Count = 7\n  End Sub\nEnd Type\n",
                          &error))
      << error;
  // The name is 81 characters long: the M and 80 times x.
  InterObjRep* withLong = ObjectStore::find("MeLong");
  ASSERT_NE(nullptr, withLong);
  ASSERT_TRUE(w.ed->SetCurrent(withLong, longName.c_str(), -1, MT_None, 0));
  // Both the window's own record of the name and the entry in the list are compared in full, so a
  // fixed-size buffer on either path would show up here.
  EXPECT_EQ(longName, w.ed->MethodName());
  EXPECT_EQ(longName, w.ed->MethodList()->SelectedName());
  EXPECT_TRUE(Contains(w.ed->WholeText(), "Count = 7"));
}

TEST(MethodEditor, WhatIsAskedBeforeTheWindowExistsIsShownAtSetUp) {
  std::string name;
  InterObjRep* obj = NewObject(&name);
  TMethodEditor* ed = new TMethodEditor(nullptr);
  TToolFrame frame(nullptr, "", ed, true);
  // No window or control exists yet, but the call must already succeed and mark the object. The
  // names are kept, and the lists, text and caption are filled from them when Create sets the
  // window up.
  ASSERT_TRUE(ed->SetCurrent(obj, "GetSize", -1, MT_None, TMethodEditor::CanDenyChange));
  EXPECT_TRUE(obj->flags() & InterObjRep::kFlagEditorMark);
  frame.Create();
  frame.ShowWindow(SW_SHOWNORMAL);
  Pump();
  EXPECT_EQ("GetSize", ed->MethodName());
  EXPECT_EQ("GetSize", ed->MethodList()->SelectedName());
  EXPECT_EQ(name, ed->ObjectList()->SelectedName());
  EXPECT_EQ("[Clicked][Opened]", Window::Entries(*ed->EventList()));
  EXPECT_TRUE(Contains(ed->WholeText(), "GetSize = 2"));
  char caption[300] = "";
  ::GetWindowTextA(frame.HWindow, caption, sizeof caption);
  EXPECT_EQ("Methods: " + name, std::string(caption));
  frame.Destroy();
}

// ---- the state machine ----

TEST(MethodEditor, EditedTextAsksAndCancelPutsTheOldEntryBack) {
  InterObjRep* obj = NewObject();
  Window w;
  ASSERT_TRUE(w.ed->SetCurrent(obj, "Alpha", -1, MT_None, 0));
  // Kept to prove that the key really changed the text. The edited version is then the reference
  // for each refused or failed change below, which must leave it exactly as it is.
  const std::string before = w.ed->WholeText();
  // Real keys into a writable member: edited, Check enabled.
  w.TypeInEditor("q");
  const std::string edited = w.ed->WholeText();
  EXPECT_NE(before, edited);
  EXPECT_TRUE(w.ed->methodRequiresChecking());
  EXPECT_TRUE(w.ed->GadgetEnabled(TMethodEditor::CmCheck));

  // Cancel: the old entry and the edited text stay.
  Boxes::Get().answers = {IDCANCEL};
  w.Choose(*w.ed->MethodList(), "GetSize");
  ASSERT_EQ(1u, Boxes::Get().shown.size());
  EXPECT_EQ("Method needs checking", Boxes::Get().shown[0].caption);
  // 0x2023 is MB_TASKMODAL (0x2000), MB_ICONQUESTION (0x20) and MB_YESNOCANCEL (3). The Cancel
  // button is there because a choice made in the list may be refused.
  EXPECT_EQ(0x2023u, Boxes::Get().shown[0].style);
  EXPECT_TRUE(Contains(Boxes::Get().shown[0].text, "Cancel - Leave method editor where it is."));
  EXPECT_EQ("Alpha", w.ed->MethodName());
  // The user's choice has already moved the list to GetSize when the question appears, so after
  // Cancel the window has to select the old entry again. Otherwise the list would name one member
  // and the editor show another.
  EXPECT_EQ("Alpha", w.ed->MethodList()->SelectedName());
  EXPECT_EQ(edited, w.ed->WholeText());
  EXPECT_TRUE(w.ed->methodRequiresChecking());

  // The same for another object.
  Boxes::Get().answers = {IDCANCEL};
  w.Choose(*w.ed->ObjectList(), "  Other");
  EXPECT_EQ(obj, w.ed->CurrentObject());
  // Index 0 is the root, which heads the object list. The list has to be put back just as the
  // member list was.
  EXPECT_EQ(0, w.ed->ObjectList()->GetSelIndex());
  EXPECT_EQ(edited, w.ed->WholeText());

  // Yes: the text cannot be stored here, so the window says so and stays.
  Boxes::Get().shown.clear();
  // The answers are used up in order, one for each box: Yes to the question, then OK to the
  // message that the source can't be saved. A failed save counts like Cancel, so the window stays
  // on Alpha with the edits intact.
  Boxes::Get().answers = {IDYES, IDOK};
  w.Choose(*w.ed->MethodList(), "GetSize");
  ASSERT_EQ(2u, Boxes::Get().shown.size());
  EXPECT_EQ("Can't save source.", Boxes::Get().shown[1].caption);
  EXPECT_EQ("Alpha", w.ed->MethodList()->SelectedName());
  EXPECT_EQ(edited, w.ed->WholeText());

  // No: the edits are thrown out and the other member shown.
  Boxes::Get().shown.clear();
  Boxes::Get().answers = {IDNO};
  w.Choose(*w.ed->MethodList(), "GetSize");
  EXPECT_EQ(1u, Boxes::Get().shown.size());
  EXPECT_EQ("GetSize", w.ed->MethodName());
  EXPECT_TRUE(Contains(w.ed->WholeText(), "GetSize = 2"));
  EXPECT_FALSE(w.ed->methodRequiresChecking());
  EXPECT_FALSE(w.ed->GadgetEnabled(TMethodEditor::CmCheck));

  // A change that may not be refused asks without Cancel.
  w.TypeInEditor("q");
  Boxes::Get().shown.clear();
  Boxes::Get().answers = {IDNO};
  // Without CanDenyChange the caller cannot be turned down, so the call must return true whatever
  // the user answers.
  ASSERT_TRUE(w.ed->SetCurrent(obj, "Alpha", -1, MT_None, 0));
  ASSERT_EQ(1u, Boxes::Get().shown.size());
  // 0x2024 differs from the earlier style only in its last digit: 4 is MB_YESNO in place of
  // MB_YESNOCANCEL.
  EXPECT_EQ(0x2024u, Boxes::Get().shown[0].style);
  EXPECT_FALSE(Contains(Boxes::Get().shown[0].text, "Cancel"));
  EXPECT_EQ("Alpha", w.ed->MethodName());
}

TEST(MethodEditor, AddingShowsTemplatesWritable) {
  InterObjRep* obj = NewObject();
  Window w;
  ASSERT_TRUE(w.ed->SetCurrent(obj, nullptr, -1, MT_None, 0));
  ASSERT_TRUE(w.ed->SetCurrent(obj, "", -1, MT_Function, 0));
  EXPECT_TRUE(w.ed->isAdding());
  EXPECT_EQ("", w.ed->MethodName());
  // The new member has no entry yet, so nothing is selected in the list and the name is empty
  // until it is stored.
  EXPECT_EQ(-1, w.ed->MethodList()->GetSelIndex());
  // 34 is the length of the expected start: 20 characters for the first line, 2 for the line break
  // and 12 for "End Function". Only this much is compared, so whatever the editor holds after it
  // does not matter.
  EXPECT_EQ("Function  As Integer\r\nEnd Function", w.ed->WholeText().substr(0, 34));
  int start = 0, end = 0;
  w.ed->GetSelection(start, end);
  // Position 9 lies just after "Function " (8 letters and a blank), between the two blanks, where
  // the name is to be typed.
  EXPECT_EQ(9, start);
  EXPECT_FALSE(w.ReadOnly());
  // Leaving the template asks nothing, as it was not edited. A null name ends adding and shows the
  // first own member again.
  ASSERT_TRUE(w.ed->SetCurrent(obj, nullptr, -1, MT_None, 0));
  EXPECT_EQ("Alpha", w.ed->MethodName());
  EXPECT_FALSE(w.ed->isAdding());
}

TEST(MethodEditor, TheShownObjectCarriesTheEditorMark) {
  InterObjRep* a = NewObject();
  InterObjRep* b = NewObject();
  // Both marks are cleared first, so that what is tested below can only come from this window.
  a->setFlag(InterObjRep::kFlagEditorMark, false);
  b->setFlag(InterObjRep::kFlagEditorMark, false);
  {
    // The inner block ends the window's life before the last check, which needs the mark to be
    // taken off by the window's end and not by another SetCurrent.
    Window w;
    ASSERT_TRUE(w.ed->SetCurrent(a, nullptr, -1, MT_None, 0));
    EXPECT_TRUE(a->flags() & InterObjRep::kFlagEditorMark);
    ASSERT_TRUE(w.ed->SetCurrent(b, nullptr, -1, MT_None, 0));
    EXPECT_FALSE(a->flags() & InterObjRep::kFlagEditorMark);
    EXPECT_TRUE(b->flags() & InterObjRep::kFlagEditorMark);
    // A null object is a valid request: the call succeeds, the lists are emptied, the caption
    // loses its name and the editor becomes read-only.
    ASSERT_TRUE(w.ed->SetCurrent(nullptr, nullptr, -1, MT_None, 0));
    EXPECT_FALSE(b->flags() & InterObjRep::kFlagEditorMark);
    EXPECT_EQ("Methods", w.Caption());
    EXPECT_EQ(0, w.ed->ObjectList()->GetCount());
    EXPECT_TRUE(w.ReadOnly());
    ASSERT_TRUE(w.ed->SetCurrent(a, nullptr, -1, MT_None, 0));
  }
  EXPECT_FALSE(a->flags() & InterObjRep::kFlagEditorMark);  // the window went
}

TEST(MethodEditor, SwitchLocaleIsOfferedForEventHandlers) {
  InterObjRep* obj = NewObject();
  Window w;
  struct Case {
    InterObjRep* object;
    const char* member;
    bool offered;
  };
  const Case cases[] = {
      {obj, "Part_Clicked", true},  // the handler of an embedded object's event
      {obj, "Opened", false},       // its own event: no container to hold the handler
      {obj, "Alpha", false},
      {obj, "Go", false},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(w.ed->SetCurrent(c.object, c.member, -1, MT_None, 0));
    EXPECT_EQ(c.offered, w.ed->GadgetEnabled(TMethodEditor::CmSwitchLocale)) << c.member;
  }
  // A prepared handler text of the embedded object's event, not yet stored.
  TMethodEditor::pendingSource = "Sub Part_Opened()\r\nEnd Sub\r\n";
  // "Sub Part_Opened()" is 17 characters and its line break 2, so 19 is the start of the "End Sub"
  // line. Source and caret are static members and must be set before the SetCurrent with
  // MT_Custom1 that picks them up.
  TMethodEditor::pendingCaret = 19;
  ASSERT_TRUE(w.ed->SetCurrent(obj, "", -1, MT_Custom1, 0));
  EXPECT_EQ(TMethodEditor::pendingSource, w.ed->WholeText().substr(0, TMethodEditor::pendingSource.size()));
  EXPECT_TRUE(w.ed->GadgetEnabled(TMethodEditor::CmSwitchLocale));
  EXPECT_FALSE(w.ReadOnly());
  // An edit takes the offer away until the text is checked.
  w.TypeInEditor("x");
  EXPECT_FALSE(w.ed->GadgetEnabled(TMethodEditor::CmSwitchLocale));
  EXPECT_TRUE(w.ed->GadgetEnabled(TMethodEditor::CmCheck));
  Boxes::Get().answers = {IDNO};
  ASSERT_TRUE(w.ed->SetCurrent(obj, "Part_Clicked", -1, MT_None, 0));
  EXPECT_TRUE(w.ed->GadgetEnabled(TMethodEditor::CmSwitchLocale));
  // The text is static and would outlive this window, so it is emptied for the tests that follow.
  TMethodEditor::pendingSource.clear();
}

TEST(MethodEditor, AStoredProcedureThatDoesNotCompileAsksForACheck) {
  InterObjRep* obj = NewObject();
  // The field is added directly, with an assignment that lacks its right side, so the object holds
  // a stored source that cannot be compiled.
  obj->addField(new InterProcField("Broken", "Sub Broken()\r\n  Count = \r\nEnd Sub\r\n"), nullptr);
  Window w;
  ASSERT_TRUE(w.ed->SetCurrent(obj, "Broken", -1, MT_None, 0));
  EXPECT_EQ("Broken", w.ed->MethodName());
  EXPECT_TRUE(Contains(w.ed->WholeText(), "Count = "));
  // The two questions differ. methodRequiresChecking is about edits that would be lost and is
  // false here, while methodNeedsChecking is also true for a stored text that does not compile.
  // Only the first leads to a box when the member is left.
  EXPECT_FALSE(w.ed->methodRequiresChecking());
  EXPECT_TRUE(w.ed->GadgetEnabled(TMethodEditor::CmCheck));
  EXPECT_TRUE(w.ed->methodNeedsChecking());
  EXPECT_FALSE(w.ReadOnly());
  // Leaving it asks nothing: the text was not edited.
  ASSERT_TRUE(w.ed->SetCurrent(obj, "Alpha", -1, MT_None, TMethodEditor::CanDenyChange));
  EXPECT_TRUE(Boxes::Get().shown.empty());
  EXPECT_FALSE(w.ed->GadgetEnabled(TMethodEditor::CmCheck));
}

// ---- the store's changes ----

TEST(MethodEditor, EachRefreshReasonRefillsWhatItShould) {
  InterObjRep* obj = NewObject();
  Window w;
  ASSERT_TRUE(w.ed->SetCurrent(obj, "GetSize", -1, MT_None, 0));
  struct Row {
    long reason;
    int objects, methods, events;
  };
  const Row rows[] = {
      {kRefreshNoReason, 0, 0, 0},        {kRefreshAddedObject, 0, 0, 0},
      {kRefreshDeletedObject, 0, 0, 0},   {kRefreshRenamedObject, 0, 0, 0},  // another object renamed
      {kRefreshAddedProperty, 0, 0, 0},   {kRefreshDeletedProperty, 0, 1, 0},
      {kRefreshChangedProperty, 0, 0, 0}, {kRefreshAddedEmbed, 1, 0, 0},
      {kRefreshDeletedEmbed, 1, 0, 0},    {kRefreshChangedEmbedId, 1, 0, 0},
      {kRefreshAddedMethod, 0, 0, 0},     {kRefreshDeletedMethod, 0, 0, 0},
      {kRefreshChangedMethod, 0, 0, 0},   {kRefreshResetAll, 1, 1, 0},
      {kRefreshModuleLoaded, 0, 0, 0},    {kRefreshModuleUnloaded, 1, 0, 0},
  };
  // With no object recorded as renamed, kRefreshRenamedObject does not concern the shown one and
  // must refill nothing. The renaming test below records the root and expects one refill.
  StoreApplication::SetLastRenamedObject(nullptr);
  for (const Row& r : rows) {
    // The counters keep running, so they are read just before each Refresh and only the difference
    // is compared. A row is thus independent of those above it.
    const int o = w.ed->FillCount(TMethodEditor::IdObjects), m = w.ed->FillCount(TMethodEditor::IdMethods),
              e = w.ed->FillCount(TMethodEditor::IdEvents);
    w.ed->Refresh(r.reason);
    EXPECT_EQ(r.objects, w.ed->FillCount(TMethodEditor::IdObjects) - o) << r.reason;
    EXPECT_EQ(r.methods, w.ed->FillCount(TMethodEditor::IdMethods) - m) << r.reason;
    EXPECT_EQ(r.events, w.ed->FillCount(TMethodEditor::IdEvents) - e) << r.reason;
    EXPECT_EQ(obj, w.ed->CurrentObject()) << r.reason;
    EXPECT_EQ("GetSize", w.ed->MethodName()) << r.reason;
  }
  EXPECT_TRUE(Boxes::Get().shown.empty());
}

TEST(MethodEditor, AMemberDeletedThroughTheStoreIsFollowedByTheFirstOwnMember) {
  InterObjRep* obj = NewObject();
  Window w;
  ASSERT_TRUE(w.ed->SetCurrent(obj, "Alpha", -1, MT_None, 0));
  obj->removeField("Alpha");
  w.ed->Refresh(kRefreshDeletedProperty);
  // Alpha was the first own member. With it gone, GetSize is the next one in the list, and its
  // text must replace that of the removed member.
  EXPECT_EQ("GetSize", w.ed->MethodName());
  EXPECT_EQ("GetSize", w.ed->MethodList()->SelectedName());
  EXPECT_EQ(-1, w.ed->MethodList()->FindByName("Alpha"));
  EXPECT_TRUE(Contains(w.ed->WholeText(), "GetSize = 2"));
}

TEST(MethodEditor, RenamingTheRootRefreshesTheObjectListAndCaption) {
  InterObjRep* obj = NewObject();
  Window w;
  // Part is shown, not the root, because the root's name still appears in the first list entry and
  // in the caption. The refill must also keep Part selected.
  ASSERT_TRUE(w.ed->SetCurrent(obj->findEmbed("Part"), nullptr, -1, MT_None, 0));
  const std::string newName = std::string(obj->name()) + "Renamed";
  obj->renameObject(newName.c_str());
  // Has to come before Refresh, which is given only a reason and learns from this record which
  // object was renamed.
  StoreApplication::SetLastRenamedObject(obj);
  const int before = w.ed->FillCount(TMethodEditor::IdObjects);
  w.ed->Refresh(kRefreshRenamedObject);
  EXPECT_EQ(before + 1, w.ed->FillCount(TMethodEditor::IdObjects));
  EXPECT_EQ(newName, w.ed->ObjectList()->NameAt(0));
  EXPECT_EQ("  Part", w.ed->ObjectList()->SelectedName());
  EXPECT_EQ("Methods: " + newName + ".Part", w.Caption());
  // The record is static, so it is reset to keep later tests from seeing this object as the last
  // one renamed.
  StoreApplication::SetLastRenamedObject(nullptr);
}

TEST(MethodEditor, AnObjectDeletedWhileShownIsNoObject) {
  std::string name;
  InterObjRep* obj = NewObject(&name);
  Window w;
  // An embedded object removed: the root is shown.
  ASSERT_TRUE(w.ed->SetCurrent(obj->findEmbed("Other"), nullptr, -1, MT_None, 0));
  obj->removeField("Other");
  w.ed->Refresh(kRefreshDeletedEmbed);
  EXPECT_EQ(obj, w.ed->CurrentObject());
  EXPECT_EQ("[" + name + "][  Part][  Deep]", Window::Entries(*w.ed->ObjectList()));
  // The shown object destroyed: nothing is shown, at the next SetCurrent too.
  InterObjRep* part = obj->findEmbed("Part");
  ASSERT_TRUE(w.ed->SetCurrent(part, nullptr, -1, MT_None, 0));
  // A reference is held across Destroy, because part is passed to SetCurrent once more after its
  // container has been destroyed.
  InterObjRef hold(obj);
  obj->Destroy();
  // The destroyed object is treated like a null one: the call succeeds and nothing is shown.
  EXPECT_TRUE(w.ed->SetCurrent(part, nullptr, -1, MT_None, 0));
  EXPECT_EQ(nullptr, w.ed->CurrentObject());
  w.ed->Refresh(kRefreshDeletedObject);
  // kRefreshResetAll and kRefreshModuleUnloaded refill lists when an object is shown, so they must
  // also cope with there being none.
  w.ed->Refresh(kRefreshResetAll);
  w.ed->Refresh(kRefreshModuleUnloaded);
  EXPECT_EQ(nullptr, w.ed->CurrentObject());
  EXPECT_EQ("Methods", w.Caption());
  EXPECT_EQ("", w.ed->WholeText());
}

// ---- keys, idle passes, texts ----

TEST(MethodEditor, KeysRunEnabledGadgetsAndSwallowTheRest) {
  InterObjRep* obj = NewObject();
  Window w;
  ASSERT_TRUE(w.ed->SetCurrent(obj, "Alpha", -1, MT_None, 0));
  ::SetFocus(w.ed->Edit()->HWindow);
  Pump(1);
  // The gadgets are switched on by hand, since a key runs its command only while its gadget is
  // enabled.
  for (int id : {1603, 1604, 1605, 1607, 1609}) w.ed->EnableGadget(id, true);
  struct Case {
    WORD vk;
    bool ctrl, shift;
    int command;
  };
  const Case enabled[] = {{VK_F5, false, false, 1603},
                          {VK_F8, false, false, 1604},
                          {VK_F8, false, true, 1605},
                          {VK_F9, false, false, 1607},
                          {VK_F9, false, true, 1609}};
  for (const Case& c : enabled) {
    // Cleared for each key, so that a size of one proves the key ran a single command and not,
    // say, both the plain and the shifted one.
    w.ed->commands.clear();
    w.Key(c.vk, c.ctrl, c.shift);
    ASSERT_EQ(1u, w.ed->commands.size()) << c.vk << c.shift;
    EXPECT_EQ(c.command, w.ed->commands[0]);
  }
  // Disabled: swallowed, and Shift+F9 never falls back to F9.
  w.ed->EnableGadget(1607, false);
  w.ed->commands.clear();
  w.Key(VK_F9);
  EXPECT_TRUE(w.ed->commands.empty());
  // F9 is enabled again while Shift+F9 is disabled, so a fallback to the plain key would leave
  // 1607 in the list.
  w.ed->EnableGadget(1607, true);
  w.ed->EnableGadget(1609, false);
  w.Key(VK_F9, false, true);
  EXPECT_TRUE(w.ed->commands.empty());
  // Ctrl+S: Check when enabled (after an edit), else nothing of the window's.
  w.Key('S', true);
  EXPECT_TRUE(w.ed->commands.empty());
  w.TypeInEditor("z");
  ASSERT_TRUE(w.ed->GadgetEnabled(TMethodEditor::CmCheck));
  w.Key('S', true);
  ASSERT_EQ(1u, w.ed->commands.size());
  EXPECT_EQ(TMethodEditor::CmCheck, w.ed->commands[0]);
  // F1 asks for help; Ctrl+F2 goes to the object list.
  w.Key(VK_F1);
  EXPECT_EQ(1, w.ed->helps);
  w.Key(VK_F2, true);
  EXPECT_EQ(w.ed->ObjectList()->HWindow, ::GetFocus());
  // Tab moves on to the member list.
  w.Key(VK_TAB);
  EXPECT_EQ(w.ed->MethodList()->HWindow, ::GetFocus());
}

TEST(MethodEditor, TheFirstIdlePassEnablesTheToolBar) {
  InterObjRep* obj = NewObject();
  Window w;
  ASSERT_TRUE(w.ed->SetCurrent(obj, "Alpha", -1, MT_None, 0));
  w.ed->runEnabled = false;
  // Earlier message handling may already have run enabling passes, so the count is compared with
  // this value and not with zero.
  const int before = w.ed->enablings;
  EXPECT_FALSE(w.ed->IdleAction(0));
  EXPECT_GT(w.ed->enablings, before);
  EXPECT_FALSE(w.ed->GadgetEnabled(TMethodEditor::CmRun));
  w.ed->runEnabled = true;
  const int after = w.ed->enablings;
  // Run has just been allowed, but a pass with a count above 0 must not ask again, so the gadget
  // keeps its disabled state from the first pass.
  EXPECT_FALSE(w.ed->IdleAction(1));
  EXPECT_EQ(after, w.ed->enablings);
  EXPECT_FALSE(w.ed->GadgetEnabled(TMethodEditor::CmRun));
}

TEST(MethodEditor, TextServicesAndAnEmptiedEditor) {
  InterObjRep* obj = NewObject();
  Window w;
  ASSERT_TRUE(w.ed->SetCurrent(obj, "Alpha", -1, MT_None, 0));
  // The selection services.
  w.ed->SetSelection(0, 3);
  int start = -1, end = -1;
  w.ed->GetSelection(start, end);
  EXPECT_EQ(0, start);
  EXPECT_EQ(3, end);
  EXPECT_EQ("Sub", w.ed->SelectedText());
  EXPECT_EQ(0, w.ed->CurrentLine());
  w.ed->ReplaceSelection("Rem");
  EXPECT_EQ("Rem Alpha()", w.ed->WholeText().substr(0, 11));
  // Colours go to the code editor.
  w.ed->SetColor(kClrKeywordFG, RGB(1, 2, 3));
  // The colour is read from the inner editor and through the window, so setting and getting must
  // both reach the same place.
  EXPECT_EQ(RGB(1, 2, 3), w.ed->Edit()->GetColor(kClrKeywordFG));
  EXPECT_EQ(RGB(1, 2, 3), w.ed->GetColor(kClrKeywordFG));
  w.ed->Edit()->ResetColors();
  // Emptied by real keys: the whole text is "" and nothing asserts.
  ::SetFocus(w.ed->Edit()->HWindow);
  // The end is set 8 past the length of the text, so the selection has to be accepted up to the
  // real end, and one Delete then removes everything.
  w.ed->SetSelection(0, int(w.ed->WholeText().size()) + 8);
  w.Key(VK_DELETE);
  EXPECT_EQ("", w.ed->WholeText());
  EXPECT_TRUE(w.ed->methodRequiresChecking());
  EXPECT_EQ("", w.ed->SelectedText());
  EXPECT_TRUE(Store().reports.empty());
}

}  // namespace
