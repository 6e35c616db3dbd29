// IWObjectBox: the published "ObjectBox": signature, layout properties, gadget
// positions, the events the gadgets raise through the box, the stream block, copying.
// The box's messages are in iwobjectboxmsgs.cpp.
#include "guiobjects1/iwobjectbox.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "guiobjects1/dllinstance.h"
#include "guiobjects1/ibuttongadget.h"
#include "guiobjects1/iwcontrol.h"
#include "guiobjects1/toolframewindow.h"
#include "store/field.h"
#include "store/podefine.h"
#include "store/poevent.h"
#include "store/value.h"
#include "store/valstring.h"

Faultp<InterObjRep>* IWObjectBox::PO_Object = nullptr;
const POClassRow& IWObjectBox::PO_Row() { return DllInstance::Row(kOviui1ObjectBox); }

IWObjectBox::IWObjectBox(IUnknown* outer)
    : POClass(outer), THintToolBox(nullptr, HintBoxGrid, 2, AsManyAsNeeded, Horizontal, nullptr) {
  // The hint tool box's own set-up put the window library's defaults back.
  TWindow::Init(nullptr, nullptr, DllInstance::Module());
  // Direction and the two columns given to the base constructor are set a second time, because
  // Init has just reset them.
  InitGadgetWindow(Horizontal);
  InitToolBox(2, AsManyAsNeeded);
  Attr.X = Attr.Y = Attr.W = Attr.H = 0;
  Attr.Style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
}

IWObjectBox::~IWObjectBox() {
  // The gadgets belong to their store objects: they only leave the window.
  while (TGadget* g = FirstGadget()) Remove(*g);
  // A window that this object merely aliases is left alone. The frame goes last, after the box's
  // own window.
  if (HWindow && !IsFlagSet(wfAlias)) Destroy(0);
  destroyFrame();
}

void IWObjectBox::PO_DeclareFields(SignatureRep& sig) {
  // The enumerations come before the properties that name them. Their numbers are cast straight to
  // TTileDirection and THintBoxType and written to the stream as bytes, so they must stay equal to
  // those types' values.
  PO_EnsureEnum(*this, "TileDirection", {{"Horizontal", 0}, {"Vertical", 1}});
  PO_EnsureEnum(*this, "LayoutStyle", {{"ToolBox", 0}, {"ToolBar", 1}});

  PO_Property(sig, "Caption", kTypeString, &IWWindow::pdSetCaption, &IWWindow::pdGetCaption);
  PO_EnumProperty(sig, "Visible", "Boolean", &IWObjectBox::pdSetVisible, &IWObjectBox::pdGetVisible);
  PO_EnumProperty(sig, "AutoEnabler", "Boolean", &IWObjectBox::pdSetAutoEnabler, &IWObjectBox::pdGetAutoEnabler);
  PO_Property(sig, "NumColumns", kTypeShort, &IWObjectBox::pdSetNumColumns, &IWObjectBox::pdGetNumColumns);
  PO_Property(sig, "NumRows", kTypeShort, &IWObjectBox::pdSetNumRows, &IWObjectBox::pdGetNumRows);
  // The null setter makes NumItems read-only: the count follows from the gadgets in the window.
  PO_Property(sig, "NumItems", kTypeShort, nullptr, &IWObjectBox::pdGetNumItems);
  PO_EnumProperty(sig, "TileDirection", "TileDirection", &IWObjectBox::pdSetTileDirection,
                  &IWObjectBox::pdGetTileDirection);
  PO_EnumProperty(sig, "LayoutStyle", "LayoutStyle", &IWObjectBox::pdSetLayoutStyle,
                  &IWObjectBox::pdGetLayoutStyle);
  PO_Property(sig, "MarginLeft", kTypeShort, &IWObjectBox::pdSetMarginLeft, &IWObjectBox::pdGetMarginLeft);
  PO_Property(sig, "MarginRight", kTypeShort, &IWObjectBox::pdSetMarginRight, &IWObjectBox::pdGetMarginRight);
  PO_Property(sig, "MarginTop", kTypeShort, &IWObjectBox::pdSetMarginTop, &IWObjectBox::pdGetMarginTop);
  PO_Property(sig, "MarginBottom", kTypeShort, &IWObjectBox::pdSetMarginBottom, &IWObjectBox::pdGetMarginBottom);

  PO_Method(sig, "Sub Show()", &IWObjectBox::imShow);
  PO_Method(sig, "Sub Hide()", &IWObjectBox::imHide);
  PO_Method(sig, "Sub BringToTop()", &IWObjectBox::imBringToTop);
  PO_Method(sig, "Sub ForceLayout(refreshBitmaps As Boolean)", &IWObjectBox::imForceLayout);
  PO_Method(sig, "Function Find(obj As ButtonGadget) As Integer", &IWObjectBox::imFind);
  PO_Method(sig, "Function At(ByVal pos As Integer) As ButtonGadget", &IWObjectBox::imAt);
  PO_Method(sig, "Function AtPoint(ByVal x As Single, ByVal y as Single) As ButtonGadget", &IWObjectBox::imAtPoint);
  PO_Method(sig, "Function TextUnload(ByVal indent As String, cmds As String) As Integer",
            &IWObjectBox::imTextUnload);

  PO_Event(sig, "Event Load()");
  PO_Event(sig, "Event Resize()");
  PO_Event(sig, "Event Activate(g As ButtonGadget)");
  PO_DeclareFocusAndKeyEvents(sig);
}

