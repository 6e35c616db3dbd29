// TWatchpointDialog: the "Watchpoint editor" (template 1750 of ovdev): the debugger's
// watchpoints with their flags, pass count, condition and code to execute, and the scope
// each watches ("Global", or the procedure named beside "Procedure:").
//
// Set changes the watchpoint in place; a watchpoint needs a condition, so an empty one
// is refused ("Empty Expression"). The scope is shown, never changed by Set; the two
// scope buttons only hide or show the procedure box.
#pragma once

#include "developer/stoppointdialog.h"

class OVDEV_API TWatchpointDialog : public TStopPointDialog {
 public:
  enum {
    ResId = 1750,
    IdList = 1751,
    IdCondition = 1752,
    IdAction = 1753,
    IdPassCount = 1754,
    IdActive = 1755,
    IdDeleteOnFire = 1756,
    IdDisableOnFire = 1757,
    IdSet = 1758,
    IdScope = 1759,
    IdGlobal = 1765,
    IdProcedure = 1766,
    IdDelete = 1767,
    IdProcName = 1768,
  };
  static const char* const kEmptyExpression;  // "Empty Expression"

  // module null: ovdev's own.
  TWatchpointDialog(TWindow* parent, Debugger& debugger, TModule* module = nullptr);

  void SetupWindow() override;
  LRESULT EvCommand(uint id, HWND ctl, uint notifyCode) override;
  void FillFields() override;

 protected:
  StopPoint* StopPointAt(int index) override;
  void Apply(StopPoint& sp, Fields& fields) override;
  void Remove(StopPoint& sp) override;
  bool RefuseEmptyCondition(const std::string& text) override;

 private:
  void ShowProcName(bool on);
  TEdit* procName_ = nullptr;
};
