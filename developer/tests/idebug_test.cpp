// "Debug" from Basic under Xvfb: nothing before the first need, the frame "Debug" and its
// place, Print without an object in the output window (read back as the control's
// text), the refresh reasons, "Edit", "TextUnload", the frame's place set in either
// order, "Help" raised on a Basic class derived from it, a window destroyed by other
// means, and the stream block (hence the lane).
#include "developer/idebug.h"

#include <gtest/gtest.h>

#include <string>

#include "developer/myshell.h"
#include "devkit.h"
#include "tool/toolframe.h"

namespace {

using namespace devkit;

void Pump(int rounds = 4) {
  for (int i = 0; i < rounds; ++i) {
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageA(&msg);
    }
    ::Sleep(5);
  }
}

std::string WindowText(HWND h) {
  int n = (int)::SendMessageA(h, WM_GETTEXTLENGTH, 0, 0);
  std::string text(n + 1, '\0');
  n = (int)::SendMessageA(h, WM_GETTEXT, (WPARAM)text.size(), (LPARAM)&text[0]);
  text.resize(n > 0 ? n : 0);
  return text;
}

std::string Unique(const char* stem) {
  static int n = 0;
  return std::string(stem) + std::to_string(++n);
}

// The prototype "Debug": the object the application prints to.
IDebug* TheDebug() {
  Publish();
  return IDebug::Native(ObjectStore::find("Debug"));
}

// A Basic class derived from "Debug" with body as its members.
IDebug* NewDebug(const std::string& name, const std::string& body = "") {
  Publish();
  std::string error;
  EXPECT_TRUE(ReadObjects("Type " + name + " From Debug\n" + body + "End Type\n", &error)) << error;
  return IDebug::Native(ObjectStore::find(name.c_str()));
}

TEST(PublishedDebug, NothingBeforeTheFirstNeed) {
  std::string name = Unique("DbgFresh");
  IDebug* d = NewDebug(name);
  ASSERT_NE(nullptr, d);
  ASSERT_NE(nullptr, d->OutputWindow());
  EXPECT_EQ("0", BasicValue(name + ".hWnd"));
  EXPECT_EQ("0", BasicValue(name + ".Left", "Integer"));
  EXPECT_EQ("0", BasicValue(name + ".Visible"));
  // None of these makes a window.
  BasicOutcome out = RunBasic(name + ".Edit(Nothing)\n" + name + ".Hide()\n" + name + ".Refresh(\"DeletedObject\")\n" +
                              name + ".Left = 300\n" + name + ".Move(1, 2, 3, 4)");
  EXPECT_TRUE(out.ok) << out.error;
  EXPECT_EQ(nullptr, d->Frame());
  EXPECT_EQ(nullptr, d->OutputWindow()->HWindow);
  EXPECT_EQ("0", BasicValue(name + ".Left", "Integer"));
  // "TextUnload" adds nothing and answers -1.
  out = RunBasic("Dim cmds As String\ncmds = \"kept\"\nIf " + name +
                 ".TextUnload(\"  \", cmds) <> -1 Then Error 5\nIf cmds <> \"kept\" Then Error 6");
  EXPECT_TRUE(out.ok) << out.error;
}

