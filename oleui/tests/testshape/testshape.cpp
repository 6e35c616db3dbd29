// An embeddable in-process OLE server for the container tests: an object that draws an
// ellipse in its colour on white, keeps its colour and extent in its storage, renders
// itself as a metafile picture, an enhanced metafile or a DIB, and leaves its verbs,
// user types, status bits and formats to the registry entries DllRegisterServer writes.
// It also loads and saves a small file type of its own (so links to such files can be
// made and bound), and activates in place: a child window in the container's, a menu
// merged into the container's, a request for tool space and an accelerator.
#include "testshape.h"

#include <ole2.h>
#include <olectl.h>
#include <shlobj.h>

#include <cstring>
#include <string>

#include "serverkit.h"

using namespace testshape;

namespace {

// DllCanUnloadNow answers yes when both are zero: g_objects counts living shapes, and g_locks is
// handed to the class factory.
LONG g_objects = 0, g_locks = 0;
HINSTANCE g_instance = nullptr;

// The in-place window's class, registered while such windows exist (so the DLL can be
// unloaded with no class left pointing into it).
constexpr const wchar_t* kWindowClass = L"OrvanelTestShapeInPlace";
// Counts the holders of the window class, in-place and open windows of every shape together.
LONG g_windows = 0;
LRESULT CALLBACK shapeWindowProc(HWND, UINT, WPARAM, LPARAM);

// The first holder registers the class and later ones only count. A failed registration takes the
// count back, so releaseWindowClass must be called once for each true answer and not after a false
// one.
bool retainWindowClass() {
  if (g_windows++ > 0) return true;
  WNDCLASSW wc = {};
  wc.lpfnWndProc = shapeWindowProc;
  wc.hInstance = g_instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = kWindowClass;
  if (RegisterClassW(&wc)) return true;
  --g_windows;
  return false;
}

void releaseWindowClass() {
  if (--g_windows == 0) UnregisterClassW(kWindowClass, g_instance);
}

// Reads or writes a whole Contents record of a shape file. Reading answers
// STG_E_FILENOTFOUND for a missing file and STG_E_READFAULT for one that is no shape.
HRESULT readShapeFile(const wchar_t* name, Contents& c) {
  // Other readers may have the file open at the same time, but a writer may not. Failures other
  // than a missing file or path, such as a sharing conflict, are answered as STG_E_ACCESSDENIED.
  HANDLE h = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD e = GetLastError();
    return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND ? STG_E_FILENOTFOUND : STG_E_ACCESSDENIED;
  }
  DWORD n = 0;
  // A file shorter than one record fails the length test, and bytes after the record are ignored.
  // On failure c may already hold partial data, so callers read into a local record and apply it
  // only on success.
  BOOL ok = ReadFile(h, &c, sizeof c, &n, nullptr);
  CloseHandle(h);
  return ok && n == sizeof c && c.magic == kMagic ? S_OK : STG_E_READFAULT;
}

bool writeShapeFile(const wchar_t* name, const Contents& c) {
  // CREATE_ALWAYS empties an existing file before the write, and the share mode of 0 keeps others
  // out until the handle is closed.
  HANDLE h = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD n = 0;
  BOOL ok = WriteFile(h, &c, sizeof c, &n, nullptr);
  CloseHandle(h);
  return ok && n == sizeof c;
}

// One line in the save log, when a test asked for one.
void logSave() {
  char path[MAX_PATH];
  // Zero means there is no path to log to. A result of the buffer size or more means the path did
  // not fit, so path must not be used.
  DWORD n = GetEnvironmentVariableA(kSaveLogVariable, path, sizeof path);
  if (n == 0 || n >= sizeof path) return;
  // With FILE_APPEND_DATA alone, each write goes to the end of the file, so earlier lines stay.
  // OPEN_ALWAYS creates the log on first use.
  HANDLE h = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  DWORD wrote = 0;
  WriteFile(h, "Save\r\n", 6, &wrote, nullptr);
  CloseHandle(h);
}

// Serves screen, metafile and bitmap contexts alike, so every rendering shows the same picture.
// The white fill covers the whole rectangle first, which leaves the corners outside the ellipse
// white.
void drawShape(HDC dc, const RECT& r, COLORREF color) {
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  FillRect(dc, &r, white);
  DeleteObject(white);
  HBRUSH fill = CreateSolidBrush(color);
  HGDIOBJ oldBrush = SelectObject(dc, fill);
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
  // Ellipse leaves out the right and bottom edges of its rectangle and there is no outline to make
  // up for it, so one unit is added to each.
  Ellipse(dc, r.left, r.top, r.right + 1, r.bottom + 1);
  // The old objects are selected back first, because a brush must not be deleted while a device
  // context still has it selected.
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(fill);
}

