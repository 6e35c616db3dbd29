// What the form editor's tests share: a form of three buttons edited by a "FormEditor"
// of Basic whose "KeyUp" and "DblClick" handlers log what they get (and may swallow the
// key), a listening editor that logs "Edit" and "Refresh", the store's message boxes
// answered from a script, and real input at points of the glass.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "developer/formglass.h"
#include "developer/iformeditor.h"
#include "historyglass.h"
#include "store/storeapp.h"

namespace formedkit {

using namespace historykit;

// The store's message boxes: recorded, answered from the script in order (OK when it
// is empty).
struct Box {
  std::string text, caption;
  unsigned style;
};
inline std::vector<Box>& Boxes() {
  static std::vector<Box> boxes;
  return boxes;
}
inline std::deque<int>& Answers() {
  static std::deque<int> answers;
  return answers;
}
// Run once while the next box is up, before it is answered (what a handler the box's loop
// dispatches would do).
inline std::function<void()>& WhileNextBox() {
  static std::function<void()> run;
  return run;
}
inline void HookBoxes() {
  static bool hooked = (StoreApplication::SetMessageBoxHook([](const char* text, const char* caption, unsigned style) {
                          Boxes().push_back({text ? text : "", caption ? caption : "", style});
                          if (WhileNextBox()) {
                            std::function<void()> run = std::move(WhileNextBox());
                            WhileNextBox() = nullptr;
                            run();
                          }
                          if (Answers().empty()) return IDOK;
                          int a = Answers().front();
                          Answers().pop_front();
                          return a;
                        }),
                        true);
  (void)hooked;
}

// The listening editor, made once: it logs "Edit" with the object's name and "Refresh"
// with the reason.
inline void MakeListener() {
  static bool made = [] {
    std::string error;
    bool ok = ReadObjects(
        "Type FEListen From ObjectEditor\n  Dim Heard As String\n"
        "  Sub Edit(obj As Object)\n    If obj = Nothing Then\n      Heard = Heard & \"Edit(Nothing),\"\n"
        "    Else\n      Heard = Heard & \"Edit(\" & obj.Name & \"),\"\n    End If\n  End Sub\n"
        "  Sub Refresh(ByVal reason As RefreshReason)\n    Heard = Heard & \"Refresh(\" & reason & \"),\"\n"
        "  End Sub\nEnd Type\n",
        &error);
    EXPECT_TRUE(ok) << error;
    return ok;
  }();
  (void)made;
}

inline std::string Heard() {
  std::string h = RunBasicValue("FEListen.Heard", "String");
  RunBasic("FEListen.Heard = \"\"");
  return h;
}

// A form "FEFormN" with B1..B3 at (20 + 100 i, 20), 80 x 30 pixels (plus body's
// controls), edited by the form editor "FEdN". Editors of earlier fixtures are disabled
// at the end, so that the editors' broadcasts reach one form editor only.
struct EditorForm {
  IWForm* form = nullptr;
  InterObjRep* obj = nullptr;
  InterObjRep* editorObj = nullptr;
  IFormEditor* editor = nullptr;
  std::string formName, editorName;

