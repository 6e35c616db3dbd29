// The editing glass over a live form. TGlass ("TOPGLASS") lies above the form's controls:
// it takes the mouse presses and key releases, keeps the selection, draws the selection
// frame, the drag outlines, the rubber band and the tab-order labels by XOR, and runs
// the selecting, moving, sizing and band drags. TGlassBottom ("BOTTOMGLASS") lies below
// every control and paints the grid. What an action does to the objects behind the
// controls is left to a derived glass through eleven hooks.
//
// A glass belongs to its owner (the form editor), never to the form's window. Its
// handlers call out (hooks that run Basic), and Basic may end the editing meanwhile: a
// handler holds the glass (Hold) while it runs, the owner lets go through Release, and a
// glass let go while held is deleted once its outermost holder is done (through the
// window library's condemned list). After each call out a handler goes on only while
// InUse(): a drag then ends cancelled, a key is not acted on.
//
// Every glass of the process shares the grid, the band's hit mode and one WH_CBT hook
// on the thread, which keeps focus away from the covered controls (a control that would
// get it is selected instead) and drops destroyed controls from the selection quietly.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "developer/glassmath.h"
#include "developer/ovdev_api.h"
#include "winlib/window.h"

class TGlass;
class TDC;

class OVDEV_API TGlassBottom : public TWindow {
 public:
  TGlassBottom(TWindow* form, TGlass* glass);
  const char* GetClassName() override { return "OrvanelGlassBottom"; }
  void GetWindowClass(WNDCLASSA& wc) override;
  bool EvEraseBkgnd(HDC) { return true; }
  void EvPaint();

 private:
  TGlass* glass_;
  DECLARE_RESPONSE_TABLE(TGlassBottom);
};

// The values every glass shares: the grid and the band's hit mode.
struct GlassSettings {
  bool gridOn = true;
  int stepX = 10, stepY = 10;
  int hitMode = kRgnTouches;
};
OVDEV_API GlassSettings& SharedGlassSettings();

class OVDEV_API TGlass : public TWindow {
 public:
  explicit TGlass(TWindow* form);
  ~TGlass() override;

  void Destroy(int retVal = 0) override;
  void* GetAsInterObjRep(TPoint& screenPoint) override;
  void SetupWindow() override;
  void CleanupWindow() override;
  const char* GetClassName() override { return "OrvanelGlass"; }
  void GetWindowClass(WNDCLASSA& wc) override;

  // The hooks, in slot order.
  virtual TWindow* MakeControl(const TRect& band) = 0;
  virtual void RemoveControl(TWindow* control) = 0;
  virtual TWindow* DuplicateControl(TWindow* control, const TRect& rect) = 0;
  virtual void RecordMoveSize(const TRect& before, const TRect& after) = 0;
  virtual void RecordSpacing(const TRect& frame, int share, int gap, int direction) = 0;
  virtual void RecordAlign(const TRect& frame, unsigned flags) = 0;
  virtual void RecordArrangement(const GlassArray& array) = 0;
  // shift: Shift held when the key went down or when it came up (a quick hand lets go of
  // Shift first); ControlHeld() answers the same of Ctrl while the hook runs.
  virtual uint KeyReleased(uint key, bool shift) = 0;
  virtual void ControlDoubleClicked(TWindow* control, uint keys, const TPoint& point) = 0;
  virtual void EditFinished(TWindow* control) = 0;
  virtual void SelectionChanged(TWindow* first) = 0;

  TWindow* Form() const { return form_; }
  TWindow* Frame() const { return frame_; }
  TGlassBottom& Bottom() { return bottom_; }
  int Margin() const { return margin_; }
  unsigned Mode() const { return mode_; }
  const TRect& Bounds() const { return bounds_; }
  bool ShowOrder() const { return showOrder_; }
  bool ControlHeld() const { return keyCtrl_; }
  static TGlass* Active();

  // ---- life ----
  // Keeps the glass's memory while a handler of it (or its owner calling into it) runs.
  class OVDEV_API Hold {
   public:
    explicit Hold(TGlass* glass);
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    TGlass* glass_;
  };
  // The owner lets go (its window destroyed first, or going already): deleted now, or
  // when the last Hold ends.
  static void Release(TGlass* glass);
  bool InUse() const { return !released_; }
  // Glasses made and not deleted yet.
  static long LiveCount();

