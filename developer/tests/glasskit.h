// What the glass tests share: a real form with a dozen buttons under edit, a glass whose
// hooks log and build the actors, plain child windows that a test may destroy, and the
// form's pixels.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "developer/glass.h"
#include "developer/glassactor.h"
#include "formkit.h"
#include "testkit/inputfeed.h"

namespace glasskit {

using namespace formkit;

// The hooks log one line each; the Record hooks build the actors as the form editor's
// glass will.
class LogGlass : public TGlass {
 public:
  explicit LogGlass(TWindow* form) : TGlass(form) {}

  TWindow* MakeControl(const TRect& r) override {
    log.push_back("make " + Text(r));
    return made ? made : nullptr;
  }
  void RemoveControl(TWindow* w) override {
    log.push_back("remove");
    removed.push_back(w);
  }
  TWindow* DuplicateControl(TWindow* w, const TRect& r) override;
  void RecordMoveSize(const TRect& before, const TRect& after) override {
    log.push_back("movesize " + Text(before) + " " + Text(after));
    actors.emplace_back(new MoveSizeActor(this, Selection(), before, after));
  }
  void RecordSpacing(const TRect& frame, int share, int gap, int direction) override {
    log.push_back("spacing " + std::to_string(share));
    actors.emplace_back(new SpacingActor(this, Selection(), frame, share, gap, direction));
  }
  void RecordAlign(const TRect& frame, unsigned flags) override {
    log.push_back("align " + std::to_string(flags));
    actors.emplace_back(new AlignActor(this, Selection(), frame, flags));
  }
  void RecordArrangement(const GlassArray& a) override {
    log.push_back("arrange");
    actors.emplace_back(new ConfigureActor(this, Selection(), a));
  }
  uint KeyReleased(uint key, bool shift) override {
    log.push_back("key " + std::to_string(key) + (shift ? " shift" : ""));
    return key;
  }
  void ControlDoubleClicked(TWindow* w, uint, const TPoint&) override {
    log.push_back(std::string("dblclk ") + (w ? "control" : "none"));
  }
  void EditFinished(TWindow*) override { ++edits; }
  void SelectionChanged(TWindow*) override { ++reports; }

  static std::string Text(const TRect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
  }

