// TStopPointDialog: what the breakpoint and watchpoint editors share. Both list the stop
// points of one debugger (one description per line, the first selected), fill the fields
// from the selected one (the three flag boxes, the condition, the code to execute and the
// pass count) and apply them with "&Set", or remove it with "&Delete".
//
// Set checks everything before it changes anything: the condition and the code are read
// whole and compiled, the pass count is scanned ("" or no digits: 0; a negative count is
// refused); a failure is reported in a box, the focus goes to the offending box with its
// text selected, and the stop point stays as it was. Compiled pieces are held until the
// stop point takes them, so nothing is lost on the way.
//
// Set and Delete with nothing selected, and a selection in an empty list, only refill.
#pragma once

#include <memory>
#include <string>

#include "developer/ovdev_api.h"
#include "winlib/dialog.h"

class Debugger;
class EvalableBlock;
class EvalableExpr;
class StopPoint;
class TEdit;
class TListBox;

class OVDEV_API TStopPointDialog : public TDialog {
 public:
  // The controls of one editor's template.
  struct Ids {
    int resId;
    int list, condition, action, passCount;
    int active, deleteOnFire, disableOnFire;
    int set, remove;
    const char* listName;  // the assertion text when the list is missing
  };

  ~TStopPointDialog() override;

  void SetupWindow() override;
  LRESULT EvCommand(uint id, HWND ctl, uint notifyCode) override;

  // Refills the list from the debugger and selects line 0, then the fields.
  void FillList();
  // The fields from the selected stop point (nothing when none is selected).
  virtual void FillFields();
  // The stop point on the selected line, or null.
  StopPoint* Selected();

  Debugger& GetDebugger() const { return debugger_; }
  TListBox* List() const { return list_; }
  const Ids& ControlIds() const { return ids_; }

  // Box captions and texts of the checks.
  static const char* const kParsingError;     // "Parsing Error"
  static const char* const kIllegalExpression;  // "Illegal Expression"

 protected:
  TStopPointDialog(TWindow* parent, Debugger& debugger, const Ids& ids, TModule* module);

  // The kind's own walk: the stop point index places on, or null.
  virtual StopPoint* StopPointAt(int index) = 0;
  // Applies the checked fields to the selected stop point (Set after the checks).
  struct Fields {
    std::unique_ptr<EvalableExpr> condition;
    std::string conditionText;
    std::unique_ptr<EvalableBlock> action;
    std::string actionText;
    unsigned char flags;
    int passCount;
  };
  virtual void Apply(StopPoint& sp, Fields& fields) = 0;
  virtual void Remove(StopPoint& sp) = 0;
  // Whether the condition may be empty (a watchpoint needs one).
  virtual bool RefuseEmptyCondition(const std::string& text);

  // Reports text in a box and puts the focus on the box of id with its text selected.
  void Refuse(const char* text, const char* caption, int id);
  std::string FieldText(int id) const;

 private:
  void CmSet();
  void CmDelete();
  // Reads and checks the fields of sp into out; false (reported) when one is wrong.
  bool ReadFields(const StopPoint& sp, Fields& out);

  Debugger& debugger_;
  Ids ids_;
  TListBox* list_ = nullptr;

  TStopPointDialog(const TStopPointDialog&) = delete;
  TStopPointDialog& operator=(const TStopPointDialog&) = delete;
};
