// XferSource: a forwarding data source over another data object.
#include "xfersource.h"

#include "olecls/ocl.h"

namespace {

// Enumerates source's formats in direction into list; a failure is logged.
void FillFwds(IDataObject* source, DWORD direction, IWXferables& list) {
  IEnumFORMATETC* e = nullptr;
  HRESULT hr = source->EnumFormatEtc(direction, &e);
  if (hr == S_OK && e)
    list.InitFwds(e, source);
  else if (FAILED(hr) && hr != E_NOTIMPL)
    OleResult::Check(hr, "EnumFormatEtc");
  if (e) e->Release();
}

}  // namespace

XferSource::XferSource(IDataObject* source) : IWXferObj(nullptr) {
  if (!source) return;
  (fwd_ = source)->AddRef();
  FillFwds(source, DATADIR_GET, getables_);
  FillFwds(source, DATADIR_SET, setables_);
}
