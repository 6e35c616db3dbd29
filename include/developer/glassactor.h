// The glass actors: one geometric action on the selected controls, kept so that it can
// be restored (undone) and applied again (redone). Each is applied once when made.
// Windows destroyed meanwhile are dropped, in order, before every apply or restore. A
// restore puts each window back at its rectangle and a published window's place (its
// twips) back as it was, which the rectangle alone may not give (a list box cut to whole
// lines).
#pragma once

#include <cstdint>
#include <vector>

#include "developer/glassmath.h"
#include "developer/ovdev_api.h"
#include "winlib/geometry.h"

class TGlass;
class TWindow;

class OVDEV_API GlassActor {
 public:
  explicit GlassActor(TGlass* glass) : glass_(glass) {}
  virtual ~GlassActor() = default;
  TGlass* Glass() const { return glass_; }

 protected:
  TGlass* glass_;
};

class OVDEV_API MoveActor : public GlassActor {
 public:
  MoveActor(TGlass* glass, const std::vector<TWindow*>& selection);
  // The new rectangle of window index from its current one.
  virtual void Compute(int index, TRect& rect) = 0;
  ~MoveActor() override = default;

  virtual void Apply(bool first);
  void Restore();
  void ReplaceWindow(TWindow* old, TWindow* replacement);
  virtual const char* Description() const = 0;

  const std::vector<TWindow*>& Windows() const { return windows_; }
  const std::vector<TRect>& Before() const { return before_; }

 protected:
  // Drops the windows that went, with their rectangles, keeping the order.
  void DropVanished();
  // The rectangle (and a published window's place) of window index kept as "before".
  void KeepBefore(size_t index, const TRect& rect);
  std::vector<TWindow*> windows_;
  std::vector<TRect> before_;  // filled on the first apply
  struct Place {  // a published window's place: twips, then the pixels of its Attr
    bool published;
    int32_t left, top, width, height;
    int x, y, w, h;
  };
  std::vector<Place> places_;  // index for index with before_
};

class OVDEV_API MoveSizeActor : public MoveActor {
 public:
  MoveSizeActor(TGlass* glass, const std::vector<TWindow*>& selection, const TRect& oldFrame,
                const TRect& newFrame);
  void Compute(int index, TRect& rect) override;
  const char* Description() const override;

 private:
  TRect old_, new_;
  bool group_;
};

class OVDEV_API SpacingActor : public MoveActor {
 public:
  SpacingActor(TGlass* glass, const std::vector<TWindow*>& selection, const TRect& frame, int share, int gap,
               int direction);
  void Compute(int index, TRect& rect) override;
  const char* Description() const override;

 private:
  TRect frame_;
  int share_, gap_, direction_;
};

class OVDEV_API AlignActor : public MoveActor {
 public:
  AlignActor(TGlass* glass, const std::vector<TWindow*>& selection, const TRect& frame, unsigned flags);
  void Compute(int index, TRect& rect) override;
  const char* Description() const override { return "Alignment"; }

 private:
  TRect frame_;
  unsigned flags_;
};

class OVDEV_API ConfigureActor : public MoveActor {
 public:
  ConfigureActor(TGlass* glass, const std::vector<TWindow*>& selection, const GlassArray& array);
  void Compute(int, TRect&) override {}  // Apply places the cells itself
  void Apply(bool first) override;
  const char* Description() const override { return "Array arrangement"; }

 private:
  GlassArray array_;
};
