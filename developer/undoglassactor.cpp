// The undo items of the glass's geometric actions (see undoglassactor.h).
#include "developer/undoglassactor.h"

bool PurgingGlass(const ObjectUndoInfo& item, const TGlass* glass) {
  return item.manager() && glass && item.manager()->purgeContext() == glass;
}
