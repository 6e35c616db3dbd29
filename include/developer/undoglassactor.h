// The undo items of the glass's geometric actions: each is a glass actor (moving and
// sizing, spacing, alignment, array arrangement) kept in the editors' shared history.
// Made from the glass, its selection and the hook's arguments, an item applies itself at
// once as its actor does; undo restores the windows' rectangles, redo applies the action
// again (arrangement re-arranges). A replaced window (a control re-created by an undone
// delete) is replaced in the item's windows, and a purge of the item's glass removes it.
#pragma once

#include <vector>

#include "developer/glass.h"
#include "developer/glassactor.h"
#include "developer/objectundomanager.h"
#include "developer/ovdev_api.h"

// Whether the history that holds item purges glass now.
OVDEV_API bool PurgingGlass(const ObjectUndoInfo& item, const TGlass* glass);

template <class Actor>
class UndoGlassActor : public ObjectUndoInfo, public Actor {
 public:
  template <class... Args>
  UndoGlassActor(TGlass* glass, const std::vector<TWindow*>& selection, const Args&... args)
      : Actor(glass, selection, args...) {}
  void undo() override { Actor::Restore(); }
  void redo(int) override { Actor::Apply(false); }
  const char* description() override { return Actor::Description(); }
  void replaceObject(TWindow* replaced, TWindow* replacing) override {
    Actor::ReplaceWindow(replaced, replacing);
  }
  int keepOnPurge() override { return PurgingGlass(*this, Actor::Glass()) ? 0 : 1; }
};

// "Move/Size" for one window, "Group Move/Size" for more.
class UndoMoveSizeActor final : public UndoGlassActor<MoveSizeActor> {
 public:
  UndoMoveSizeActor(TGlass* glass, const std::vector<TWindow*>& selection, const TRect& oldFrame,
                    const TRect& newFrame)
      : UndoGlassActor(glass, selection, oldFrame, newFrame) {}
};

// "Horizontal spacing" for direction 1, else "Vertical spacing".
class UndoSpacingActor final : public UndoGlassActor<SpacingActor> {
 public:
  UndoSpacingActor(TGlass* glass, const std::vector<TWindow*>& selection, const TRect& frame, int share,
                   int gap, int direction)
      : UndoGlassActor(glass, selection, frame, share, gap, direction) {}
};

// "Alignment".
class UndoAlignActor final : public UndoGlassActor<AlignActor> {
 public:
  UndoAlignActor(TGlass* glass, const std::vector<TWindow*>& selection, const TRect& frame, unsigned flags)
      : UndoGlassActor(glass, selection, frame, flags) {}
};

// "Array arrangement".
class UndoConfigureActor final : public UndoGlassActor<ConfigureActor> {
 public:
  UndoConfigureActor(TGlass* glass, const std::vector<TWindow*>& selection, const GlassArray& array)
      : UndoGlassActor(glass, selection, array) {}
};
