// IWOleCntr: the published class, the client site and advise sink, the in-place site's
// container part, verbs from the window and the picture.
#include "guiobjects2/dllinstance.h"
#include "guiobjects2/iwolecntr.h"
#include "iwolecntr_sites.h"

#include <oledlg.h>

#include "guiobjects1/iwform.h"
#include "guiobjects1/nativehold.h"
#include "oleui/oleuistd.h"
#include "store/poevent.h"
#include "utils/xexception.h"
#include "winlib/dc.h"
#include "winlib/module.h"

Faultp<InterObjRep>* IWOleCntr::PO_Object = nullptr;
const POClassRow& IWOleCntr::PO_Row() { return DllInstance::Row(kOviui2Ole); }

// Own entries, then the control's search; the focus entries raise "GotFocus" and
// "LostFocus" through the window.
DEFINE_RESPONSE_TABLE1(IWOleCntr, IWControl)
EV_WM_RBUTTONDOWN, EV_WM_LBUTTONDBLCLK, EV_WM_SETFOCUS, EV_WM_KILLFOCUS, END_RESPONSE_TABLE;

void IWOleCntr::GetWindowClass(WNDCLASSA& wc) {
  IWControl::GetWindowClass(wc);
  wc.hInstance = GetModule() ? GetModule()->GetInstance() : ::GetModuleHandleA(nullptr);
  // Windows sends WM_LBUTTONDBLCLK only to windows whose class has CS_DBLCLKS; without it
  // EvLButtonDblClk would not run.
  wc.lpszClassName = kClassName;
  wc.style |= CS_DBLCLKS;
}

// ---- client site and advise sink ---------------------------------------------------------

HRESULT STDMETHODCALLTYPE IWOleCntr::ClientSite::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // The site answers IUnknown with itself, so its COM identity stays the same however it is asked.
  // Other interfaces go to the control, and once owner_ is null only these two remain.
  if (iid == IID_IUnknown || iid == IID_IOleClientSite) {
    *out = static_cast<IOleClientSite*>(this);
    AddRef();
    return S_OK;
  }
  return owner_ ? owner_->SiteQueryInterface(iid, out) : E_NOINTERFACE;
}

HRESULT STDMETHODCALLTYPE IWOleCntr::AdviseSink::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (iid == IID_IUnknown || iid == IID_IAdviseSink) {
    *out = static_cast<IAdviseSink*>(this);
    AddRef();
    return S_OK;
  }
  return owner_ ? owner_->SiteQueryInterface(iid, out) : E_NOINTERFACE;
}

// Shared by both nested objects, so a server holding one can reach the other or the in-place site.
// IUnknown is not answered here because each nested object answers it with its own identity. The
// caller releases what it gets, hence the AddRef before handing out either object.
HRESULT IWOleCntr::SiteQueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (iid == IID_IOleClientSite) {
    clientSite_->AddRef();
    *out = static_cast<IOleClientSite*>(clientSite_);
  } else if (iid == IID_IAdviseSink) {
    adviseSink_->AddRef();
    *out = static_cast<IAdviseSink*>(adviseSink_);
  } else if (iid == IID_IOleInPlaceSite || iid == IID_IOleWindow) {
    *out = SiteInterface();
  } else {
    return E_NOINTERFACE;
  }
  return S_OK;
}

HRESULT IWOleCntr::GetMoniker(DWORD, DWORD which, IMoniker** out) {
  *out = nullptr;
  // Only the container's own moniker can be given; a request for the object's relative or full
  // moniker ends in E_FAIL with a null result.
  if (which == OLEWHICHMK_CONTAINER && controlObject()) *out = getFileMoniker();
  return *out ? S_OK : E_FAIL;
}

HRESULT IWOleCntr::OnShowWindow(BOOL show) {
  // Paint shades the object while this flag is set, so the window is invalidated on each change.
  // When the server's window hides, the focus comes back to the control.
  windowOpen_ = show ? 1 : 0;
  if (HWindow) {
    ::InvalidateRect(HWindow, nullptr, TRUE);
    if (!show) {
      ::BringWindowToTop(HWindow);
      ::SetFocus(HWindow);
    }
  }
  return S_OK;
}

void IWOleCntr::OnClose() {
  windowOpen_ = 0;
  if (HWindow) ::InvalidateRect(HWindow, nullptr, TRUE);
}