TEST(PublishedDebug, ShowMakesTheFrameDebugInItsPlace) {
  std::string name = Unique("DbgShown");
  IDebug* d = NewDebug(name);
  ASSERT_NE(nullptr, d);
  BasicOutcome out = RunBasic(name + ".Show()");
  ASSERT_TRUE(out.ok) << out.error;
  Pump();
  TToolFrame* frame = d->Frame();
  ASSERT_NE(nullptr, frame);
  ASSERT_NE(nullptr, frame->HWindow);
  EXPECT_EQ("Debug", WindowText(frame->HWindow));
  RECT r;
  ::GetWindowRect(frame->HWindow, &r);
  EXPECT_EQ(560, r.left);
  EXPECT_EQ(450, r.top);
  EXPECT_EQ(441, r.right - r.left);
  EXPECT_EQ(220, r.bottom - r.top);
  EXPECT_EQ(frame, d->OutputWindow()->Parent);
  EXPECT_EQ(std::to_string((long)(LONG_PTR)frame->HWindow), BasicValue(name + ".hWnd"));
  EXPECT_EQ("-1", BasicValue(name + ".Visible"));
  EXPECT_EQ("560", BasicValue(name + ".Left", "Integer"));
  EXPECT_EQ("450", BasicValue(name + ".Top", "Integer"));
  EXPECT_EQ("441", BasicValue(name + ".Width", "Integer"));
  EXPECT_EQ("220", BasicValue(name + ".Height", "Integer"));
  // Hidden, shown again in the same frame; closing the frame hides it too.
  RunBasic(name + ".Visible = False");
  EXPECT_EQ("0", BasicValue(name + ".Visible"));
  RunBasic(name + ".BringToTop()");
  EXPECT_EQ("-1", BasicValue(name + ".Visible"));
  EXPECT_EQ(frame, d->Frame());
  ::SendMessageA(frame->HWindow, WM_CLOSE, 0, 0);
  Pump();
  EXPECT_EQ("0", BasicValue(name + ".Visible"));
  RunBasic(name + ".Visible = True");
  EXPECT_EQ("-1", BasicValue(name + ".Visible"));
  EXPECT_EQ(frame, d->Frame());
  // The frame goes with the object.
  HWND h = frame->HWindow;
  d->storeObj()->Destroy();
  Pump();
  EXPECT_FALSE(::IsWindow(h));
}

// The recorded place follows the window, so one property after another keeps each.
TEST(PublishedDebug, ThePlaceSetInEitherOrderReadsBack) {
  std::string name = Unique("DbgPlace");
  IDebug* d = NewDebug(name);
  ASSERT_TRUE(RunBasic(name + ".Show()").ok);
  Pump();
  struct Case {
    const char* statements;
    int x, y, w, h;
  } cases[] = {
      {".Left = 100\n@.Top = 120", 100, 120, 441, 220},
      {".Top = 60\n@.Left = 70", 70, 60, 441, 220},
      {".Width = 300\n@.Height = 150", 70, 60, 300, 150},
      {".Height = 170\n@.Width = 320", 70, 60, 320, 170},
      {".Move(10, 20, 400, 200)", 10, 20, 400, 200},
  };
  for (const Case& c : cases) {
    std::string text = name + c.statements;
    for (size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, name);
    SCOPED_TRACE(text);
    BasicOutcome out = RunBasic(text);
    ASSERT_TRUE(out.ok) << out.error;
    Pump();
    EXPECT_EQ(std::to_string(c.x), BasicValue(name + ".Left", "Integer"));
    EXPECT_EQ(std::to_string(c.y), BasicValue(name + ".Top", "Integer"));
    EXPECT_EQ(std::to_string(c.w), BasicValue(name + ".Width", "Integer"));
    EXPECT_EQ(std::to_string(c.h), BasicValue(name + ".Height", "Integer"));
    RECT r;
    ::GetWindowRect(d->Frame()->HWindow, &r);
    EXPECT_EQ(c.x, r.left);
    EXPECT_EQ(c.y, r.top);
    EXPECT_EQ(c.w, r.right - r.left);
    EXPECT_EQ(c.h, r.bottom - r.top);
  }
  d->storeObj()->Destroy();
  Pump();
}

TEST(PublishedDebug, EditResetsTheWindowAndMakesItForAnObject) {
  std::string name = Unique("DbgEdit"), target = Unique("DbgEditT");
  IDebug* d = NewDebug(name);
  ASSERT_TRUE(ReadObjects(TargetType(target)));
  BasicOutcome out = RunBasic(name + ".Edit(Nothing)");
  ASSERT_TRUE(out.ok) << out.error;
  EXPECT_EQ(nullptr, d->Frame()) << "Nothing makes no window";
  out = RunBasic(name + ".Edit(" + target + ")");
  ASSERT_TRUE(out.ok) << out.error;
  Pump();
  ASSERT_NE(nullptr, d->Frame());
  EXPECT_NE(nullptr, d->OutputWindow()->HWindow);
  EXPECT_EQ(ObjectStore::find(target.c_str())->fullName(), d->OutputWindow()->ResetName());
  d->OutputWindow()->Print("text");
  EXPECT_EQ("text", WindowText(d->OutputWindow()->HWindow));
  RunBasic(name + ".Edit(Nothing)");
  EXPECT_EQ("", WindowText(d->OutputWindow()->HWindow));
  EXPECT_EQ("", d->OutputWindow()->ResetName());
  d->storeObj()->Destroy();
  Pump();
}