void IWObjectBox::markChanged() {
  // A box without a store object has nothing to mark, so the setters can call this at any time.
  if (storeObj()) changed();
}

// ---- gadgets joining and leaving ----

void IWObjectBox::GadgetEmbedded(IButtonGadget& gadget) {
  if (gadget.GetGadgetWindow() == this) return;
  // The gadget leaves its former window first, so that it is never in the lists of two windows at
  // once.
  if (TGadgetWindow* other = gadget.GetGadgetWindow()) other->Remove(gadget);
  Insert(gadget, After, nullptr);
  // While a stream order is pending, a newcomer appended at the end is moved to the place the
  // stream gave it.
  if (!streamOrder_.empty()) applyStreamOrder();
  if (HWindow) LayoutSession();
}

void IWObjectBox::applyStreamOrder() {
  // The gadgets the stream named, in its order, then any others as they were.
  std::vector<TGadget*> ordered, rest;
  // placed counts the named gadgets found in this window. Suppose the stream named A, B, C and the
  // window holds C, A, X: the result is A, C, X with placed at 2 of 3, so the order stays pending.
  // When B joins, the next call gives A, B, C, X and clears it.
  size_t placed = 0;
  for (const Faultp<InterObjRep>& ref : streamOrder_) {
    InterObjRep* o = ref.get();
    auto* g = o ? dynamic_cast<IButtonGadget*>(o->ROCDataPtr(0)) : nullptr;
    if (g && g->GetGadgetWindow() == this) {
      ordered.push_back(g);
      ++placed;
    }
  }
  // The others are collected before the window is emptied, as they can be found only through its
  // list.
  for (TGadget* g = FirstGadget(); g; g = NextGadget(*g))
    if (std::find(ordered.begin(), ordered.end(), g) == ordered.end()) rest.push_back(g);
  ordered.insert(ordered.end(), rest.begin(), rest.end());
  while (TGadget* g = FirstGadget()) Remove(*g);
  for (TGadget* g : ordered) Insert(*g, After, nullptr);
  if (placed == streamOrder_.size()) streamOrder_.clear();  // all there
}

void IWObjectBox::GadgetUnembedded(IButtonGadget& gadget) {
  // A gadget that has already moved to another window is left there.
  if (gadget.GetGadgetWindow() != this) return;
  Remove(gadget);
  if (HWindow) LayoutSession();
  markChanged();
}

