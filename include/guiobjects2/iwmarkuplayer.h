// IWMarkupLayer: the published "MarkupLayer" (prototype parent "Drawable"): a transparent
// drawing control laid over a form or a picture that holds an ordered list of drawing
// objects (GdiObject and the classes derived from it), paints them, finds the one under
// a point and lets the user draw a new one with the mouse. The list, its painting, the
// hit test and the rubber-band tracking are the overlay's (TOverlay), which shares the
// window and the drawing surface with the Drawable part: style WS_CHILD | WS_VISIBLE,
// extended style WS_EX_TRANSPARENT, title "OVERLAY"; the background is never erased.
//
// Members (points in the layer's units):
//   TrackObject(obj, x, y)  a new object of obj's class (in no module), tracked with the
//                           mouse from the point and returned; it is not listed. Nothing
//                           for an argument that is no drawing object.
//   AddObject(obj)          appends obj, makes it a component of the layer's module and
//                           marks the layer changed; nothing is redrawn. An object that
//                           is listed already, a class prototype, Nothing or another
//                           class is ignored.
//   FindObject(x, y)        the listed object nearest the point of those below 10 pixels
//                           (the earlier one on a tie), or Nothing.
//   DeleteObject(obj)       takes obj out of the list and repaints; the object lives on.
//   Clear()                 destroys every listed object; nothing is redrawn.
//
// Each listed object is held (a counted reference to its store object and one to its
// native object) until it leaves the list, so Basic may let go of it meanwhile; one the
// store destroys meanwhile leaves the list before the next paint, hit test or save. Painting
// draws the listed objects in order, then the Drawable's border and "Paint". Failures of
// Basic members of the objects (Draw, Distance, the tracking members) reach the caller;
// a failed tracking has released the capture and listed nothing.
//
// Destroying the layer destroys the listed objects, except while the layer's whole
// module is being deleted (the module disposes of them). A copy copies the Drawable's
// settings only.
//
// Stream block (revision 1): the revision byte, the Drawable's block, each listed object
// in order, then a null reference. An object the store can find again (one of the module
// being saved, or a named one) is a reference in the store's format, so a module's save
// writes references only. Any other (an unnamed object written outside the save of its
// module, as a copy through the stream is) goes whole: the byte 0x80, a reference to its
// class, its own block, then its data values (ULONG count; each a name and a typed
// value: numbers, strings, objects by reference); it is read back as a new object of
// the layer's module. A reference to anything but a drawing object, a list cut short,
// or a revision above 1 fails with ObjectLoadFailed naming "MarkupLayer", lists
// nothing and leaves no object made.
//
// In a text module the layer's lines carry its listed objects (iwmarkuplayer_text.cpp):
// each one's body as it goes whole, as hexadecimal bytes, then its class's name.
#pragma once

#include <string>
#include <vector>

#include "guiobjects2/iwdrawable.h"
#include "guiobjects2/oviui2_api.h"
#include "owlext/overlay.h"

class IGdiObject;

class OVIUI2_API IWMarkupLayer : public POClass<IWMarkupLayer, IWDrawable>, public TOverlay {
 public:
  explicit IWMarkupLayer(IUnknown* outer);
  ~IWMarkupLayer() override;
  static Faultp<InterObjRep>* PO_Object;
  static const POClassRow& PO_Row();

  void PO_DeclareFields(SignatureRep& sig);
  POApply PO_Stage(OCLStream& s, unsigned revision);
  void PO_Write(OCLStream& s);
  void PO_Load(IStream* stream) override;
  // From another MarkupLayer: the Drawable's part only.
  void clone(const IInterObj& source) override;
  void attach(unsigned char module) override;
  // The store drops the layer: its listed objects go with it.
  void destruct() override;

  // ---- the window ----
  const char* GetClassName() override { return IWDrawable::GetClassName(); }
  void GetWindowClass(WNDCLASSA& wc) override { IWDrawable::GetWindowClass(wc); }
  bool Create() override { return IWDrawable::Create(); }
  int CharToItem(uint key, uint caretIndex) override { return IWDrawable::CharToItem(key, caretIndex); }
  int VKeyToItem(uint key, uint caretIndex) override { return IWDrawable::VKeyToItem(key, caretIndex); }
  // The listed objects in order, then the border and "Paint".
  void Paint(TDC& dc, bool erase, TRect& rect) override;

  // ---- Basic members ----
  InterObjRep* imTrackObject(InterObj* obj, float x, float y);
  void imAddObject(InterObj* obj);
  InterObjRep* imFindObject(float x, float y);
  void imDeleteObject(InterObj* obj);
  void imClear();
  // The Drawable's lines, then each listed object's (iwmarkuplayer_text.cpp).
  short imTextUnload(const char* indent, ValString* cmds);
  // Reading those lines: the bytes of the next object, then its class.
  void imTextDrawingBytes(const char* hex);
  void imTextDrawing(const char* cls);

  // ---- the list, for its owner and tests ----
  size_t Count() const { return listed_.size(); }
  InterObjRep* ObjectAt(size_t i) const { return i < listed_.size() ? listed_[i].obj.get() : nullptr; }
  bool IsListed(const InterObjRep* obj) const;

  static IWMarkupLayer* Native(InterObjRep* obj) { return POClass<IWMarkupLayer, IWDrawable>::Native(obj); }

 private:
  // One listed object: its store object, and its native object once the store has made
  // it (a module being loaded makes the layer before the objects it lists).
  struct Listed {
    Faultp<InterObjRep> obj;
    IGdiObject* native = nullptr;  // one reference held
  };
  // The text members, declared with the rest (iwmarkuplayer_text.cpp).
  void PO_DeclareTextMembers(SignatureRep& sig);
  // The layer's full name for a message, or the class's.
  std::string layerName();
  void append(InterObjRep* obj);
  void release(Listed& entry);
  // Lists on the overlay the entity of every object whose native object exists.
  void relist();
  // Destroys (or, with destroy false, lets go of) every listed object, first to last.
  void dropAll(bool destroy);

  std::vector<Listed> listed_;
  Faultp<InterObjRep> tracked_;  // the last TrackObject result, until the caller holds it
  std::string textBytes_;        // the bytes the text lines gave for the next object

  DECLARE_RESPONSE_TABLE(IWMarkupLayer);
};
