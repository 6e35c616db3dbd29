// XferSource: the data source of a transfer-data object (IWXferData). It offers what
// the object it forwards to offers and accepts what that object accepts, one forwarding
// entry per format, and keeps entries of its own (held data a drag is filled with)
// beside them. Counted like every IWXferObj; the owner holds one reference.
#pragma once

#include <windows.h>
#include <ole2.h>

#include "guiobjects1/iwxferobj.h"

class XferSource : public IWXferObj {
 public:
  // Forwards to source (counted; null: empty lists). Failing enumerations are logged
  // and leave that list empty.
  explicit XferSource(IDataObject* source);

  IWXferables& Offered() { return getables_; }
  IWXferables& Accepted() { return setables_; }
  // The object the forwarding entries forward to (not counted for the caller).
  IDataObject* Forward() { return fwd_; }

 protected:
  ~XferSource() override = default;
};