void IWOleCntr::OnViewChange(DWORD, LONG) {
  if (!oleObject_) return;
  // The new extent must be read before GetObjRect below, which computes the autosize rectangle
  // from extent_.
  oleObject_->GetExtent(drawAspect_, &extent_);
  if (storeObj()) storeObj()->changed();
  if (!HWindow) return;
  if (sizeMode_ == kAutosize) {
    TRect r;
    GetObjRect(r);
    ::SetWindowPos(HWindow, nullptr, 0, 0, r.Width(), r.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  ::InvalidateRect(HWindow, nullptr, TRUE);
}

// ---- in-place site -----------------------------------------------------------------------

HRESULT IWOleCntr::CanInPlaceActivate() {
  // Linked objects and those shown in another aspect, such as an icon, are refused with S_FALSE,
  // which makes the server open its own window instead.
  return drawAspect_ == DVASPECT_CONTENT && oleType_ == kEmbedded ? S_OK : S_FALSE;
}

HRESULT IWOleCntr::OnInPlaceActivate() {
  IWForm* form = dynamic_cast<IWForm*>(IWWindow::TopForm(this));
  if (!form) utilsAssert("m_lpIPFrame", "OLEIP", 28);
  SetSiteFrame(form);
  if (!oleObject_) return S_OK;
  IOleInPlaceObject* ip = nullptr;
  if (FAILED(oleObject_->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&ip))) || !ip)
    return E_FAIL;
  SetInPlaceObject(ip);
  // This gives back the reference from QueryInterface; the pointer used later through
  // InPlaceObject() must not depend on it.
  ip->Release();
  return S_OK;
}

// Gives the object's rectangle and the clip in the client coordinates of the parent window. With
// the client area at (40, 30) in the parent and an object of 200 by 100 pixels, position becomes
// 40, 30, 240, 130. The mapping treats the RECT as two points. Without a parent, position stays in
// the control's own coordinates and clip is empty.
void IWOleCntr::placeRects(RECT& position, RECT& clip) {
  TRect r;
  GetObjRect(r);
  position = r;
  HWND parent = HWindow ? ::GetParent(HWindow) : nullptr;
  if (HWindow && parent) ::MapWindowPoints(HWindow, parent, reinterpret_cast<POINT*>(&position), 2);
  clip = RECT{0, 0, 0, 0};
  if (parent) ::GetClientRect(parent, &clip);
}

// The form supplies the frame and its accelerator information. A null document window with a
// success result tells the server that the frame window is the document window too.
HRESULT IWOleCntr::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc, LPRECT position,
                                    LPRECT clip, LPOLEINPLACEFRAMEINFO info) {
  *frame = nullptr;
  *doc = nullptr;
  IWForm* form = dynamic_cast<IWForm*>(IWWindow::TopForm(this));
  if (!form) return E_NOTIMPL;
  HRESULT hr = form->GetOleFrameInfo(frame, info);
  if (FAILED(hr)) return hr;
  placeRects(*position, *clip);
  return S_OK;
}

void IWOleCntr::ResizeInPlace() {
  if (!oleObject_) return;
  oleObject_->GetExtent(drawAspect_, &extent_);
  RECT position, clip;
  placeRects(position, clip);
  if (IOleInPlaceObject* ip = InPlaceObject()) ip->SetObjectRects(&position, &clip);
}

// The rectangle the server asks for is ignored: the position is worked out again from the extent
// the object reports.
HRESULT IWOleCntr::OnPosRectChange(LPCRECT) {
  if (!oleObject_) return S_OK;
  ResizeInPlace();
  oleObject_->Update();
  return S_OK;
}

void IWOleCntr::DeselectObj() {
  if (IOleInPlaceObject* ip = InPlaceObject()) {
    // UIDeactivate calls back into the site, which may drop the stored pointer, so an extra
    // reference keeps the object alive until the call returns.
    ip->AddRef();
    ip->UIDeactivate();
    ip->Release();
  }
  DoVerb(OLEIVERB_HIDE);
}

// ---- verbs from the window ---------------------------------------------------------------

void IWOleCntr::GetObjRect(TRect& r) {
  // HIMETRIC heights may come negative because that axis points up. The sign is corrected in
  // extent_ itself, so later readers see it positive. At 96 pixels per inch an extent of 5080 by
  // -2540 gives a rectangle of 192 by 96 pixels.
  if (extent_.cy < 0) extent_.cy = -extent_.cy;
  HDC screen = ::GetDC(nullptr);
  r = TRect(0, 0, XformWidthInHimetricToPixels(screen, extent_.cx), XformHeightInHimetricToPixels(screen, extent_.cy));
  ::ReleaseDC(nullptr, screen);
}

