// IWOleInPlaceFrame: the frame interface of a form for objects active in place.
#include "guiobjects1/iwoleinplaceframe.h"

#include <algorithm>

#include <cwchar>
#include <vector>

namespace {

// The object's name as the caption: converted from wide characters, read no further
// than fits the caption (a name without terminator is cut there), and cut further
// where a character would not fit.
std::string CaptionOf(LPCOLESTR name) {
  const int max = IWOleInPlaceFrame::kCaptionBytes - 1;
  int n = (int)wcsnlen(name, (size_t)max);
  std::vector<char> text((size_t)IWOleInPlaceFrame::kCaptionBytes, '\0');
  for (; n > 0; --n) {
    const int got = ::WideCharToMultiByte(CP_ACP, 0, name, n, text.data(), max, nullptr, nullptr);
    if (got > 0) return std::string(text.data(), (size_t)got);
  }
  return std::string();
}

std::string WindowText(HWND w) {
  const int n = ::GetWindowTextLengthA(w);
  if (n <= 0) return std::string();
  std::vector<char> text((size_t)n + 1, '\0');
  const int got = ::GetWindowTextA(w, text.data(), n + 1);
  return std::string(text.data(), got > 0 ? (size_t)got : 0);
}

}  // namespace

// The COM face of the frame part: every call goes to the owner while there is one.
class IWOleInPlaceFrame::Frame final : public IOleInPlaceFrame {
 public:
  explicit Frame(IWOleInPlaceFrame* owner) : owner_(owner) {}
  virtual ~Frame() = default;
  void Orphan() { owner_ = nullptr; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IOleWindow || iid == IID_IOleInPlaceUIWindow ||
        iid == IID_IOleInPlaceFrame) {
      *out = static_cast<IOleInPlaceFrame*>(this);
      AddRef();
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG)InterlockedIncrement(&refs_); }
  ULONG STDMETHODCALLTYPE Release() override {
    LONG n = InterlockedDecrement(&refs_);
    if (n == 0) delete this;
    return (ULONG)n;
  }

  HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override {
    if (!window) return E_POINTER;
    *window = owner_ ? owner_->FrameWindow() : nullptr;
    return *window ? S_OK : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL enter) override {
    return owner_ ? owner_->contextSensitiveHelp(enter) : E_UNEXPECTED;
  }
  HRESULT STDMETHODCALLTYPE GetBorder(LPRECT border) override {
    if (!border) return E_POINTER;
    return owner_ ? owner_->border(border) : E_UNEXPECTED;
  }
  HRESULT STDMETHODCALLTYPE RequestBorderSpace(LPCBORDERWIDTHS widths) override {
    return owner_ ? owner_->requestBorderSpace(widths) : E_UNEXPECTED;
  }
  HRESULT STDMETHODCALLTYPE SetBorderSpace(LPCBORDERWIDTHS widths) override {
    return owner_ ? owner_->setBorderSpace(widths) : E_UNEXPECTED;
  }
  HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject* active, LPCOLESTR name) override {
    if (!owner_) return E_UNEXPECTED;
    owner_->SetActiveObject(active, name);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE InsertMenus(HMENU shared, LPOLEMENUGROUPWIDTHS widths) override {
    return owner_ ? owner_->insertMenus(shared, widths) : E_UNEXPECTED;
  }
  HRESULT STDMETHODCALLTYPE SetMenu(HMENU shared, HOLEMENU descriptor, HWND activeWindow) override {
    return owner_ ? owner_->setMenu(shared, descriptor, activeWindow) : E_UNEXPECTED;
  }
  // The object has taken its own popups out; what is left is the frame's (the popups
  // belong to their menu objects: taken out, not destroyed).
  HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU shared) override {
    if (!shared || !::IsMenu(shared)) return E_INVALIDARG;
    while (::GetMenuItemCount(shared) > 0)
      if (!::RemoveMenu(shared, 0, MF_BYPOSITION)) break;
    return S_OK;
  }
  // No status line.
  HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR) override { return E_FAIL; }
  HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG msg, WORD) override {
    return owner_ ? owner_->translateAccelerator(msg) : E_UNEXPECTED;
  }

 private:
  LONG refs_ = 1;
  IWOleInPlaceFrame* owner_;
};

