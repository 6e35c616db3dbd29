// IWOleInPlaceSite: the in-place site part of a control that holds an OLE object. It
// offers the site interface (IOleInPlaceSite) to the object: its window's parent as the
// window the object lives in, the control's own window hidden while the object is
// UI-active, the form told which of its sites is UI-active (only one at a time: the
// previous one gives up its object's user interface first), and the form's menu and
// client area back when the object's user interface goes.
//
// The interface is a small counted COM object of its own that forwards every call to
// this part's ordinary virtual members, so that a control in another library derives
// from this class without inheriting COM entry points. Its reference counting and its
// other interfaces are the deriving control's (SiteAddRef, SiteRelease,
// SiteQueryInterface). A caller that keeps the interface after the part went gets
// E_UNEXPECTED.
#pragma once

#include <windows.h>
#include <ole2.h>

#include "guiobjects1/iwoleinplaceframe.h"
#include "guiobjects1/oviui1_api.h"

class OVIUI1_API IWOleInPlaceSite : public IWInPlaceSiteLink {
 public:
  IWOleInPlaceSite();
  ~IWOleInPlaceSite() override;
  IWOleInPlaceSite(const IWOleInPlaceSite&) = delete;
  IWOleInPlaceSite& operator=(const IWOleInPlaceSite&) = delete;

  // The site interface with one reference added for the caller.
  IOleInPlaceSite* SiteInterface();

  // The form's frame part that holds the site (set by the deriving control; null when
  // none, and again once the frame went). The frame lists the site while it is set.
  void SetSiteFrame(IWOleInPlaceFrame* frame);
  IWOleInPlaceFrame* SiteFrame() const { return frame_; }
  // The object's in-place part while it is active in place (counted; null: none).
  void SetInPlaceObject(IOleInPlaceObject* object);
  IOleInPlaceObject* InPlaceObject() const { return object_; }
  // Whether this site is its form's UI-active site.
  bool IsUIActive() const { return frame_ && frame_->ActiveSite() == this; }

  // Asks the in-place object, if any, to deactivate in place.
  void Passivate();

  // The deriving control's part.
  // Its own window (the one hidden while the object is UI-active); none here.
  virtual HWND SiteWindow() { return nullptr; }
  // The interfaces other than the site's (E_NOINTERFACE here) and the count of the
  // object the site belongs to (nothing here: the interface counts itself).
  virtual HRESULT SiteQueryInterface(REFIID iid, void** out);
  virtual void SiteAddRef() {}
  virtual void SiteRelease() {}

  // The site interface's operations, each with what it does here.
  // The parent of the site's window; E_FAIL without one.
  virtual HRESULT GetWindow(HWND* out);
  // Passed to the form's frame part; S_OK without a form.
  virtual HRESULT ContextSensitiveHelp(BOOL enter);
  // S_FALSE: no in-place activation unless the deriving control allows it.
  virtual HRESULT CanInPlaceActivate();
  virtual HRESULT OnInPlaceActivate();
  // E_NOTIMPL: the deriving control knows the object's place.
  virtual HRESULT GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc, LPRECT position,
                                   LPRECT clip, LPOLEINPLACEFRAMEINFO info);
  // Hides the site's window; the form's previous UI-active site gives up its object's
  // user interface, this one takes its place and the frame saves the form's menu.
  virtual HRESULT OnUIActivate();
  virtual HRESULT Scroll(SIZE extent);
  // Shows the site's window; the form's menu and client area return and the form has
  // no UI-active site.
  virtual HRESULT OnUIDeactivate(BOOL undoable);
  // Releases the in-place object.
  virtual HRESULT OnInPlaceDeactivate();
  virtual HRESULT DiscardUndoState();
  // Asks the in-place object to deactivate in place.
  virtual HRESULT DeactivateAndUndo();
  virtual HRESULT OnPosRectChange(LPCRECT position);

  // IWInPlaceSiteLink: the form deactivates its active object in place; another site
  // becoming UI-active takes this one's object out of UI activation.
  void DeactivateInPlace() override { Passivate(); }
  void OtherSiteActivated() override;
  // The form's frame goes before this site (its object destroyed first): forgotten.
  void FrameGone() override;

 private:
  class Site;

  Site* site_;
  IWOleInPlaceFrame* frame_ = nullptr;
  IOleInPlaceObject* object_ = nullptr;  // counted
};