void IWObjectBox::attach(unsigned char module) {
  // A module's objects are all made now: the gadgets the stream named join in its order,
  // then any other gadget embedded in the box.
  for (const Faultp<InterObjRep>& ref : streamOrder_)
    if (auto* g = ref.get() ? dynamic_cast<IButtonGadget*>(ref->ROCDataPtr(0)) : nullptr)
      if (g->GetGadgetWindow() != this) {
        if (TGadgetWindow* other = g->GetGadgetWindow()) other->Remove(*g);
        Insert(*g, After, nullptr);
      }
  if (!streamOrder_.empty()) applyStreamOrder();
  // The order has served its purpose once the module is complete. Entries that found no gadget are
  // dropped here, so they cannot rearrange gadgets that join later.
  streamOrder_.clear();
  // Embedded gadgets that the stream did not name go to the end. One that already sits in some
  // window is left where it is.
  if (InterObjRep* me = storeObj())
    for (int i = 0; i < me->numEmbeds(); ++i)
      if (auto* g = dynamic_cast<IButtonGadget*>(me->embed(i)->ROCDataPtr(0)))
        if (!g->GetGadgetWindow()) Insert(*g, After, nullptr);
  for (TGadget* g = FirstGadget(); g; g = NextGadget(*g))
    if (auto* b = dynamic_cast<IButtonGadget*>(g)) {
      UTILS_ASSERT(b->storeObj() != nullptr);
      if (b->storeObj()) b->attach(module);
    }
  IWWindow::attach(module);
}

// ---- positions ----

THintGadget* IWObjectBox::findGadgetPos(short position) {
  // Positions count from 1 while GadgetAt counts from 0: with three gadgets, 1 to 3 are valid and
  // reach indexes 0 to 2. In an empty box every position throws.
  const int count = NumGadgets();
  if (position < 1 || position > count) throw RangeError(kMsgPositionOutOfRange, 1, count, position);
  auto* g = dynamic_cast<THintGadget*>(GadgetAt(position - 1));
  UTILS_ASSERT(g != nullptr);
  return g;
}

short IWObjectBox::findGadgetObj(THintGadget* gadget) {
  if (!gadget) return 0;
  int at = IndexOf(*gadget);
  // This is the reverse of findGadgetPos: index 0 gives position 1, and 0 stands for a gadget that
  // is not in this box.
  return at < 0 ? 0 : (short)(at + 1);
}

short IWObjectBox::positionOf(InterObjRep* obj) {
  IButtonGadget* g = IButtonGadget::Native(obj);
  return g ? findGadgetObj(g) : 0;
}

short IWObjectBox::imFind(InterObj* obj) { return obj ? positionOf(obj->get()) : 0; }

InterObjRep* IWObjectBox::imAt(short position) {
  // A position out of range throws, whereas imAtPoint answers null where no gadget lies. A gadget
  // that is no button gadget gives null in both.
  auto* g = dynamic_cast<IButtonGadget*>(findGadgetPos(position));
  return g ? g->storeObj() : nullptr;
}

InterObjRep* IWObjectBox::imAtPoint(float x, float y) {
  TPoint p;
  // The caller's units must become pixels before the gadgets can be searched by point.
  Units2Pixels(x, y, p);
  auto* g = dynamic_cast<IButtonGadget*>(GadgetFromPoint(p));
  return g ? g->storeObj() : nullptr;
}

IButtonGadget* IWObjectBox::gadgetFromPoint(const TPoint& point) {
  // A gadget that has the capture is answered wherever the point lies, so a press that began on it
  // stays with it when the mouse moves off.
  TGadget* g = GetCapture() ? GetCapture() : GadgetFromPoint(point);
  return dynamic_cast<IButtonGadget*>(g);
}

short IWObjectBox::moveGadget(InterObj& obj, short position) {
  IButtonGadget* g = IButtonGadget::Native(obj.get());
  if (!g) return 0;
  // Both lookups come before any change: a bad position throws with the box untouched, and target
  // stays right although removing the gadget shifts the positions after it.
  const short current = positionOf(obj.get());
  THintGadget* target = findGadgetPos(position);  // may throw the range error
  if (current == 0) return 0;                     // a gadget of another box
  if (position == current) return position;
  Remove(*g);
  // The side depends on the direction of the move. In A B C D, moving A to 3 puts it after C,
  // giving B C A D; moving D to 2 puts it before B, giving A D B C. Either way the gadget ends at
  // the position asked for.
  Insert(*g, position > current ? After : Before, target);
  if (HWindow) LayoutSession();
  markChanged();
  return position;
}

