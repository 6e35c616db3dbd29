// The editors' modal runner.
#include "developer/executemodal.h"

#include "store/storeapp.h"
#include "winlib/applicat.h"
#include "winlib/dialog.h"

namespace {

// Undoes what ExecuteModal did before Execute, however Execute ends.
class ModalSpan {
 public:
  explicit ModalSpan(HWND dialog) {
    StoreApplication::SignalNotBusy();
    disabled_ = TApplication::DisableEnabledTopLevelWindows(dialog);
  }
  ~ModalSpan() {
    TApplication::ReEnableDisabledWindows(disabled_);
    StoreApplication::SignalBusy();
  }
  ModalSpan(const ModalSpan&) = delete;
  ModalSpan& operator=(const ModalSpan&) = delete;

 private:
  TDisabledWindows* disabled_;
};

}  // namespace

int ExecuteModal(TDialog& dialog) {
  ModalSpan span(dialog.HWindow);
  return dialog.Execute();
}
