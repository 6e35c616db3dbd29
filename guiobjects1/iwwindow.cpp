// IWWindow: the published "Window": signature, geometry, properties, the window block,
// copying, creation and the walks over parents. Events and data binding are in
// iwwindowevents.cpp, drag and drop in iwwindowdnd.cpp.
#include "guiobjects1/iwwindow.h"

#include "guiobjects1/formclient.h"
#include "guiobjects1/iwform.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "guiobjects1/dllinstance.h"
#include "guiobjects1/idatacontrol.h"
#include "guiobjects1/iwscreen.h"
#include "guiobjects1/scalerect.h"
#include "oledragenums.h"
#include "store/field.h"
#include "store/podefine.h"
#include "store/poevent.h"
#include "store/storeapp.h"
#include "store/valstring.h"
#include "utils/xexception.h"
#include "winlib/applicat.h"

namespace {

// The 3-D controls library's two functions, taken from the module the application
// registered with.
typedef BOOL(WINAPI* SubclassCtlFn)(HWND);
typedef HBRUSH(WINAPI* CtlColorExFn)(UINT, WPARAM, LPARAM);
// These three change together in ensureCtlFunctions: with no module, both function pointers are
// null.
HMODULE g_ctl3dModule = nullptr;
SubclassCtlFn g_subclassCtl = nullptr;
CtlColorExFn g_ctlColorEx = nullptr;

const char kCtl3dLibrary[] = "ctl3d32.dll";

// Can be -1 when the screen cannot be read, so code that divides by it tests for a positive value
// first.
double TwipsX() { return IWScreen::TwipsPerPixelX(); }
double TwipsY() { return IWScreen::TwipsPerPixelY(); }

// A value in units, checked to give a twips or pixel value a 32-bit integer holds.
long double Checked(long double v, const char* property) {
  // The value must be finite and inside the 32-bit range before a caller casts it, since such a
  // cast is undefined outside the range. A value of 3000000000 throws, with the property's name in
  // the error.
  if (!std::isfinite((double)v) || v > 2147483647.0L || v < -2147483648.0L)
    throw StoreException(kMsgInvalidArgument, property);
  return v;
}

bool IsComboBox(HWND h) {
  char name[32] = "";
  return h && ::GetClassNameA(h, name, sizeof name) && ::lstrcmpiA(name, "COMBOBOX") == 0;
}

bool IsChildStyle(const TWindow* w) { return w && (w->Attr.Style & WS_CHILD); }

// The top-down list of a parent's child windows.
std::vector<HWND> ChildWindows(HWND parent) {
  // The handles are copied into a list first, because callers change the Z order and that would
  // upset a walk along the live chain.
  std::vector<HWND> list;
  for (HWND h = parent ? ::GetWindow(parent, GW_CHILD) : nullptr; h; h = ::GetWindow(h, GW_HWNDNEXT))
    list.push_back(h);
  return list;
}

// The published windows among a window's children (in child-list order).
std::vector<IWWindow*> PublishedChildren(TWindow* parent) {
  std::vector<IWWindow*> list;
  if (!parent) return list;
  if (TWindow* w = parent->GetFirstChild()) {
    // The children form a ring, so the walk ends on coming back to the first one. The result is a
    // copy, which lets callers unlink children while going through it.
    do {
      if (IWWindow* iw = dynamic_cast<IWWindow*>(w)) list.push_back(iw);
      w = w->Next();
    } while (w != parent->GetFirstChild());
  }
  return list;
}

// The pixel rectangle of an existing window relative to its parent's client area (the
// screen for a top-level window).
LongRect PixelRect(HWND h) {
  RECT r;
  ::GetWindowRect(h, &r);
  // GetParent also returns the owner of a top-level window. The style test keeps such a window in
  // screen coordinates.
  HWND parent = ::GetParent(h);
  if (parent && (::GetWindowLongA(h, GWL_STYLE) & WS_CHILD))
    ::MapWindowPoints(nullptr, parent, (POINT*)&r, 2);
  return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

bool SameRect(const LongRect& a, const LongRect& b) {
  return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
}

InterObjRep* FontPrototype() {
  InterObjRep* f = ObjectStore::find("Font");
  // The name alone is not enough: an ordinary object that happens to be called "Font" fails the
  // prototype or program identifier test.
  return f && f->isPrototype() && std::strcmp(f->progId(), "Orvanel.Font") == 0 ? f : nullptr;
}

bool IsAFont(InterObjRep* obj) {
  InterObjRep* proto = FontPrototype();
  return obj && proto && obj->canBeTreatedAs(proto);
}

// Kinds of WM_CTLCOLOR* whose -1 colours have a system colour of their own.
bool IsEditOrList(uint kind) { return kind == CTLCOLOR_EDIT || kind == CTLCOLOR_LISTBOX; }

}  // namespace

// ---- registration ----

Faultp<InterObjRep>* IWWindow::PO_Object = nullptr;
const POClassRow& IWWindow::PO_Row() { return DllInstance::Row(kOviui1Window); }

// Own entries first, then the drag-and-drop part's (which hold the left button), then
// TWindow's. The left button's events come from PreProcessMsg; the focus entries belong
// to the derived classes' tables. A new row is one line here.
DEFINE_RESPONSE_TABLE1(IWWindow, IWDndWindow)
EV_WM_CTLCOLOR, EV_WM_MOVE, EV_WM_WINDOWPOSCHANGED, EV_WM_MOUSEMOVE,
    WL_MSG(WM_MBUTTONDOWN, Mouse, EvMButtonDown), WL_MSG(WM_MBUTTONUP, Mouse, EvMButtonUp), EV_WM_RBUTTONDOWN,
    EV_WM_RBUTTONUP, EV_WM_KEYDOWN, EV_WM_KEYUP, EV_WM_CHAR, END_RESPONSE_TABLE;

// A new window has no parent and no size; its place comes later from clone, a loaded block or
// Move.
IWWindow::IWWindow(IUnknown* outer) : POClass(outer) {
  Init(nullptr, nullptr, DllInstance::Module());
  Attr.X = Attr.Y = Attr.W = Attr.H = 0;
  // The object is counted (its store object holds it): a parent of the window library
  // lets go of it instead of deleting it.
  SetFlag(wfOwnedElsewhere);
}

IWWindow::~IWWindow() {
  // Published children belong to their store objects, not to this window: their
  // windows go with this one, their objects are let go of before the window library
  // would delete them.
  if (HWindow && !IsFlagSet(wfAlias)) ::DestroyWindow(HWindow);
  // Detaching changes the parent's child ring, which is harmless here because the loop runs over a
  // copied list.
  for (IWWindow* c : PublishedChildren(this)) c->SetParent(nullptr);
  try {
    leaveDataSource();
  } catch (...) {  // a record set failing to let go must not stop the window's end
  }
  // The brush returned by the last colour request is still held here.
  if (ctlBrush_) ::DeleteObject(ctlBrush_);
}

void IWWindow::PO_DeclareFields(SignatureRep& sig) {
  IWScreen::PO_GetObject();  // "MousePointerSelector" is the Screen's
  PO_EnsureEnum(*this, "BorderStyle", {{"None", 0}, {"Fixed Single", 1}});
  PO_EnsureEnum(*this, "BevelStyle", {{"None", 0}, {"Line", 1}, {"Inset", 2}, {"Raised", 3}});
  PO_EnsureEnum(*this, "DrawModeType",
                {{"Blackness", 1},
                 {"Not Merge Pen", 2},
                 {"Mask Not Pen", 3},
                 {"Not Copy Pen", 4},
                 {"Mask Pen Not", 5},
                 {"Not", 6},
                 {"Xor Pen", 7},
                 {"Not Mask Pen", 8},
                 {"Mask Pen", 9},
                 {"Not Xor Pen", 10},
                 {"Nop", 11},
                 {"Merge Not Pen", 12},
                 {"Copy Pen", 13},
                 {"Merge Pen Not", 14},
                 {"Merge Pen", 15},
                 {"Whiteness", 16}});
  PO_EnsureEnum(*this, "PenStyleType",
                {{"Solid", 0},
                 {"Dash", 1},
                 {"Dot", 2},
                 {"Dash-Dot", 3},
                 {"Dash-Dot-Dot", 4},
                 {"Transparent", 5},
                 {"Inside Solid", 6}});
  PO_EnsureEnum(*this, "FillStyleType",
                {{"Solid", 0},
                 {"Transparent", 1},
                 {"Horizontal Line", 2},
                 {"Vertical Line", 3},
                 {"Upward Diagonal", 4},
                 {"Downward Diagonal", 5},
                 {"Cross", 6},
                 {"Diagonal Cross", 7}});
  EnsureOleDragMode(*this);
  PO_EnsureEnum(*this, "OleDropState",
                {{"Enter", 0}, {"Over", 1}, {"Leave", 2}, {"Drop", 3}, {"DropFile", 4}});
  EnsureOleDropEffect(*this);

  PO_Property(sig, "Name", kTypeString, &IWWindow::pdSetName, &IWWindow::pdGetName);
  PO_Property(sig, "Parent", kTypeObject, &IWWindow::pdSetParent, &IWWindow::pdGetParent, "Form");
  PO_Property(sig, "Caption", kTypeString, &IWWindow::pdSetCaption, &IWWindow::pdGetCaption);
  PO_Property(sig, "ZOrder", kTypeShort, &IWWindow::pdSetZOrder, &IWWindow::pdGetZOrder);
  PO_Property(sig, "BackColor", kTypeLong, &IWWindow::pdSetBackColor, &IWWindow::pdGetBackColor);
  PO_Property(sig, "ForeColor", kTypeLong, &IWWindow::pdSetForeColor, &IWWindow::pdGetForeColor);
  PO_EnumProperty(sig, "MousePointer", "MousePointerSelector", &IWWindow::pdSetMousePointer,
                  &IWWindow::pdGetMousePointer);
  PO_EnumProperty(sig, "Enabled", "Boolean", &IWWindow::pdSetEnabled, &IWWindow::pdGetEnabled);
  PO_EnumProperty(sig, "Visible", "Boolean", &IWWindow::pdSetVisible, &IWWindow::pdGetVisible);
  PO_Property(sig, "Left", kTypeFloat, &IWWindow::pdSetLeft, &IWWindow::pdGetLeft);
  PO_Property(sig, "Top", kTypeFloat, &IWWindow::pdSetTop, &IWWindow::pdGetTop);
  PO_Property(sig, "Width", kTypeFloat, &IWWindow::pdSetWidth, &IWWindow::pdGetWidth);
  PO_Property(sig, "Height", kTypeFloat, &IWWindow::pdSetHeight, &IWWindow::pdGetHeight);
  PO_Property(sig, "Font", kTypeObject, &IWWindow::pdSetFont, &IWWindow::pdGetFont, "Font");
  PO_Property(sig, "hWnd", kTypeLong, nullptr, &IWWindow::pdGethWnd);
  PO_EnumProperty(sig, "DragMode", "OleDragMode", &IWWindow::pdSetDragMode, &IWWindow::pdGetDragMode);
  PO_EnumProperty(sig, "DataChanged", "Boolean", &IWWindow::pdSetDataChanged, &IWWindow::pdGetDataChanged);
  PO_Property(sig, "DataSource", kTypeObject, &IWWindow::pdSetDataSource, &IWWindow::pdGetDataSource,
              "RecordSet");
  PO_Property(sig, "DataField", kTypeString, &IWWindow::pdSetDataField, &IWWindow::pdGetDataField);

  PO_Method(
      sig,
      "Sub Move(ByVal left_ As Single, ByVal top As Single, ByVal width As Single, ByVal height As Single)",
      &IWWindow::imMove);
  PO_Method(sig, "Sub SetFocus()", &IWWindow::imSetFocus);
  PO_Method(sig, "Sub Refresh()", &IWWindow::imRefresh);
  PO_Method(sig, "Function TextUnload(ByVal indent As String, cmds As String) As Integer",
            &IWWindow::imTextUnload);

  PO_Event(sig, "Event Setup()");
  PO_Event(sig, "Event MouseDown(button As Integer, shift As Integer, x As Single, y As Single)");
  PO_Event(sig, "Event MouseUp(button As Integer, shift As Integer, x As Single, y As Single)");
  PO_Event(sig, "Event MouseMove(button As Integer, shift As Integer, x As Single, y As Single)");
  PO_Event(sig,
           "Event DragAndDrop(source As XferData, x As Single, y As Single, state As OleDropState, effect As "
           "OleDropEffect)");
  PO_Event(sig, "Event DragStart(xfd As XferData, x As Single, y As Single)");
  PO_Event(sig, "Event Update(value As String)");
  PO_Event(sig, "Event UpdateDataSource(value As String)");
}

// ---- the window block ----

void IWWindow::PO_Write(OCLStream& s) {
  // Brings the stored numbers of the children in line with the order of their windows, since each
  // child writes its number in its own block.
  numberChildZOrders();
  InterObjRep* above = ParentObject(this);
  // Only a form is recorded as parent; under another kind of window the reference is written
  // empty.
  Faultp<InterObjRep> form(IsAForm(above) ? above : nullptr);
  form.write(s);
  s.write(Title);
  // Flags that describe the running window are left out, and wfAutoCreate is always set in what is
  // saved.
  s.write((ULONG)((Flags & ~kRunStateFlags) | wfAutoCreate));
  s.write((ULONG)Attr.Id);
  s.write((ULONG)Attr.Style);
  s.write((ULONG)Attr.ExStyle);
  s.write((USHORT)zOrder_);
  s.write((ULONG)BkgndColor.GetValue());
  s.write((ULONG)left_);
  s.write((ULONG)top_);
  s.write((ULONG)width_);
  s.write((ULONG)height_);
  s.write((ULONG)foreColor_);
  font_.write(s);
  s.write((UCHAR)dragMode_);
  s.write((UCHAR)pdGetMousePointer());
  dataSource_.write(s);
  s.write(dataField_.c_str());
}

// Works in two steps: the stream is read into locals and checked, then a function is returned that
// changes the window when it is called. A block that fails to load therefore leaves the window as
// it was.
POApply IWWindow::PO_Stage(OCLStream& s, unsigned) {
  const char* const kClass = "Window";
  InterObjRep* me = storeObj();
  // References are read relative to the module of this object, or to the one being opened while
  // the window has no store object yet.
  unsigned char module = me ? me->module() : ObjectStore::OpenModule();

  // Everything is read and checked before anything of the window changes.
  Faultp<InterObjRep> parent, font, source;
  char* caption = nullptr;
  char* field = nullptr;
  ULONG flags = 0, id = 0, style = 0, exStyle = 0, back = 0, l = 0, t = 0, w = 0, h = 0, fore = 0;
  USHORT z = 0;
  UCHAR drag = 0, pointer = 0;
  // The two strings arrive as arrays that this method must free, on the failing paths as well as
  // on the normal one. A store error is turned into a load failure of the class, while other
  // exceptions pass on unchanged.
  try {
    parent.read(s, module);
    s.read(&caption);
    s.read(&flags);
    s.read(&id);
    s.read(&style);
    s.read(&exStyle);
    s.read(&z);
    s.read(&back);
    s.read(&l);
    s.read(&t);
    s.read(&w);
    s.read(&h);
    s.read(&fore);
    font.read(s, module);
    s.read(&drag);
    s.read(&pointer);
    source.read(s, module);
    s.read(&field);
  } catch (const StoreException&) {  // a reference the store cannot read
    delete[] caption;
    delete[] field;
    throw ObjectLoadFailed(kClass);
  } catch (...) {
    delete[] caption;
    delete[] field;
    throw;
  }
  std::string captionText = caption ? caption : "";
  // Remembered apart from the text so that a missing caption stays a null Title and does not
  // become an empty one.
  bool hasCaption = caption != nullptr;
  std::string fieldName = field ? field : "";  // a missing name reads as none
  delete[] caption;
  delete[] field;

  IWWindow* parentWindow = nullptr;
  // A parent reference that is set must lead to a window other than this one. Anything else fails
  // the load, as does a data source that is no data control.
  if (parent.is()) {
    parentWindow = Native(parent.get());
    if (!parentWindow || parentWindow == this) throw ObjectLoadFailed(kClass);
  }
  IDataControl* dc = nullptr;
  if (source.is()) {
    dc = DataControlOf(source.get());
    if (!dc) throw ObjectLoadFailed(kClass);
  }
  // A wrong font, drag mode or pointer is not fatal: it falls back to its default and the load
  // goes on.
  if (font.is() && !IsAFont(font.get())) font.clear();
  if (!IsDragMode(drag)) drag = kDragNone;
  if (pointer >= kPointerCount) pointer = kPointerDefault;

  // The locals are captured by value because the function runs after this method has returned.
  return [=]() {
    delete[] Title;
    Title = nullptr;
    if (hasCaption) SetCaption(captionText.c_str());
    // The run-state bits stay as they are in the live window and the other bits come from the
    // block.
    Flags = (Flags & kRunStateFlags) | (flags & ~kRunStateFlags);
    Attr.Id = (int)id;
    Attr.Style = style;
    Attr.ExStyle = exStyle;
    zOrder_ = z;
    BkgndColor = TColor((COLORREF)back);
    // Places are written unsigned. The cast brings the sign back: -15 was stored as 4294967281 and
    // becomes -15 again.
    left_ = (int32_t)l;
    top_ = (int32_t)t;
    width_ = (int32_t)w;
    height_ = (int32_t)h;
    foreColor_ = (long)(int32_t)fore;
    font_ = font;
    dragMode_ = drag;
    pdSetMousePointer(pointer);
    // The old source is left before the field name changes, and the new one is joined afterwards.
    // With no source in the block the window ends unbound.
    leaveDataSource();
    dataField_ = fieldName;
    if (dc) {
      dataSource_ = source;
      if (me) dc->addControl(InterObj(me));
      currentField_ = dc->imCurrentField(dataField_.c_str());
    }
    if (parentWindow) SetParentWindow(parentWindow);
    // The block holds twips, so the pixel place is worked out for the screen it is loaded on.
    pixelsFromTwips();
  };
}

// The division drops the remainder: 1500 twips are 100 pixels at 15 twips per pixel and 125 at 12.
// When the screen cannot be read the pixel place stays untouched.
void IWWindow::pixelsFromTwips() {
  int tx = IWScreen::TwipsPerPixelX(), ty = IWScreen::TwipsPerPixelY();
  if (tx <= 0 || ty <= 0) return;
  Attr.X = left_ / tx;
  Attr.W = width_ / tx;
  Attr.Y = top_ / ty;
  Attr.H = height_ / ty;
}

void IWWindow::numberChildZOrders() { RememberChildOrder(this); }

void IWWindow::RememberChildOrder(TWindow* parent) {
  if (!parent || !parent->HWindow) return;
  parent->AssignZOrder();
  // Numbers start at 1, since ApplyChildOrder takes 0 as no remembered place. Children without a
  // window keep the number they had.
  uint16_t n = 0;
  for (IWWindow* c : PublishedChildren(parent))
    if (c->HWindow) c->zOrder_ = ++n;
}

// The counterpart of RememberChildOrder: it puts the windows into the order of the stored numbers.
// SetupWindow uses it after the children have been made.
void IWWindow::ApplyChildOrder(TWindow* parent) {
  if (!parent || !parent->HWindow) return;
  std::vector<IWWindow*> kids;
  for (IWWindow* c : PublishedChildren(parent))
    if (c->HWindow && c->zOrder_) kids.push_back(c);
  if (kids.size() < 2) return;
  // The stable sort keeps children with equal numbers in the order of the parent's list.
  std::stable_sort(kids.begin(), kids.end(), [](IWWindow* a, IWWindow* b) { return a->zOrder_ < b->zOrder_; });
  // The published windows take their order from the first place one of them holds, so
  // that other windows (an editor's overlays) keep theirs above and below.
  HWND after = HWND_TOP;
  // Finds the window just above the topmost published one. For an overlay O followed by A and B,
  // the loop stops at A with O in hand, and with B numbered before A the result is O, B, A.
  for (HWND h : ChildWindows(parent->HWindow)) {
    if (std::any_of(kids.begin(), kids.end(), [h](IWWindow* k) { return k->HWindow == h; })) break;
    after = h;
  }
  for (IWWindow* k : kids) {
    ::SetWindowPos(k->HWindow, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Each window goes directly below the one placed before it, which gives the sorted order from
    // top to bottom.
    after = k->HWindow;
  }
  parent->AssignZOrder();
}

// ---- copying ----

void IWWindow::clone(const IInterObj& source) {
  // Copies looks and place into an object that has no window yet. Name, parent, control identifier
  // and data binding are not copied here; construct deals with the binding once the store objects
  // exist.
  const IWWindow* src = dynamic_cast<const IWWindow*>(&source);
  UTILS_ASSERT(src != nullptr);
  UTILS_ASSERT(HWindow == 0);
  if (!src) return;
  Attr.Style = src->Attr.Style;
  Attr.ExStyle = src->Attr.ExStyle;
  // This flag alone is carried over, because the others also describe the state of the source
  // window.
  if (src->IsFlagSet(kCtrl3d))
    SetFlag(kCtrl3d);
  else
    ClearFlag(kCtrl3d);
  left_ = src->left_;
  top_ = src->top_;
  width_ = src->width_;
  height_ = src->height_;
  Attr.X = src->Attr.X;
  Attr.Y = src->Attr.Y;
  Attr.W = src->Attr.W;
  Attr.H = src->Attr.H;
  if (src->Title) SetCaption(src->Title);
  BkgndColor = src->BkgndColor;
  foreColor_ = src->foreColor_;
  // Still refers to the same font object as the source does; construct looks at the reference
  // again.
  font_ = src->font_;
  cursor_ = src->cursor_;
  dragMode_ = src->dragMode_;
  zOrder_ = src->zOrder_;
}

void IWWindow::attach(unsigned char) {
  // A font that has gone since the reference was taken counts as none.
  if (font_.raw() && font_.isNull()) font_.clear();
}

void IWWindow::construct(const IInterObj& source) {
  const IWWindow* src = dynamic_cast<const IWWindow*>(&source);
  // Both sides need a store object, because the steps below look things up through them.
  if (!src || !storeObj() || !src->storeObj()) return;
  if (src->dataSource_.is()) fixupCopiedDataSource(InterObj(src->storeObj()));
  fixupCopiedReferenceToEmbed(font_, source);
  fixupCopiedEmbeds(*src->storeObj());
}

void IWWindow::fixupCopiedEmbeds(InterObjRep& source) {
  // Each embedded window was copied (and bound) before this object held it, and before
  // this object held its copies of the other embeds: only now can it find the record set
  // that its container holds, so it binds again.
  InterObjRep* me = storeObj();
  for (int i = 0; me && i < me->numEmbeds(); ++i) {
    InterObjRep* child = me->embed(i);
    // Copies are matched with their originals by name, so an embed without a name is passed over.
    // Only a child whose original was bound is bound again.
    IWWindow* w = child->hasName() ? Native(child) : nullptr;
    InterObjRep* from = w ? source.findEmbed(child->name()) : nullptr;
    IWWindow* original = from ? Native(from) : nullptr;
    if (original && original->dataSource_.is()) w->fixupCopiedDataSource(InterObj(from));
  }
}

// ---- geometry ----

ScaleRect* IWWindow::Scale() { return nullptr; }
ScaleRect* IWWindow::ContainerScale() { return nullptr; }

float IWWindow::pdGetLeft() {
  ScaleRect* s = ContainerScale();
  if (!s) return (float)left_;
  long double f = s->TwipsPerUnitX();
  // Twips divided by the twips per unit, moved by the scale's origin: 1500 twips at 15 per unit
  // with ScaleLeft 10 read as 110. A factor of 0 gives the origin itself. With no scale the unit
  // is the twip.
  return f != 0 ? (float)(left_ / f + s->ScaleLeft) : s->ScaleLeft;
}

float IWWindow::pdGetTop() {
  ScaleRect* s = ContainerScale();
  if (!s) return (float)top_;
  long double f = s->TwipsPerUnitY();
  return f != 0 ? (float)(top_ / f + s->ScaleTop) : s->ScaleTop;
}

float IWWindow::pdGetWidth() {
  ScaleRect* s = ContainerScale();
  if (!s) return (float)width_;
  // A scale may run backwards and have a negative factor, but a size stays positive: 300 twips at
  // -15 per unit read as 20. The origin plays no part in a size.
  long double f = std::fabs((double)s->TwipsPerUnitX());
  return f != 0 ? (float)(width_ / f) : 0.0f;
}

float IWWindow::pdGetHeight() {
  ScaleRect* s = ContainerScale();
  if (!s) return (float)height_;
  long double f = std::fabs((double)s->TwipsPerUnitY());
  return f != 0 ? (float)(height_ / f) : 0.0f;
}

// The four setters share imMove, so each passes the other three values as read back in the
// container's units. Checks and the changed mark are therefore in one place.
void IWWindow::pdSetLeft(float v) { imMove(v, pdGetTop(), pdGetWidth(), pdGetHeight()); }
void IWWindow::pdSetTop(float v) { imMove(pdGetLeft(), v, pdGetWidth(), pdGetHeight()); }
void IWWindow::pdSetWidth(float v) { imMove(pdGetLeft(), pdGetTop(), v, pdGetHeight()); }
void IWWindow::pdSetHeight(float v) { imMove(pdGetLeft(), pdGetTop(), pdGetWidth(), v); }

// Works out the new place in twips and pixels without touching the window, so an exception here
// leaves the old place whole.
void IWWindow::moveRects(float l, float t, float w, float h, LongRect& twips, LongRect& pixels) {
  // Written as a negated comparison so that a value that is not a number is refused along with
  // negative ones.
  if (!(w >= 0)) throw StoreException(kMsgInvalidArgument, "Width");
  if (!(h >= 0)) throw StoreException(kMsgInvalidArgument, "Height");
  ScaleRect* s = ContainerScale();
  // Checked in long double before anything is truncated to 32 bits.
  long double tx = s ? s->TwipsPerUnitX() : 1, ty = s ? s->TwipsPerUnitY() : 1;
  long double sl = s ? s->ScaleLeft : 0, st = s ? s->ScaleTop : 0;
  // The results are thrown away; the calls are there to throw. A left of 200000000 units at 15
  // twips each makes 3000000000, too much for 32 bits, and the error names "Left".
  Checked(tx * (l - sl), "Left");
  Checked(ty * (t - st), "Top");
  Checked(std::fabs((double)tx) * w, "Width");
  Checked(std::fabs((double)ty) * h, "Height");
  UnitRect units{l, t, w, h};
  twips = ScaleRect::UnitsToTwips(s, units);
  if (s) {
    // With a scale the pixels come straight from the units rather than from the twips, which are
    // already whole numbers. They need range checks of their own.
    long double px = s->PixelsPerUnitX(), py = s->PixelsPerUnitY();
    Checked((l - sl) * px, "Left");
    Checked((t - st) * py, "Top");
    Checked(std::fabs((double)px) * w, "Width");
    Checked(std::fabs((double)py) * h, "Height");
    pixels = ScaleRect::UnitsToPixels(s, units);
  } else {
    pixels = ScaleRect::UnitsToPixels(
        nullptr, {(float)twips.left, (float)twips.top, (float)twips.width, (float)twips.height});
  }
}

LongRect IWWindow::InsetRect(const LongRect& place, int inset) {
  // The inset is taken off on both sides: a width of 100 with an inset of 3 becomes 94. A width of
  // 4 becomes 0 instead of -2.
  return {place.left + inset, place.top + inset, std::max(0, place.width - 2 * inset),
          std::max(0, place.height - 2 * inset)};
}

// Returns false when the window already lies there. A live window is compared by its real
// rectangle, which has the inset; one not yet made is compared by Attr, which holds the outer
// place.
bool IWWindow::moveWindowTo(TWindow& w, const LongRect& pixels, int inset) {
  const LongRect window = InsetRect(pixels, inset);
  if (w.HWindow ? SameRect(PixelRect(w.HWindow), window)
                : SameRect(LongRect{w.Attr.X, w.Attr.Y, w.Attr.W, w.Attr.H}, pixels))
    return false;
  if (w.HWindow) {
    // Tells EvMove that this move is the program's own, so that it does not recompute the twips
    // from pixels.
    w.SetFlag(kMoving);
    w.MoveWindow(window.left, window.top, window.width, window.height, true);
  }
  // Attr gets the outer place, without the inset, and so matches what EvMove stores.
  w.Attr.X = pixels.left;
  w.Attr.Y = pixels.top;
  w.Attr.W = pixels.width;
  w.Attr.H = pixels.height;
  return true;
}

void IWWindow::imMove(float l, float t, float w, float h) {
  LongRect twips, pixels;
  // Runs before anything is changed, because it throws on bad values.
  moveRects(l, t, w, h, twips, pixels);
  moveWindowTo(*this, pixels, windowInset_);
  // Stored even if the window did not move: two values that fall on the same pixels are still
  // different twips and must read back as given.
  left_ = twips.left;
  top_ = twips.top;
  width_ = twips.width;
  height_ = twips.height;
  changed();
}

void IWWindow::EvMove(TPoint& clientOrigin) {
  TWindow::EvMove(clientOrigin);
  // Goes on only for moves from outside imMove, such as a drag by the user, where the twips must
  // follow the pixels.
  if (IsFlagSet(kMoving) || !HWindow) return;
  LongRect r = PixelRect(HWindow);
  Attr.X = r.left - windowInset_;  // the place the window lies in
  Attr.Y = r.top - windowInset_;
  // Keeps the exact twips when they already belong to this pixel, so a move on one axis does not
  // disturb the other.
  left_ = TwipsAt(left_, Attr.X, TwipsX());
  top_ = TwipsAt(top_, Attr.Y, TwipsY());
  SyncSuperHwnd(0, 1);
}

IWWindow::KeptPlace IWWindow::keptPlace() const {
  // Twips and pixels are kept together, so that putting them back needs no conversion and loses
  // nothing to rounding.
  return {left_, top_, width_, height_, Attr.X, Attr.Y, Attr.W, Attr.H};
}

void IWWindow::restorePlace(const KeptPlace& p) {
  const KeptPlace now = keptPlace();
  // When the twips are unchanged there is nothing to restore and the object is not marked changed.
  // The fields alone are set here; a live window is not moved.
  if (now.left == p.left && now.top == p.top && now.width == p.width && now.height == p.height) return;
  left_ = p.left, top_ = p.top, width_ = p.width, height_ = p.height;
  Attr.X = p.x, Attr.Y = p.y, Attr.W = p.w, Attr.H = p.h;
  changed();
}

void IWWindow::EvWindowPosChanged(WINDOWPOS& pos) {
  // The default handling of this message is what sends WM_MOVE, so kMoving may be cleared only
  // after it, when EvMove has run.
  TWindow::EvWindowPosChanged(pos);
  ClearFlag(kMoving);
}

void IWWindow::Units2Pixels(float x, float y, TPoint& out) {
  if (ScaleRect* s = Scale()) {
    // With a scale the result is rounded by adding a half: 10.3 units at 2 pixels each make 20.6
    // and give 21. Without one the value is in twips and cut: 1510 at 15 per pixel gives 100.
    out.x = (int)Checked(s->PixelsPerUnitX() * (x - s->ScaleLeft) + 0.5L, "x");
    out.y = (int)Checked(s->PixelsPerUnitY() * (y - s->ScaleTop) + 0.5L, "y");
    return;
  }
  double tx = TwipsX(), ty = TwipsY();
  out.x = tx > 0 ? (int)Checked(x / tx, "x") : 0;
  out.y = ty > 0 ? (int)Checked(y / ty, "y") : 0;
}

void IWWindow::Pixels2Units(const TPoint& in, float& x, float& y) {
  if (ScaleRect* s = Scale()) {
    long double px = s->PixelsPerUnitX(), py = s->PixelsPerUnitY();
    // The reverse of Units2Pixels. A scale with no pixels per unit gives its origin instead of a
    // division by zero.
    x = px != 0 ? (float)(in.x / px + s->ScaleLeft) : s->ScaleLeft;
    y = py != 0 ? (float)(in.y / py + s->ScaleTop) : s->ScaleTop;
    return;
  }
  x = (float)(in.x * TwipsX());
  y = (float)(in.y * TwipsY());
}

// ---- name, caption, parent ----

ValStringRep* IWWindow::pdGetName() {
  InterObjRep* me = storeObj();
  if (!me) return new ValStringRep("");
  // An embedded object goes by the name of the field that holds it. The caller gets a new string
  // value in each case, an empty one without a store object.
  if (me->isEmbedded() && me->containingField()) return new ValStringRep(me->containingField()->name());
  return new ValStringRep(me->name());
}

void IWWindow::pdSetName(const char* name) {
  InterObjRep* me = storeObj();
  // An object without a name can be given one only if it is a prototype or a top-level object;
  // otherwise the call does nothing.
  if (!me || (!me->hasName() && !(me->flags() & (InterObjRep::kFlagPrototype | InterObjRep::kFlagTopLevel))))
    return;
  // Asked before the rename, because it compares the caption with the old name. A window "Text1"
  // with the caption "Text1" that is renamed to "City" gets the caption "City"; a caption of its
  // own stays.
  bool follow = CaptionIsName();
  me->renameObject(name ? name : "");  // a taken or invalid name is the store's error
  if (follow) pdSetCaption(me->name());
}

bool IWWindow::CaptionIsName() {
  InterObjRep* me = storeObj();
  const char* name = me ? me->name() : "";
  // A missing title and a missing store object both count as empty text.
  return std::strcmp(Title ? Title : "", name) == 0;
}

ValStringRep* IWWindow::pdGetCaption() { return new ValStringRep(Title ? Title : ""); }

void IWWindow::pdSetCaption(const char* caption) {
  SetCaption(caption ? caption : "");
  SyncSuperHwnd(1, 0);
  changed();
}

InterObjRep* IWWindow::pdGetParent() {
  for (TWindow* w = Parent; w; w = w->Parent) {
    if (IWWindow* iw = dynamic_cast<IWWindow*>(w))
      if (iw->storeObj()) return iw->storeObj();
    // The search goes up only through child windows. What lies above a top-level window is its
    // owner, not its container.
    if (!IsChildStyle(w)) break;
  }
  return nullptr;
}

void IWWindow::pdSetParent(InterObjRep* parent) {
  // The parent can be changed only before the window is made, and only for a window that is not a
  // child. Other calls are ignored without an error.
  if (HWindow || IsChildStyle(this)) return;
  if (!parent) {
    SetParent(nullptr);
    changed();
    return;
  }
  IWWindow* w = Native(parent);
  if (!w || w == this || IsChildStyle(w)) return;
  for (TWindow* up = w; up; up = up->Parent)
    if (up == this) return;  // would make a loop
  SetParent(w);
  changed();
}

void IWWindow::SetParentWindow(IWWindow* parent) {
  if (!parent || parent == this) return;
  // Goes through the parent, whose TakeChild decides which window becomes the actual parent; here
  // it is the parent itself.
  parent->TakeChild(this);
}

void IWWindow::TakeChild(IWWindow* child) {
  if (child && child != this) child->SetParent(this);
}

void IWWindow::ChildEmbedded(IWWindow*) {}
void IWWindow::ChildUnembedded(IWWindow*) {}

// The container's native part is asked directly: this also runs while modules unload,
// when the prototypes may have gone already.
void IWWindow::embedded(InterObjRep* container) {
  IWWindow* holder = container ? dynamic_cast<IWWindow*>(container->ROCDataPtr(0)) : nullptr;
  if (holder && holder != this) holder->ChildEmbedded(this);
}

void IWWindow::unembedded(InterObjRep* container) {
  IWWindow* holder = container ? dynamic_cast<IWWindow*>(container->ROCDataPtr(0)) : nullptr;
  if (holder && holder != this) holder->ChildUnembedded(this);
}

// ---- Z order ----

// Whether the parent of a child window is being edited: a window with the form's mark,
// or a form's client window (the controls' parent) whose form has it.
bool IWWindow::EditedContainer(TWindow* parent) {
  IWWindow* form = dynamic_cast<IWWindow*>(parent);
  if (!form)
    if (auto* client = dynamic_cast<TFormClient*>(parent)) form = client->Form();
  return form && (form->formFlags_ & kFormEditing);
}

short IWWindow::pdGetZOrder() {
  if (!Parent || !IsChildStyle(this)) return 0;
  // Without a window the stored number is the answer, which is what pdSetZOrder writes in that
  // state.
  if (!HWindow) return (short)zOrder_;
  std::vector<HWND> list = ChildWindows(::GetParent(HWindow));
  int pos = 0;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i] == HWindow) pos = (int)i + 1;
  // While the container is edited an overlay lies on top and is not counted: the third window in
  // the list reports 2.
  if (EditedContainer(Parent)) --pos;
  return (short)pos;
}

