// IWControl: the published "Control" (prototype parent "Window"), base of every published
// window that is a native control (the button, the standard controls). It adds to the
// window the tab-order style bits (TabStop, TabGroup), the control's text as a pair of
// virtual accessors, the two methods through which a record set pushes a field's value
// in and reads it back (Update, UpdateDataSource), and the text unload of the tab and
// visibility fields.
//
// Geometry: after the window exists, and after each restored size change the window
// layer did not make itself (its moving flag), the control's place is stored in twips
// (twips that fall on the place's pixels stay as they are). A list box's window is made
// one pixel inside its place on every side, so that its border sits where the place's
// edge is drawn, and the system may shorten it to whole lines; neither is the place's:
// its twips, its Attr rectangle and a window made again (a style property) keep the
// place that was asked for. A size that keeps the window's height (a drag of a side, an
// undo of one) keeps the place's height whatever the system made of the window, and a
// list box whose font changes is fitted again to whole lines of the new font inside its
// place.
//
// Stream block (revision 1): the window's block, nothing of its own. A damaged block or
// a revision above 1 fails with ObjectLoadFailed naming the class being loaded.
#pragma once

#include "guiobjects1/iwwindow.h"
#include "guiobjects1/oviui1_api.h"
#include "guiobjects1/scalerect.h"
#include "winlib/control.h"

class OVIUI1_API IWControl : public POClass<IWControl, IWWindow>, public TControl {
 public:
  explicit IWControl(IUnknown* outer);
  ~IWControl() override;
  static Faultp<InterObjRep>* PO_Object;
  static const POClassRow& PO_Row();

  void PO_DeclareFields(SignatureRep& sig);
  void PO_Load(IStream* stream) override;
  void clone(const IInterObj& source) override;

  // ---- the five slots of a control ----
  virtual void pdSetText(const char* text);
  virtual ValStringRep* pdGetText() const;
  bool Create() override;
  // WM_CHARTOITEM / WM_VKEYTOITEM asked of a list control by its form: non-zero when
  // handled. None here.
  int CharToItem(uint key, uint caretIndex) override;
  int VKeyToItem(uint key, uint caretIndex) override;

  // Sets the data-changed flag and raises "Change" (declared by the controls that call
  // it); a failing handler is reported by the store.
  void NotifyChange();

  ScaleRect* ContainerScale() override;
  void SetupWindow() override;
  void EvMove(TPoint& clientOrigin);
  void EvSize(uint sizeType, TSize& size);

  long pdGetTabStop();
  void pdSetTabStop(long on);
  long pdGetTabGroup();
  void pdSetTabGroup(long on);
  void imUpdate(const char* value);
  void imUpdateDataSource(ValString* value);
  short imTextUnload(const char* indent, ValString* cmds);
  // The fields of a control class that its text unload writes after the control's own
  // lines (null-ended; null for none): what a save must keep of the class's state.
  virtual const char* const* TextUnloadFields() const { return nullptr; }

  static IWControl* Native(InterObjRep* obj) { return POClass<IWControl, IWWindow>::Native(obj); }

  DECLARE_RESPONSE_TABLE(IWControl);

 private:
  // A list box's window height fitted by the system to whole lines of the place its
  // twips ask for (h: the place's height the window gives, inset included).
  bool FittedToLines(long h) const;
  // The size a change of the window's place asks for (pixels), beside the window's size
  // before it; kept from WM_WINDOWPOSCHANGING to that change's WM_SIZE.
  LRESULT EvWindowPosChanging(WPARAM, LPARAM pos);
  // A new font: a list box of whole lines fits its window to the new lines again.
  LRESULT EvSetFont(WPARAM, LPARAM);
  void FitToPlace();

  struct SizeAsked {
    bool valid;
    long oldWidth, oldHeight, width, height;
  };
  LongRect place_{0, 0, 0, 0};  // the place asked for while the window is made
  SizeAsked asked_ = {false, 0, 0, 0, 0};
  int sizing_ = 0;       // inside EvSize: a size the system makes there is its own fit
  bool fitting_ = false;  // FitToPlace runs: the place stays as it is
};

// The standard events that published controls (and the form and object box) declare,
// in the order every one of them publishes them: "GotFocus", "LostFocus", "KeyDown",
// "KeyUp", "KeyPress". The order is the events' order in the class's signature.
OVIUI1_API void PO_DeclareFocusAndKeyEvents(SignatureRep& sig);
// "Click" and "DblClick", then the focus and key events.
OVIUI1_API void PO_DeclareControlEvents(SignatureRep& sig);
