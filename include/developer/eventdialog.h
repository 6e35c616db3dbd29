// TEventDialog: "Event Definitions" (template 1900 of ovdev): the events an object
// declares, its own first, then those it inherits, one declaration a line ("Name(args)",
// with " As " and the type for an event that gives a value). "Edit" ends the dialog with
// OK and the chosen event's name; "Delete" removes the chosen event from the object and
// ends the dialog as cancelled once the object has no event of its own left. Both are
// disabled for an object that cannot take members.
//
// Changed() says whether the dialog changed the object's definitions (a Delete), so that
// the caller can refresh what shows them. Run it through ExecuteModal.
#pragma once

#include <string>
#include <vector>

#include "developer/ovdev_api.h"
#include "owlext/layoutdialog.h"

class EventDef;
class InterObjRep;
class TListBox;

class OVDEV_API TEventDialog : public TLayoutDialog {
 public:
  enum { ResId = 1900, IdList = 1901, IdEdit = IDOK, IdDelete = 1902 };

  // obj: the object whose events are listed (not counted: it must outlive the dialog).
  // module null: ovdev's own.
  TEventDialog(TWindow* parent, InterObjRep* obj, TModule* module = nullptr);
  ~TEventDialog() override;

  void SetupWindow() override;
  // Refills the list and selects the first line.
  void FillList();
  void EvListSelChange();
  void CmDelete();

  // The event chosen (its name; "" when none).
  const std::string& EventName() const { return name_; }
  bool Changed() const { return changed_; }
  void SetChanged(bool changed) { changed_ = changed; }
  TListBox* List() const { return list_; }

  // Whether members can be added to obj at all: not to a published class's prototype,
  // a clone or a destroyed object.
  static bool AcceptsMembers(const InterObjRep& obj);
  // One line of the list for an event definition: "Name(args)" and " As <type>".
  static std::string Declaration(const EventDef& def);
  // The name of the type the event's handlers answer; "" when they answer none.
  static std::string ResultType(const EventDef& def);

 private:
  void Remember(int index);

  InterObjRep* obj_;
  std::string name_;
  std::vector<std::string> names_;  // the event on each line
  TListBox* list_ = nullptr;
  bool changed_ = false;

  DECLARE_RESPONSE_TABLE(TEventDialog);
};