// Only the reasons that can leave a name shown stale redraw the window: the control's
// text, changed behind the window's back, comes back for those alone.
TEST(PublishedDebug, RefreshRedrawsForSomeReasons) {
  std::string name = Unique("DbgRefresh");
  IDebug* d = NewDebug(name);
  ASSERT_TRUE(RunBasic(name + ".Show()").ok);
  TMyShell* w = d->OutputWindow();
  w->Print("kept");
  for (int reason = 0; reason <= 15; ++reason) {
    SCOPED_TRACE(reason);
    ::SetWindowTextA(w->HWindow, "stale");
    BasicOutcome out = RunBasic(name + ".Refresh(" + std::to_string(reason) + ")");
    ASSERT_TRUE(out.ok) << out.error;
    bool redraws = reason == 2 || reason == 3 || reason == 8 || reason == 9 || reason == 15;
    EXPECT_EQ(redraws ? "kept" : "stale", WindowText(w->HWindow));
  }
  ::SetWindowTextA(w->HWindow, "stale");
  EXPECT_TRUE(RunBasic(name + ".Refresh(\"ChangedProperty\")").ok);
  EXPECT_EQ("stale", WindowText(w->HWindow));
  EXPECT_TRUE(RunBasic(name + ".Refresh(\"DeletedObject\")").ok);
  EXPECT_EQ("kept", WindowText(w->HWindow));
  d->storeObj()->Destroy();
  Pump();
}

TEST(PublishedDebug, HelpIsRaisedOnTheObject) {
  std::string name = Unique("DbgHelp");
  IDebug* d = NewDebug(name, "  Dim Asked As Long\n  Sub Help()\n    Asked = Asked + 1\n  End Sub\n");
  ASSERT_TRUE(RunBasic(name + ".Show()").ok);
  Pump();
  TMyShell* w = d->OutputWindow();
  EXPECT_EQ(d->storeObj(), w->OwningObject());
  ::SetFocus(w->HWindow);
  ::SendMessageA(w->HWindow, WM_KEYDOWN, VK_F1, 1);
  Pump();
  EXPECT_EQ("1", BasicValue(name + ".Asked"));
  // A failing handler is reported, not thrown into the window.
  std::string failing = Unique("DbgHelpFails");
  IDebug* f = NewDebug(failing, "  Sub Help()\n    Error 5\n  End Sub\n");
  ASSERT_TRUE(RunBasic(failing + ".Show()").ok);
  size_t reports = App().reports.size();
  ::SendMessageA(f->OutputWindow()->HWindow, WM_HELP, 0, 0);
  EXPECT_EQ(reports + 1, App().reports.size());
  d->storeObj()->Destroy();
  f->storeObj()->Destroy();
  Pump();
}

