// TOverlay: a transparent child window laid over another window, and a drawing surface
// that keeps a list of graphic entities (TGdiEntity). It paints them in list order, finds
// the one nearest a point and lets the user draw a new one with the mouse as a rubber
// band. It does not own its entities. Like every TDrawable it leaves getDC and
// DrawUnits2Pixels to the class that embeds it: the entities draw on that context. The
// surface is a virtual base, so that a class which is a drawing surface already (the
// published markup layer) shares its one surface with the overlay.
//
// Window: style WS_CHILD | WS_VISIBLE, extended style WS_EX_TRANSPARENT, title "OVERLAY",
// id 0, the library's default class. The background is never erased (what lies below
// shows through).
//
// Tracking (trackObject): one pass opens the entity at the point, shows the cross-hair
// cursor and captures the mouse, then takes the thread's messages one by one (waiting for
// each), dispatching them; every message's cursor position that differs from the last one
// is a movement (trackErase unless it is the first, then trackMove). The pass ends with a
// left-button release, a move without the left button, the capture going elsewhere
// (WM_CAPTURECHANGED, WM_CANCELMODE), the left button found up after it was down at the
// start, or WM_QUIT (posted again for the loops outside). Then the capture is released,
// the cursor is the arrow again, the rubber band is erased if anything moved and the
// entity closes. An exception held by the application during the dispatches, or thrown by
// the entity's own steps in the loop, is rethrown once the entity has closed (so the
// device context has its pen and mode back). While the close answers non-zero another
// pass starts where the last ended, unless the pass ended without the user's release.
#pragma once

#include <vector>

#include "owlext/drawable.h"
#include "owlext/gdientity.h"
#include "owlext/ovgui2_api.h"
#include "winlib/control.h"

class OVGUI2_API TOverlay : public TControl, public virtual TDrawable {
 public:
  enum { kHitDistance = 10 };  // findObject's distances are below this

  TOverlay(TWindow* parent, int x, int y, int w, int h);
  ~TOverlay() override;  // empties the list; frees no entity

  // ---- the list (not owned) ----
  void addObj(TGdiEntity* entity);
  // Takes every listing of entity out of the list and repaints the area, so that an owner
  // may free it afterwards.
  void deleteObject(TGdiEntity* entity);
  // The entity with the smallest distance below kHitDistance; the earlier one on a tie.
  TGdiEntity* findObject(const TPoint& point);
  const std::vector<TGdiEntity*>& Objects() const { return objects_; }
  // Empties the list (the entities stay).
  void clearObjects() { objects_.clear(); }

  // Draws every entity in list order on this surface; the arguments are not used.
  void Paint(TDC& dc, bool erase, TRect& rect) override;
  // Position and size without a change of z-order, activation or copied bits; repaint
  // is ignored.
  bool MoveWindow(int x, int y, int w, int h, bool repaint = false);

  // Tracks entity with the mouse from point (passes while the close answers non-zero).
  void trackObject(TDynamicGdiEntity* entity, const TPoint& point);
  // One pass from point; point becomes where it ended. Answers the entity's close.
  int trackPass(TDynamicGdiEntity* entity, TPoint& point);
  bool IsTracking() const { return tracking_; }

  // ---- handlers ----
  bool EvEraseBkgnd(HDC dc);  // true: erased (nothing drawn)
  LRESULT EvCaptureChanged(WPARAM, LPARAM);
  LRESULT EvCancelMode(WPARAM, LPARAM);

 private:
  std::vector<TGdiEntity*> objects_;
  bool tracking_ = false;
  bool captureLost_ = false;  // the capture went elsewhere during a pass
  bool abandoned_ = false;    // the last pass ended without the user's release

  DECLARE_RESPONSE_TABLE(TOverlay);
};
