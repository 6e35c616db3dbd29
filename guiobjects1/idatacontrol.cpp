// IDataControl: the bound windows, the Validate and Reposition events and the row
// writes of the published "RecordSet".
#include "guiobjects1/idatacontrol.h"

#include <memory>

#include "guiobjects1/dllinstance.h"
#include "guiobjects1/iwwindow.h"
#include "store/groups.h"
#include "store/poevent.h"
#include "store/storeexcept.h"

Faultp<InterObjRep>* IDataControl::PO_Object = nullptr;
const POClassRow& IDataControl::PO_Row() { return DllInstance::Row(kOviui1RecordSet); }

void IDataControl::PO_InitObject() {
  if (PO_Object && PO_Object->is()) return;
  ObjectStore::PublishObjectDLL("ovdb");
  POClass::PO_InitObject();
}

IDataControl::IDataControl(IUnknown* outer) : POClass(outer) {}

IDataControl::~IDataControl() {
  // Unbinding takes each window out of the group: walk a copy.
  for (const InterObj& w : boundWindows())
    if (IWWindow* window = IWWindow::Native(w.get())) window->pdSetDataSource(nullptr);
  controls_.clear();
}

// ---- the bound windows ----

std::vector<InterObj> IDataControl::boundWindows() {
  std::vector<InterObj> out;
  iGroup* group = iGroup::Native(controls_.get());
  if (!group) return out;
  // Entries of windows destroyed since, and anything that is no window (a damaged or
  // hand-made group), are dropped on the way: walked no more, and no longer held.
  CountedIndirectInterObjList& list = group->members();
  for (auto it = list.begin(); it != list.end();) {
    if (it->is() && !(*it)->isDestroyed() && IWWindow::Native(it->get())) {
      out.push_back(InterObj(it->get()));
      ++it;
    } else {
      it = list.erase(it);
    }
  }
  return out;
}

namespace {

bool IsWindow(InterObjRep* obj) { return IWWindow::Native(obj) != nullptr; }

}  // namespace

void IDataControl::addControl(const InterObj& window) {
  if (!IWWindow::Native(window.get())) return;
  if (!iGroup::Native(controls_.get())) {
    PrimInterObj made(iGroup::PO_GetObject(), ObjectStore::kTempModule, (tInterObjType)1);
    // Only windows can show a row: "Controls.Add" of anything else is refused at once,
    // not carried into every later walk.
    if (iGroup* group = iGroup::Native(made.get()))
      group->restrictAdd(&IsWindow, "Controls.Add: only a window can be bound to a record set.");
    controls_ = made.get();
  }
  if (iGroup* group = iGroup::Native(controls_.get())) group->add(window.get());
}

void IDataControl::removeControl(const InterObj& window) {
  iGroup* group = iGroup::Native(controls_.get());
  if (!group || !window.is()) return;
  CountedIndirectInterObjList& list = group->members();
  for (auto it = list.begin(); it != list.end(); ++it)
    if (it->get() == window.get()) {
      list.erase(it);
      return;
    }
}

long IDataControl::areControlsDirty() {
  for (const InterObj& w : boundWindows()) {
    IWWindow* window = IWWindow::Native(w.get());
    if (window && window->pdGetDataChanged()) return -1;
  }
  return 0;
}

void IDataControl::imUpdateControls() {
  // Every window is brought to the row before the first refusal (a DataField naming no
  // field) is raised.
  std::unique_ptr<XException> refusal;
  for (const InterObj& w : boundWindows()) {
    IWWindow* window = IWWindow::Native(w.get());
    if (!window) continue;
    try {
      window->dataControlSync();
    } catch (const DatabaseError& e) {
      if (!refusal) refusal.reset(e.Clone());
    }
  }
  if (refusal) refusal->Throw();
}

bool IDataControl::hasCurrentRow() { return !pdGetDatabase() || (!pdGetBOF() && !pdGetEOF()); }

void IDataControl::imRefreshData() {
  iDynaset::imRefresh();
  imUpdateControls();
}

// ---- writes ----

void IDataControl::imUpdateRecord() {
  // The windows that hand in an edit: marked changed again when the write fails, so
  // that the user can correct the edit and nothing of it is lost.
  std::vector<InterObj> edited;
  for (const InterObj& w : boundWindows()) {
    IWWindow* window = IWWindow::Native(w.get());
    if (!window || !window->pdGetDataChanged()) continue;
    // Past the ends there is no row to take the edit: it must not land in another one.
    if (!hasCurrentRow()) throw DatabaseError("There is no current row.");
    edited.push_back(w);
    window->evalUpdateDataSource();
  }
  try {
    iDynaset::imUpdateRecord();
  } catch (const DatabaseError&) {
    for (const InterObj& w : edited)
      if (IWWindow* window = IWWindow::Native(w.get())) window->pdSetDataChanged(-1);
    throw;
  }
}

// ---- hooks ----

int IDataControl::evalValidateEvent(int state) {
  long asked = state;
  long now = state;
  long save = areControlsDirty();
  PO_RaiseEvent(storeObj(), "Validate", &now, &save);
  if (now == asked) {
    // A row the database refused because another program changed it since it was read
    // can never be written as the windows hold it: leaving it drops the edit, and the
    // windows show the row read afresh (before a Delete, as the set read it: the Delete
    // is then refused in turn and shows the row afresh) until the action moves them.
    if (dropRefusedEdit(state != kValidateDelete)) {
      imUpdateControls();
      return 1;
    }
    // A row about to be deleted is not written, whatever save says: the windows show
    // the row that follows once it is gone.
    if (save && state != kValidateDelete && hasCurrentRow()) {
      imEdit();
      imUpdateRecord();
    }
    return 1;
  }
  substitute(now);
  return 0;
}

void IDataControl::substitute(long state) {
  switch (state) {
    case kValidateMoveFirst:
      iDynaset::imMoveFirst();
      break;
    case kValidateMovePrev:
      iDynaset::imMovePrev();
      break;
    case kValidateMoveNext:
      iDynaset::imMoveNext();
      break;
    case kValidateMoveLast:
      iDynaset::imMoveLast();
      break;
    case kValidateUpdateAll:
      iDynaset::imUpdate();
      break;
    default:  // adding, deleting, finding and unknown states are never substituted
      break;
  }
}

void IDataControl::evalReposition() {
  for (const InterObj& w : boundWindows()) {
    IWWindow* window = IWWindow::Native(w.get());
    if (window) window->evalUpdate();
  }
  PO_RaiseEvent(storeObj(), "Reposition");
}

void IDataControl::dataReloaded() { imUpdateControls(); }
