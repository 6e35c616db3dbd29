// The OLE container's client site and advise sink: small counted COM objects of their
// own that forward to the control while it lives. They do not count the control: a
// server that keeps one after the control went gets E_UNEXPECTED (or nothing).
#pragma once

#include <windows.h>
#include <ole2.h>

#include "guiobjects2/iwolecntr.h"

// Counting and orphaning shared by both.
template <class I>
class OleCntrPart : public I {
 public:
  explicit OleCntrPart(IWOleCntr* owner) : owner_(owner) {}
  virtual ~OleCntrPart() = default;
  void Orphan() { owner_ = nullptr; }
  ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&refs_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    LONG n = InterlockedDecrement(&refs_);
    if (n == 0) delete this;
    return ULONG(n);
  }

 protected:
  IWOleCntr* owner_;
  LONG refs_ = 1;
};

class IWOleCntr::ClientSite final : public OleCntrPart<IOleClientSite> {
 public:
  using OleCntrPart::OleCntrPart;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  HRESULT STDMETHODCALLTYPE SaveObject() override { return owner_ ? owner_->SaveObject() : E_UNEXPECTED; }
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD assign, DWORD which, IMoniker** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    return owner_ ? owner_->GetMoniker(assign, which, out) : E_UNEXPECTED;
  }
  HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL show) override {
    return owner_ ? owner_->OnShowWindow(show) : E_UNEXPECTED;
  }
  HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }
};

class IWOleCntr::AdviseSink final : public OleCntrPart<IAdviseSink> {
 public:
  using OleCntrPart::OleCntrPart;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  void STDMETHODCALLTYPE OnDataChange(FORMATETC*, STGMEDIUM*) override {}
  void STDMETHODCALLTYPE OnViewChange(DWORD aspect, LONG index) override {
    if (owner_) owner_->OnViewChange(aspect, index);
  }
  void STDMETHODCALLTYPE OnRename(IMoniker*) override {}
  void STDMETHODCALLTYPE OnSave() override {}
  void STDMETHODCALLTYPE OnClose() override {
    if (owner_) owner_->OnClose();
  }
};