// ---- events through the box ----

bool IWObjectBox::isEmbeddedBox() const {
  // This holds only when a form is the direct container; a box embedded in another kind of object
  // does not count.
  InterObjRep* me = storeObj();
  return me && me->embeddedIn() && IsAForm(me->embeddedIn());
}

InterObjRep* IWObjectBox::handlerForm() const {
  // Callers take null to mean that there is no separate form step.
  if (!storeObj() || !isEmbeddedBox() || !Parent) return nullptr;
  return storeObj()->embeddedIn();
}

namespace {

// Deletes the argument list on every way out of evalGadgetEvent, exceptions included.
struct ArgsOwner {
  ValueList* list;
  ~ArgsOwner() { delete list; }
};

}  // namespace

// The gadget's own handler is looked for as the store would (its containers'
// "<gadget>_<event>", then its own method), but short of the holding form: the form's
// handler method runs in the second step, and only there, so that it never runs twice.
int IWObjectBox::evalGadgetEvent(IButtonGadget& gadget, const char* name, ValueList* args, Value*& result,
                                 int alsoForm) {
  // The argument list belongs to this method from here on, even if no handler is found, so the
  // caller must not delete it.
  ArgsOwner own{args};
  result = nullptr;
  InterObjRep* g = gadget.storeObj();
  if (!g) utilsAssert("gadObj", __FILE__, __LINE__);
  // A handler may drop the last other reference to its own gadget; this one keeps it alive until
  // the end.
  Faultp<InterObjRep> keep(g);
  InterObjRep* form = alsoForm ? handlerForm() : nullptr;
  Faultp<InterObjRep> keepForm(form);  // the gadget's handler may unload it
  const std::string handler = InterObjRep::constructEventName(g->name(), name);

  InterObjRep* where = nullptr;
  std::string member;
  if (g->hasName())
    for (InterObjRep* c = g->embeddedIn(); c && c != form; c = c->embeddedIn()) {
      Field* f = c->findField(handler.c_str());
      if (f && f->isMethod()) {
        where = c;
        member = handler;
        break;
      }
    }
  if (!where) {
    // With no container handler, the gadget's own method of the plain event name is tried.
    Field* f = g->findField(name);
    if (f && f->isMethod()) {
      where = g;
      member = name;
    }
  }
  int found = 0;
  if (where) {
    Faultp<InterObjRep> hold(where);
    int exists = 0;
    result = where->evalIMember(member.c_str(), args, &exists);
    found = 1;
  }
  // The form is tested again because the handler that has just run may have destroyed it.
  if (form && !form->isDestroyed()) {
    Field* f = form->findField(handler.c_str());
    if (f && f->isMethod()) {
      Faultp<InterObjRep> hold(form);
      int exists = 0;
      Value* v = form->evalIMember(handler.c_str(), args, &exists);
      // When both steps ran, the form's value is the one returned, and the first is released to
      // avoid a leak. For gadget "Cut" and event "Click", the box's "Cut_Click" runs first, then
      // the form's, and the form's answer counts.
      if (result) result->unref();
      result = v;
      found = 1;
    }
  }
  return found;
}

// Finds the form's handler without running it. It looks where the second step of evalGadgetEvent
// does, and container is set only when a method is found.
Field* IWObjectBox::findExtGadgetEvent(IButtonGadget& gadget, const char* name, InterObjRep*& container) {
  container = nullptr;
  InterObjRep* g = gadget.storeObj();
  if (!g) utilsAssert("gadObj", __FILE__, __LINE__);
  InterObjRep* form = handlerForm();
  if (!form || !name) return nullptr;
  Field* f = form->findField(InterObjRep::constructEventName(g->name(), name).c_str());
  if (!f || !f->isMethod()) return nullptr;
  container = form;
  return f;
}