class Shape : public IOleObject,
              public IDataObject,
              public IViewObject2,
              public IPersistStorage,
              public IOleCache,
              public IPersistFile,
              public IOleLink,
              public IOleInPlaceObject,
              public IOleInPlaceActiveObject,
              public IDispatch {
 public:
  Shape() { InterlockedIncrement(&g_objects); }
  virtual ~Shape() {
    // The site may take and drop references while it is told of the deactivation.
    refs_ = 1 << 20;
    // The windows go before the site and the advise holders are released, because closing them
    // still calls OnShowWindow, SendOnClose and OnInPlaceDeactivate.
    closeOpenWindow();
    InPlaceDeactivate();
    SetClientSite(nullptr);
    if (source_) source_->Release();
    CoTaskMemFree(file_);
    if (stg_) stg_->Release();
    if (moniker_) moniker_->Release();
    if (oleAdvise_) oleAdvise_->Release();
    if (dataAdvise_) dataAdvise_->Release();
    if (viewSink_) viewSink_->Release();
    InterlockedDecrement(&g_objects);
  }

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    // Each interface is a separate base with its own vtable, so the pointer has to be cast to the
    // exact base that was asked for. IUnknown goes through IOleObject every time, which gives the
    // object one COM identity. IOleWindow has two possible bases here, and the IOleInPlaceObject
    // one is used.
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IOleObject)
      *out = static_cast<IOleObject*>(this);
    else if (iid == IID_IDataObject)
      *out = static_cast<IDataObject*>(this);
    else if (iid == IID_IViewObject || iid == IID_IViewObject2)
      *out = static_cast<IViewObject2*>(this);
    else if (iid == IID_IPersist || iid == IID_IPersistStorage)
      *out = static_cast<IPersistStorage*>(this);
    else if (iid == IID_IOleCache)
      *out = static_cast<IOleCache*>(this);
    else if (iid == IID_IPersistFile)
      *out = static_cast<IPersistFile*>(this);
    else if (iid == IID_IOleLink && ((file_ && !stg_) || source_))
      // Only the object of a file (until it is kept in a storage: then it is embedded),
      // or one that is told its source, is a link.
      *out = static_cast<IOleLink*>(this);
    else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceObject)
      *out = static_cast<IOleInPlaceObject*>(this);
    else if (iid == IID_IOleInPlaceActiveObject)
      *out = static_cast<IOleInPlaceActiveObject*>(this);
    else if (iid == IID_IDispatch)
      *out = static_cast<IDispatch*>(this);
    else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ULONG(InterlockedIncrement(&refs_)); }
  STDMETHODIMP_(ULONG) Release() override {
    // The count is kept in a local because the object, refs_ included, is gone after delete.
    LONG n = InterlockedDecrement(&refs_);
    if (n == 0) delete this;
    return ULONG(n);
  }

  // IOleObject
  STDMETHODIMP SetClientSite(IOleClientSite* site) override {
    // The new reference is taken before the old one is dropped, so passing the current site again
    // cannot destroy it in between. Null detaches the site. SetMoniker, SetSourceMoniker,
    // SetAdvise and hold keep the same order.
    if (site) site->AddRef();
    if (site_) site_->Release();
    site_ = site;
    return S_OK;
  }
  STDMETHODIMP GetClientSite(IOleClientSite** out) override {
    if (!out) return E_POINTER;
    *out = site_;
    if (site_) site_->AddRef();
    return S_OK;
  }
  STDMETHODIMP SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
  STDMETHODIMP Close(DWORD) override {
    closeOpenWindow();
    InPlaceDeactivate();
    if (oleAdvise_) oleAdvise_->SendOnClose();
    return S_OK;
  }
  STDMETHODIMP SetMoniker(DWORD which, IMoniker* mk) override {
    // Only the full moniker is kept; container and relative monikers are accepted and ignored.
    if (which != OLEWHICHMK_OBJFULL) return S_OK;
    if (mk) mk->AddRef();
    if (moniker_) moniker_->Release();
    moniker_ = mk;
    return S_OK;
  }
  STDMETHODIMP GetMoniker(DWORD assign, DWORD which, IMoniker** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // A moniker given through SetMoniker wins for the full name. Other requests go to the site,
    // and without a site there is no answer.
    if (moniker_ && which == OLEWHICHMK_OBJFULL) {
      moniker_->AddRef();
      *out = moniker_;
      return S_OK;
    }
    return site_ ? site_->GetMoniker(assign, which, out) : E_UNEXPECTED;
  }
  STDMETHODIMP InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
  // The primary verb, Show and the activation verbs activate in place where the site
  // allows it; Open and a site that does not just show the object.
  STDMETHODIMP DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND, LPCRECT) override {
    // A site passed with the verb replaces the stored one before anything is shown, since the code
    // below works through site_.
    if (site && site != site_) SetClientSite(site);
    switch (verb) {
      case OLEIVERB_PRIMARY:
      case OLEIVERB_SHOW:
      case OLEIVERB_UIACTIVATE:
      case OLEIVERB_INPLACEACTIVATE: {
        // INPLACEACTIVATE stops at the bare window; the other three also ask for menu, tools and
        // accelerators.
        HRESULT hr = activateInPlace(verb != OLEIVERB_INPLACEACTIVATE);
        if (hr == S_OK) return S_OK;
        // The two explicit activation verbs report the failure, because the caller asked for that
        // state and nothing else. Primary and Show fall back to ShowObject and succeed.
        if (verb == OLEIVERB_UIACTIVATE || verb == OLEIVERB_INPLACEACTIVATE) return hr;
        if (site_) site_->ShowObject();
        return S_OK;
      }
      // Verb 1 is the "&Open" entry that DllRegisterServer writes, so it behaves like
      // OLEIVERB_OPEN.
      case 1:
      case OLEIVERB_OPEN:
        if (site_) site_->ShowObject();
        return openInWindow();
      case OLEIVERB_HIDE:
        InPlaceDeactivate();
        return S_OK;
      default:
        // An unknown negative verb is an error. An unknown positive one gives
        // OLEOBJ_S_INVALIDVERB, which is a success code, so callers testing with FAILED will not
        // notice it.
        return verb < 0 ? E_NOTIMPL : OLEOBJ_S_INVALIDVERB;
    }
  }
  // The registry's verbs, enumerated here: the platform's verb menu does not go to the
  // registry when told OLE_S_USEREG.
  STDMETHODIMP EnumVerbs(IEnumOLEVERB** out) override { return OleRegEnumVerbs(kClsid, out); }
  // A link reads its source again.
  STDMETHODIMP Update() override { return isLink() ? Update(static_cast<IBindCtx*>(nullptr)) : S_OK; }
  STDMETHODIMP IsUpToDate() override { return S_OK; }
  STDMETHODIMP GetUserClassID(CLSID* out) override {
    if (!out) return E_POINTER;
    *out = kClsid;
    return S_OK;
  }
  // The full name is left to the registry (OLE_S_USEREG), which callers must resolve;
  // the short name and the application's are read here, because the platform's verb
  // menu prints "(null)" when told to use the registry.
  STDMETHODIMP GetUserType(DWORD form, LPOLESTR* out) override {
    if (form == USERCLASSTYPE_FULL) return OLE_S_USEREG;
    return OleRegGetUserType(kClsid, form, out);
  }
  // Stores the size in HIMETRIC units and marks the object dirty. The size goes into Contents and
  // into the metafile renderings, while the DIB stays at 128 x 64.
  STDMETHODIMP SetExtent(DWORD aspect, SIZEL* size) override {
    if (aspect != DVASPECT_CONTENT) return E_FAIL;
    if (!size) return E_POINTER;
    extent_ = *size;
    dirty_ = true;
    return S_OK;
  }
  STDMETHODIMP GetExtent(DWORD aspect, SIZEL* out) override {
    if (!out) return E_POINTER;
    if (aspect != DVASPECT_CONTENT) return E_FAIL;
    *out = extent_;
    return S_OK;
  }
  STDMETHODIMP Advise(IAdviseSink* sink, DWORD* conn) override {
    // The holder is created by the first connection. The other methods therefore treat a null
    // oleAdvise_ as having no connections, and DAdvise does the same with dataAdvise_.
    if (!oleAdvise_ && FAILED(CreateOleAdviseHolder(&oleAdvise_))) return E_OUTOFMEMORY;
    return oleAdvise_->Advise(sink, conn);
  }
  STDMETHODIMP Unadvise(DWORD conn) override {
    return oleAdvise_ ? oleAdvise_->Unadvise(conn) : OLE_E_NOCONNECTION;
  }
  STDMETHODIMP EnumAdvise(IEnumSTATDATA** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    return oleAdvise_ ? oleAdvise_->EnumAdvise(out) : S_OK;
  }
  STDMETHODIMP GetMiscStatus(DWORD, DWORD*) override { return OLE_S_USEREG; }
  STDMETHODIMP SetColorScheme(LOGPALETTE*) override { return S_OK; }

  // IDataObject
  STDMETHODIMP GetData(FORMATETC* fmt, STGMEDIUM* med) override {
    if (!fmt || !med) return E_POINTER;
    // QueryGetData refuses wrong aspects, media and formats first. The branches below can rely on
    // that, and whatever is left after them must be CF_DIB.
    HRESULT hr = QueryGetData(fmt);
    if (hr != S_OK) return hr;
    RECT r = {0, 0, 128, 64};
    // Null means that the receiver frees the medium itself through ReleaseStgMedium.
    med->pUnkForRelease = nullptr;
    if (fmt->cfFormat == embedSource()) return DATA_E_FORMATETC;  // GetDataHere writes it
    if (fmt->cfFormat == linkSource()) return linkSourceData(med);
    if (fmt->cfFormat == CF_TEXT) {
      std::string name = colorName(color_);
      // One byte more than the name, for the terminating null that readers of CF_TEXT expect.
      HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, name.size() + 1);
      if (!mem) return E_OUTOFMEMORY;
      memcpy(GlobalLock(mem), name.c_str(), name.size() + 1);
      GlobalUnlock(mem);
      med->tymed = TYMED_HGLOBAL;
      med->hGlobal = mem;
      return S_OK;
    }
    if (fmt->cfFormat == CF_ENHMETAFILE) {
      // The frame is given in hundredths of a millimetre, the same unit as extent_, so no
      // conversion is needed.
      RECT frame = {0, 0, extent_.cx, extent_.cy};
      HDC dc = CreateEnhMetaFileW(nullptr, nullptr, &frame, nullptr);
      if (!dc) return E_OUTOFMEMORY;
      drawShape(dc, r, color_);
      med->tymed = TYMED_ENHMF;
      med->hEnhMetaFile = CloseEnhMetaFile(dc);
      return med->hEnhMetaFile ? S_OK : E_OUTOFMEMORY;
    }
    if (fmt->cfFormat == CF_METAFILEPICT) {
      HDC dc = CreateMetaFileW(nullptr);
      if (!dc) return E_OUTOFMEMORY;
      // The window maps the 128 x 64 drawing to logical units. With MM_ANISOTROPIC below, the
      // player picks the viewport and so stretches the picture to any size.
      SetWindowOrgEx(dc, 0, 0, nullptr);
      SetWindowExtEx(dc, r.right, r.bottom, nullptr);
      drawShape(dc, r, color_);
      HMETAFILE mf = CloseMetaFile(dc);
      HGLOBAL mem = GlobalAlloc(GHND | GMEM_SHARE, sizeof(METAFILEPICT));
      // The two handles are created independently, so either one may be the one that exists and
      // has to be freed.
      if (!mf || !mem) {
        if (mf) DeleteMetaFile(mf);
        if (mem) GlobalFree(mem);
        return E_OUTOFMEMORY;
      }
      auto* pict = static_cast<METAFILEPICT*>(GlobalLock(mem));
      pict->mm = MM_ANISOTROPIC;
      // In this mapping mode the extents are a suggested size in HIMETRIC, which is how the
      // container learns the natural size.
      pict->xExt = extent_.cx;
      pict->yExt = extent_.cy;
      pict->hMF = mf;
      GlobalUnlock(mem);
      med->tymed = TYMED_MFPICT;
      med->hMetaFilePict = mem;
      return S_OK;
    }
    // CF_DIB: a 24-bit bottom-up DIB of the shape at 128 x 64.
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = r.right;
    bi.bmiHeader.biHeight = r.bottom;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bm = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bm) {
      DeleteDC(dc);
      return E_OUTOFMEMORY;
    }
    HGDIOBJ old = SelectObject(dc, bm);
    drawShape(dc, r, color_);
    // GDI may batch drawing calls. The flush makes sure the ellipse has reached the bitmap's
    // memory before the bits are copied.
    GdiFlush();
    SelectObject(dc, old);
    DeleteDC(dc);
    // DIB rows are padded to a multiple of four bytes. Here 128 * 3 + 3 = 387 rounds down to 384,
    // and 64 rows make 24576 bytes.
    const DWORD stride = ((DWORD(r.right) * 3 + 3) & ~3u), bytes = stride * DWORD(r.bottom);
    HGLOBAL mem = GlobalAlloc(GHND | GMEM_SHARE, sizeof(BITMAPINFOHEADER) + bytes);
    if (!mem) {
      DeleteObject(bm);
      return E_OUTOFMEMORY;
    }
    auto* p = static_cast<BYTE*>(GlobalLock(mem));
    bi.bmiHeader.biSizeImage = bytes;
    // A packed DIB is the header directly followed by the bits; at 24 bits per pixel there is no
    // colour table in between.
    memcpy(p, &bi.bmiHeader, sizeof(BITMAPINFOHEADER));
    memcpy(p + sizeof(BITMAPINFOHEADER), bits, bytes);
    GlobalUnlock(mem);
    DeleteObject(bm);
    med->tymed = TYMED_HGLOBAL;
    med->hGlobal = mem;
    return S_OK;
  }
  // "Embed Source": the shape saved into the caller's storage.
  STDMETHODIMP GetDataHere(FORMATETC* fmt, STGMEDIUM* med) override {
    if (!fmt || !med) return E_POINTER;
    if (fmt->cfFormat != embedSource() || isLink()) return E_NOTIMPL;
    if (med->tymed != TYMED_ISTORAGE || !med->pstg) return DV_E_TYMED;
    // The class id is written as well as the contents, so that the storage can later be loaded as
    // an object of this class. Save does not clear dirty_, so handing out a copy leaves the
    // object's own state as it was.
    HRESULT hr = WriteClassStg(med->pstg, kClsid);
    if (SUCCEEDED(hr)) hr = Save(med->pstg, FALSE);
    return hr;
  }
  // The tymed field is a set of bits, so a caller may offer several media and passes when the
  // right one is among them.
  STDMETHODIMP QueryGetData(FORMATETC* fmt) override {
    if (!fmt) return E_POINTER;
    if (fmt->dwAspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    if (fmt->cfFormat == CF_ENHMETAFILE) return (fmt->tymed & TYMED_ENHMF) ? S_OK : DV_E_TYMED;
    if (fmt->cfFormat == CF_METAFILEPICT) return (fmt->tymed & TYMED_MFPICT) ? S_OK : DV_E_TYMED;
    if (fmt->cfFormat == CF_DIB || fmt->cfFormat == CF_TEXT)
      return (fmt->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_TYMED;
    // A link offers its source, an embedding itself.
    if (fmt->cfFormat == embedSource() && !isLink()) return (fmt->tymed & TYMED_ISTORAGE) ? S_OK : DV_E_TYMED;
    if (fmt->cfFormat == linkSource() && isLink()) return (fmt->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_TYMED;
    return DV_E_FORMATETC;
  }
  STDMETHODIMP GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    // Tells the caller that the target device makes no difference to the rendering.
    if (out) out->ptd = nullptr;
    return DATA_S_SAMEFORMATETC;
  }
  // IDataObject's and IOleCache's: only a colour's name as text is taken; the medium
  // becomes the shape's (and is freed) only when the text was taken.
  STDMETHODIMP SetData(FORMATETC* fmt, STGMEDIUM* med, BOOL release) override {
    if (!fmt || !med) return E_POINTER;
    if (fmt->cfFormat != CF_TEXT) return E_NOTIMPL;
    if (med->tymed != TYMED_HGLOBAL || !med->hGlobal) return DV_E_TYMED;
    const char* text = static_cast<const char*>(GlobalLock(med->hGlobal));
    if (!text) return E_INVALIDARG;
    SIZE_T size = GlobalSize(med->hGlobal);
    // The search for the terminator stops at the size of the block, so text without a terminator
    // is not read past its end.
    std::string name(text, strnlen(text, size));
    GlobalUnlock(med->hGlobal);
    COLORREF color = 0;
    // An unknown name leaves colour, dirty flag and medium untouched, and the caller still owns
    // the medium.
    if (!colorOfName(name, color)) return E_INVALIDARG;
    color_ = color;
    dirty_ = true;
    changed();
    if (release) ReleaseStgMedium(med);
    return S_OK;
  }
  // The formats it gives (the registry's enumeration is a stub on the platform).
  STDMETHODIMP EnumFormatEtc(DWORD dir, IEnumFORMATETC** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (dir != DATADIR_GET) return OLE_S_USEREG;
    FORMATETC f[] = {{CF_METAFILEPICT, nullptr, DVASPECT_CONTENT, -1, TYMED_MFPICT},
                     {CF_ENHMETAFILE, nullptr, DVASPECT_CONTENT, -1, TYMED_ENHMF},
                     {CF_DIB, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL},
                     {CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL},
                     {embedSource(), nullptr, DVASPECT_CONTENT, -1, TYMED_ISTORAGE},
                     {linkSource(), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}};
    // The table has six rows and five are handed out. An embedding uses the first five, ending
    // with the embed source; for a link the sixth row is copied over the fifth.
    UINT n = UINT(sizeof f / sizeof f[0]) - 1;
    if (isLink()) f[n - 1] = f[n];  // the link source instead of the embedding
    return SHCreateStdEnumFmtEtc(n, f, out);
  }
  STDMETHODIMP DAdvise(FORMATETC* fmt, DWORD advf, IAdviseSink* sink, DWORD* conn) override {
    if (!dataAdvise_ && FAILED(CreateDataAdviseHolder(&dataAdvise_))) return E_OUTOFMEMORY;
    return dataAdvise_->Advise(static_cast<IDataObject*>(this), fmt, advf, sink, conn);
  }
  STDMETHODIMP DUnadvise(DWORD conn) override {
    return dataAdvise_ ? dataAdvise_->Unadvise(conn) : OLE_E_NOCONNECTION;
  }
  STDMETHODIMP EnumDAdvise(IEnumSTATDATA** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    return dataAdvise_ ? dataAdvise_->EnumAdvise(out) : S_OK;
  }

  // IViewObject2
  STDMETHODIMP Draw(DWORD aspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC dc, LPCRECTL bounds, LPCRECTL,
                    BOOL(STDMETHODCALLTYPE*)(ULONG_PTR), ULONG_PTR) override {
    if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    if (!dc || !bounds) return E_INVALIDARG;
    RECT r = {bounds->left, bounds->top, bounds->right, bounds->bottom};
    drawShape(dc, r, color_);
    return S_OK;
  }
  // The colours it draws with, as task memory the caller frees: white and its colour.
  STDMETHODIMP GetColorSet(DWORD aspect, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    // LOGPALETTE already contains one entry, so room for one more makes the two that are filled in
    // below.
    auto* set = static_cast<LOGPALETTE*>(CoTaskMemAlloc(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY)));
    if (!set) return E_OUTOFMEMORY;
    set->palVersion = 0x300;
    set->palNumEntries = 2;
    set->palPalEntry[0] = PALETTEENTRY{255, 255, 255, 0};
    set->palPalEntry[1] = PALETTEENTRY{GetRValue(color_), GetGValue(color_), GetBValue(color_), 0};
    *out = set;
    return S_OK;
  }
  STDMETHODIMP Freeze(DWORD, LONG, void*, DWORD*) override { return E_NOTIMPL; }
  STDMETHODIMP Unfreeze(DWORD) override { return E_NOTIMPL; }
  // There is room for one view sink, so a new one replaces the old, and null ends the connection.
  STDMETHODIMP SetAdvise(DWORD, DWORD, IAdviseSink* sink) override {
    if (sink) sink->AddRef();
    if (viewSink_) viewSink_->Release();
    viewSink_ = sink;
    return S_OK;
  }
  STDMETHODIMP GetAdvise(DWORD* aspects, DWORD* advf, IAdviseSink** sink) override {
    if (aspects) *aspects = DVASPECT_CONTENT;
    if (advf) *advf = 0;
    if (sink) {
      *sink = viewSink_;
      // The caller gets its own reference and has to release it.
      if (viewSink_) viewSink_->AddRef();
    }
    return S_OK;
  }
  STDMETHODIMP GetExtent(DWORD aspect, LONG, DVTARGETDEVICE*, LPSIZEL out) override {
    return GetExtent(aspect, out);
  }

  // IPersistStorage
  STDMETHODIMP GetClassID(CLSID* out) override { return GetUserClassID(out); }
  STDMETHODIMP IsDirty() override { return dirty_ ? S_OK : S_FALSE; }
  STDMETHODIMP InitNew(IStorage* stg) override {
    if (!stg) return E_INVALIDARG;
    hold(stg);
    // A new object has nothing in its storage yet, so it counts as unsaved from the start.
    dirty_ = true;
    return S_OK;
  }
  STDMETHODIMP Load(IStorage* stg) override {
    if (!stg) return E_INVALIDARG;
    IStream* stm = nullptr;
    HRESULT hr = stg->OpenStream(kStream, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stm);
    if (FAILED(hr)) return hr;
    // Read into a local record and checked for length and magic before it is applied, so a damaged
    // stream leaves the shape's colour and extent unchanged.
    Contents c = {};
    ULONG n = 0;
    hr = stm->Read(&c, sizeof c, &n);
    stm->Release();
    if (FAILED(hr)) return hr;
    if (n != sizeof c || c.magic != kMagic) return STG_E_READFAULT;
    setContents(c);
    // A linked shape names its source: it is read again from there when it can be.
    if (SUCCEEDED(stg->OpenStream(kLinkStream, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stm))) {
      IMoniker* mk = nullptr;
      hr = OleLoadFromStream(stm, IID_IMoniker, reinterpret_cast<void**>(&mk));
      stm->Release();
      if (FAILED(hr)) return hr;
      // SetSourceMoniker takes its own reference, so the one from OleLoadFromStream is dropped
      // right after it.
      SetSourceMoniker(mk, kClsid);
      mk->Release();
      // The result is ignored: if the source file cannot be read, the colour and extent loaded
      // from the storage above stay in use.
      Update(nullptr);
    }
    hold(stg);
    // Has to come after SetSourceMoniker, which sets the flag.
    dirty_ = false;
    return S_OK;
  }
  STDMETHODIMP Save(IStorage* stg, BOOL) override {
    if (!stg) return E_INVALIDARG;
    // Logged before the failure switch, so a save that is made to fail leaves a line too.
    // GetDataHere also comes through here and is logged as well.
    logSave();
    // With no buffer the call returns the size needed, so any result above zero means the variable
    // is set.
    if (GetEnvironmentVariableA(kFailSaveVariable, nullptr, 0) > 0) return STG_E_WRITEFAULT;
    IStream* stm = nullptr;
    HRESULT hr = stg->CreateStream(kStream, STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stm);
    if (FAILED(hr)) return hr;
    Contents c = contents();
    ULONG n = 0;
    hr = stm->Write(&c, sizeof c, &n);
    stm->Release();
    // A short write can still report success, so the count is checked as well.
    if (SUCCEEDED(hr) && n != sizeof c) hr = STG_E_WRITEFAULT;
    if (FAILED(hr) || !source_) return hr;
    hr = stg->CreateStream(kLinkStream, STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stm);
    if (FAILED(hr)) return hr;
    IPersistStream* ps = nullptr;
    // OleSaveToStream writes the moniker's class id ahead of its data. OleLoadFromStream in Load
    // needs that id to create the right kind of moniker.
    hr = source_->QueryInterface(IID_IPersistStream, reinterpret_cast<void**>(&ps));
    if (SUCCEEDED(hr)) {
      hr = OleSaveToStream(ps, stm);
      ps->Release();
    }
    stm->Release();
    return hr;
  }
  STDMETHODIMP SaveCompleted(IStorage* stg) override {
    // Null means the storage has not changed, so the one already held is kept. The dirty flag is
    // cleared here and not in Save, because only now is the save known to be complete.
    if (stg) hold(stg);
    dirty_ = false;
    if (oleAdvise_) oleAdvise_->SendOnSave();
    return S_OK;
  }
  // Later saves do not depend on stg_, since Save writes to the storage it is given. SaveCompleted
  // can supply a new one to hold.
  STDMETHODIMP HandsOffStorage() override {
    if (stg_) stg_->Release();
    stg_ = nullptr;
    return S_OK;
  }

  // IOleCache: the object renders every format itself, so the cache keeps nothing.
  STDMETHODIMP Cache(FORMATETC* fmt, DWORD, DWORD* conn) override {
    if (!fmt) return E_INVALIDARG;
    // The number only gives the caller something to pass to Uncache; nothing is recorded under it.
    if (conn) *conn = ++nextCache_;
    return S_OK;
  }
  STDMETHODIMP Uncache(DWORD) override { return S_OK; }
  STDMETHODIMP EnumCache(IEnumSTATDATA** out) override {
    if (out) *out = nullptr;
    return S_OK;
  }
  STDMETHODIMP InitCache(IDataObject*) override { return S_OK; }

  // IPersistFile: a shape file holds one Contents record.
  STDMETHODIMP Load(LPCOLESTR name, DWORD) override {
    if (!name) return E_INVALIDARG;
    Contents c = {};
    HRESULT hr = readShapeFile(name, c);
    if (FAILED(hr)) return hr;
    setContents(c);
    setFile(name);
    dirty_ = false;
    return S_OK;
  }
  // A null name saves to the current file and fails if there is none. A name without remember
  // writes a copy: the current file and the dirty flag stay as they were.
  STDMETHODIMP Save(LPCOLESTR name, BOOL remember) override {
    const wchar_t* target = name ? name : file_;
    if (!target) return E_INVALIDARG;
    if (!writeShapeFile(target, contents())) return STG_E_WRITEFAULT;
    if (name && remember) setFile(name);
    if (!name || remember) dirty_ = false;
    return S_OK;
  }
  STDMETHODIMP SaveCompleted(LPCOLESTR) override { return S_OK; }
  STDMETHODIMP GetCurFile(LPOLESTR* out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!file_) return S_FALSE;
    // Counts the terminating null, and in bytes, since the allocator and memcpy both work in
    // bytes. The caller frees the copy with CoTaskMemFree.
    size_t bytes = (wcslen(file_) + 1) * sizeof(wchar_t);
    *out = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
    if (!*out) return E_OUTOFMEMORY;
    memcpy(*out, file_, bytes);
    return S_OK;
  }

  // IOleLink: the source is a moniker to a shape file; updating reads the file again.
  STDMETHODIMP SetUpdateOptions(DWORD opt) override {
    if (opt != OLEUPDATE_ALWAYS && opt != OLEUPDATE_ONCALL) return E_INVALIDARG;
    updateOption_ = opt;
    return S_OK;
  }
  STDMETHODIMP GetUpdateOptions(DWORD* out) override {
    if (!out) return E_POINTER;
    *out = updateOption_;
    return S_OK;
  }
  STDMETHODIMP SetSourceMoniker(IMoniker* mk, REFCLSID) override {
    if (mk) mk->AddRef();
    if (source_) source_->Release();
    source_ = mk;
    dirty_ = true;
    return S_OK;
  }
  STDMETHODIMP GetSourceMoniker(IMoniker** out) override {
    if (!out) return E_POINTER;
    *out = source_;
    if (!source_) return MK_E_UNAVAILABLE;
    source_->AddRef();
    return S_OK;
  }
  STDMETHODIMP SetSourceDisplayName(LPCOLESTR name) override {
    if (!name) return E_INVALIDARG;
    IMoniker* mk = nullptr;
    HRESULT hr = CreateFileMoniker(name, &mk);
    if (FAILED(hr)) return hr;
    SetSourceMoniker(mk, kClsid);
    mk->Release();
    return S_OK;
  }
  STDMETHODIMP GetSourceDisplayName(LPOLESTR* out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Without a source moniker the object's own file is its source. GetCurFile answers S_FALSE
    // when there is none, so the test is for S_OK and not for mere success.
    if (!source_) return GetCurFile(out) == S_OK ? S_OK : MK_E_UNAVAILABLE;
    IBindCtx* bc = nullptr;
    HRESULT hr = CreateBindCtx(0, &bc);
    if (FAILED(hr)) return hr;
    hr = source_->GetDisplayName(bc, nullptr, out);
    bc->Release();
    return hr;
  }
  // Binding starts no other object: this shape reads the source file itself, and GetBoundSource
  // accordingly hands out the shape.
  STDMETHODIMP BindToSource(DWORD, IBindCtx*) override { return Update(nullptr); }
  STDMETHODIMP BindIfRunning() override { return S_OK; }
  STDMETHODIMP GetBoundSource(IUnknown** out) override {
    if (!out) return E_POINTER;
    *out = static_cast<IOleObject*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP UnbindSource() override { return S_OK; }
  // Gets the file name from the source moniker, or from file_ without one, and reads the record
  // again. A failed read gives MK_E_NOOBJECT and leaves the picture alone; a good one replaces
  // colour and extent and tells the views.
  STDMETHODIMP Update(IBindCtx*) override {
    LPOLESTR name = nullptr;
    HRESULT hr = GetSourceDisplayName(&name);
    if (FAILED(hr)) return hr;
    Contents c = {};
    hr = readShapeFile(name, c);
    CoTaskMemFree(name);
    if (FAILED(hr)) return MK_E_NOOBJECT;
    setContents(c);
    changed();
    return S_OK;
  }

  // IOleWindow, for both in-place interfaces.
  STDMETHODIMP GetWindow(HWND* out) override {
    if (!out) return E_POINTER;
    *out = window_;
    return window_ ? S_OK : E_FAIL;
  }
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

  // IOleInPlaceObject
  STDMETHODIMP InPlaceDeactivate() override {
    if (!ipSite_) return S_OK;
    // Goes first because it still needs frame_, doc_ and ipSite_, which are dropped further down.
    UIDeactivate();
    if (window_) {
      // The window is destroyed before its class is released, since a class cannot be unregistered
      // while a window of it exists. WM_DESTROY does no bookkeeping for this window, so it is done
      // here.
      DestroyWindow(window_);
      window_ = nullptr;
      releaseWindowClass();
    }
    releaseFrame();
    IOleInPlaceSite* site = ipSite_;
    // Cleared before the site is told, so a site that calls back into InPlaceDeactivate finds
    // nothing left to do. The local pointer still holds the reference until Release.
    ipSite_ = nullptr;
    site->OnInPlaceDeactivate();
    site->Release();
    return S_OK;
  }
  // Takes the merged menu apart and gives the frame back its own tools and menu.
  STDMETHODIMP UIDeactivate() override {
    if (!uiActive_) return S_OK;
    // Cleared before any call to the container, so a nested call returns at once instead of taking
    // the menus apart twice.
    uiActive_ = false;
    if (frame_) {
      // The frame stops showing the shared menu before its items are removed and the menu is
      // destroyed.
      frame_->SetMenu(nullptr, nullptr, nullptr);
      if (shared_) {
        // The server's popup goes first, so that the container removes only its own.
        RemoveMenu(shared_, UINT(widths_.width[0] + widths_.width[1] + widths_.width[2]), MF_BYPOSITION);
        frame_->RemoveMenus(shared_);
      }
      frame_->SetActiveObject(nullptr, nullptr);
    }
    if (doc_) doc_->SetActiveObject(nullptr, nullptr);
    if (menuDescriptor_) OleDestroyMenuDescriptor(menuDescriptor_);
    menuDescriptor_ = nullptr;
    if (shared_) DestroyMenu(shared_);
    shared_ = nullptr;
    if (popup_) DestroyMenu(popup_);
    popup_ = nullptr;
    if (accel_) DestroyAcceleratorTable(accel_);
    accel_ = nullptr;
    if (ipSite_) ipSite_->OnUIDeactivate(FALSE);
    return S_OK;
  }
  STDMETHODIMP SetObjectRects(LPCRECT pos, LPCRECT) override {
    if (!pos) return E_INVALIDARG;
    if (window_)
      SetWindowPos(window_, nullptr, pos->left, pos->top, pos->right - pos->left, pos->bottom - pos->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    return S_OK;
  }
  STDMETHODIMP ReactivateAndUndo() override { return INPLACE_E_NOTUNDOABLE; }

  // IOleInPlaceActiveObject
  STDMETHODIMP TranslateAccelerator(LPMSG msg) override {
    // S_FALSE tells the caller to go on handling the message itself.
    if (!msg || !accel_ || !window_) return S_FALSE;
    // The leading :: picks the Windows function instead of this method. A matching key is sent to
    // window_ as WM_COMMAND and handled in onMessage.
    return ::TranslateAccelerator(window_, accel_, msg) ? S_OK : S_FALSE;
  }
  STDMETHODIMP OnFrameWindowActivate(BOOL) override { return S_OK; }
  STDMETHODIMP OnDocWindowActivate(BOOL) override { return S_OK; }
  STDMETHODIMP ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL frame) override {
    // Only the frame gives tool space; a change of the document window's border needs no answer.
    return frame && frame_ ? requestToolSpace() : S_OK;
  }
  STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }

  // The in-place window's and the open window's messages.
  LRESULT onMessage(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
      case WM_DESTROY:
        if (w == openWindow_) {
          // Closed by the user or by Close: the site stops shading the object.
          openWindow_ = nullptr;
          releaseWindowClass();
          // The calls to the site and the advise holder may drop the last outside reference. This
          // extra one keeps the shape alive until both are done, after which the code no longer
          // touches its members.
          AddRef();
          if (site_) site_->OnShowWindow(FALSE);
          if (oleAdvise_) oleAdvise_->SendOnClose();
          Release();
        }
        break;
      case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        RECT r;
        GetClientRect(w, &r);
        drawShape(dc, r, color_);
        EndPaint(w, &ps);
        return 0;
      }
      // Used when a window is asked to draw itself into a given context, which arrives in wp and
      // belongs to the sender, so there is no BeginPaint.
      case WM_PRINTCLIENT: {
        RECT r;
        GetClientRect(w, &r);
        drawShape(reinterpret_cast<HDC>(wp), r, color_);
        return 0;
      }
      case WM_COMMAND:
        // Menu and accelerator both arrive here. They differ in the high word of wp, so only the
        // low word, the command id, is compared.
        if (LOWORD(wp) == kRecolourCommand) {
          color_ = kRecolour;
          dirty_ = true;
          changed();
          return 0;
        }
        break;
    }
    return DefWindowProcW(w, msg, wp, lp);
  }

  // IDispatch: "Color" and "Recolour", without type information.
  STDMETHODIMP GetTypeInfoCount(UINT* n) override {
    if (!n) return E_POINTER;
    *n = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** out) override {
    if (out) *out = nullptr;
    return DISP_E_BADINDEX;
  }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    if (!names || !ids || count == 0) return E_INVALIDARG;
    HRESULT hr = S_OK;
    // Every id is set before any name is looked at, so names that are not found read as
    // DISPID_UNKNOWN.
    for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    if (_wcsicmp(names[0], kColorName) == 0)
      ids[0] = kColorId;
    else if (_wcsicmp(names[0], kRecolourName) == 0)
      ids[0] = kRecolourId;
    else
      hr = DISP_E_UNKNOWNNAME;
    // The first id is still filled in when it is known, but names after the member would be
    // parameter names, and those have no ids here.
    if (count > 1) hr = DISP_E_UNKNOWNNAME;  // no named arguments
    return hr;
  }
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                      UINT*) override {
    if (!params) return E_INVALIDARG;
    // The result is an out parameter whose old contents may be garbage, so it is initialised and
    // not cleared.
    if (result) VariantInit(result);
    if (id == kColorId && (flags & DISPATCH_PROPERTYPUT)) {
      if (params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
      VARIANT v;
      VariantInit(&v);
      // The conversion lets a script pass the colour as a number of another type or as numeric
      // text. The converted long owns no memory, so v needs no clearing.
      HRESULT hr = VariantChangeType(&v, &params->rgvarg[0], 0, VT_I4);
      if (FAILED(hr)) return DISP_E_TYPEMISMATCH;
      color_ = COLORREF(V_I4(&v));
      dirty_ = true;
      changed();
      return S_OK;
    }
    if (id == kColorId && (flags & DISPATCH_PROPERTYGET)) {
      if (params->cArgs != 0) return DISP_E_BADPARAMCOUNT;
      // A caller may leave result out, in which case the read succeeds without giving a value.
      if (result) {
        V_VT(result) = VT_I4;
        V_I4(result) = LONG(color_);
      }
      return S_OK;
    }
    if (id == kRecolourId && (flags & DISPATCH_METHOD)) {
      if (params->cArgs != 0) return DISP_E_BADPARAMCOUNT;
      color_ = kRecolour;
      dirty_ = true;
      changed();
      return S_OK;
    }
    return DISP_E_MEMBERNOTFOUND;
  }

 private:
  // Registering a name that is already known returns the same id, so calling this for each
  // comparison is fine.
  static CLIPFORMAT embedSource() { return CLIPFORMAT(RegisterClipboardFormatA("Embed Source")); }
  static CLIPFORMAT linkSource() { return CLIPFORMAT(RegisterClipboardFormatA("Link Source")); }
  // A link: the object of a file not kept in a storage, or one told its source.
  bool isLink() const { return (file_ && !stg_) || source_; }
  // "Link Source": the source moniker and the class, in global memory.
  HRESULT linkSourceData(STGMEDIUM* med) {
    // Either path leaves mk with one reference that belongs to this method. GetData calls here
    // only after QueryGetData has found a link, so file_ is set when source_ is null.
    IMoniker* mk = source_;
    if (mk) {
      mk->AddRef();
    } else if (FAILED(CreateFileMoniker(file_, &mk)) || !mk) {
      return E_FAIL;
    }
    IStream* stm = nullptr;
    // FALSE keeps the memory alive when the stream is released, so that its handle can be passed
    // on in med and freed by the receiver.
    HRESULT hr = CreateStreamOnHGlobal(nullptr, FALSE, &stm);
    IPersistStream* ps = nullptr;
    if (SUCCEEDED(hr)) hr = mk->QueryInterface(IID_IPersistStream, reinterpret_cast<void**>(&ps));
    if (SUCCEEDED(hr)) hr = OleSaveToStream(ps, stm);
    if (ps) ps->Release();
    mk->Release();
    // The class id follows the moniker in the same stream; this order is what readers of the
    // format expect.
    if (SUCCEEDED(hr)) hr = WriteClassStm(stm, kClsid);
    HGLOBAL mem = nullptr;
    if (stm && SUCCEEDED(hr)) hr = GetHGlobalFromStream(stm, &mem);
    if (stm) stm->Release();
    if (FAILED(hr)) {
      if (mem) GlobalFree(mem);
      return hr;
    }
    med->tymed = TYMED_HGLOBAL;
    med->hGlobal = mem;
    return S_OK;
  }
  static std::string colorName(COLORREF c) {
    for (const ColorName& n : kColorNames)
      if (n.color == c) return n.name;
    // Exactly enough for '#', six digits and the null. RGB(18, 52, 86) becomes "#123456".
    char hex[8];
    wsprintfA(hex, "#%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
    return hex;
  }
  // Matches the names in the table without regard to case and leaves out alone when nothing fits.
  static bool colorOfName(const std::string& name, COLORREF& out) {
    for (const ColorName& n : kColorNames)
      if (lstrcmpiA(n.name, name.c_str()) == 0) {
        out = n.color;
        return true;
      }
    return false;
  }
  // The values follow the field order of Contents: magic, colour, width, height. The same record
  // goes into storages and shape files.
  Contents contents() const { return Contents{kMagic, DWORD(color_), extent_.cx, extent_.cy}; }
  // Neither marks the object dirty nor redraws it; that is up to the callers, since loading and
  // updating differ in both.
  void setContents(const Contents& c) {
    color_ = c.color;
    extent_ = SIZEL{c.cx, c.cy};
  }
  void setFile(const wchar_t* name) {
    size_t bytes = (wcslen(name) + 1) * sizeof(wchar_t);
    // The copy is made before the old name is freed, so name may point at file_ itself, and a
    // failed allocation keeps the old name.
    auto* copy = static_cast<wchar_t*>(CoTaskMemAlloc(bytes));
    if (!copy) return;
    memcpy(copy, name, bytes);
    CoTaskMemFree(file_);
    file_ = copy;
  }
  // Tells the window and the container's view that the picture changed.
  void changed() {
    if (window_) InvalidateRect(window_, nullptr, TRUE);
    if (viewSink_) viewSink_->OnViewChange(DVASPECT_CONTENT, -1);
  }

  // In place: the window inside the site's, then (ui) the menu, the tools and the
  // accelerators. Fails without touching the container when the site refuses.
  HRESULT activateInPlace(bool ui) {
    // Skipped when the window is already in place, so a shape activated without UI can be given
    // its UI later by a second call.
    if (!ipSite_) {
      if (!site_) return E_UNEXPECTED;
      IOleInPlaceSite* site = nullptr;
      if (FAILED(site_->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&site))) || !site)
        return OLEOBJ_E_INVALIDVERB;
      if (site->CanInPlaceActivate() != S_OK) {
        site->Release();
        return OLEOBJ_E_INVALIDVERB;
      }
      HWND parent = nullptr;
      // retainWindowClass stands last, so it is reached only when the parent window is known, and
      // the earlier failures have no count to give back.
      if (FAILED(site->GetWindow(&parent)) || !parent || !retainWindowClass()) {
        site->Release();
        return E_FAIL;
      }
      site->OnInPlaceActivate();
      // Takes over the reference from QueryInterface; from here on InPlaceDeactivate releases it.
      ipSite_ = site;
      RECT pos = {}, clip = {};
      frameInfo_ = OLEINPLACEFRAMEINFO{};
      frameInfo_.cb = sizeof frameInfo_;
      // The frame is optional at this stage. Without it the shape can still show its window, but
      // the UI part below fails.
      if (FAILED(site->GetWindowContext(&frame_, &doc_, &pos, &clip, &frameInfo_))) {
        frame_ = nullptr;
        doc_ = nullptr;
      }
      window_ =
          CreateWindowExW(0, kWindowClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, pos.left, pos.top,
                          pos.right - pos.left, pos.bottom - pos.top, parent, nullptr, g_instance, this);
      if (!window_) {
        // InPlaceDeactivate gives the class back only when there is a window, so the count is
        // returned here before it undoes the rest.
        releaseWindowClass();
        InPlaceDeactivate();
        return E_FAIL;
      }
    }
    if (!ui || uiActive_) return S_OK;
    if (!frame_) return E_FAIL;
    ipSite_->OnUIActivate();
    uiActive_ = true;
    frame_->SetActiveObject(static_cast<IOleInPlaceActiveObject*>(this), L"Shape");
    if (doc_) doc_->SetActiveObject(static_cast<IOleInPlaceActiveObject*>(this), L"Shape");
    mergeMenus();
    requestToolSpace();
    // FVIRTKEY says that the key is a virtual key code and not a character.
    ACCEL key = {FVIRTKEY, WORD(kRecolourKey), WORD(kRecolourCommand)};
    accel_ = CreateAcceleratorTableW(&key, 1);
    SetFocus(window_);
    return S_OK;
  }

  // Open: a top-level window of the shape's own, told to the site while it is shown.
  HRESULT openInWindow() {
    // A shape has at most one open window; a second Open brings the existing one to the front.
    if (openWindow_) {
      SetForegroundWindow(openWindow_);
      return S_OK;
    }
    if (!retainWindowClass()) return E_FAIL;
    openWindow_ = CreateWindowExW(0, kWindowClass, L"Shape", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 240, 160,
                                  nullptr, nullptr, g_instance, this);
    if (!openWindow_) {
      releaseWindowClass();
      return E_FAIL;
    }
    if (site_) site_->OnShowWindow(TRUE);
    return S_OK;
  }
  void closeOpenWindow() {
    // DestroyWindow sends WM_DESTROY before it returns, and onMessage then clears openWindow_,
    // releases the class and tells the site. That work lives there because the user can close the
    // window too.
    if (openWindow_) DestroyWindow(openWindow_);
  }

  // The container's groups first, then the server's popup in the object group.
  void mergeMenus() {
    shared_ = CreateMenu();
    popup_ = CreatePopupMenu();
    if (!shared_ || !popup_) return;
    AppendMenuA(popup_, MF_STRING, kRecolourCommand, kRecolourText);
    widths_ = OLEMENUGROUPWIDTHS{};
    // If the container adds no menus, the widths are cleared, so the popup goes to position 0.
    if (FAILED(frame_->InsertMenus(shared_, &widths_))) widths_ = OLEMENUGROUPWIDTHS{};
    // Groups 0, 2 and 4 belong to the container, 1, 3 and 5 to the object. The popup is group 3,
    // so it follows groups 0 and 2: with widths of 1 and 2 it lands at position 3, ahead of the
    // container's group 4.
    UINT at = UINT(widths_.width[0] + widths_.width[2]);
    widths_.width[1] = 0;
    widths_.width[3] = 1;
    widths_.width[5] = 0;
    InsertMenuA(shared_, at, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(popup_), kMenuText);
    // The shared menu owns the popup now.
    popup_ = nullptr;
    // The descriptor lets OLE send menu messages to the container or to window_, by the group
    // widths, so these must match the finished menu.
    menuDescriptor_ = OleCreateMenuDescriptor(shared_, &widths_);
    frame_->SetMenu(shared_, menuDescriptor_, window_);
  }

  // A band along the frame's top edge for tools; none when the frame refuses.
  HRESULT requestToolSpace() {
    // The order is left, top, right, bottom, so only the top is asked for.
    BORDERWIDTHS tools = {0, kToolSpace, 0, 0};
    if (frame_->RequestBorderSpace(&tools) == S_OK) return frame_->SetBorderSpace(&tools);
    return frame_->SetBorderSpace(nullptr);
  }

  void releaseFrame() {
    if (frame_) frame_->Release();
    frame_ = nullptr;
    if (doc_) doc_->Release();
    doc_ = nullptr;
  }

  void hold(IStorage* stg) {
    stg->AddRef();
    if (stg_) stg_->Release();
    stg_ = stg;
  }

  // Starts at one, the reference of whoever creates the shape.
  LONG refs_ = 1;
  wchar_t* file_ = nullptr;     // the shape file loaded or saved as (task allocator)
  IMoniker* source_ = nullptr;  // link source
  DWORD updateOption_ = OLEUPDATE_ALWAYS;
  // In place.
  IOleInPlaceSite* ipSite_ = nullptr;  // while active in place
  IOleInPlaceFrame* frame_ = nullptr;
  IOleInPlaceUIWindow* doc_ = nullptr;
  OLEINPLACEFRAMEINFO frameInfo_ = {};
  HWND window_ = nullptr;
  HWND openWindow_ = nullptr;  // Open's window, while shown
  bool uiActive_ = false;
  HMENU shared_ = nullptr, popup_ = nullptr;
  // Filled by mergeMenus and kept, because UIDeactivate works out the popup's position from it.
  OLEMENUGROUPWIDTHS widths_ = {};
  HOLEMENU menuDescriptor_ = nullptr;
  HACCEL accel_ = nullptr;
  COLORREF color_ = kColor;
  SIZEL extent_ = {kWidth, kHeight};
  bool dirty_ = false;
  DWORD nextCache_ = 0;
  IOleClientSite* site_ = nullptr;
  // Held but not read from after loading. Its presence also makes the object of a file an
  // embedding, as isLink shows.
  IStorage* stg_ = nullptr;
  IMoniker* moniker_ = nullptr;
  IOleAdviseHolder* oleAdvise_ = nullptr;
  IDataAdviseHolder* dataAdvise_ = nullptr;
  IAdviseSink* viewSink_ = nullptr;
};

