// FormGlass: the form editor's glass. It turns the glass's gestures into changes of the
// form's object model, each put into the editors' shared undo history:
//
// MakeControl       a control from the editor's add object (used once: the editor's add
//                   object is cleared at once), named on the template's pattern and
//                   placed in the drawn rectangle ("Create control").
// RemoveControl     a control taken out of the form ("Delete control"). A prototype's
//                   control (a published class's, or one other forms or objects derive
//                   from) is destroyed for good after a question, with the derived forms'
//                   copies of it; one objects derive from is refused naming them; a
//                   control the form inherits is refused with a box; refused, a selected
//                   control stays selected (RemoveUnselected leaves the selection alone).
// DuplicateControl  a copy of a control below it (its height plus the grid's Y step).
// Record...         the geometric actions as undo items.
// The key, double-click, action and selection notices go to the form editor.
//
// Undo items made through the glass live only as long as the glass: its destructor
// purges them from the history, and so does its window going with the form's (the form
// closed while edited), which ends the editing at once. The editor owns the glass and
// lets go of it through TGlass::Release.
#pragma once

#include "developer/glass.h"
#include "developer/ovdev_api.h"

class IFormEditor;
class InterObjRep;

class OVDEV_API FormGlass : public TGlass {
 public:
  FormGlass(TWindow* client, IFormEditor* editor);
  ~FormGlass() override;

  TWindow* MakeControl(const TRect& band) override;
  void RemoveControl(TWindow* control) override;
  TWindow* DuplicateControl(TWindow* control, const TRect& rect) override;
  void RecordMoveSize(const TRect& before, const TRect& after) override;
  void RecordSpacing(const TRect& frame, int share, int gap, int direction) override;
  void RecordAlign(const TRect& frame, unsigned flags) override;
  void RecordArrangement(const GlassArray& array) override;
  uint KeyReleased(uint key, bool shift) override;
  void ControlDoubleClicked(TWindow* control, uint keys, const TPoint& point) override;
  void EditFinished(TWindow* control) override;
  void SelectionChanged(TWindow* first) override;
  void CleanupWindow() override;

  // Selects exactly window (null: nothing) without telling the other editors.
  void SelectQuietly(TWindow* window);
  // Selects window again (appended) unless it is selected: a refused delete leaves the
  // control selected, as it was before the glass took it out of the selection.
  void Reselect(TWindow* window);
  // Deletes a control that is not selected (RemoveControl); refused, the selection stays
  // as it was.
  void RemoveUnselected(TWindow* control);
  // The editor lets go of the glass (before TGlass::Release): the hooks do nothing from
  // now on (a deletion still asked of it is refused in a box) and the glass tells the
  // editor nothing more.
  void Disown() { editor_ = nullptr; }

 private:
  // Reports a deletion asked after the editing ended.
  static void RefuseEnded(TWindow* control);
  IFormEditor* editor_;
  bool quiet_ = false;
  bool keepSelection_ = false;  // inside RemoveUnselected
};