void IWObjectBox::Activate(THintGadget& gadget) {
  auto* b = dynamic_cast<IButtonGadget*>(&gadget);
  if (!b) utilsAssert("gadget", __FILE__, __LINE__);
  if (!b->storeObj()) utilsAssert("gadget->getMe()", __FILE__, __LINE__);
  PO_RaiseEvent(storeObj(), "Activate", InterObj(b->storeObj()));
}

// ---- properties ----

long IWObjectBox::pdGetVisible() {
  // A box outside a form is judged by its parent window, as that is what the user sees shown or
  // hidden. -1 is True in Basic.
  if (isEmbeddedBox()) return IWWindow::pdGetVisible();
  return Parent && Parent->HWindow && ::IsWindowVisible(Parent->HWindow) ? -1 : 0;
}

void IWObjectBox::pdSetVisible(long on) {
  if (on)
    imShow();
  else
    imHide();
}

void IWObjectBox::pdSetAutoEnabler(long on) {
  // Any nonzero value becomes -1 before the comparison, so setting 5 over an existing -1 is no
  // change. PO_Stage brings the stored value to the same two forms.
  long v = on ? -1 : 0;
  if (v == autoEnabler_) return;
  autoEnabler_ = v;
  markChanged();
}

void IWObjectBox::pdSetNumColumns(short n) {
  if (n == NumColumns) return;
  SetNumColumns(n);
  markChanged();
}

void IWObjectBox::pdSetNumRows(short n) {
  if (n == NumRows) return;
  SetNumRows(n);
  markChanged();
}

void IWObjectBox::pdSetTileDirection(long direction) {
  // Direction is written as one byte, and PO_Stage refuses a value beyond Vertical, so a bad value
  // must be stopped here.
  if (direction != Horizontal && direction != Vertical) throw StoreException(kMsgInvalidArgument, "TileDirection");
  if (direction == Direction) return;
  SetDirection((TTileDirection)direction);
  markChanged();
}

void IWObjectBox::pdSetLayoutStyle(long style) {
  if (style != HintBoxGrid && style != HintBoxBar) throw StoreException(kMsgInvalidArgument, "LayoutStyle");
  if (style == HintBoxType) return;
  HintBoxType = (THintBoxType)style;
  markChanged();
  if (HWindow) LayoutSession();
}

void IWObjectBox::setMargin(int8_t TMargins::*side, short value, const char* property) {
  // Kept in 8 bits: a value that does not fit is refused rather than wrapped.
  if (value < -128 || value > 127) throw StoreException(kMsgInvalidArgument, property);
  // side selects the margin, which lets the four setters share this check, the new layout and the
  // change mark. For example, 127 is stored and 128 throws.
  if (Margins.*side == value) return;
  Margins.*side = (int8_t)value;
  if (HWindow) LayoutSession();
  markChanged();
}

void IWObjectBox::pdSetMarginLeft(short v) { setMargin(&TMargins::Left, v, "MarginLeft"); }
void IWObjectBox::pdSetMarginRight(short v) { setMargin(&TMargins::Right, v, "MarginRight"); }
void IWObjectBox::pdSetMarginTop(short v) { setMargin(&TMargins::Top, v, "MarginTop"); }
void IWObjectBox::pdSetMarginBottom(short v) { setMargin(&TMargins::Bottom, v, "MarginBottom"); }

// ---- methods ----

void IWObjectBox::imForceLayout(long refreshBitmaps) {
  // A layout needs both the box's window and its parent's, so before they exist the call does
  // nothing.
  if (!Parent || !Parent->HWindow || !HWindow) return;
  // The gadgets are refreshed before the layout, so that it works with their renewed state.
  if (refreshBitmaps)
    for (TGadget* g = FirstGadget(); g; g = NextGadget(*g))
      if (auto* b = dynamic_cast<IButtonGadget*>(g)) b->imRefresh();
  LayoutSession();
  ::InvalidateRect(HWindow, nullptr, TRUE);
}

