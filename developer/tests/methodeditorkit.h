// What the method editor window's tests share: the store's boxes answered from a script,
// the store's application recording the windows registered for idle passes, the window
// library's application, and the window in a tool frame with real keys typed into it.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <deque>
#include <string>
#include <vector>

#include "developer/methodeditor.h"
#include "developer/ownerdrawcombo.h"
#include "devkit.h"
#include "owlext/hinttoolbox.h"
#include "testkit/inputfeed.h"
#include "tool/toolframe.h"
#include "winlib/applicat.h"
#include "winlib/gadget.h"

namespace methodeditorkit {

struct Box {
  std::string text, caption;
  unsigned style;
};

// The store's boxes: recorded, answered from a script (IDOK when it runs out).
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
  std::vector<Box> shown;
  std::deque<int> answers;
};

// The store's application, recording the windows registered for idle passes.
class IdleApp : public devkit::RecordingApp {
 public:
  void SetIdleCallbackHWND(HWND w) override { idle.push_back(w); }
  void ForgetIdleCallbackHWND(HWND w) override { forgotten.push_back(w); }
  std::vector<HWND> idle, forgotten;
};

inline IdleApp& Store() {
  static IdleApp* app = [] {
    devkit::Publish();
    IdleApp* made = new IdleApp;  // the latest application constructed is the store's
    StoreApplication::SetMessageBoxHook(&Boxes::Hook);
    return made;
  }();
  return *app;
}

inline TApplication& App() {
  static TApplication* app = (Store(), new TApplication("ovdev_methodeditor_test"));
  return *app;
}

inline void Pump(int rounds = 4) {
  for (int i = 0; i < rounds; ++i) {
    App().PumpWaitingMessages();
    ::Sleep(5);
  }
}

// The window (an Editor made with no parent) in its frame, shown and in front.
template <class Editor>
struct WindowOf {
  WindowOf() {
    App();
    ed = new Editor(nullptr);
    frame = new TToolFrame(nullptr, "", ed, true);
    frame->FocusClient = 0;
    frame->Create();
    frame->MoveWindow(20, 20, 600, 420, true);
    frame->ShowWindow(SW_SHOWNORMAL);
    ::SetForegroundWindow(frame->HWindow);
    Pump();
    Boxes::Get().shown.clear();
    Boxes::Get().answers.clear();
  }
  ~WindowOf() {
    if (frame) {
      frame->Destroy();
      delete frame;
    }
    Pump(1);
  }
  std::string Caption() const {
    char text[300] = "";
    ::GetWindowTextA(frame->HWindow, text, sizeof text);
    return text;
  }
  static std::string Entries(const TOwnerDrawCombo& c) {
    std::string s;
    for (int i = 0; i < c.GetCount(); ++i) s += "[" + c.NameAt(i) + "]";
    return s;
  }
  // Chooses the entry as a click in the list does: the selection, then the notification.
  void Choose(TOwnerDrawCombo& list, const std::string& entry) {
    int at = list.FindByName(entry);
    ASSERT_GE(at, 0) << entry;
    list.SetSelIndex(at);
    ::SendMessageA(ed->HWindow, WM_COMMAND, MAKEWPARAM(list.GetId(), CBN_SELCHANGE), LPARAM(list.HWindow));
    Pump(1);
  }
  // Real keys typed into the code editor.
  void TypeInEditor(const std::string& text) {
    ::SetFocus(ed->Edit()->HWindow);
    Pump(1);
    for (char c : text) {
      SHORT vk = ::VkKeyScanA(c);
      testkit::Keystroke(LOBYTE(vk), (HIBYTE(vk) & 2) != 0, (HIBYTE(vk) & 1) != 0);
    }
    Pump();
  }
  void Key(WORD vk, bool ctrl = false, bool shift = false) {
    testkit::Keystroke(vk, ctrl, shift);
    Pump();
  }
  bool ReadOnly() const {
    return (::GetWindowLongA(ed->Edit()->HWindow, GWL_STYLE) & ES_READONLY) !=
           0;  // the control keeps the edit style bit
  }
  // The tool bar's gadget id pressed with the real mouse (it must be enabled).
  void Click(int id) {
    TGadget* g = ed->ToolBar()->GadgetWithId(id);
    ASSERT_NE(nullptr, g) << id;
    const TRect& b = g->GetBounds();
    POINT p{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
    ::ClientToScreen(ed->ToolBar()->HWindow, &p);
    testkit::InputFeed feed;
    feed.MoveTo(p.x, p.y).Press().Release().Then([] {});
    ASSERT_TRUE(feed.Run()) << id;
    Pump();
  }
  // The caret (the selection's start) in the code editor.
  int Caret() const {
    int start = 0, end = 0;
    ed->GetSelection(start, end);
    return start;
  }
  RECT ChildRect(HWND child) const {
    RECT r;
    ::GetWindowRect(child, &r);
    ::MapWindowPoints(nullptr, ed->HWindow, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }

  Editor* ed;
  TToolFrame* frame;
};

inline bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

}  // namespace methodeditorkit