HRESULT IWOleCntr::DoVerb(long verb) {
  // An empty control answers E_POINTER: the "Do Verb" action turns that into an exception, while
  // the window handlers ignore it.
  if (!oleObject_) return E_POINTER;
  TRect r;
  GetObjRect(r);
  return oleObject_->DoVerb(verb, nullptr, clientSite_, 0, HWindow, &r);
}

LRESULT IWOleCntr::EvCommand(uint id, HWND control, uint notify) {
  // Menu commands arrive with no control window and a zero notification code. The verb is the
  // distance from kVerbCommand, the base EvRButtonDown gives the menu, so kVerbCommand + 2 runs
  // verb 2.
  if (!control && notify == 0 && id >= kVerbCommand && oleObject_) DoVerb(long(id - kVerbCommand));
  return IWControl::EvCommand(id, control, notify);
}

// The handlers raised here may destroy the control or its form: the control is held for
// the message, which stops once the control lost its object or its window.
void IWOleCntr::EvLButtonDblClk(uint, TPoint&) {
  NativeHold hold(this);
  PO_RaiseEventNoThrow(storeObj(), "DblClick");
  if (!storeObj() || !HWindow) return;
  DoVerb(OLEIVERB_PRIMARY);
}

void IWOleCntr::EvRButtonDown(uint keys, TPoint& point) {
  NativeHold hold(this);
  // The base handler runs first and may end the control's life, so the object and window are
  // checked again before the menu is built.
  IWControl::EvRButtonDown(keys, point);
  if (!storeObj()) return;
  // An object whose class registers no verbs has nothing to offer: no menu at all.
  if (!oleObject_ || !HWindow || verbCount_ == 0) return;
  // The window took the capture for the press: the menu needs the mouse.
  if (::GetCapture() == HWindow) ::ReleaseCapture();
  HMENU menu = ::CreatePopupMenu();
  if (!menu) return;
  HMENU verbs = nullptr;
  // The chosen item is not returned here: it reaches HWindow as WM_COMMAND and EvCommand runs the
  // verb.
  OleUIAddVerbMenuA(oleObject_, nullptr, menu, 0, kVerbCommand, 0, FALSE, 0, &verbs);
  (void)verbs;  // a cascade inside menu when the object has several verbs
  POINT at = {point.x, point.y};
  ::ClientToScreen(HWindow, &at);
  ::TrackPopupMenu(menu, TPM_RIGHTBUTTON, at.x, at.y, 0, HWindow, nullptr);
  ::DestroyMenu(menu);
}

// ---- the picture -------------------------------------------------------------------------

TRect IWOleCntr::drawRect() {
  TRect r;
  // Clip keeps the object's own size and lets the window cut off the rest; the other modes scale
  // the picture to the client area.
  if (sizeMode_ == kClip) {
    GetObjRect(r);
  } else {
    ::GetClientRect(HWindow, &r);
  }
  return r;
}

void IWOleCntr::Paint(TDC& dc, bool, TRect&) {
  if (!oleObject_) return;
  HDC hdc = dc;
  HPALETTE palette = nullptr, old = nullptr;
  IViewObject* view = nullptr;
  if (SUCCEEDED(oleObject_->QueryInterface(IID_IViewObject, reinterpret_cast<void**>(&view))) && view) {
    LOGPALETTE* colours = nullptr;
    // S_FALSE means the object has no colour set to offer, so only S_OK counts.
    if (view->GetColorSet(drawAspect_, -1, nullptr, nullptr, nullptr, &colours) == S_OK && colours) {
      // The colour set is a description: the palette is made, used and deleted here.
      palette = ::CreatePalette(colours);
      OleStdFree(colours);
      if (palette) {
        old = ::SelectPalette(hdc, palette, FALSE);
        ::RealizePalette(hdc);
      }
    }
    view->Release();
  }
  TRect r = drawRect();
  OleDraw(oleObject_, drawAspect_, hdc, &r);
  // Drawn after the object so that the shading lies over the picture while it is open in its
  // server's window.
  if (windowOpen_) OleUIDrawShading(&r, hdc, OLEUI_SHADE_FULLRECT, 0);
  // The old palette goes back first, since a palette still selected into a device context must not
  // be deleted.
  if (palette) {
    ::SelectPalette(hdc, old, FALSE);
    ::DeleteObject(palette);
  }
}