short IWObjectBox::imTextUnload(const char* indent, ValString* cmds) {
  static const char* const kNames[] = {"AutoEnabler", "NumColumns", "NumRows",     "TileDirection", "LayoutStyle",
                                       "MarginLeft",  "MarginRight", "MarginTop", "MarginBottom",  nullptr};
  if (!cmds) return -1;
  if (!indent) indent = "";
  IWWindow::imTextUnload(indent, cmds);
  if (InterObjRep* me = storeObj()) {
    me->textFieldsUnload(kNames, indent, *cmds);
    // Visible is written only for a box on a form; for any other box it describes the parent
    // window.
    if (isEmbeddedBox()) {
      static const char* const kVisible[] = {"Visible", nullptr};
      me->textFieldsUnload(kVisible, indent, *cmds);
    }
  }
  return -1;
}

// ---- the stream block ----

void IWObjectBox::PO_Write(OCLStream& s) {
  // PO_Stage reads these values back in the same order and widths, so a change here needs the
  // matching change there.
  s.write((UCHAR)Direction);
  s.write((UCHAR)HintBoxType);
  s.write((ULONG)autoEnabler_);
  s.write((ULONG)(int32_t)NumRows);
  s.write((ULONG)(int32_t)NumColumns);
  s.write((UCHAR)Margins.Left);
  s.write((UCHAR)Margins.Right);
  s.write((UCHAR)Margins.Top);
  s.write((UCHAR)Margins.Bottom);
  for (TGadget* g = FirstGadget(); g; g = NextGadget(*g)) {
    auto* b = dynamic_cast<IButtonGadget*>(g);
    if (!b) utilsAssert("gadget", __FILE__, __LINE__);
    Faultp<InterObjRep>(b->storeObj()).write(s);
  }
  // A null reference ends the list, as no count is stored. A null among the gadgets would cut the
  // list short on reading.
  Faultp<InterObjRep>().write(s);
  s.write(Title);
  // A floating box is where its frame is.
  TToolFrameWindow* frame = Frame();
  // The frame's Attr is brought up to date first, so that its present place is stored and not the
  // one it was created with.
  if (frame) frame->RefreshAttr();
  const TWindowAttr& at = frame ? frame->Attr : Attr;
  s.write((ULONG)at.X);
  s.write((ULONG)at.Y);
  s.write((ULONG)at.W);
  s.write((ULONG)at.H);
}

