// The glass actors (see glassactor.h).
#include "developer/glassactor.h"

#include "developer/glass.h"
#include "guiobjects1/iwwindow.h"

// Geometric actions that can be done, undone and redone on a list of windows. A derived
// constructor stores its parameters and calls Apply(true), which records where the windows were
// and then moves them through the glass. Apply(false) selects the windows again and recomputes
// their rectangles, and Restore puts the recorded ones back. The lists windows_, before_ and
// places_ run in parallel by index.
MoveActor::MoveActor(TGlass* glass, const std::vector<TWindow*>& selection)
    : GlassActor(glass), windows_(selection) {}

// Runs before each use of the list, as windows may have been destroyed since. It goes backwards so
// that an erase does not shift entries still to be visited, and it erases the same index from all
// three lists. The size tests cover a first Apply, when nothing is recorded yet.
void MoveActor::DropVanished() {
  for (size_t i = windows_.size(); i-- > 0;)
    if (!TGlass::Alive(windows_[i])) {
      windows_.erase(windows_.begin() + (long)i);
      if (i < before_.size()) before_.erase(before_.begin() + (long)i);
      if (i < places_.size()) places_.erase(places_.begin() + (long)i);
    }
}

// Called on the first Apply alone, so a redo does not overwrite the original state. A window that
// is not an IWWindow keeps published false, and Restore then gives it back its rectangle only.
void MoveActor::KeepBefore(size_t index, const TRect& rect) {
  if (before_.size() <= index) before_.resize(index + 1);
  if (places_.size() <= index) places_.resize(index + 1, Place{false, 0, 0, 0, 0, 0, 0, 0, 0});
  before_[index] = rect;
  if (IWWindow* w = dynamic_cast<IWWindow*>(windows_[index])) {
    const IWWindow::KeptPlace p = w->keptPlace();
    places_[index] = {true, p.left, p.top, p.width, p.height, p.x, p.y, p.w, p.h};
  }
}

// Selecting runs Basic (the selection's report), which may end the editing: the glass is
// held meanwhile and nothing more is done on a glass let go of.
void MoveActor::Apply(bool first) {
  TGlass::Hold hold(glass_);
  glass_->BeginAction();
  DropVanished();
  if (!first) glass_->SelectExactly(windows_);
  if (!glass_->InUse()) return;
  for (size_t i = 0; i < windows_.size(); ++i) {
    // Measured just before the change, since Compute turns the current rectangle into the new one
    // in place.
    TRect r = glass_->OuterRect(windows_[i]->HWindow);
    if (first) KeepBefore(i, r);
    Compute((int)i, r);
    glass_->ApplyRect(windows_[i], r);
  }
  glass_->EndAction();
}

void MoveActor::Restore() {
  TGlass::Hold hold(glass_);
  glass_->BeginAction();
  DropVanished();
  glass_->SelectExactly(windows_);
  if (!glass_->InUse()) return;
  for (size_t i = 0; i < windows_.size() && i < before_.size(); ++i) {
    glass_->ApplyRect(windows_[i], before_[i]);
    // Back at the pixels it had: the place it had, whatever the window's shape gave.
    IWWindow* w = dynamic_cast<IWWindow*>(windows_[i]);
    // The kept place is given back only if the window really landed on its old pixels; otherwise
    // it would disagree with what is on screen.
    if (w && i < places_.size() && places_[i].published && TGlass::Alive(windows_[i]) &&
        glass_->OuterRect(w->HWindow) == before_[i])
      w->restorePlace({places_[i].left, places_[i].top, places_[i].width, places_[i].height, places_[i].x,
                       places_[i].y, places_[i].w, places_[i].h});
  }
  glass_->EndAction();
}

// Swaps the pointer in place, so the new window inherits the rectangle and place recorded at that
// index.
void MoveActor::ReplaceWindow(TWindow* old, TWindow* replacement) {
  for (TWindow*& w : windows_)
    if (w == old) w = replacement;
}

MoveSizeActor::MoveSizeActor(TGlass* glass, const std::vector<TWindow*>& selection, const TRect& oldFrame,
                             const TRect& newFrame)
    : MoveActor(glass, selection), old_(oldFrame), new_(newFrame), group_(selection.size() > 1) {
  // Called from this constructor and not from MoveActor's, because Compute resolves to the derived
  // class only once the base is built.
  Apply(true);
}

void MoveSizeActor::Compute(int, TRect& r) { r = GlassMoveSize(r, old_, new_, group_); }

const char* MoveSizeActor::Description() const { return group_ ? "Group Move/Size" : "Move/Size"; }

SpacingActor::SpacingActor(TGlass* glass, const std::vector<TWindow*>& selection, const TRect& frame,
                           int share, int gap, int direction)
    : MoveActor(glass, selection), frame_(frame), share_(share), gap_(gap), direction_(direction) {
  Apply(true);
}

void SpacingActor::Compute(int index, TRect& r) {
  r = GlassSpacingRect(r, frame_, index, share_, gap_, direction_);
}

const char* SpacingActor::Description() const {
  return direction_ == kGlassHorizontal ? "Horizontal spacing" : "Vertical spacing";
}

AlignActor::AlignActor(TGlass* glass, const std::vector<TWindow*>& selection, const TRect& frame,
                       unsigned flags)
    : MoveActor(glass, selection), frame_(frame), flags_(flags) {
  Apply(true);
}

void AlignActor::Compute(int, TRect& r) { r = GlassAlignRect(r, frame_, flags_); }

ConfigureActor::ConfigureActor(TGlass* glass, const std::vector<TWindow*>& selection, const GlassArray& array)
    : MoveActor(glass, selection), array_(array) {
  Apply(true);
}

// Unlike MoveActor::Apply, it needs the rectangles of all the windows before the first one moves,
// since the cells are worked out from the whole set.
void ConfigureActor::Apply(bool first) {
  TGlass::Hold hold(glass_);
  glass_->BeginAction();
  DropVanished();
  if (!first) glass_->SelectExactly(windows_);
  if (!glass_->InUse()) return;
  std::vector<TRect> current;
  for (TWindow* w : windows_) current.push_back(glass_->OuterRect(w->HWindow));
  // Every window keeps a "before" rectangle, so that a restore puts back those the cells
  // left alone too.
  if (first)
    for (size_t i = 0; i < current.size(); ++i) KeepBefore(i, current[i]);
  // cell.window is an index into current, and so into windows_, which has the same order.
  for (const GlassCell& cell : GlassArrangeCells(current, array_))
    glass_->ApplyRect(windows_[(size_t)cell.window], cell.rect);
  glass_->EndAction();
}
