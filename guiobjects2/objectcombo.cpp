// TObjectCombo: the object list's defaults on a combo box, and its re-creation.
#include "guiobjects2/objectcombo.h"

// Init's 0x100 is CBS_SORT here, matching the default style Sorted.
TObjectCombo::TObjectCombo(TWindow* parent, int id, int x, int y, int w, int h, TModule* module)
    : TComboBox(parent, id, x, y, w, h, CBS_DROPDOWNLIST, 0, module) {
  Init();
}

TObjectCombo::TObjectCombo(TWindow* parent, int resourceId, TModule* module)
    : TComboBox(parent, resourceId, 0, module) {
  Init();
}

void TObjectCombo::RecreateWindow() {
  RECT dropped;
  int height = 0;
  if (SendMessage(CB_GETDROPPEDCONTROLRECT, 0, LPARAM(&dropped))) height = dropped.bottom - dropped.top;
  RemakeWindow(height);
}