POApply IWObjectBox::PO_Stage(OCLStream& s, unsigned) {
  const char* const kClass = PO_Row().name;
  InterObjRep* me = storeObj();
  unsigned char module = me ? me->module() : ObjectStore::OpenModule();
  // Everything is read into locals, and the box changes only in the returned function. A load that
  // fails on the way leaves the box as it was.
  UCHAR direction = 0, style = 0, left = 0, right = 0, top = 0, bottom = 0;
  ULONG autoEnabler = 0, rows = 0, columns = 0, x = 0, y = 0, w = 0, h = 0;
  s.read(&direction);
  s.read(&style);
  s.read(&autoEnabler);
  s.read(&rows);
  s.read(&columns);
  s.read(&left);
  s.read(&right);
  s.read(&top);
  s.read(&bottom);
  // Every reference is read and checked before a gadget is appended.
  std::vector<Faultp<InterObjRep>> refs;
  for (;;) {
    Faultp<InterObjRep> ref;
    try {
      ref.read(s, module);
    } catch (const StoreException&) {
      throw ObjectLoadFailed(kClass);
    }
    if (ref.isNull()) break;
    // An object whose native part is not made yet is a gadget still to come in a module
    // being loaded; one with another native part is a damaged module.
    IInterObj* native = ref->ROCDataPtr(0);
    if (native && !dynamic_cast<IButtonGadget*>(native)) throw ObjectLoadFailed(kClass);
    refs.push_back(ref);
  }
  char* title = nullptr;
  s.read(&title);
  // The buffer is freed when this method returns, before the returned function runs, so the text
  // is copied to caption. hasTitle keeps a missing title apart from an empty one.
  std::unique_ptr<char[]> titleHold(title);
  s.read(&x);
  s.read(&y);
  s.read(&w);
  s.read(&h);
  // The bytes are unsigned, so the upper bound is enough. Checking here keeps the casts in the
  // returned function within the two enumerations.
  if (direction > Vertical || style > HintBoxBar) throw ObjectLoadFailed(kClass);
  const std::string caption = title ? title : "";
  const bool hasTitle = title != nullptr;

  return [=]() {
    Direction = (TTileDirection)direction;
    HintBoxType = (THintBoxType)style;
    autoEnabler_ = autoEnabler ? -1 : 0;
    // The casts bring negative values back: -1 was written as 0xFFFFFFFF and becomes -1 again. The
    // margins do the same in 8 bits, where 0xFF is -1.
    NumRows = (int32_t)rows;
    NumColumns = (int32_t)columns;
    Margins.Left = (int8_t)left;
    Margins.Right = (int8_t)right;
    Margins.Top = (int8_t)top;
    Margins.Bottom = (int8_t)bottom;
    // The order is kept as well as applied, because a gadget whose native part is not made yet is
    // skipped below. It takes its place later, through GadgetEmbedded or attach.
    streamOrder_ = refs;
    for (const Faultp<InterObjRep>& ref : refs)
      if (auto* g = dynamic_cast<IButtonGadget*>(ref->ROCDataPtr(0)))
        if (g->GetGadgetWindow() != this) {
          if (TGadgetWindow* other = g->GetGadgetWindow()) other->Remove(*g);
          Insert(*g, After, nullptr);
        }
    applyStreamOrder();
    // The test for a null Title must come before the comparison, since a string cannot be compared
    // with a null pointer. An unchanged caption is not set again.
    if (!hasTitle || !Title || caption != Title) SetCaption(hasTitle ? caption.c_str() : nullptr);
    // Just the stored attributes change here; a window that already exists is not moved.
    Attr.X = (int32_t)x;
    Attr.Y = (int32_t)y;
    Attr.W = (int32_t)w;
    Attr.H = (int32_t)h;
  };
}

void IWObjectBox::PO_Load(IStream* stream) {
  try {
    POClass::PO_Load(stream);
  } catch (const ObjectLoadFailed&) {
    // The error is thrown again under this class's name, so that the report names the object box.
    throw ObjectLoadFailed(PO_Row().name);
  }
}

void IWObjectBox::clone(const IInterObj& source) {
  const IWObjectBox* src = dynamic_cast<const IWObjectBox*>(&source);
  if (!src) return;
  IWWindow::clone(source);
  // Only the layout values are copied. The gadgets are objects of their own, and construct puts
  // the copy's gadgets in order.
  Direction = src->Direction;
  HintBoxType = src->HintBoxType;
  autoEnabler_ = src->autoEnabler_;
  NumRows = src->NumRows;
  NumColumns = src->NumColumns;
  Margins = src->Margins;
}

void IWObjectBox::construct(const IInterObj& source) {
  IWWindow::construct(source);
  const IWObjectBox* src = dynamic_cast<const IWObjectBox*>(&source);
  InterObjRep* me = storeObj();
  if (!src || !me) return;
  // The source's gadgets are matched by name with the copy's own embedded objects, so the copy
  // never takes over a gadget of the source. Unnamed ones and those without a counterpart are
  // passed over.
  for (TGadget* g = src->FirstGadget(); g; g = src->NextGadget(*g)) {
    auto* b = dynamic_cast<IButtonGadget*>(g);
    InterObjRep* from = b ? b->storeObj() : nullptr;
    InterObjRep* mine = from && from->hasName() ? me->findEmbed(from->name()) : nullptr;
    if (mine) streamOrder_.push_back(Faultp<InterObjRep>(mine));
  }
  // The stream order is borrowed to arrange the copy: if the source shows Cut, Copy, Paste, the
  // copy's gadgets of those names follow the same order, with any others behind them. It is
  // cleared afterwards so that entries not placed do not linger as a pending order.
  if (!streamOrder_.empty()) applyStreamOrder();
  streamOrder_.clear();
}
