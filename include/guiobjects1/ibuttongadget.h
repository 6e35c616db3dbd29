// IButtonGadget: the published "ButtonGadget" (a root class), one button of an
// "ObjectBox". It is a store object and a hint gadget of the window extensions at once:
// the box lays it out and routes the mouse to it; the gadget draws its face from the
// "Bitmap" its object holds under the member "bitmap" (no such Bitmap, or one without an
// image: the empty face), asks a "HintText" handler for its hint, and on a release over
// it raises "Click" through its box (the gadget's handler, then the form's handler method
// for the gadget, then the box's "Activate").
//
// Enabled (a Boolean): only -1 (True) enables; any other number, 1 included, disables. A gadget in a
// visible box with AutoEnabler on asks its "Enable" handler before a press: no handler
// leaves the state alone, a handler that returns nothing enables, one that returns a
// value enables exactly when it is -1. A handler that fails switches the box's
// AutoEnabler off, says so in one box titled "Error during Enable event", and the
// failure goes on marked as already shown to the user.
//
// The gadget part is owned by the store object: a gadget window only lets go of it.
// Every live gadget is listed, in creation order, in LiveGadgets().
//
// Stream block (revision 1): state, type, shadow style (UCHAR each), separator (USHORT).
// A block with a state, type or style outside its enumeration fails with
// ObjectLoadFailed("ButtonGadget") and the gadget keeps what it had.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "guiobjects1/oviui1_api.h"
#include "owlext/hinttoolbox.h"
#include "store/poclass.h"

class IWObjectBox;
class ValString;
class ValStringRep;

class OVIUI1_API IButtonGadget : public POClass<IButtonGadget>, public THintGadget {
 public:
  explicit IButtonGadget(IUnknown* outer);
  ~IButtonGadget() override;
  static Faultp<InterObjRep>* PO_Object;
  static const POClassRow& PO_Row();

  void PO_DeclareFields(SignatureRep& sig);
  void PO_Read(OCLStream& s, unsigned revision);
  void PO_Write(OCLStream& s);
  void clone(const IInterObj& source) override;
  void destruct() override;
  // The store embedded the gadget's object in container (a box takes the gadget in), or
  // took it out (the box lets go of it).
  void embedded(InterObjRep* container) override;
  void unembedded(InterObjRep* container) override;

  // ---- the extension event "HintText" ----
  int extFindEventHandler(const char* event, InterObjRep*& where) override;
  void getExtEventList(RWCString& out) override;
  int getExtEventProto(const char* event, RWCString& proto, int& resultType) override;

  // ---- the gadget side ----
  const char* getHintText(int& owned) override;
  void Activate(TPoint& point) override;
  TDib* GetGlyphDib() override;
  void ReleaseGlyphDib(TDib* glyph) override;
  void CommandEnable() override;

  // ---- properties ----
  long pdGetEnabled() { return GetEnabled() ? -1 : 0; }
  void pdSetEnabled(long on);
  ValStringRep* pdGetName();
  void pdSetName(const char* name);
  InterObjRep* pdGetParent();
  long pdGetLeft() { return Bounds.left; }
  long pdGetTop() { return Bounds.top; }
  short pdGetSeparator() { return separator_; }
  void pdSetSeparator(short value);
  short pdGetPosition();
  void pdSetPosition(short position);
  long pdGetState() { return (long)State; }
  void pdSetState(long state);
  long pdGetButtonType() { return (long)Type; }
  void pdSetButtonType(long type);
  long pdGetShadowStyle() { return (long)ShadowStyle; }
  void pdSetShadowStyle(long style);

  // ---- methods ----
  // Builds the face again from the current "bitmap" and repaints it.
  void imRefresh();
  short imTextUnload(const char* indent, ValString* cmds);

  // The box holding the gadget, or null.
  IWObjectBox* Box() const;
  // The box whose store object holds the gadget's, or null.
  IWObjectBox* HoldingBox() const;
  static IButtonGadget* Native(InterObjRep* obj) { return POClass<IButtonGadget>::Native(obj); }
  // Every live gadget, in creation order.
  static const std::vector<IButtonGadget*>& LiveGadgets();

  // ---- enabling in idle time ----
  // The application's idle callback, registered once per process by the first gadget.
  // While the debugger holds execution suspended it does nothing. Otherwise it calls
  // CommandEnable on one live gadget after another, starting where the last run
  // stopped, and returns as soon as a message other than WM_PAINT waits in the queue,
  // or once it has asked every gadget (at most the list's length of steps, however the
  // handlers change the list). A run made from inside an "Enable" handler does nothing.
  static void idleCallbackFunc();
  // Where the next run starts in LiveGadgets().
  static size_t IdleIndex();

 private:
  static void RegisterIdleRoutine();
  int16_t separator_ = 0;
};