IWOleInPlaceFrame::IWOleInPlaceFrame() : frame_(new Frame(this)) {}

IWOleInPlaceFrame::~IWOleInPlaceFrame() {
  site_ = nullptr;
  std::vector<IWInPlaceSiteLink*> served;
  served.swap(served_);
  for (IWInPlaceSiteLink* s : served) s->FrameGone();
  SetActiveObject(nullptr);
  frame_->Orphan();
  frame_->Release();
}

void IWOleInPlaceFrame::CallInsertMenuEvent(short, HMENU*, long*, long*) {}

IOleInPlaceFrame* IWOleInPlaceFrame::FrameInterface() {
  frame_->AddRef();
  return frame_;
}

void IWOleInPlaceFrame::SetActiveObject(IOleInPlaceActiveObject* active, LPCOLESTR name) {
  HWND w = FrameWindow();
  if (active) active->AddRef();  // before the old goes: the same object may come again
  if (active_) {
    active_->Release();
    active_ = nullptr;
    if (captionSaved_ && w) ::SetWindowTextA(w, savedCaption_.c_str());
    captionSaved_ = false;
  }
  active_ = active;
  if (!active || !w) return;
  savedCaption_ = WindowText(w);
  captionSaved_ = true;
  if (name) ::SetWindowTextA(w, CaptionOf(name).c_str());
}

void IWOleInPlaceFrame::DeactivateInPlaceObject() {
  if (IWInPlaceSiteLink* site = site_) site->DeactivateInPlace();
}

void IWOleInPlaceFrame::AddServedSite(IWInPlaceSiteLink* site) {
  if (site && std::find(served_.begin(), served_.end(), site) == served_.end()) served_.push_back(site);
}

void IWOleInPlaceFrame::RemoveServedSite(IWInPlaceSiteLink* site) {
  served_.erase(std::remove(served_.begin(), served_.end(), site), served_.end());
  if (site_ == site) site_ = nullptr;
}

void IWOleInPlaceFrame::PassivateSites() {
  DeactivateInPlaceObject();
  // A deactivation may run a server's code that lets other sites go: each is looked up
  // again before it is told.
  std::vector<IWInPlaceSiteLink*> served = served_;
  for (IWInPlaceSiteLink* s : served)
    if (std::find(served_.begin(), served_.end(), s) != served_.end()) s->DeactivateInPlace();
}

void IWOleInPlaceFrame::SaveMenu() {
  HWND w = FrameWindow();
  savedMenu_ = w ? ::GetMenu(w) : nullptr;
  menuSaved_ = w != nullptr;
}

void IWOleInPlaceFrame::DoInsertMenu(HMENU shared, short group, long* count) {
  if (!count) return;
  *count = 0;
  if (!shared || !::IsMenu(shared)) return;
  HMENU menu = nullptr;
  long first = 0, n = 0;
  try {
    CallInsertMenuEvent(group, &menu, &first, &n);
  } catch (...) {  // a failing query leaves its group empty; the others still merge
    return;
  }
  if (!menu || !::IsMenu(menu)) return;
  const int items = ::GetMenuItemCount(menu);
  if (items < 0 || first < 0 || n < 0 || first > items || n > items - first) return;
  for (long pos = first; pos < first + n; ++pos) {
    HMENU popup = ::GetSubMenu(menu, (int)pos);
    if (!popup) continue;
    char text[kMenuTextChars + 1] = "";
    ::GetMenuStringA(menu, (UINT)pos, text, sizeof text, MF_BYPOSITION);
    if (::AppendMenuA(shared, MF_POPUP | MF_STRING, (UINT_PTR)popup, text)) ++*count;
  }
}

