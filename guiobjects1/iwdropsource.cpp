// IWDropSource: the press settings, read once at load.
#include "guiobjects1/iwdropsource.h"

#include "dragsettings.h"

int IWDropSource::m_nDragDelay = DragSetting("DragDelay", 200);
int IWDropSource::m_nDragMinDist = DragSetting("DragMinDist", 2);
