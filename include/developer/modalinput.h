// TModalInput: the editors' one-line name prompt, the window library's input dialog over
// a caller's text of at most 63 characters. Typing stops at 63; the text is copied back
// on OK only. Run it through ExecuteModal. An empty text on OK still answers IDOK: the
// callers refuse an empty name themselves.
#pragma once

#include "developer/ovdev_api.h"
#include "winlib/dialog.h"

class OVDEV_API TModalInput : public TInputDialog {
 public:
  enum { kMaxText = 63, kTextSize = kMaxText + 1 };
  // text: the caller's text, shown at start and replaced on OK; it must outlive the
  // dialog.
  TModalInput(TWindow* parent, const char* title, const char* prompt, char (&text)[kTextSize]);
};