serverkit::Factory<Shape> g_factory(g_locks);

LRESULT CALLBACK shapeWindowProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  // The shape passed to CreateWindowExW is stored with the window here. Messages that come earlier
  // find no pointer and get the default handling.
  if (msg == WM_NCCREATE)
    SetWindowLongPtrW(w, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams));
  auto* shape = reinterpret_cast<Shape*>(GetWindowLongPtrW(w, GWLP_USERDATA));
  return shape ? shape->onMessage(w, msg, wp, lp) : DefWindowProcW(w, msg, wp, lp);
}

// One registry value under HKCR: key, value name (null: default), text.
struct Entry {
  std::string key;
  const char* name;
  std::string value;
};

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    // Kept for registering the window class, creating windows and finding the DLL's own path.
    g_instance = instance;
    DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE
    DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (clsid != kClsid) return CLASS_E_CLASSNOTAVAILABLE;
  // The factory is one static object, so nothing is allocated here.
  return g_factory.QueryInterface(iid, out);
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllCanUnloadNow() {
  return g_objects == 0 && g_locks == 0 ? S_OK : S_FALSE;
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllRegisterServer() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(g_instance, path, MAX_PATH);
  // A result of MAX_PATH means the path was cut off, and a cut path must not be registered.
  if (n == 0 || n >= MAX_PATH) return SELFREG_E_CLASS;
  const std::string cls = std::string("CLSID\\") + kClsidText;
  const std::string prog = kProgId;
  char misc[16];
  wsprintfA(misc, "%lu", static_cast<unsigned long>(kMiscStatus));
  // The keys under AuxUserType and Verb match what GetUserType, EnumVerbs and DoVerb use. The
  // extension leads to the program id and from there to the class id, which is how a shape file
  // finds this server.
  const Entry entries[] = {
      {cls, nullptr, kFullType},
      {cls + "\\InprocServer32", nullptr, path},
      {cls + "\\InprocServer32", "ThreadingModel", "Apartment"},
      {cls + "\\ProgID", nullptr, prog},
      {cls + "\\Insertable", nullptr, ""},
      {cls + "\\MiscStatus", nullptr, misc},
      {cls + "\\AuxUserType\\2", nullptr, kShortType},
      {cls + "\\AuxUserType\\3", nullptr, kAppName},
      {cls + "\\Verb\\0", nullptr, "&Edit,0,2"},
      {cls + "\\Verb\\1", nullptr, "&Open,0,2"},
      // Formats: clipboard format, aspect, medium, direction (1: get).
      {cls + "\\DataFormats\\GetSet\\0", nullptr, "3,1,32,1"},
      {cls + "\\DataFormats\\GetSet\\1", nullptr, "14,1,64,1"},
      {cls + "\\DataFormats\\GetSet\\2", nullptr, "8,1,1,1"},
      {prog, nullptr, kFullType},
      {prog + "\\CLSID", nullptr, kClsidText},
      {prog + "\\Insertable", nullptr, ""},
      {kExtension, nullptr, prog},
  };
  for (const Entry& e : entries)
    if (!serverkit::SetClassesRootValue(e.key, e.name, e.value)) return SELFREG_E_CLASS;
  return S_OK;
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllUnregisterServer() {
  // The results are ignored, so keys that are already gone do not make unregistering fail.
  RegDeleteTreeA(HKEY_CLASSES_ROOT, (std::string("CLSID\\") + kClsidText).c_str());
  RegDeleteTreeA(HKEY_CLASSES_ROOT, kProgId);
  RegDeleteTreeA(HKEY_CLASSES_ROOT, kExtension);
  return S_OK;
}