void IWOleInPlaceFrame::EvSize(unsigned, TSize&) {
  if (!active_) return;
  RECT r;
  if (border(&r) == S_OK) active_->ResizeBorder(&r, frame_, TRUE);
}

// ---- the frame interface's operations ----

HRESULT IWOleInPlaceFrame::border(RECT* out) {
  HWND w = FrameWindow();
  if (!w || !::GetClientRect(w, out)) return E_UNEXPECTED;
  return S_OK;
}

HRESULT IWOleInPlaceFrame::fits(const BORDERWIDTHS& b, RECT* client) {
  HRESULT hr = border(client);
  if (hr != S_OK) return hr;
  const LONG width = client->right - client->left, height = client->bottom - client->top;
  // Each width on its own first, so that no sum can overflow.
  if (b.left < 0 || b.top < 0 || b.right < 0 || b.bottom < 0 || b.left > width || b.right > width - b.left ||
      b.top > height || b.bottom > height - b.top)
    return OLE_E_INVALIDRECT;
  return S_OK;
}

// Any space that fits inside the client area is granted.
HRESULT IWOleInPlaceFrame::requestBorderSpace(const BORDERWIDTHS* widths) {
  if (!widths) return E_INVALIDARG;
  RECT client;
  HRESULT hr = fits(*widths, &client);
  return hr == OLE_E_INVALIDRECT ? INPLACE_E_NOTOOLSPACE : hr;
}

// The client window takes what the widths leave of the client area; without widths
// (or all 0) it covers the whole of it again. Widths that do not fit move nothing.
HRESULT IWOleInPlaceFrame::setBorderSpace(const BORDERWIDTHS* widths) {
  static const BORDERWIDTHS kNone = {0, 0, 0, 0};
  const BORDERWIDTHS& b = widths ? *widths : kNone;
  RECT r;
  HRESULT hr = fits(b, &r);
  if (hr != S_OK) return hr;
  HWND client = FrameClientWindow();
  if (!client) return E_UNEXPECTED;
  ::MoveWindow(client, r.left + b.left, r.top + b.top, r.right - r.left - b.left - b.right,
               r.bottom - r.top - b.top - b.bottom, TRUE);
  return S_OK;
}

HRESULT IWOleInPlaceFrame::insertMenus(HMENU shared, OLEMENUGROUPWIDTHS* widths) {
  if (!shared || !widths) return E_INVALIDARG;
  if (!::IsMenu(shared)) return E_INVALIDARG;
  for (short group : {(short)0, (short)2, (short)4}) DoInsertMenu(shared, group, &widths->width[group]);
  return S_OK;
}

// With neither a menu nor a descriptor the menu saved at UI activation returns. The
// descriptor is installed with this frame and the active object; removing it (none)
// passes neither.
HRESULT IWOleInPlaceFrame::setMenu(HMENU shared, HOLEMENU descriptor, HWND activeWindow) {
  HWND w = FrameWindow();
  if (!w) return E_UNEXPECTED;
  if (shared && !::IsMenu(shared)) return E_INVALIDARG;
  if (!shared && !descriptor) {
    if (menuSaved_)
      ::SetMenu(w, savedMenu_ && ::IsMenu(savedMenu_) ? savedMenu_ : nullptr);
    else
      RestoreFrameMenu();
  } else {
    ::SetMenu(w, shared);
  }
  ::DrawMenuBar(w);
  return ::OleSetMenuDescriptor(descriptor, w, activeWindow, descriptor ? frame_ : nullptr,
                                descriptor ? active_ : nullptr);
}

HRESULT IWOleInPlaceFrame::translateAccelerator(MSG* msg) {
  if (!msg) return E_INVALIDARG;
  return TranslateFrameAccelerator(*msg) ? S_OK : S_FALSE;
}

HRESULT IWOleInPlaceFrame::contextSensitiveHelp(BOOL enter) {
  return active_ ? active_->ContextSensitiveHelp(enter) : S_OK;
}
