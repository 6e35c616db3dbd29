// IWOleInPlaceSite: the site interface of a control for an object active in place.
#include "guiobjects1/iwoleinplacesite.h"

// The COM face of the site part: every call goes to the owner while there is one.
class IWOleInPlaceSite::Site final : public IOleInPlaceSite {
 public:
  // The pointer to the owner is not counted. It stays usable because the owner calls Orphan from
  // its destructor before it goes away.
  explicit Site(IWOleInPlaceSite* owner) : owner_(owner) {}
  virtual ~Site() = default;
  // An outside holder may keep this object after the owner has ended. From here on forwarded calls
  // answer E_UNEXPECTED, and counting touches refs_ alone.
  void Orphan() { owner_ = nullptr; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // IUnknown is not in this list, so a request for it goes to the owner like one for an
    // interface unknown here.
    if (iid == IID_IOleInPlaceSite || iid == IID_IOleWindow) {
      *out = static_cast<IOleInPlaceSite*>(this);
      AddRef();
      return S_OK;
    }
    return owner_ ? owner_->SiteQueryInterface(iid, out) : E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override {
    LONG n = InterlockedIncrement(&refs_);
    // A reference taken on the site is passed on to the owner as well, so Release must give back
    // both.
    if (owner_) owner_->SiteAddRef();
    return (ULONG)n;
  }
  // The owner's count may take the owner (and its reference to this) away: held
  // meanwhile.
  ULONG STDMETHODCALLTYPE Release() override {
    // With the owner's and one client's reference the count goes from 2 to 3. If SiteRelease
    // destroys the owner, its destructor brings it to 2, and the two decrements below then reach 0
    // here, after the last use of the members.
    InterlockedIncrement(&refs_);
    if (owner_) owner_->SiteRelease();
    InterlockedDecrement(&refs_);
    LONG n = InterlockedDecrement(&refs_);
    if (n == 0) delete this;
    return (ULONG)n;
  }

  HRESULT STDMETHODCALLTYPE GetWindow(HWND* out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    return owner_ ? owner_->GetWindow(out) : E_UNEXPECTED;
  }
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL enter) override {
    return owner_ ? owner_->ContextSensitiveHelp(enter) : E_UNEXPECTED;
  }
  HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override {
    return owner_ ? owner_->CanInPlaceActivate() : E_UNEXPECTED;
  }
  HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override {
    return owner_ ? owner_->OnInPlaceActivate() : E_UNEXPECTED;
  }
  HRESULT STDMETHODCALLTYPE OnUIActivate() override { return owner_ ? owner_->OnUIActivate() : E_UNEXPECTED; }
  HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc,
                                             LPRECT position, LPRECT clip,
                                             LPOLEINPLACEFRAMEINFO info) override {
    // The pointers are checked first and both interfaces set to null, so a refusal by the owner
    // leaves the caller with null interfaces.
    if (!frame || !doc || !position || !clip || !info) return E_POINTER;
    *frame = nullptr;
    *doc = nullptr;
    return owner_ ? owner_->GetWindowContext(frame, doc, position, clip, info) : E_UNEXPECTED;
  }
  HRESULT STDMETHODCALLTYPE Scroll(SIZE extent) override { return owner_ ? owner_->Scroll(extent) : E_UNEXPECTED; }
  HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL undoable) override {
    return owner_ ? owner_->OnUIDeactivate(undoable) : E_UNEXPECTED;
  }
  HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override {
    return owner_ ? owner_->OnInPlaceDeactivate() : E_UNEXPECTED;
  }
  HRESULT STDMETHODCALLTYPE DiscardUndoState() override {
    return owner_ ? owner_->DiscardUndoState() : E_UNEXPECTED;
  }
  HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override {
    return owner_ ? owner_->DeactivateAndUndo() : E_UNEXPECTED;
  }
  HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT position) override {
    if (!position) return E_POINTER;
    return owner_ ? owner_->OnPosRectChange(position) : E_UNEXPECTED;
  }

 private:
  // The first reference is the one the owner keeps in site_ and releases in its destructor.
  LONG refs_ = 1;
  IWOleInPlaceSite* owner_;
};

IWOleInPlaceSite::IWOleInPlaceSite() : site_(new Site(this)) {}

// The order matters: the frame forgets this site, the object is released while the site still
// forwards calls, and only then is the site orphaned. Orphan comes before Release so that the
// release does not reach SiteRelease of an owner already being destroyed.
IWOleInPlaceSite::~IWOleInPlaceSite() {
  if (frame_) frame_->RemoveServedSite(this);
  frame_ = nullptr;
  SetInPlaceObject(nullptr);
  site_->Orphan();
  site_->Release();
}

