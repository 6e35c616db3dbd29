// What the code editor's tests share: the launcher's application as the store's (real
// boxes, nested loops), a frame holding a small window that plays the method editor's
// part around a TCodeEdit, tasks run inside the loop that pumps next, and lines drawn
// through the draw notification into a bitmap read back by cells.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "developer/codeedit.h"
#include "editor/korvoedit.h"
#include "runtime/app.h"
#include "store/iinterobj.h"
#include "winlib/window.h"

namespace codeeditkit {

// The launcher's App, constructed without start-up: the test's store is already running.
class LoopApp : public App {
 public:
  LoopApp();
  // Runs after the store's pumping operation (the stop sequence's step 1).
  std::function<void()> afterPump;
  void PumpMessages() override;
};

// The native object of a test type whose "Kill" destroys the object named in victim:
// Basic's way to delete an object from inside a run (attach it with attachNative).
class Reaper : public IInterObj {
 public:
  Reaper() : IInterObj(nullptr) {}
  void PO_Load(IStream*) override {}
  void PO_Save(IStream*, int) override {}
  Value* eval(const char* name, unsigned char, const ValueList*, int* found) override;
  static std::string victim;
};

// The store (devkit), ovdev published, then the LoopApp as the store's application.
LoopApp& TheApp();

// Runs body inside the launcher's outermost message loop and returns when it is done.
void RunInLoop(std::function<void()> body);
// Runs fn from the loop that pumps next.
void PostTask(std::function<void()> fn);
// Runs fn once the queue is empty (after pending repaints), from a timer.
void WhenIdle(std::function<void()> fn);
// Runs fn once edit's stop sequence waits in its nested loop.
void WhenSuspended(TCodeEdit& edit, std::function<void()> fn);

// The method editor's part: shows one procedure, records what the code editor says.
class Host : public TWindow, public TCodeEditHost {
 public:
  explicit Host(TWindow* frame);
  ~Host() override;
  TCodeEdit* edit;
  MethodField* shown = nullptr;
  int changed = 0, ended = 0, draws = 0;
  std::vector<std::string> shownPoints;  // "object.method:line"
  std::vector<int> notes;

  TWindow* HostWindow() override { return this; }
  MethodField* ShownProcedure() override { return shown; }
  void SetNeedsChecking(int value) override { changed += value; }
  void ShowExecutionPoint(InterObjRep* obj, const char* method, int textLine) override;
  void ExecutionEnded() override { ++ended; }
  void DebuggerNotify(int what) override { notes.push_back(what); }
  void SetupWindow() override;
  LRESULT OdDraw(WPARAM, LPARAM lp);
  LRESULT OdForget(WPARAM, LPARAM lp) { return edit->ForgetLine(lp); }
  LRESULT OdMeasure(WPARAM, LPARAM lp) { return edit->MeasureLine(lp); }

  DECLARE_RESPONSE_TABLE(Host);
};

// A visible frame with a Host filling it.
// Takes every stop point out of d and switches its traps off.
void ClearStopPoints(Debugger& d);

struct Editor {
  Editor();
  ~Editor();
  // Makes the windows (again).
  void Open();
  TWindow* frame;
  Host* host;
  TCodeEdit& edit() { return *host->edit; }
};

// A line drawn into a bitmap through the host's draw notification.
struct DrawnLine {
  LRESULT answer = 0;
  std::vector<int> cellLeft;  // x of each visible character's cell, one more at the end
  std::vector<COLORREF> pixels;
  int width = 0, height = 0;
  COLORREF At(int x, int y) const { return pixels[size_t(y * width + x)]; }
  // The colour most of the cell's pixels have, and whether colour shows in it.
  COLORREF Background(int cell) const;
  bool Shows(int cell, COLORREF colour) const;
};

struct DrawRequest {
  const char* text = "";
  int line = 1;
  int firstChar = 0;
  int firstColumn = 0;  // scrolled: the row starts firstColumn cells left of the bitmap
  bool selected = false;
};

// Draws one line as the control would ask for it; selected lines come with the DC in the
// selection colours (white on navy).
DrawnLine Draw(Host& host, const DrawRequest& request);
const COLORREF kSelText = 0xFFFFFF, kSelBack = 0x800000;

}  // namespace codeeditkit
