// TLayoutDialog: the children's metrics asked for at set-up, the layout on every size.
#include "owlext/layoutdialog.h"

#include "utils/xexception.h"

// Size changes go to the layout first; everything else is the dialog's (its close and
// command entries come before the plain window's).
DEFINE_RESPONSE_TABLE1(TLayoutDialog, TDialog)
EV_WM_SIZE, END_RESPONSE_TABLE;

TLayoutDialog::TLayoutDialog(TWindow* parent, const char* resId, TModule* module) {
  TWindow::Init(parent, nullptr, module);
  InitDialog(resId);
}

TLayoutDialog::~TLayoutDialog() = default;

TWindow* TLayoutDialog::GetDlgItemMetrics(int, TLayoutMetrics&) { return nullptr; }

void TLayoutDialog::SetupWindow() {
  TDialog::SetupWindow();
  UTILS_ASSERT(HWindow);
  for (HWND h = ::GetWindow(HWindow, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
    TLayoutMetrics metrics;
    if (TWindow* w = GetDlgItemMetrics(::GetDlgCtrlID(h), metrics)) SetChildLayoutMetrics(*w, metrics);
  }
  // Each negative id names another child, so there are never more of them than children:
  // a dialog that keeps answering stops there instead of asking for ever.
  const int most = int(NumChildren());
  for (int id = -1; id >= -most; --id) {
    TLayoutMetrics metrics;
    TWindow* w = GetDlgItemMetrics(id, metrics);
    if (!w) break;
    SetChildLayoutMetrics(*w, metrics);
  }
  Layout();
}

bool TLayoutDialog::IdleAction(long idleCount) {
  if (idleCount == 0) TWindow::IdleAction(0);
  return false;
}
