// What the property editor's tests share: the store's boxes answered from a script and
// recorded; an application object whose pump routes keys as the launcher's loop does; a
// fresh object per test from a text object file; an enumeration of the test module; the
// window in a tool frame, hooks scripted and notifications recorded.
#pragma once

#include <windows.h>

#include <deque>
#include <string>
#include <vector>

#include "developer/propertyeditor.h"
#include "devkit.h"
#include "store/enum.h"
#include "testkit/inputfeed.h"
#include "testkit/testkit.h"
#include "tool/toolframe.h"
#include "winlib/applicat.h"
#include "winlib/button.h"
#include "winlib/combobox.h"
#include "winlib/static.h"

namespace propeditkit {

struct Box {
  std::string text, caption;
  unsigned style;
};

// The store's message boxes: each recorded, answered with the next scripted button
// (IDOK when none is left).
struct Boxes {
  static Boxes& Get() {
    static Boxes boxes;
    return boxes;
  }
  static int Hook(const char* text, const char* caption, unsigned style) {
    Boxes& b = Get();
    b.shown.push_back({text ? text : "", caption ? caption : "", style});
    if (b.answers.empty()) return IDOK;
    int answer = b.answers.front();
    b.answers.pop_front();
    return answer;
  }
  void Clear() {
    shown.clear();
    answers.clear();
    devkit::App().reports.clear();
  }
  std::vector<Box> shown;
  std::deque<int> answers;
};

inline TApplication& App() {
  static TApplication* app = [] {
    devkit::Publish();
    StoreApplication::SetMessageBoxHook(&Boxes::Hook);
    return new TApplication("ovdev_propertyeditor_test");
  }();
  return *app;
}

// Pumps through the application (PreProcessMsg first, as the launcher's loop).
inline void Pump(int rounds = 4) {
  for (int i = 0; i < rounds; ++i) {
    App().PumpWaitingMessages();
    ::Sleep(5);
  }
}

// A new object named name (unique per call) with body's declarations; "PeBase" is its
// parent, so it inherits "Inherited".
inline InterObjRep* NewTarget(const std::string& name, const std::string& body) {
  App();
  static bool based = devkit::ReadObjects("Type PeBase\n  Dim Inherited As Long\nEnd Type\n"
                                          "Type PeClass\n  Dim Size As Long\nEnd Type\n");
  (void)based;
  std::string error;
  bool ok = devkit::ReadObjects("Type " + name + " From PeBase\n" + body + "End Type\n", &error);
  EXPECT_TRUE(ok) << error;
  return ObjectStore::find(name.c_str());
}

// "PeShade": Light 0, Medium 1, Dark 2, in the test module.
inline EnumRep* Shade() {
  static EnumRep* e = [] {
    App();
    OpenModuleResource open(devkit::TestModule());
    EnumRep* made = new EnumRep("PeShade", 1);
    made->addEntry("Light", 0);
    made->addEntry("Medium", 1);
    made->addEntry("Dark", 2);
    return made;
  }();
  return e;
}

// The window with scripted hooks; what it tells the other editors is recorded.
class TTestEditor : public TPropertyEditor {
 public:
  explicit TTestEditor(InterObjRep* target) : TPropertyEditor(nullptr, nullptr, target) {}
  void NotifyChange(RefreshReason reason) override { changes.push_back(reason); }
  void NotifyReset(InterObjRep*) override {}
  int OnEnumPick(std::string& name) override {
    name = enumAnswer;
    return enumAnswer.empty() ? 0 : 1;
  }
  int OnObjPick(InterObjRep*& cls, int& isRef) override {
    if (!objAnswer) return 0;
    cls = objClass;
    isRef = objReference;
    return 1;
  }
  int OnArrayConfig(std::string& stmt) override {
    proposals.push_back(stmt);
    if (arrayAnswer.empty()) return 0;
    stmt = arrayAnswer;
    return 1;
  }
  int OnDblClick() override { return dblClickAnswer; }

  std::vector<RefreshReason> changes;
  std::vector<std::string> proposals;
  std::string enumAnswer, arrayAnswer;
  bool objAnswer = false;
  InterObjRep* objClass = nullptr;
  int objReference = 0;
  int dblClickAnswer = 0;
};

// The window of a test in its tool frame, shown and in front.
struct Sheet {
  explicit Sheet(InterObjRep* target) {
    App();
    ed = new TTestEditor(target);
    frame = new TToolFrame(nullptr, "", ed, true);
    frame->Create();
    frame->MoveWindow(20, 20, 300, 380, true);
    frame->ShowWindow(SW_SHOWNORMAL);
    ::SetForegroundWindow(frame->HWindow);
    Pump();
    Boxes::Get().Clear();
  }
  ~Sheet() {
    frame->Destroy();
    delete frame;
    Pump(1);
  }
  HWND Item(int id) const { return ::GetDlgItem(ed->HWindow, id); }
  bool Enabled(int id) const { return ::IsWindowEnabled(Item(id)) != 0; }
  std::string Text(int id) const { return testkit::ItemText(ed->HWindow, id); }
  std::string Caption() const {
    char text[300] = "";
    ::GetWindowTextA(frame->HWindow, text, sizeof text);
    return text;
  }
  // Real keys into the focused control: the text's characters (letters, digits, blanks,
  // "_", "(", ")", ",").
  void Type(int id, const std::string& text) {
    ::SetFocus(Item(id));
    Pump(1);
    for (char c : text) {
      SHORT vk = ::VkKeyScanA(c);
      testkit::Keystroke(LOBYTE(vk), (HIBYTE(vk) & 2) != 0, (HIBYTE(vk) & 1) != 0);
    }
    Pump();
  }
  void Key(WORD vk) {
    testkit::Keystroke(vk);
    Pump();
  }
  // The entry line set at once (as pasted), the editor told as by typing.
  void SetName(const std::string& name) {
    testkit::SetItemText(ed->HWindow, TPropertyEditor::IdName, name.c_str());
    Pump(1);
  }
  void SetValue(const std::string& value) {
    ::SetWindowTextA(Item(TPropertyEditor::IdValue), value.c_str());
    Pump(1);
  }
  // Chooses type item text as the user does (selection change notified).
  void ChooseType(const char* text) {
    HWND box = Item(TPropertyEditor::IdType);
    ::SendMessageA(box, CB_SHOWDROPDOWN, TRUE, 0);  // the list opened first, as by a click
    EXPECT_TRUE(testkit::SelectItem(ed->HWindow, TPropertyEditor::IdType, text)) << text;
    ::SendMessageA(box, CB_SHOWDROPDOWN, FALSE, 0);
    Pump();
  }
  // Selects the row named name and shows it, as a click on it would.
  void SelectRow(const char* name) {
    ed->PropertyList()->SelectField(ed->PropertyList()->GetObject(), name);
    ed->ListSelChange();
    Pump(1);
  }
  int RowIndex(const char* name) const {
    TPropertyList* l = ed->PropertyList();
    for (int i = 0; i < l->GetCount(); ++i)
      if (std::string(l->RowName(i)) == name) return i;
    return -1;
  }

  TTestEditor* ed;
  TToolFrame* frame;
};

}  // namespace propeditkit