void IWWindow::pdSetZOrder(short n) {
  if (!Parent || !IsChildStyle(this)) return;
  changed();
  std::vector<IWWindow*> siblings = PublishedChildren(Parent);
  if (HWindow) {
    bool edited = EditedContainer(Parent);
    // This window is left out, so the index below counts the others alone.
    std::vector<HWND> others;
    for (HWND h : ChildWindows(::GetParent(HWindow)))
      if (h != HWindow) others.push_back(h);
    HWND after;
    // For place 2 this gives 1, so the window goes below the first of the others. In an edited
    // container it gives 2, below the overlay and one sibling. A place below 1 or beyond the list
    // goes to the bottom, which while editing means above the lowest overlay.
    size_t k = edited ? (size_t)n : (size_t)(n - 1);  // placed after the k-th sibling
    if (n >= 1 && k == 0)
      after = HWND_TOP;
    else if (n >= 1 && k <= others.size())
      after = others[k - 1];
    else if (edited && others.size() >= 2)
      after = others[others.size() - 2];  // above the bottom overlay
    else if (edited && others.size() == 1)
      after = HWND_TOP;
    else
      after = HWND_BOTTOM;
    ::SetWindowPos(HWindow, after, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
    // Moving one window shifts the places of the others, and the places are part of what is saved.
    for (IWWindow* s : siblings)
      if (s != this) s->changed();
    return;
  }
  // Without a window there is only the stored number to set. Negative places become 0, which means
  // none.
  int want = n < 0 ? 0 : n;
  int stored = zOrder_;
  if (want != stored) {
    bool taken = false;
    for (IWWindow* s : siblings)
      if (s != this && s->zOrder_ == want) taken = true;
    // If no sibling holds the wanted number there is no clash and the others keep theirs.
    if (taken) {
      for (IWWindow* s : siblings) {
        if (s == this) continue;
        int z = s->zOrder_, nz = z;
        if (stored == 0) {
          // A window that had no place is put in: with siblings at 1, 2, 3 and 2 wanted, they
          // become 1, 3, 4.
          if (z >= want) nz = z + 1;
        } else if (want < stored) {
          // Moving towards the top shifts only those between the new and the old place: going from
          // 4 to 2 turns 2 and 3 into 3 and 4, while 5 stays.
          if (z >= want && z <= stored - 1) nz = z + 1;
        } else {
          if (z >= want)
            nz = z + 1;
          else if (z >= stored + 1 && z <= want - 1)
            nz = z - 1;
        }
        if (nz != z) {
          s->zOrder_ = (uint16_t)nz;
          s->changed();
        }
      }
    }
  }
  zOrder_ = (uint16_t)want;
}

// ---- enabled, visible, colours, pointer, font ----

long IWWindow::pdGetEnabled() {
  // Truth is -1, as in Basic. A live window is asked directly, since it can be enabled or disabled
  // without going through this property.
  if (HWindow) return ::IsWindowEnabled(HWindow) ? -1 : 0;
  return (Attr.Style & WS_DISABLED) ? 0 : -1;
}

void IWWindow::pdSetEnabled(long on) {
  if (HWindow) ::EnableWindow(HWindow, on != 0);
  // The style is kept in step with the window, so that a window made again starts in the same
  // state.
  Attr.Style = on ? (Attr.Style & ~WS_DISABLED) : (Attr.Style | WS_DISABLED);
  changed();
}

// Reads the window's own style and not what is on screen, so a visible control in a hidden form
// still reports true.
long IWWindow::pdGetVisible() { return (Attr.Style & WS_VISIBLE) ? -1 : 0; }

void IWWindow::pdSetVisible(long on) {
  if (HWindow) ::ShowWindow(HWindow, on ? SW_SHOW : SW_HIDE);
  Attr.Style = on ? (Attr.Style | WS_VISIBLE) : (Attr.Style & ~WS_VISIBLE);
  changed();
}

long IWWindow::pdGetBackColor() { return (long)(int32_t)BkgndColor.GetValue(); }

void IWWindow::pdSetBackColor(long color) {
  SetBkgndColor(TColor((COLORREF)color));  // repaints an existing window
  changed();
}

void IWWindow::pdSetForeColor(long color) {
  // -1 is stored as it is; EvCtlColor chooses the actual colour when a control is painted.
  foreColor_ = color;
  if (HWindow) Invalidate();
  changed();
}

long IWWindow::pdGetMousePointer() {
  if (!cursor_) return kPointerDefault;
  // No number is stored: the cursor is compared with each system cursor. This works because
  // LoadCursor returns the same shared handle for a system cursor each time. Any other cursor
  // reads as Default.
  for (long i = 1; i < kPointerCount; ++i)
    if (::LoadCursorA(nullptr, MAKEINTRESOURCEA(IWScreen::CursorID(i))) == cursor_) return i;
  return kPointerDefault;
}

void IWWindow::pdSetMousePointer(long pointer) {
  unsigned long id = IWScreen::CursorID(pointer);
  // Unlike the Screen's property, this one refuses an unknown number. Default also has the
  // identifier 0 and must be let through.
  if (pointer != kPointerDefault && !id) throw StoreException(kMsgInvalidArgument, "MousePointer");
  SetCursor(nullptr, id ? MAKEINTRESOURCEA(id) : nullptr);
  changed();
}

InterObjRep* IWWindow::pdGetFont() { return font_.get(); }

void IWWindow::pdSetFont(InterObjRep* font) {
  // Null is accepted and removes the window's own font; an object that is not a font is ignored.
  if (font && !IsAFont(font)) return;
  font_ = font;
  // The effective font is sent, not the new one, so a window that has just lost its own takes on
  // that of a parent.
  if (HWindow) SendMessage(WM_SETFONT, (WPARAM)GetEffectiveFont(), TRUE);
  changed();
}

InterObjRep* IWWindow::GetEffectiveFontObject() {
  // Starts with the window itself and goes outwards; the nearest font wins.
  for (TWindow* w = this; w; w = w->Parent)
    if (IWWindow* iw = dynamic_cast<IWWindow*>(w))
      if (iw->font_.is()) return iw->font_.get();
  return nullptr;
}

HFONT IWWindow::GetEffectiveFont() {
  InterObjRep* font = GetEffectiveFontObject();
  // A destroyed font gives a null handle, which WM_SETFONT takes as the system font.
  if (font && font->isDestroyed()) return nullptr;
  IWFontHandle* h = font ? dynamic_cast<IWFontHandle*>(font->ROCDataPtr(0)) : nullptr;
  return h ? h->FontHandle() : nullptr;
}

void IWWindow::pdSetDragMode(long mode) {
  if (!IsDragMode(mode)) throw StoreException(kMsgInvalidArgument, "DragMode");
  SetDragMode((uint8_t)mode);
  changed();
}

// ---- control colours ----

// The decision table. For a published child c (or the published combo box whose edit
// part is asking): the background is this window's for a combo box that is not a
// drop-down list, else c's, where -1 means the system window colour for edit and list
// kinds, the scroll-bar colour for scroll bars, and this window's colour for the other
// kinds; -1 or "none" at the end means the button face. The text is c's foreground,
// where -1 means the window-text colour for edit and list kinds, the scroll-bar colour
// for scroll bars, else this window's foreground; -1 at the end means the button text.
// Anything else asking gets the window and window-text colours.
HBRUSH IWWindow::EvCtlColor(HDC dc, HWND child, uint kind) {
  // The system paints with the returned brush after this method has ended, so it cannot be freed
  // on return. It is kept until the next request, or until the destructor.
  if (ctlBrush_) {
    ::DeleteObject(ctlBrush_);
    ctlBrush_ = nullptr;
  }
  IWWindow* c = dynamic_cast<IWWindow*>(GetWindowPtr(child));
  if (c && IsFlagSet(kCtrl3d)) {
    ensureCtlFunctions();
    // The message numbers follow the kinds in order, so adding the kind to the first one gives the
    // right message. A brush from the library is passed on without being stored, so it is not
    // deleted here.
    if (g_ctlColorEx)
      if (HBRUSH b = g_ctlColorEx(WM_CTLCOLORMSGBOX + kind, (WPARAM)dc, (LPARAM)child)) return b;
  }
  HWND colourOf = child;
  // The edit part of a combo box has no published object of its own, so its parent is tried.
  if (!c) {
    HWND up = ::GetParent(child);
    IWWindow* combo = dynamic_cast<IWWindow*>(GetWindowPtr(up));
    if (combo && IsComboBox(up)) {
      c = combo;
      colourOf = up;
    }
  }
  TColor back, text;
  if (c) {
    long b;
    // The low two bits of the style hold the kind of combo box, and the drop-down list has both
    // set.
    if (IsComboBox(colourOf) && (::GetWindowLongA(colourOf, GWL_STYLE) & 3) != CBS_DROPDOWNLIST) {
      b = pdGetBackColor();
    } else {
      b = c->pdGetBackColor();
      if (b == -1) {
        if (IsEditOrList(kind))
          b = (long)TColor::Sys(COLOR_WINDOW).GetValue();
        else if (kind == CTLCOLOR_SCROLLBAR)
          b = (long)TColor::Sys(COLOR_SCROLLBAR).GetValue();
        else
          b = pdGetBackColor();
      }
    }
    // Reached when the child and this window both leave the colour open.
    if (b == -1 || (uint32_t)b == TColor::kNone) b = (long)TColor::Sys(COLOR_BTNFACE).GetValue();
    long f = c->foreColor_;
    if (f == -1) {
      if (IsEditOrList(kind))
        f = (long)TColor::Sys(COLOR_WINDOWTEXT).GetValue();
      else if (kind == CTLCOLOR_SCROLLBAR)
        f = (long)TColor::Sys(COLOR_SCROLLBAR).GetValue();
      else
        f = foreColor_;
    }
    if (f == -1) f = (long)TColor::Sys(COLOR_BTNTEXT).GetValue();
    back = TColor((COLORREF)b);
    text = TColor((COLORREF)f);
  } else {
    back = TColor::Sys(COLOR_WINDOW);
    text = TColor::Sys(COLOR_WINDOWTEXT);
  }
  ::SetBkColor(dc, back.Resolved());
  ::SetTextColor(dc, text.Resolved());
  // The nearest colour the device shows is used so that the brush is not dithered and matches the
  // background behind the text.
  ctlBrush_ = ::CreateSolidBrush(::GetNearestColor(dc, back.Resolved()));
  return ctlBrush_;
}

// ---- the 3-D look and re-creation ----

void IWWindow::ensureCtlFunctions() {
  TApplication* app = GetApplicationObject();
  // GetModuleHandle finds the library only if it is already loaded and takes no reference to it.
  HMODULE lib = app && app->Ctl3dEnabled() ? ::GetModuleHandleA(kCtl3dLibrary) : nullptr;
  // The functions are looked up again only when the module changes, which includes the application
  // turning the look off: the handle is then null and both pointers are cleared.
  if (lib == g_ctl3dModule) return;
  g_ctl3dModule = lib;
  g_subclassCtl = lib ? reinterpret_cast<SubclassCtlFn>(::GetProcAddress(lib, "Ctl3dSubclassCtl")) : nullptr;
  g_ctlColorEx = lib ? reinterpret_cast<CtlColorExFn>(::GetProcAddress(lib, "Ctl3dCtlColorEx")) : nullptr;
}

bool IWWindow::HasCtl3dFunctions() {
  ensureCtlFunctions();
  return g_subclassCtl && g_ctlColorEx;
}

void IWWindow::makeControl3d() {
  ensureCtlFunctions();
  if (HWindow && g_subclassCtl) g_subclassCtl(HWindow);
}

void IWWindow::unmakeControl3d() {
  if (!HWindow) return;
  // The subclassing is removed by making the window anew. The flag keeps SetupWindow from raising
  // the Setup event a second time for the same object.
  WindowFlagScope setup(*this, kInSetup);
  DoReCreate(DataForReCreate());
}

void IWWindow::pdSetCtrl3d(long on) {
  if ((on != 0) == IsFlagSet(kCtrl3d)) return;
  changed();
  if (on) {
    SetFlag(kCtrl3d);
    if (HWindow) makeControl3d();
  } else {
    // The flag is cleared before the window is made again, because SetupWindow would otherwise
    // apply the 3-D look once more.
    ClearFlag(kCtrl3d);
    if (HWindow) unmakeControl3d();
  }
  if (HWindow) Invalidate();
}

void* IWWindow::DataForReCreate() {
  if (HWindow) {
    // The place must be read while the window still exists. DoReCreate puts it back.
    zOrder_ = (uint16_t)pdGetZOrder();
    Destroy();
  }
  return nullptr;
}

void IWWindow::DoReCreate(void* arg) {
  UTILS_ASSERT(!arg);
  // Copied because creation may renumber the windows and overwrite zOrder_.
  uint16_t z = zOrder_;
  ClearFlag(wfDetached | wfFullyCreated);
  Create();
  if (z && IsChildStyle(this) && Parent) {
    zOrder_ = z;
    // A new window does not come up in its old place among its siblings, so it is moved there
    // explicitly.
    pdSetZOrder((short)z);
  }
}

// ---- creation ----

void IWWindow::CreateAndShow() {
  bool made = false;
  if (!HWindow) {
    Create();
    made = true;
  }
  // A window just made is shown in its normal state; one that existed is shown as it stands, so a
  // maximized window is not restored.
  ShowWindow(made ? SW_SHOWNORMAL : SW_SHOW);
  evalUpdate();
}

void IWWindow::SetupWindow() {
  IWDndWindow::SetupWindow();
  ApplyChildOrder(this);  // the children were just made, in their list's order
  // A font set before there was a window could not be sent then, so it is sent now.
  if (HFONT f = GetEffectiveFont()) SendMessage(WM_SETFONT, (WPARAM)f, TRUE);
  // The flag is set during the event, so a window made again from inside the Setup handler does
  // not raise it once more.
  if (!IsFlagSet(kInSetup)) {
    WindowFlagScope setup(*this, kInSetup);
    try {
      PO_RaiseEventNoThrow(storeObj(), "Setup");
    } catch (const StoreException&) {  // reported or not, the window is made
    }
  }
  if (IsFlagSet(kCtrl3d)) makeControl3d();
}

void IWWindow::CleanupWindow() {
  RememberChildOrder(this);  // the children's windows go next
  IWDndWindow::CleanupWindow();
}

void IWWindow::SetExStyle(unsigned long bits) {
  // Attr serves the next creation and the call below the window that exists now. Bits already set
  // are kept.
  Attr.ExStyle |= bits;
  if (HWindow) ::SetWindowLongA(HWindow, GWL_EXSTYLE, (LONG)(::GetWindowLongA(HWindow, GWL_EXSTYLE) | bits));
}

void IWWindow::ClearExStyle(unsigned long bits) {
  Attr.ExStyle &= ~bits;
  if (HWindow) ::SetWindowLongA(HWindow, GWL_EXSTYLE, (LONG)(::GetWindowLongA(HWindow, GWL_EXSTYLE) & ~bits));
}

void IWWindow::SyncSuperHwnd(int caption, int position) {
  // Only the main window passes its caption and position on to the application's super window.
  if (!IsFlagSet(wfMainWindow)) return;
  HWND super = StoreApplication::SuperHWND();
  if (!super) return;
  if (caption) ::SetWindowTextA(super, Title ? Title : "");
  if (position) ::SetWindowPos(super, nullptr, Attr.X, Attr.Y, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE);
}

bool IWWindow::PreProcessMsg(MSG& msg) {
  // Handles the left button before the message is dispatched, and only for this window itself, not
  // for its children. The message still goes on to the base class.
  if ((msg.message == WM_LBUTTONDOWN || msg.message == WM_LBUTTONUP) && HWindow && msg.hwnd == HWindow) {
    // The halves are read as signed, because a captured mouse can be left of or above the window:
    // 0xFFFB means -5.
    TPoint point((short)LOWORD(msg.lParam), (short)HIWORD(msg.lParam));
    if (msg.message == WM_LBUTTONDOWN)
      LButtonDown((unsigned)msg.wParam, point);
    else
      LButtonUp((unsigned)msg.wParam, point);
    SetFlag(kMoving);
  } else {
    ClearFlag(kMoving);
  }
  return IWDndWindow::PreProcessMsg(msg);
}

void* IWWindow::GetAsInterObjRep(TPoint&) { return storeObj(); }
TWindow* IWWindow::WindowPart() { return this; }

// ---- methods ----

void IWWindow::imSetFocus() {
  // A hidden window is passed over, so the focus stays where it was.
  if (HWindow && ::IsWindowVisible(HWindow)) ::SetFocus(HWindow);
}

void IWWindow::imRefresh() {
  if (!HWindow) return;
  // The font is sent again because it may be inherited, and a change at a parent does not reach
  // this window by itself.
  SendMessage(WM_SETFONT, (WPARAM)GetEffectiveFont(), TRUE);
  ::InvalidateRect(HWindow, nullptr, TRUE);
}

short IWWindow::imTextUnload(const char* indent, ValString* cmds) {
  static const char* const kNames[] = {"DataSource", "DataField",    "Caption", "BackColor",
                                       "ForeColor",  "MousePointer", "Enabled", "Font",
                                       "DragMode",   "ZOrder",       nullptr};
  // The result is -1 in either case, so a caller cannot tell from it whether anything was written.
  if (!cmds) return -1;
  if (!indent) indent = "";
  if (InterObjRep* me = storeObj()) me->textFieldsUnload(kNames, indent, *cmds);
  // The Move line reads back as the same twips: its units are the singles that convert
  // back exactly, in as few digits as read back the same (not "%g", whose six digits
  // let a Custom scale's 240 twips come back as 239 and drift at every save).
  UnitRect u = ScaleRect::ExactUnits(ContainerScale(), LongRect{left_, top_, width_, height_});
  // Appended after the other properties, in the argument order of the Move method: left, top,
  // width, height.
  std::string move = ".Move(" + ScaleRect::SingleText(u.left) + ", " + ScaleRect::SingleText(u.top) + ", " +
                     ScaleRect::SingleText(u.width) + ", " + ScaleRect::SingleText(u.height) + ")\n";
  *cmds = ValString(cmds->str() + indent + move);
  return -1;
}

// ---- walks ----

HWND IWWindow::TopParent(HWND h) {
  while (h && (::GetWindowLongA(h, GWL_STYLE) & WS_CHILD)) {
    HWND up = ::GetParent(h);
    // A child without a parent ends the walk and is itself the result.
    if (!up) break;
    h = up;
  }
  return h;
}

int32_t IWWindow::TwipsAt(int32_t twips, long pixels, double twipsPerPixel) {
  if (twipsPerPixel <= 0) return twips;
  const double at = twips / twipsPerPixel;
  // At 15 twips per pixel 1510 twips are 100.67 pixels, so pixel 100 (cut) and 101 (rounded) both
  // keep 1510. Pixel 120 gives 1800. Without this test, converting there and back would slowly
  // shift the place.
  if ((long)at == pixels || (long)(at + 0.5) == pixels) return twips;  // truncated or rounded
  return (int32_t)(pixels * twipsPerPixel);
}

bool IWWindow::IsAForm(const InterObjRep* obj) {
  if (!obj) return false;
  InterObjRep* form = ObjectStore::find("Form");
  // The object found must be the form class itself; another object that took the name "Form" does
  // not count.
  return form && form->isPrototype() && std::strcmp(form->progId(), "Orvanel.Form") == 0 &&
         obj->canBeTreatedAs(form);
}

IWWindow* IWWindow::TopForm(TWindow* window) {
  IWWindow* top = nullptr;
  for (TWindow* w = window; w; w = w->Parent)
    if (IWWindow* iw = dynamic_cast<IWWindow*>(w))
      if (IsAForm(iw->storeObj())) top = iw;
  return top;
}

InterObjRep* IWWindow::ParentObject(const TWindow* window) {
  // Goes through owners too and does not stop at a top-level window, unlike pdGetParent.
  for (TWindow* w = window ? window->Parent : nullptr; w; w = w->Parent)
    if (IWWindow* iw = dynamic_cast<IWWindow*>(w))
      if (iw->storeObj()) return iw->storeObj();
  return nullptr;
}

IWWindow* IWWindow::ParentForm(const TWindow* window) {
  const IWWindow* self = dynamic_cast<const IWWindow*>(window);
  InterObjRep* me = self ? self->storeObj() : nullptr;
  // The object that holds this one in the store comes before the window's parent. If the holder is
  // not a form the result is null, and forms further out are not searched for.
  InterObjRep* holder = me && me->embeddedIn() ? me->embeddedIn() : ParentObject(window);
  return IsAForm(holder) ? Native(holder) : nullptr;
}
