// ExecuteModal: how the developer tools run a modal dialog while the interpreter and the
// store's busy signal are live. The busy signal is off while the user answers, and the
// thread's other enabled top-level windows are disabled for the run; afterwards exactly
// those are enabled again and the busy signal is back on, also when Execute throws (the
// exception goes on to the caller). Works with or without an application object.
#pragma once

#include "developer/ovdev_api.h"

class TDialog;

// Answers the dialog's Execute result (IDOK, IDCANCEL, ...).
OVDEV_API int ExecuteModal(TDialog& dialog);