// The caller gets a counted reference and must release it.
IOleInPlaceSite* IWOleInPlaceSite::SiteInterface() {
  site_->AddRef();
  return site_;
}

void IWOleInPlaceSite::SetSiteFrame(IWOleInPlaceFrame* frame) {
  if (frame == frame_) return;
  if (frame_) frame_->RemoveServedSite(this);  // also ends its UI-active place there
  frame_ = frame;
  if (frame_) frame_->AddServedSite(this);
}

// Called for a frame that is ending: the pointer is dropped without calling back into the frame.
void IWOleInPlaceSite::FrameGone() { frame_ = nullptr; }

void IWOleInPlaceSite::SetInPlaceObject(IOleInPlaceObject* object) {
  // Taking the new reference first keeps the object alive when the same one is set again.
  if (object) object->AddRef();
  if (object_) object_->Release();
  object_ = object;
}

void IWOleInPlaceSite::Passivate() {
  if (IOleInPlaceObject* object = object_) {
    object->AddRef();  // the object's deactivation clears object_ through the site
    object->InPlaceDeactivate();
    object->Release();
  }
}

void IWOleInPlaceSite::OtherSiteActivated() {
  // The object gives up its menus and tools but may stay active in place, unlike in Passivate. The
  // extra reference holds it should the call lead to object_ being cleared.
  if (IOleInPlaceObject* object = object_) {
    object->AddRef();
    object->UIDeactivate();
    object->Release();
  }
}

HRESULT IWOleInPlaceSite::SiteQueryInterface(REFIID, void** out) {
  if (out) *out = nullptr;
  return E_NOINTERFACE;
}

// The object is told the parent of the control's own window, not the control itself. Without an
// own window or a parent the answer is E_FAIL and a null handle.
HRESULT IWOleInPlaceSite::GetWindow(HWND* out) {
  if (!out) return E_POINTER;
  HWND own = SiteWindow();
  *out = own ? ::GetParent(own) : nullptr;
  return *out ? S_OK : E_FAIL;
}

HRESULT IWOleInPlaceSite::ContextSensitiveHelp(BOOL enter) {
  if (!frame_) return S_OK;
  // FrameInterface hands over a reference, which is released after the call.
  IOleInPlaceFrame* frame = frame_->FrameInterface();
  HRESULT hr = frame->ContextSensitiveHelp(enter);
  frame->Release();
  return hr;
}

// S_FALSE tells the object that it may not activate in place.
HRESULT IWOleInPlaceSite::CanInPlaceActivate() { return S_FALSE; }

HRESULT IWOleInPlaceSite::OnInPlaceActivate() { return S_OK; }

HRESULT IWOleInPlaceSite::GetWindowContext(IOleInPlaceFrame**, IOleInPlaceUIWindow**, LPRECT, LPRECT,
                                           LPOLEINPLACEFRAMEINFO) {
  return E_NOTIMPL;
}

HRESULT IWOleInPlaceSite::OnUIActivate() {
  if (HWND own = SiteWindow()) ::ShowWindow(own, SW_HIDE);
  if (!frame_) return S_OK;
  IWInPlaceSiteLink* previous = frame_->ActiveSite();
  // The previous site steps down before this one is entered. Its OnUIDeactivate clears the frame's
  // menu and border space, which would otherwise hit the newly active object.
  if (previous && previous != this) previous->OtherSiteActivated();
  frame_->SetActiveSite(this);
  frame_->SaveMenu();
  return S_OK;
}

HRESULT IWOleInPlaceSite::Scroll(SIZE) { return E_NOTIMPL; }

HRESULT IWOleInPlaceSite::OnUIDeactivate(BOOL) {
  if (HWND own = SiteWindow()) ::ShowWindow(own, SW_SHOW);
  if (!frame_) return S_OK;
  IOleInPlaceFrame* frame = frame_->FrameInterface();
  // Null arguments take the object's menu away from the frame and give back its border space.
  frame->SetMenu(nullptr, nullptr, nullptr);
  frame->SetBorderSpace(nullptr);
  frame->Release();
  // A site that has already been replaced must not clear the place of its successor.
  if (IsUIActive()) frame_->SetActiveSite(nullptr);
  return S_OK;
}

HRESULT IWOleInPlaceSite::OnInPlaceDeactivate() {
  // This is the release that Passivate guards against with its own reference.
  SetInPlaceObject(nullptr);
  return S_OK;
}

HRESULT IWOleInPlaceSite::DiscardUndoState() { return S_OK; }

HRESULT IWOleInPlaceSite::DeactivateAndUndo() {
  Passivate();
  return S_OK;
}

HRESULT IWOleInPlaceSite::OnPosRectChange(LPCRECT) { return E_NOTIMPL; }
