// ClipboardForward: forwards each request to the clipboard of the moment.
#include "clipboardforward.h"

#include "guiobjects1/clipformat.h"
#include "olecls/ocl.h"
#include "owndata.h"

// One of ours: it answers references only from our own clipboard object (target).
ClipboardForward::ClipboardForward() { OwnData::Enter(this); }
// Undoes the constructor's Enter with the same pointer, so the two calls must stay paired. The
// destructor is private, so an instance has to live on the heap and end through Release.
ClipboardForward::~ClipboardForward() { OwnData::Leave(this); }

HRESULT STDMETHODCALLTYPE ClipboardForward::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDataObject)) {
    *out = static_cast<IDataObject*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE ClipboardForward::AddRef() { return (ULONG)::InterlockedIncrement(&refs_); }

// The new count is kept in n because refs_ is gone once the object has deleted itself. The count
// starts at 1, so the creator's own Release balances the construction.
ULONG STDMETHODCALLTYPE ClipboardForward::Release() {
  LONG n = ::InterlockedDecrement(&refs_);
  if (n == 0) delete this;
  return (ULONG)n;
}

IDataObject* ClipboardForward::target(const FORMATETC* format, HRESULT& hr) {
  if (format && format->cfFormat == ProcessFormat::s_fmt.format.cfFormat) {
    // S_OK means m_xfer is still the live clipboard object. After a flush or a replacement the
    // answer is S_FALSE, and the request ends as a format not on offer.
    if (OCL::m_xfer && ::OleIsCurrentClipboard(OCL::m_xfer) == S_OK) {
      // Matches the reference that OleGetClipboard adds on the other path, so callers release
      // either result in the same way.
      OCL::m_xfer->AddRef();
      hr = S_OK;
      return OCL::m_xfer;
    }
    hr = DV_E_FORMATETC;
    return nullptr;
  }
  IDataObject* clip = nullptr;
  hr = ::OleGetClipboard(&clip);
  if (FAILED(hr) || !clip) {
    // Callers return hr as it stands when they get no object, so a success code here would claim a
    // medium that was never filled.
    if (SUCCEEDED(hr)) hr = E_FAIL;
    return nullptr;
  }
  return clip;
}

HRESULT STDMETHODCALLTYPE ClipboardForward::GetData(FORMATETC* format, STGMEDIUM* medium) {
  HRESULT hr;
  IDataObject* to = target(format, hr);
  if (!to) return hr;
  hr = to->GetData(format, medium);
  to->Release();
  return hr;
}

HRESULT STDMETHODCALLTYPE ClipboardForward::GetDataHere(FORMATETC* format, STGMEDIUM* medium) {
  HRESULT hr;
  IDataObject* to = target(format, hr);
  if (!to) return hr;
  hr = to->GetDataHere(format, medium);
  to->Release();
  return hr;
}

HRESULT STDMETHODCALLTYPE ClipboardForward::QueryGetData(FORMATETC* format) {
  HRESULT hr;
  IDataObject* to = target(format, hr);
  if (!to) return hr;
  hr = to->QueryGetData(format);
  to->Release();
  return hr;
}

HRESULT STDMETHODCALLTYPE ClipboardForward::GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) {
  // The IDataObject contract wants ptd cleared even when the call fails, so that the caller does
  // not follow a stray pointer.
  if (out) out->ptd = nullptr;
  return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE ClipboardForward::SetData(FORMATETC*, STGMEDIUM*, BOOL) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE ClipboardForward::EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  HRESULT hr;
  // No single format is asked for, so the null skips the process-format test and leads straight to
  // OleGetClipboard.
  IDataObject* to = target(nullptr, hr);
  if (!to) return hr;
  hr = to->EnumFormatEtc(direction, out);
  to->Release();
  return hr;
}

HRESULT STDMETHODCALLTYPE ClipboardForward::DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) {
  return OLE_E_ADVISENOTSUPPORTED;
}
HRESULT STDMETHODCALLTYPE ClipboardForward::DUnadvise(DWORD) { return OLE_E_ADVISENOTSUPPORTED; }
HRESULT STDMETHODCALLTYPE ClipboardForward::EnumDAdvise(IEnumSTATDATA**) { return OLE_E_ADVISENOTSUPPORTED; }
