// IWOleInPlaceFrame: the in-place OLE frame part of a form. It offers the frame
// interface (IOleInPlaceFrame) that the form's OLE container hands to an object being
// activated in place: tool space along the frame's edges (the form's client window is
// moved inside the widths the object sets), the shared menu (the form's groups merged
// from what its menu-group query names), the form's accelerators, and the active
// object's name in the form's caption. It keeps the object's active part (for its
// accelerators and border resizing) and the form's UI-active site (to deactivate it).
//
// The frame interface is a small COM object of its own, counted, that forwards to this
// part's ordinary members: the frame part holds one reference and cuts its link to the
// owner when it goes, so an object that keeps the interface longer gets E_UNEXPECTED
// from then on. Operations that need the form's window answer E_UNEXPECTED while it
// has none; nothing here asserts on what an object passes in.
#pragma once

#include <windows.h>
#include <ole2.h>

#include <string>
#include <vector>

#include "guiobjects1/oviui1_api.h"

class TSize;

// What the frame asks of the site that is UI-active in it (the container's in-place
// site).
class IWInPlaceSiteLink {
 public:
  // The form wants its active object deactivated (a click elsewhere, unloading).
  virtual void DeactivateInPlace() = 0;
  // Another site of the same form became UI-active: this one gives up its object's
  // user interface. Nothing here.
  virtual void OtherSiteActivated() {}
  // The frame this site was served by goes (its form's object is being destroyed): the
  // site forgets it. Nothing here.
  virtual void FrameGone() {}

 protected:
  virtual ~IWInPlaceSiteLink() = default;
};

class OVIUI1_API IWOleInPlaceFrame {
 public:
  // The longest caption an object's name gives the form, with its terminator.
  static constexpr int kCaptionBytes = 1024;
  // The longest text of a popup taken into the shared menu, without the terminator.
  static constexpr int kMenuTextChars = 80;

  IWOleInPlaceFrame();
  virtual ~IWOleInPlaceFrame();
  IWOleInPlaceFrame(const IWOleInPlaceFrame&) = delete;
  IWOleInPlaceFrame& operator=(const IWOleInPlaceFrame&) = delete;

  // The menu-group query, asked once per group (0 file, 2 container, 4 window) while
  // an in-place object's menus are merged: the owner names the menu whose popups form
  // the group, the position of the first and their count. All start at 0 (none); a
  // group the owner leaves without a menu stays empty. It may throw.
  virtual void CallInsertMenuEvent(short group, HMENU* menu, long* subMenuIndex, long* subMenuCount);
  // The window of the frame and its client window (the one border space moves); none
  // here.
  virtual HWND FrameWindow() { return nullptr; }
  virtual HWND FrameClientWindow() { return nullptr; }
  // The frame's own accelerator translation of msg; true when it translated. None here.
  virtual bool TranslateFrameAccelerator(MSG&) { return false; }
  // The frame's own menu again when none was saved before an object's shared menu.
  virtual void RestoreFrameMenu() {}

  // The frame interface with one reference added for the caller.
  IOleInPlaceFrame* FrameInterface();
  // The active part of the object active in place (what it told SetActiveObject); not
  // counted for the caller.
  IOleInPlaceActiveObject* ActiveObject() const { return active_; }
  // Replaces the active object (counted); while one is active the frame window's
  // caption is its name (cut to kCaptionBytes), and the caption from before returns
  // when it goes.
  void SetActiveObject(IOleInPlaceActiveObject* active, LPCOLESTR name = nullptr);
  // The form's UI-active site (null: none).
  void SetActiveSite(IWInPlaceSiteLink* site) { site_ = site; }
  IWInPlaceSiteLink* ActiveSite() const { return site_; }
  // Tells the active site, if any, to deactivate.
  void DeactivateInPlaceObject();
  // The sites this frame serves (each in-place site that took the frame): all are
  // deactivated when the form's window goes and told when the frame goes, so that no
  // site keeps a pointer to a freed form. A site leaves the list when it goes first.
  void AddServedSite(IWInPlaceSiteLink* site);
  void RemoveServedSite(IWInPlaceSiteLink* site);
  // Deactivates in place every site served, the UI-active one first.
  void PassivateSites();

  // Records the frame window's current menu; SetMenu with no menu and no descriptor
  // puts it back.
  void SaveMenu();
  // Appends the popups of one group, as the menu-group query names them, to shared;
  // count is how many were appended (0 when the query names nothing usable or throws).
  void DoInsertMenu(HMENU shared, short group, long* count);
  // Called by the form after its window was resized: the active object lays out its
  // tools in the new client rectangle.
  void EvSize(unsigned sizeType, TSize& size);

 private:
  class Frame;
  friend class Frame;

  // The frame interface's operations.
  HRESULT border(RECT* out);
  HRESULT requestBorderSpace(const BORDERWIDTHS* widths);
  HRESULT setBorderSpace(const BORDERWIDTHS* widths);
  HRESULT insertMenus(HMENU shared, OLEMENUGROUPWIDTHS* widths);
  HRESULT setMenu(HMENU shared, HOLEMENU descriptor, HWND activeWindow);
  HRESULT translateAccelerator(MSG* msg);
  HRESULT contextSensitiveHelp(BOOL enter);
  // Whether widths fit the frame window's client rectangle (E_UNEXPECTED without one).
  HRESULT fits(const BORDERWIDTHS& widths, RECT* client);

  Frame* frame_;
  IOleInPlaceActiveObject* active_ = nullptr;  // counted
  IWInPlaceSiteLink* site_ = nullptr;
  std::vector<IWInPlaceSiteLink*> served_;
  HMENU savedMenu_ = nullptr;
  bool menuSaved_ = false;
  std::string savedCaption_;
  bool captionSaved_ = false;
};
