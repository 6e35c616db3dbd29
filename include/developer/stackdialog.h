// TStackDialog: the execution history (template 1800 of ovdev), a child dialog that lives
// in a frame captioned "Execution History". One line per active frame of the interpreter,
// the innermost first: "#", its index, a blank and the frame's line with its arguments;
// the frame the debugger looks at is selected. Selecting another line moves the debugger
// up or down the stack by the difference while it is suspended in a procedure or
// function; otherwise the run is over and the list is emptied.
//
// There is one at a time: the code editor window makes it (TCodeEdit::ShowHistory) and
// keeps it in its class-wide pointer, which this destructor resets.
#pragma once

#include "developer/ovdev_api.h"
#include "owlext/layoutdialog.h"

class Debugger;
class TListBox;

class OVDEV_API TStackDialog : public TLayoutDialog {
 public:
  enum { ResId = 1800, IdList = 1801 };
  static const char* const kFrameCaption;  // "Execution History"

  // reserved: not read. debugger may be null (the list stays empty); module null: ovdev's.
  TStackDialog(TWindow* parent, int reserved, Debugger* debugger, TModule* module = nullptr);
  ~TStackDialog() override;

  void SetupWindow() override;
  bool PreProcessMsg(MSG& msg) override;
  TWindow* GetDlgItemMetrics(int id, TLayoutMetrics& metrics) override;

  // Fills the list again from the interpreter's stack.
  void Refresh();
  // Empties the list (the run is over).
  void Clear();
  void EvListSelChange();

  Debugger* GetDebugger() const { return debugger_; }
  void SetDebugger(Debugger* debugger) { debugger_ = debugger; }
  TListBox* List() const { return list_; }
  // The index of the debugger's frame in the list (-1: none) and the lines listed.
  int CurrentIndex() const { return current_; }
  int Frames() const { return frames_; }

 private:
  Debugger* debugger_;
  TListBox* list_ = nullptr;
  int current_ = -1;
  int frames_ = 0;

  DECLARE_RESPONSE_TABLE(TStackDialog);
};