  std::vector<std::string> log;
  std::vector<std::unique_ptr<MoveActor>> actors;
  std::vector<TWindow*> removed;
  TWindow* made = nullptr;
  std::vector<TWindow*> spares;
  int edits = 0, reports = 0;
};

// A plain child window of the form's client (no store object): one that a test may
// destroy, or a copy.
inline TWindow* PlainChild(TWindow* parent, int x, int y, int w, int h) {
  auto* c = new TWindow(parent, "plain");
  c->Attr.Style = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP;
  c->Attr.X = x, c->Attr.Y = y, c->Attr.W = w, c->Attr.H = h;
  c->DisableAutoCreate();
  c->Create();
  // A new child goes to the bottom of the Z order, below the grid: it comes up just
  // under the top glass, as the editor raises the controls it makes.
  if (TGlass* glass = TGlass::Active())
    if (glass->Form() == parent)
      ::SetWindowPos(c->HWindow, glass->HWindow, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  return c;
}

// The copies are the form's spare buttons while they last (a copy must stand for an
// object: the glass raises it), then plain windows.
inline TWindow* LogGlass::DuplicateControl(TWindow*, const TRect& r) {
  log.push_back("duplicate " + Text(r));
  if (!spares.empty()) {
    TWindow* w = spares.front();
    spares.erase(spares.begin());
    return w;
  }
  return PlainChild(Form(), r.left, r.top, r.Width(), r.Height());
}

// The form under edit: twelve buttons B1..B12 in four columns and three rows, each
// 80 x 30 pixels at (20 + 120 c, 20 + 60 r), and two spare buttons S1, S2 below them;
// its client covered by a LogGlass.
struct EditedForm {
  IWForm* form = nullptr;
  TWindow* client = nullptr;
  LogGlass* glass = nullptr;
  std::vector<IWWindow*> buttons;  // B1..B12
  std::vector<IWWindow*> spares;   // S1, S2

  void Make() {
    std::string body;
    for (int i = 1; i <= 12; ++i) body += "  Type B" + std::to_string(i) + " From Button\n  End Type\n";
    body += "  Type S1 From Button\n  End Type\n  Type S2 From Button\n  End Type\n";
    static int n = 0;
    form = MakeForm("GlassForm" + std::to_string(++n), body);
    ASSERT_NE(nullptr, form);
    form->imMove(0, 0, 9000, 5250);
    for (int i = 0; i < 12; ++i) {
      const std::string name = "B" + std::to_string(i + 1);
      Place(form, name.c_str(), float(15 * (20 + 120 * (i % 4))), float(15 * (20 + 60 * (i / 4))));
      buttons.push_back(Embedded<IWWindow>(form, name.c_str()));
      ASSERT_NE(nullptr, buttons.back());
    }
    for (const char* name : {"S1", "S2"}) {
      Place(form, name, float(15 * (name[1] == '1' ? 20 : 120)), float(15 * 270));
      spares.push_back(Embedded<IWWindow>(form, name));
      ASSERT_NE(nullptr, spares.back());
    }
    client = form->BeginEdit();
    ASSERT_NE(nullptr, client);
    glass = new LogGlass(client);
    glass->Create();
    ::SetForegroundWindow(form->HWindow);
    Pump(150);
  }
  void Reset() {
    glass->Select(nullptr);
    glass->spares.assign(spares.begin(), spares.end());
    glass->removed.clear();
    glass->actors.clear();
    glass->made = nullptr;
    if (glass->Mode() == kGlassCreating) glass->LeaveCreationMode();
    glass->log.clear();
    glass->reports = glass->edits = 0;
    Pump(50);
  }
  // The screen point of a point of the glass.
  TPoint Screen(int x, int y) const { return glass->ClientToScreen(TPoint(x, y)); }
  TRect Outer(TWindow* w) const { return glass->OuterRect(w->HWindow); }
};

inline EditedForm& Shared() {
  static EditedForm* f = [] {
    auto* e = new EditedForm;
    e->Make();
    return e;
  }();
  return *f;
}

// The form's pixels on the screen.
inline std::vector<unsigned char> Pixels(const EditedForm& e) {
  Pump(80);
  testkit::Image all = testkit::Capture(nullptr);
  RECT r;
  ::GetWindowRect(e.client->HWindow, &r);
  std::vector<unsigned char> out;
  for (int y = std::max(0L, r.top); y < std::min((long)all.height, r.bottom); ++y)
    for (int x = std::max(0L, r.left); x < std::min((long)all.width, r.right); ++x) {
      COLORREF c = all.Pixel(x, y);
      out.push_back(GetRValue(c)), out.push_back(GetGValue(c)), out.push_back(GetBValue(c));
    }
  return out;
}

// A press and release at a glass point, with Ctrl held when asked.
inline void Click(const EditedForm& e, int x, int y, bool ctrl = false) {
  TPoint s = e.Screen(x, y);
  testkit::InputFeed feed;
  feed.MoveTo(s.x, s.y).Press(ctrl).Release(ctrl);
  feed.Run();
}

// A drag between glass points in four steps; escape: Escape before the release.
inline void Drag(const EditedForm& e, TPoint from, TPoint to, bool ctrl = false, bool escape = false) {
  TPoint a = e.Screen(from.x, from.y), b = e.Screen(to.x, to.y);
  testkit::InputFeed feed;
  feed.MoveTo(a.x, a.y).Press(ctrl).MoveInSteps(a.x, a.y, b.x, b.y, 4);
  if (escape) feed.Then([] { testkit::Keystroke(VK_ESCAPE); });
  feed.Release(ctrl);
  feed.Run();
}

}  // namespace glasskit