  // ---- selection ----
  // With append, a selected window is removed and another added; without, the window
  // alone is selected (null: nothing). Windows that are not the form's children are
  // ignored.
  void Select(TWindow* window, bool append = false);
  void Deselect(TWindow* window);
  void SelectExactly(const std::vector<TWindow*>& windows);
  TWindow* Selected(int n) const;
  int SelectedCount() const { return (int)selection_.size(); }
  const std::vector<TWindow*>& Selection() const { return selection_; }

  // ---- operations of the editor and the keys ----
  void SetGrid(bool on, int stepX, int stepY);
  void SetShowOrder(bool show);
  void EnterCreationMode();
  void LeaveCreationMode();
  void Delete(TWindow* window);  // null: the whole selection
  void Copy();
  void Spacing(int gap, int direction);
  void Align(unsigned flags);
  void ArrangeArray(const GlassArray& array);
  void CreateArray(const GlassArray& array);
  void Raise();
  void Lower();
  // Selects as the arrow and Tab keys do: the next (previous) control of the tab order
  // or of the group, from the first selected one or, with none, from the top.
  void StepSelection(bool previous, bool group) { Tab(previous, group); }

  // ---- what the actors use ----
  // The window's rectangle in glass coordinates, grown by its frame by style.
  TRect OuterRect(HWND window) const;
  // The form's child under point (glass coordinates), or null.
  TWindow* ControlAt(const TPoint& point);
  void ApplyRect(TWindow* window, const TRect& rect);
  void BeginAction();
  void EndAction();
  // Whether window is still the library window of its handle.
  static bool Alive(TWindow* window);

  // The shown states of the XOR figures (for tests: each is drawn and erased once).
  bool HandlesShown() const { return handlesShown_; }
  bool OutlinesShown() const { return outlinesShown_; }
  bool BandShown() const { return bandShown_; }

  // The label of a control in tab order: "T" for a tab stop, "G" for a group start, the
  // counter. The buffer holds the whole text; five characters of it are drawn.
  static std::string OrderLabel(bool tabStop, bool group, int counter);

  // Message handlers.
  bool EvEraseBkgnd(HDC) { return true; }
  void EvPaint();
  uint EvGetDlgCode(MSG*) { return DLGC_WANTALLKEYS; }
  void EvKeyDown(uint key, uint repeatCount, uint flags);
  void EvKeyUp(uint key, uint repeatCount, uint flags);
  void EvLButtonDown(uint keys, TPoint& point);
  void EvMouseMove(uint keys, TPoint& point);
  void EvLButtonDblClk(uint keys, TPoint& point);

 private:
  friend class TGlassBottom;
  static LRESULT CALLBACK CbtProc(int code, WPARAM wp, LPARAM lp);
  void Forget();
  bool IsGlass(HWND h) const { return h == HWindow || h == bottom_.HWindow; }

  void ChangingSelection();
  void SelectionDone();
  void RecomputeBounds();
  void Tab(bool previous, bool group);
  void RaiseOrLower(bool raise);

  // Drags.
  bool RunDrag();  // the local loop; false when cancelled
  void BandStart(const TPoint& p);
  void BandStep(const TPoint& p);
  void BandEnd(bool cancel);
  void MoveSizeStep(const TPoint& p);
  void MoveSizeEnd(bool cancel);

  // Drawing (XOR, each guarded by its shown state).
  void DrawHandles(bool show, HDC paintDc = nullptr);
  void DrawOutlines(bool show);
  void DrawBand(bool show);
  void DrawOrderLabels(TDC& dc);

  // Where each figure was drawn: erasing draws exactly that again, whatever changed.
  TRect handlesAt_, bandAt_;
  std::vector<TRect> outlinesAt_;

  TWindow* form_;
  TWindow* frame_ = nullptr;
  std::vector<TWindow*> selection_;
  TPoint lastPoint_;
  TRect bounds_, track_, origin_;
  bool repaintHandles_ = false;
  bool showOrder_ = false;
  bool notify_ = true;
  bool handlesShown_ = false, outlinesShown_ = false, bandShown_ = false;
  unsigned mode_ = 0;
  TGlassBottom bottom_;
  int margin_;
  int holds_ = 0;
  bool released_ = false;
  // The key last pressed and the modifiers held then; those of the key being released.
  uint keyDown_ = 0;
  bool keyDownShift_ = false, keyDownCtrl_ = false, keyCtrl_ = false;

  DECLARE_RESPONSE_TABLE(TGlass);
};
