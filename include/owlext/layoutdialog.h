// TLayoutDialog: a dialog whose controls are placed by layout metrics instead of their
// template positions. At set-up the dialog asks GetDlgItemMetrics for each child's control
// id, then for the ids -1, -2, ... (windows without an id of their own) until it answers
// none, and lays the children out; they are laid out again at every size change.
#pragma once

#include "owlext/ovgui2_api.h"
#include "winlib/dialog.h"
#include "winlib/layoutwindow.h"

class OVGUI2_API TLayoutDialog : public TLayoutWindow, public TDialog {
 public:
  TLayoutDialog(TWindow* parent, const char* resId, TModule* module = nullptr);
  TLayoutDialog(TWindow* parent, int resId, TModule* module = nullptr)
      : TLayoutDialog(parent, MAKEINTRESOURCEA(resId), module) {}
  ~TLayoutDialog() override;

  void SetupWindow() override;
  // The first idle call (count 0) goes to every child; asks for no more idle time.
  bool IdleAction(long idleCount) override;

  // Fills metrics for the control with id (or for the window a negative id stands for)
  // and answers the child they apply to; null: none. The default answers none.
  virtual TWindow* GetDlgItemMetrics(int id, TLayoutMetrics& metrics);

  void EvSize(uint sizeType, TSize& size) { TLayoutWindow::EvSize(sizeType, size); }

  DECLARE_RESPONSE_TABLE(TLayoutDialog);
};
