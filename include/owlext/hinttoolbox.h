// THintToolBox: a tool box that shows a short pop-up hint (black text in a pale yellow
// box) for the hint gadget under the mouse once the mouse has rested on it, and at once
// for every hint gadget entered while hints are on. THintGadget is the button gadget that
// carries the hint text.
//
// Timing: a move over the box starts the show timer (ShowTimerId, ShowDelay ms); when it
// fires over a hint gadget of this box, hints turn on and the check timer
// (CheckTimerId, every CheckInterval ms) keeps them on while the cursor stays over the
// box. A mouse press turns hints off and suppresses them until the mouse moves with no
// button held. The hint is drawn straight onto the screen; the pixels under it are kept
// and put back when it hides.
//
// Layout: the box type HintBoxBar lays out as a plain gadget window (one line; borders of
// neighbouring plain-bordered gadgets overlap; a hint gadget's ExtraOffset pushes it along
// the line); any other type is the tool box's grid. The type is a public field the owner
// may change; it takes effect at the next layout.
#pragma once

#include <cstdint>

#include "owlext/ovgui2_api.h"
#include "winlib/buttongadget.h"
#include "winlib/toolbox.h"

enum THintBoxType : int { HintBoxGrid = 0, HintBoxBar = 1 };

class THintToolBox;

class OVGUI2_API THintGadget : public TButtonGadget {
 public:
  THintGadget(int glyphResId, int id, const char* hintText, TType type = Command, bool enabled = false,
              TState state = Up, bool repeat = false);

  // The hint text. With owned set non-zero the text was made for the occasion and the
  // caller hands it back to ReleaseHintText once shown; this one answers HintText and
  // clears owned.
  virtual const char* getHintText(int& owned);
  // Frees a text getHintText made (delete[]), in the module that made it.
  virtual void ReleaseHintText(const char* text);
  const char* GetHintText(int& owned) override { return getHintText(owned); }
  // The box's focus notification, passed on to every hint gadget (nothing here).
  virtual void FocusNotify(HWND lostFocus);

  // Shows this gadget's hint at once (enter) or hides it (leave) while the box's hints
  // are on; in any other gadget window the gadget is a plain button gadget.
  void MouseEnter(uint modKeys, TPoint& point) override;
  void MouseLeave(uint modKeys, TPoint& point) override;

  // The hint box this gadget sits in, or null.
  THintToolBox* GetHintBox() const;

  const char* HintText;     // not owned
  int32_t ExtraOffset = 0;  // pixels added along the tile direction in a bar
};

class OVGUI2_API THintToolBox : public TToolBox {
 public:
  enum { ShowTimerId = 97, CheckTimerId = 98 };
  enum { ShowDelay = 1000, CheckInterval = 500 };
  enum : uint32_t { HintColor = 0x99FFFF };  // COLORREF of the hint's background
  // Distances of the hint's placement, in pixels.
  enum { MinLeft = 10, RightGap = 16, GridDrop = 36, BarRise = 3 };

  THintToolBox(TWindow* parent, THintBoxType type = HintBoxGrid, int numColumns = 2,
               int numRows = AsManyAsNeeded, TTileDirection direction = Horizontal,
               TModule* module = nullptr);
  ~THintToolBox() override;  // hides a shown hint and stops the timers

  THintBoxType HintBoxType;  // the layout; set directly by owners

  // ---- hint state ----
  bool HintsOn() const { return hintsOn_; }
  bool IsSuppressed() const { return suppressed_; }
  HWND GetHintWindow() const { return hintWindow_; }
  // The running timers' ids, or 0.
  UINT_PTR GetShowTimer() const { return showTimer_; }
  UINT_PTR GetCheckTimer() const { return checkTimer_; }
  // Whether a hint is on the screen, and its rectangle in screen coordinates.
  bool HintShown() const { return saved_ != nullptr; }
  const TRect& GetHintRect() const { return hintRect_; }

  // Turns hints on over the hint gadget under the cursor (nothing elsewhere, or while
  // suppressed), or off (hiding the hint).
  void TurnHintsOn();
  void TurnHintsOff();
  // Shows gadget's hint under it (above it in a bar), replacing any shown one. Nothing
  // is shown while hints are off or for an empty text.
  void ShowGadgetHint(THintGadget& gadget);
  // Shows text around point (client coordinates): centred on its x, below (above in a
  // bar) its y. Replaces any shown hint.
  void ShowHint(const TPoint& point, const char* text);
  // Puts the pixels under the shown hint back (nothing without one).
  void HideHint();
  // Where a hint of the given text extent goes for a point on the screen.
  TRect PlaceHint(const TPoint& screenPoint, const TSize& textSize) const;

  // ---- messages ----
  bool PreProcessMsg(MSG& msg) override;  // a press on the box suppresses hints
  void EvMouseMove(uint modKeys, TPoint& point);
  void EvTimer(uint timerId);
  void EvSetFocus(HWND lostFocus);
  LRESULT EvShowWindow(WPARAM show, LPARAM status);
  void CleanupWindow() override;

  // ---- layout by type ----
  void GetDesiredSize(TSize& size) override;
  TRect TileGadgets() override;
  void PositionGadget(TGadget* previous, TGadget* next, TPoint& origin) override;

 protected:
  // The timers go through these, so that a test can run them on a clock of its own.
  virtual void StartHintTimer(UINT_PTR id, uint ms);
  virtual void StopHintTimer(UINT_PTR id);

 private:
  void StopShowTimer();
  void StopCheckTimer();
  // Hides the hint, turns hints off and stops both timers.
  void StopHints();

  UINT_PTR showTimer_ = 0;
  UINT_PTR checkTimer_ = 0;
  bool hintsOn_ = false;
  bool suppressed_ = false;
  HWND hintWindow_ = nullptr;
  HBITMAP saved_ = nullptr;  // the screen pixels under the shown hint
  TRect hintRect_;           // where they came from (screen)

  DECLARE_RESPONSE_TABLE(THintToolBox);
};
