// IDataControl: the published "RecordSet", a Dynaset that form windows bind to.
//
// A record set is a Dynaset (database/idynaset.h) with three additions:
//   - the bound windows, kept in a "Group" (Controls) made on the first binding, in
//     binding order; the window side (IWWindow's DataSource and DataField) adds and
//     removes itself through addControl/removeControl;
//   - "Validate"(state, save) before every move, find, add, delete and UpdateAll, before
//     the move of a CurrentRecordNumber set (state 9) and before a new RecordSource,
//     Database or Connect reads the rows anew (state 10; the ValidateAction codes of
//     database/idynaset.h): the handler may cancel the operation or name another one in
//     state (1-4 moves, 6 UpdateAll; any other change cancels with nothing done), and
//     save (-1 when a bound window holds an edit) decides whether the row is written
//     first. A row whose write the database refused because another program changed it
//     since it was read is not written again: the action drops its edit and the windows
//     show the row read afresh (as read before a Delete, whose refusal then reads it
//     afresh and shows it) as the action goes on;
//   - "Reposition" after every move and after a Delete, once each bound window got
//     "Update" with its field of the new row.
// Setting Database or RecordSource, and Refresh, update the bound windows again (no
// Reposition); a new Database, RecordSource or Connect is validated first (state 10), so
// that a window's edit is written into the row it was typed in rather than dropped with
// the rows (a detail set re-pointed by its master's Reposition). A Rollback of the
// set's ODBC database updates them too (slot 33 or 34 through its source). Delete writes
// no edit first, whatever Validate's save says: the windows then show the row that took
// the deleted one's place.
//
// A failing row write (DatabaseError) reaches the caller: the operation that asked for
// it does not happen and the windows keep their edits (DataChanged stays set).
//
// The prototype has no parent: it declares the Dynaset's members itself. Its stream
// block (revision 1): the Dynaset's complete block, then the group reference.
//
// The window base finds the native parts of a store object with DataControlOf (a record
// set) and DynasetOf (any Dynaset, a record set too): null for Nothing, for any other
// class, or for a destroyed object.
#pragma once

#include <vector>

#include "database/idynaset.h"
#include "guiobjects1/oviui1_api.h"
#include "store/faultp.h"
#include "store/interobj.h"
#include "store/poclass.h"

class OVIUI1_API IDataControl : public POClass<IDataControl, iDynaset> {
 public:
  explicit IDataControl(IUnknown* outer);
  // Every bound window is left without DataSource first.
  ~IDataControl() override;

  static Faultp<InterObjRep>* PO_Object;
  static const POClassRow& PO_Row();
  // Publishes the database library first: the members name its classes.
  static void PO_InitObject();
  void PO_DeclareFields(SignatureRep& sig);
  // A group reference that is no "Group" fails with ObjectLoadFailed("RecordSet") and
  // binds nothing. The group is the run's own (a temporary object, saved as a null
  // reference): windows register again as they load, and a null reference keeps the
  // windows bound now.
  void PO_Read(OCLStream& s, unsigned revision);
  void PO_Write(OCLStream& s);

  // Binds a window (anything that is no window is ignored; no duplicate check: the
  // window leaves its old record set first).
  void addControl(const InterObj& window);
  // Unbinds the first entry of that window; nothing when it is not bound.
  void removeControl(const InterObj& window);
  // The bound windows' edits into the current row, then the row to the record source.
  // A DatabaseError passes through with the edited windows still marked changed; an
  // edit with no current row raises "There is no current row." and is kept.
  void imUpdateRecord();
  // Every bound window resolves its field again and shows the current row.
  void imUpdateControls();
  // -1 when a bound window holds an edit, else 0.
  long areControlsDirty();
  // Refresh, then the bound windows updated.
  void imRefreshData();
  // The "Controls" group, or Nothing before the first binding.
  InterObjRep* pdGetControls() { return controls_.get(); }

  // The Dynaset's hooks.
  int evalValidateEvent(int state) override;
  void evalReposition();
  void dataReloaded();
  void recordMoved() override { evalReposition(); }
  void recordSourceReset() override { dataReloaded(); }

  static IDataControl* Native(InterObjRep* obj) { return POClass<IDataControl, iDynaset>::Native(obj); }

 private:
  // The bound windows' store objects in binding order (a copy: walks may unbind);
  // entries of destroyed windows are dropped.
  std::vector<InterObj> boundWindows();
  // Runs the operation a Validate handler named instead (1-4, 6); others do nothing.
  void substitute(long state);
  // Neither before the first row nor past the last (an unbound set has no rows to miss).
  bool hasCurrentRow();

  Faultp<InterObjRep> controls_{nullptr, tIndirectReference};
};

inline IDataControl* DataControlOf(InterObjRep* obj) {
  return obj && !obj->isDestroyed() ? dynamic_cast<IDataControl*>(obj->ROCDataPtr(0)) : nullptr;
}

inline iDynaset* DynasetOf(InterObjRep* obj) {
  return obj && !obj->isDestroyed() ? dynamic_cast<iDynaset*>(obj->ROCDataPtr(0)) : nullptr;
}
