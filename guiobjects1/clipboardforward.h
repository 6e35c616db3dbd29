// ClipboardForward: a data object standing for whatever is on the clipboard at the
// moment of each request: every operation asks OleGetClipboard afresh and forwards, so
// a later change of the clipboard shows through it.
//
// Object references (the process format) are answered only while the clipboard holds
// this process's own live data object (OCL::m_xfer): once flushed or replaced by another
// program, the rendered bytes name an object whose count is gone, and reading them
// would drop it a second time.
#pragma once

#include <windows.h>
#include <ole2.h>

class ClipboardForward final : public IDataObject {
 public:
  ClipboardForward();
  ClipboardForward(const ClipboardForward&) = delete;
  ClipboardForward& operator=(const ClipboardForward&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override;
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC* format, STGMEDIUM* medium) override;
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override;
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) override;
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) override;
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override;
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override;
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override;
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override;

 private:
  ~ClipboardForward();
  // The data object to ask for format (counted), or null with the reason in hr.
  IDataObject* target(const FORMATETC* format, HRESULT& hr);

  LONG refs_ = 1;
};