  // from: the form's class; another than "Form" gives the form that class's controls
  // (and no B1..B3 of its own).
  explicit EditorForm(const std::string& body = "", bool edit = true, const std::string& from = "Form") {
    PublishOvdev();
    HookBoxes();
    MakeListener();
    static int n = 0;
    ++n;
    formName = "FEForm" + std::to_string(n);
    editorName = "FEd" + std::to_string(n);
    if (from == "Form") {
      form = MakeForm(formName,
                      "  Type B1 From Button\n  End Type\n  Type B2 From Button\n  End Type\n"
                      "  Type B3 From Button\n  End Type\n" +
                          body);
    } else {
      std::string error;
      EXPECT_TRUE(ReadObjects("Type " + formName + " From " + from + "\n" + body + "End Type\n", &error)) << error;
      form = IWForm::Native(ObjectStore::find(formName.c_str()));
    }
    if (!form) return;
    obj = form->storeObj();
    form->imMove(0, 0, 7500, 4500);
    for (int i = 0; i < 3; ++i)
      if (IWWindow* b = Control(("B" + std::to_string(i + 1)).c_str()))
        b->imMove(float(15 * (20 + 100 * i)), 300, 1200, 450);
    std::string error;
    EXPECT_TRUE(ReadObjects("Type " + editorName +
                                " From FormEditor\n  Dim Said As String\n  Dim Swallow As Integer\n  Dim Fail As Integer\n"
                                "  Sub KeyUp(keyCode As Integer, ByVal shift As Integer)\n"
                                "    Said = Said & \"KeyUp(\" & keyCode & \",\" & shift & \"),\"\n"
                                "    If Swallow Then\n      keyCode = 0\n    End If\n"
                                "    If Fail Then\n      Said = Said & (1 \\ (Fail - Fail))\n    End If\n  End Sub\n"
                                "  Function DblClick(item As Object, shift As Integer, x As Single, y As Single) As "
                                "Integer\n"
                                "    Said = Said & \"DblClick(\" & item.Name & \",\" & shift & \",\" & x & \",\" & y & "
                                "\"),\"\n"
                                "    If Fail Then\n      Said = Said & (1 \\ (Fail - Fail))\n    End If\n"
                                "  End Function\nEnd Type\n",
                            &error))
        << error;
    editorObj = ObjectStore::find(editorName.c_str());
    editor = IFormEditor::Native(editorObj);
    if (edit && editor) Edit();
  }
  ~EditorForm() {
    if (editor) Basic(editorName + ".Enabled = False");  // ends its editing
    if (obj && !obj->isDestroyed()) obj->Destroy();
    ClearHistory();
  }
  void Edit() {
    Basic(editorName + ".CurForm = " + formName);
    ::SetForegroundWindow(form->HWindow);
    Pump(100);
  }

  void Basic(const std::string& statements) const { RunBasic(statements); }
  std::string Value(const std::string& member, const char* type = "Long") const {
    return RunBasicValue(editorName + "." + member, type);
  }
  std::string Log() {
    std::string log = Value("Said", "String");
    Basic(editorName + ".Said = \"\"");
    return log;
  }
  FormGlass* Glass() const { return editor ? editor->Glass() : nullptr; }
  IWWindow* Control(const char* name) const {
    InterObjRep* o = obj ? obj->findEmbed(name) : nullptr;
    return o ? IWWindow::Native(o) : nullptr;
  }
  // A control's rectangle in the form's client pixels.
  TRect Placed(const char* name) const {
    IWWindow* w = Control(name);
    if (!w || !w->HWindow) return TRect();
    RECT r;
    ::GetWindowRect(w->HWindow, &r);
    ::MapWindowPoints(nullptr, ::GetParent(w->HWindow), (POINT*)&r, 2);
    return TRect(r);
  }
  std::vector<std::string> SelectedNames() const {
    std::vector<std::string> names;
    if (FormGlass* g = Glass())
      for (TWindow* w : g->Selection()) {
        IWWindow* iw = dynamic_cast<IWWindow*>(w);
        names.push_back(iw && iw->storeObj() ? iw->storeObj()->name() : "?");
      }
    return names;
  }
  TPoint Screen(int x, int y) const { return Glass()->ClientToScreen(TPoint(x, y)); }
};

// Whether a Basic expression of an object reads Nothing.
inline bool IsNothing(const std::string& expression) {
  BasicOutcome out = BasicRunner::CompileAndRun(
      "Function F() As Long\n  F = 0\n  If " + expression + " = Nothing Then\n    F = 1\n  End If\nEnd Function\n",
      "F");
  EXPECT_TRUE(out.ok) << expression << ": " << out.error;
  return out.ok && out.result == "1";
}

// Input at glass points.
inline void ClickAt(const EditorForm& e, int x, int y, bool ctrl = false) {
  TPoint s = e.Screen(x, y);
  testkit::InputFeed feed;
  feed.MoveTo(s.x, s.y).Press(ctrl).Release(ctrl);
  feed.Run();
  Pump(50);
}
inline void DragOn(const EditorForm& e, TPoint from, TPoint to) {
  TPoint a = e.Screen(from.x, from.y), b = e.Screen(to.x, to.y);
  testkit::InputFeed feed;
  feed.MoveTo(a.x, a.y).Press().MoveInSteps(a.x, a.y, b.x, b.y, 4).Release();
  feed.Run();
  Pump(50);
}
inline void KeyOn(WORD vk, bool ctrl = false, bool shift = false) {
  testkit::Keystroke(vk, ctrl, shift);
  Pump(80);
}

}  // namespace formedkit