// After the window object went by other means (its frame deleted), the members read 0
// and do nothing, and the object has nothing to print on.
TEST(PublishedDebug, AWindowDestroyedByOtherMeans) {
  std::string name = Unique("DbgGone"), target = Unique("DbgGoneT");
  IDebug* d = NewDebug(name);
  ASSERT_TRUE(ReadObjects(TargetType(target)));
  ASSERT_TRUE(RunBasic(name + ".Show()").ok);
  HWND h = d->Frame()->HWindow;
  delete d->Frame();
  EXPECT_FALSE(::IsWindow(h));
  EXPECT_EQ(nullptr, d->OutputWindow());
  EXPECT_EQ(nullptr, d->printable());
  for (const char* member : {".hWnd", ".Visible", ".Left", ".Top", ".Width", ".Height"}) {
    SCOPED_TRACE(member);
    EXPECT_EQ("0", BasicValue(name + member));
  }
  BasicOutcome out = RunBasic(name + ".Show()\n" + name + ".BringToTop()\n" + name + ".Edit(" + target + ")\n" +
                              name + ".Visible = True\n" + name + ".Hide()\n" + name + ".Move(1, 2, 3, 4)\n" +
                              name + ".Left = 5\n" + name + ".Refresh(\"DeletedObject\")");
  EXPECT_TRUE(out.ok) << out.error;
  EXPECT_EQ(nullptr, d->OutputWindow());
  EXPECT_EQ("0", BasicValue(name + ".hWnd"));
  d->storeObj()->Destroy();
}

// The class a load failure names, or "" when it loaded.
std::string LoadFailure(IDebug& o, const Bytes& b) {
  try {
    LoadBytes(o, b);
    return "";
  } catch (const ObjectLoadFailed& e) {
    return e.arg(0);
  }
}

TEST(PublishedDebugStream, TheRevisionByteThenTheEditorBlock) {
  std::string name = Unique("DbgStream");
  IDebug* d = NewDebug(name);
  ASSERT_NE(nullptr, d);
  EXPECT_EQ((Bytes{1, 1, 1}), SaveBytes(*d));
  EXPECT_EQ("", LoadFailure(*d, {1, 1, 0}));
  EXPECT_EQ((Bytes{1, 1, 0}), SaveBytes(*d));
  EXPECT_EQ("0", BasicValue(name + ".Enabled"));
  EXPECT_EQ("Debug", LoadFailure(*d, {2, 1, 1}));
  EXPECT_EQ("ObjectEditor", LoadFailure(*d, {1, 2, 1}));
  EXPECT_EQ("", LoadFailure(*d, {0, 1, 1}));
  EXPECT_TRUE(d->storeObj()->flags() & InterObjRep::kFlagDirty) << "revision 0 is saved again";
  EXPECT_EQ((Bytes{1, 1, 1}), SaveBytes(*d));
  d->storeObj()->Destroy();
}

// Print without an object reaches the static object "Debug" through the application's
// print target and reads as the store's print layout lays it out.
TEST(PublishedDebugPrint, PrintWithoutAnObjectShowsInTheWindow) {
  IDebug* d = TheDebug();
  ASSERT_NE(nullptr, d);
  EXPECT_EQ(d->printable(), StoreApplication::App()->FindPrintTarget());
  BasicOutcome out = RunBasic("Debug.Show()\nDebug.Edit(Nothing)");
  ASSERT_TRUE(out.ok) << out.error;
  Pump();
  ASSERT_NE(nullptr, d->OutputWindow()->HWindow);
  out = RunBasic("Print 1; \"a\"; Tab(10); 2.5\nPrint \"next\";");
  ASSERT_TRUE(out.ok) << out.error;
  EXPECT_EQ("1a       2.5\r\nnext", WindowText(d->OutputWindow()->HWindow));
  EXPECT_EQ(d->OutputWindow()->Text(), WindowText(d->OutputWindow()->HWindow));
}

// Last: the prototype's window goes for the rest of the run. Print then falls back to
// the application's default target instead of the freed window.
TEST(PublishedDebugPrint, AfterTheWindowIsGonePrintFallsBack) {
  IDebug* d = TheDebug();
  ASSERT_NE(nullptr, d);
  ASSERT_TRUE(RunBasic("Debug.Show()").ok);
  Printable* window = d->printable();
  delete d->Frame();
  EXPECT_EQ(nullptr, d->OutputWindow());
  Printable* fallback = StoreApplication::App()->FindPrintTarget();
  EXPECT_NE(nullptr, fallback);
  EXPECT_NE(window, fallback);
  BasicOutcome out = RunBasic("Print 1; \"after\"");
  EXPECT_TRUE(out.ok) << out.error;
  EXPECT_EQ("0", BasicValue("Debug.hWnd"));
}

}  // namespace
