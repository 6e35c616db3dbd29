// A task-allocator spy that counts allocations and frees, for the OLE tests' leak
// checks: register it with CoRegisterMallocSpy, run, then compare the counts (spied
// frees only) and revoke it.
#pragma once

#include <windows.h>
#include <objidl.h>

// Counts the task allocator's allocations and frees.
class CountingSpy : public IMallocSpy {
 public:
  LONG allocs = 0, frees = 0;
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IMallocSpy) {
      *out = this;
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP_(SIZE_T) PreAlloc(SIZE_T n) override { return n; }
  STDMETHODIMP_(void*) PostAlloc(void* p) override {
    if (p) ++allocs;
    return p;
  }
  STDMETHODIMP_(void*) PreFree(void* p, BOOL spyed) override {
    if (p && spyed) ++frees;
    return p;
  }
  STDMETHODIMP_(void) PostFree(BOOL) override {}
  STDMETHODIMP_(SIZE_T) PreRealloc(void* p, SIZE_T n, void** out, BOOL) override {
    *out = p;
    return n;
  }
  STDMETHODIMP_(void*) PostRealloc(void* p, BOOL) override { return p; }
  STDMETHODIMP_(void*) PreGetSize(void* p, BOOL) override { return p; }
  STDMETHODIMP_(SIZE_T) PostGetSize(SIZE_T n, BOOL) override { return n; }
  STDMETHODIMP_(void*) PreDidAlloc(void* p, BOOL) override { return p; }
  STDMETHODIMP_(int) PostDidAlloc(void*, BOOL, int actual) override { return actual; }
  STDMETHODIMP_(void) PreHeapMinimize() override {}
  STDMETHODIMP_(void) PostHeapMinimize() override {}
};
