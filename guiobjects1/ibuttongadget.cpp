// IButtonGadget: the published "ButtonGadget": signature, the face from a Bitmap, the
// hint from "HintText", activation and enabling through the box, the stream block.
#include "guiobjects1/ibuttongadget.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "guiobjects1/dllinstance.h"
#include "guiobjects1/iwbitmap.h"
#include "guiobjects1/iwobjectbox.h"
#include "guiobjects1/nativehold.h"
#include "store/field.h"
#include "store/field_comp.h"
#include "store/podefine.h"
#include "store/poevent.h"
#include "store/storeapp.h"
#include "store/valstring.h"
#include "winlib/dib.h"

namespace {

// The same name is looked up as a field of the gadget's store object, asked of the box as an event
// and reported in the extension event list, so a change here changes what all three answer to.
const char kHintText[] = "HintText";

// Allocated once and not freed, so the list outlives static destruction and a gadget destroyed
// during process exit can still take itself off it.
std::vector<IButtonGadget*>& Live() {
  static std::vector<IButtonGadget*>* list = new std::vector<IButtonGadget*>;
  return *list;
}

// Both bounds belong to the range. The setters call this on the raw long before they cast it to a
// native enumeration.
bool InRange(long v, long low, long high) { return v >= low && v <= high; }

// A property of the "Boolean" enumeration whose numbers pass to the setter as they
// are: the enumeration's own field turns every non-zero number into -1, which would make
// 1 enable. Entry texts ("True", "False") still read as their values.
class NumberKeepingBooleanField : public CompProcEnumField {
 public:
  NumberKeepingBooleanField(const char* name, MemberFn setter, MemberFn getter)
      : CompProcEnumField(name, EnumRep::Boolean(), setter, getter) {}
  // A number skips the enumeration's own override and goes to the plain data field: 1 reaches
  // pdSetEnabled as 1, fails its test against -1 and disables. Text still takes the enumeration's
  // way, so "True" is looked up as an entry.
  void setCell(InterObjRep& self, const ValueCell& c) override {
    if (c.type == kTypeString) {
      CompProcEnumField::setCell(self, c);
      return;
    }
    CompProcDataField::setCell(self, c);
  }
};

}  // namespace

Faultp<InterObjRep>* IButtonGadget::PO_Object = nullptr;
const POClassRow& IButtonGadget::PO_Row() { return DllInstance::Row(kOviui1ButtonGadget); }
// Hands out the list itself, not a copy: a caller that walks it while handlers run sees gadgets
// join and leave, and must check its index again.
const std::vector<IButtonGadget*>& IButtonGadget::LiveGadgets() { return Live(); }

IButtonGadget::IButtonGadget(IUnknown* outer)
    : POClass(outer), THintGadget(0, 0, nullptr, Command, true, Up, false) {
  // The store object owns the gadget: a gadget window only lets go of it.
  SetOwnedElsewhere(true);
  // Runs for every gadget, but a static flag in the routine lets just the first call install the
  // callback.
  RegisterIdleRoutine();
  // From here on the idle routine can reach this gadget. New gadgets join at the end, so a
  // position saved between idle runs still means the same gadget after an addition.
  Live().push_back(this);
}

IButtonGadget::~IButtonGadget() {
  // The repaint is asked for while the gadget still has its window; the next line takes it out.
  Invalidate();
  if (Window) Window->Remove(*this);
  auto& live = Live();
  // Later gadgets move down one place. idleCallbackFunc counts on this: when the gadget at index 3
  // is gone after its handler, its successor now stands at 3.
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

void IButtonGadget::PO_DeclareFields(SignatureRep& sig) {
  // The enumerations come before the properties that refer to them by name. Their numbers reach
  // the gadget by a plain cast in the setters, so they must stay equal to the native TState, TType
  // and TShadowStyle values.
  PO_EnsureEnum(*this, "ButtonGadgetState", {{"Up", 0}, {"Down", 1}, {"Indeterminate", 2}});
  PO_EnsureEnum(*this, "ButtonGadgetType", {{"Command", 0}, {"Exclusive", 1}, {"NonExclusive", 2}});
  PO_EnsureEnum(*this, "ButtonGadgetStyle", {{"SingleShadow", 1}, {"DoubleShadow", 2}});
  IWObjectBox::PO_GetObject();  // Parent's class

  // A Boolean whose numbers reach the gadget unchanged: only -1 enables.
  sig.addField(
      new NumberKeepingBooleanField("Enabled", &IButtonGadget::pdSetEnabled, &IButtonGadget::pdGetEnabled),
      nullptr, 0);
  PO_Property(sig, "Name", kTypeString, &IButtonGadget::pdSetName, &IButtonGadget::pdGetName);
  // A null setter makes the property read-only; Left and Top below are declared the same way.
  PO_Property(sig, "Parent", kTypeObject, nullptr, &IButtonGadget::pdGetParent, "ObjectBox");
  PO_Property(sig, "Left", kTypeLong, nullptr, &IButtonGadget::pdGetLeft);
  PO_Property(sig, "Top", kTypeLong, nullptr, &IButtonGadget::pdGetTop);
  PO_Property(sig, "Separator", kTypeShort, &IButtonGadget::pdSetSeparator, &IButtonGadget::pdGetSeparator);
  PO_Property(sig, "Position", kTypeShort, &IButtonGadget::pdSetPosition, &IButtonGadget::pdGetPosition);
  PO_EnumProperty(sig, "State", "ButtonGadgetState", &IButtonGadget::pdSetState, &IButtonGadget::pdGetState);
  PO_EnumProperty(sig, "ButtonType", "ButtonGadgetType", &IButtonGadget::pdSetButtonType,
                  &IButtonGadget::pdGetButtonType);
  PO_EnumProperty(sig, "ShadowStyle", "ButtonGadgetStyle", &IButtonGadget::pdSetShadowStyle,
                  &IButtonGadget::pdGetShadowStyle);

  PO_Method(sig, "Sub Refresh()", &IButtonGadget::imRefresh);
  // Without ByVal, cmds arrives as a ValString pointer, and the text is handed back through it.
  PO_Method(sig, "Function TextUnload(ByVal indent As String, cmds As String) As Integer",
            &IButtonGadget::imTextUnload);

  // The answer matters here: CommandEnable reads it, and -1 enables the gadget.
  PO_Event(sig, "Event Enable() As Integer");
  PO_Event(sig, "Event Click()");
  PO_Event(sig, "Event DblClick()");
  PO_Event(sig, "Event MouseDown(button As Integer, shift As Integer, x As Single, y As Single)");
  PO_Event(sig, "Event MouseUp(button As Integer, shift As Integer, x As Single, y As Single)");
  PO_Event(sig, "Event MouseMove(button As Integer, shift As Integer, x As Single, y As Single)");
  PO_Event(sig,
           "Event DragAndDrop(source As XferData, x As Single, y As Single, state As OleDropState, effect As "
           "OleDropEffect)");
  PO_Event(sig, "Event DragStart(xfd As XferData, x As Single, y As Single)");
}

// ---- the stream block ----

void IButtonGadget::PO_Write(OCLStream& s) {
  // The block is three single bytes and one 16-bit number, five bytes in all. PO_Read takes them
  // in this order and these widths, so the two must change together.
  s.write((UCHAR)State);
  s.write((UCHAR)Type);
  s.write((UCHAR)ShadowStyle);
  // The sign survives the trip: -1 is written as 65535, and the cast to int16_t in PO_Read makes
  // it -1 again.
  s.write((USHORT)(uint16_t)separator_);
}

void IButtonGadget::PO_Read(OCLStream& s, unsigned) {
  // The values go into locals first, so a block that is refused leaves the gadget as it was.
  UCHAR state = 0, type = 0, style = 0;
  USHORT separator = 0;
  s.read(&state);
  s.read(&type);
  s.read(&style);
  s.read(&separator);
  // State and type are unsigned and start at 0, so an upper bound is enough. Styles start at 1, so
  // a style of 0 is refused as well.
  if (state > Indeterminate || type > NonExclusive || style < SingleShadow || style > DoubleShadow)
    throw ObjectLoadFailed(PO_Row().name);
  // Straight into the gadget: no repaint.
  State = (TState)state;
  Type = (TType)type;
  ShadowStyle = (TShadowStyle)style;
  separator_ = (int16_t)separator;
}

void IButtonGadget::clone(const IInterObj& source) {
  const IButtonGadget* src = dynamic_cast<const IButtonGadget*>(&source);
  // A source of another class leaves this gadget unchanged.
  if (!src) return;
  Type = src->Type;
  State = src->State;
  ShadowStyle = src->ShadowStyle;
}

// ---- the box ----

IWObjectBox* IButtonGadget::Box() const { return dynamic_cast<IWObjectBox*>(Window); }

// Asks the store which object this one is embedded in, where Box() asks the gadget's Window. The
// name properties use it because they depend on the embedding, not on a window.
IWObjectBox* IButtonGadget::HoldingBox() const {
  InterObjRep* me = storeObj();
  InterObjRep* holder = me ? me->embeddedIn() : nullptr;
  return holder ? dynamic_cast<IWObjectBox*>(holder->ROCDataPtr(0)) : nullptr;
}

// The container's native part is asked directly: this also runs while modules unload.
void IButtonGadget::embedded(InterObjRep* container) {
  if (auto* box = container ? dynamic_cast<IWObjectBox*>(container->ROCDataPtr(0)) : nullptr)
    box->GadgetEmbedded(*this);
}

void IButtonGadget::unembedded(InterObjRep* container) {
  if (auto* box = container ? dynamic_cast<IWObjectBox*>(container->ROCDataPtr(0)) : nullptr)
    box->GadgetUnembedded(*this);
}

void IButtonGadget::destruct() {
  // The box is told while Window still leads to it. Window is then read afresh, as it may have
  // been cleared by this call or may be a window that is no object box.
  if (IWObjectBox* box = Box()) box->GadgetUnembedded(*this);
  if (Window) Window->Remove(*this);
}

// ---- extension event ----

int IButtonGadget::extFindEventHandler(const char* event, InterObjRep*& where) {
  where = nullptr;
  IWObjectBox* box = Box();
  if (!box || !event) return 0;
  return box->findExtGadgetEvent(*this, event, where) != nullptr;
}

// Appends one entry closed by a newline, and keeps what the caller has already gathered in the
// string.
void IButtonGadget::getExtEventList(RWCString& out) { out += (std::string(kHintText) + "\n").c_str(); }

// Answers 1 and fills both results for the hint event; for another name, or null, it answers 0 and
// leaves them untouched.
int IButtonGadget::getExtEventProto(const char* event, RWCString& proto, int& resultType) {
  if (!event || std::strcmp(event, kHintText) != 0) return 0;
  proto = "()";
  resultType = kTypeString;
  return 1;
}

// ---- gadget side ----

const char* IButtonGadget::getHintText(int& owned) {
  InterObjRep* me = storeObj();
  if (!me) return nullptr;
  ValuePtr v;
  int found = 0;
  // A "HintText" field on the gadget itself wins: once it exists the form's handler is not asked,
  // even if the field yields no value.
  if (me->findField(kHintText)) {
    v.adopt(me->evalIMember(kHintText, nullptr, &found, InterObjRep::kEvalQuiet));
  } else if (IWObjectBox* box = Box()) {
    // The holding form's handler method for the gadget's hint.
    InterObjRep* form = nullptr;
    if (Field* f = box->findExtGadgetEvent(*this, kHintText, form))
      v.adopt(form->evalIMember(f->name(), nullptr, &found, InterObjRep::kEvalQuiet));
  }
  if (!found || !v) return nullptr;
  std::string text = v->asString().str();
  // The caller receives its own array, and owned set to 1 tells it so. The extra byte carries the
  // terminator: "Save" takes five.
  char* copy = new char[text.size() + 1];
  std::memcpy(copy, text.c_str(), text.size() + 1);
  owned = 1;
  return copy;
}

TDib* IButtonGadget::GetGlyphDib() {
  InterObjRep* me = storeObj();
  // Without a store object or a "bitmap" field there is no face, and the answer is null, as it is
  // for a value that is no object.
  if (!me || !me->findField("bitmap")) return nullptr;
  ValuePtr v;
  int found = 0;
  v.adopt(me->evalIMember("bitmap", nullptr, &found, InterObjRep::kEvalQuiet));
  if (!found || !v || v->type() != kTypeObject) return nullptr;
  InterObj o;
  v->get(o);
  IWBitmap* bitmap = IWBitmap::Native(o.get());
  TDib* image = bitmap ? bitmap->bitmap().getDib() : nullptr;
  // A copy: the Bitmap may change or go while the face is built.
  return image && image->IsOK() ? new TDib(*image) : nullptr;
}

// The counterpart of GetGlyphDib, which hands out a fresh copy for each call; a null glyph is fine
// for delete.
void IButtonGadget::ReleaseGlyphDib(TDib* glyph) { delete glyph; }

void IButtonGadget::Activate(TPoint& point) {
  TButtonGadget::Activate(point);
  // The base call has already settled the state. An exclusive button that is not down after it was
  // not chosen, so no Click is raised.
  if (Type == Exclusive && State != Down) return;
  IWObjectBox* box = Box();
  if (!box) return;
  Value* result = nullptr;
  box->evalGadgetEvent(*this, "Click", nullptr, result, 1);
  // Click has no answer, so a value that comes back is just released.
  if (result) result->unref();
  box->Activate(*this);
}

void IButtonGadget::CommandEnable() {
  IWObjectBox* box = Box();
  // The handler is asked only for a box that has a window, is visible and has AutoEnabler on.
  if (!box || !box->pdGetAutoEnabler() || !box->HWindow || !box->pdGetVisible()) return;
  // The handler may destroy the gadget or its box, yet both are used after it returns or throws,
  // so both are held until this method ends.
  NativeHold holdBox(box), holdMe(this);
  Value* result = nullptr;
  int ran = 0;
  // Whatever the handler throws (a Basic error, a program error, memory running out in
  // a native member) turns the box's enabling off with one box, and goes on up.
  auto turnOff = [&] {
    try {
      // Comes first, so that the enabling stays off even if building the message or showing it
      // fails.
      box->pdSetAutoEnabler(0);
      ValString myName(pdGetName());
      ValString boxName(box->pdGetName());
      std::string text = "An exception occurred during Enable event of Gadget: " + myName.str() +
                         "\n\n'AutoEnabler' is being turned off on ObjectBox: " + boxName.str();
      StoreApplication::MessageBox(nullptr, text.c_str(), "Error during Enable event", MB_OK | MB_TASKMODAL);
    } catch (...) {  // the handler's failure is the one that goes up
    }
  };
  try {
    ran = box->evalGadgetEvent(*this, "Enable", nullptr, result, 1);
  } catch (StoreException& e) {
    turnOff();
    e.userHandled(1);  // the loop that catches it does not report it again
    throw;
  } catch (...) {
    turnOff();
    throw;
  }
  ValuePtr held;
  // Takes over the reference, so the value is released on the early return too, while result stays
  // usable below.
  held.adopt(result);
  if (!ran || !storeObj()) return;  // destroyed by its own handler: nothing to enable
  // A handler that ran without giving a value counts as -1 and enables; an answer of 0 or 1
  // disables.
  short answer = result ? (short)result->asLong() : (short)-1;
  // Goes to the gadget directly, not through pdSetEnabled, so idle enabling does not mark the
  // object as changed.
  SetEnabled(answer == -1);
}

// ---- properties ----

void IButtonGadget::pdSetEnabled(long on) {
  SetEnabled(on == -1);
  changed();
}

ValStringRep* IButtonGadget::pdGetName() {
  InterObjRep* me = storeObj();
  if (!me || !me->isEmbedded() || !HoldingBox()) return new ValStringRep("");
  // The field that holds the gadget in its container gives the name; the object's own name serves
  // when there is no such field.
  const Field* f = me->containingField();
  return new ValStringRep(f ? f->name() : me->name());
}

void IButtonGadget::pdSetName(const char* name) {
  InterObjRep* me = storeObj();
  if (!me || !me->isEmbedded() || !HoldingBox() || !name) return;
  const Field* f = me->containingField();
  // A copy, because the renaming below may replace the text behind the pointer.
  std::string old = f ? f->name() : me->name();
  if (old == name) return;
  // The field is renamed before the object: if the store refuses, the error leaves here with the
  // object's name still unchanged.
  if (f) me->embeddedIn()->renameField(old.c_str(), name);  // a taken name is the store's error
  me->renameObject(name);
}

InterObjRep* IButtonGadget::pdGetParent() {
  IWObjectBox* box = Box();
  return box ? box->storeObj() : nullptr;
}

void IButtonGadget::pdSetSeparator(short value) {
  // An equal value does not mark the object changed, but the layout below still runs.
  if (value != separator_) {
    separator_ = value;
    changed();
  }
  IWObjectBox* box = Box();
  if (box && storeObj() && storeObj()->isEmbedded() && box->HWindow) box->LayoutSession();
}

short IButtonGadget::pdGetPosition() {
  IWObjectBox* box = Box();
  // Outside a box, or when not embedded, there is no position, and the answer is -1.
  if (!box || !storeObj() || !storeObj()->isEmbedded()) return -1;
  return box->positionOf(storeObj());
}

void IButtonGadget::pdSetPosition(short position) {
  IWObjectBox* box = Box();
  if (!box || !storeObj() || !storeObj()->isEmbedded()) return;
  InterObj me(storeObj());
  box->moveGadget(me, position);
}

void IButtonGadget::pdSetState(long state) {
  // Checked as a long, before the cast: 3 is refused, since Indeterminate is 2.
  if (!InRange(state, Up, Indeterminate)) throw StoreException(kMsgInvalidArgument, "State");
  if (state == State) return;
  SetButtonState((TState)state);
  changed();
}

void IButtonGadget::pdSetButtonType(long type) {
  if (!InRange(type, Command, NonExclusive)) throw StoreException(kMsgInvalidArgument, "ButtonType");
  if (type == Type) return;
  SetButtonType((TType)type);
  changed();
}

void IButtonGadget::pdSetShadowStyle(long style) {
  if (!InRange(style, SingleShadow, DoubleShadow)) throw StoreException(kMsgInvalidArgument, "ShadowStyle");
  if (style == ShadowStyle) return;
  SetShadowStyle((TShadowStyle)style);
  changed();
}

// ---- methods ----

void IButtonGadget::imRefresh() {
  // The old face and bounds are dropped first, so the rebuild fetches the image again through
  // GetGlyphDib and the layout does not start from an outdated rectangle.
  ClearCelArray();
  Bounds = TRect();
  BuildCelArray();
  if (IWObjectBox* box = Box())
    if (box->HWindow) box->LayoutSession();
  Invalidate();
}

short IButtonGadget::imTextUnload(const char* indent, ValString* cmds) {
  // The list ends with a null pointer. It holds the properties that have setters, apart from Name.
  static const char* const kNames[] = {"Enabled", "Separator", "Position", "State", "ButtonType", "ShadowStyle",
                                       nullptr};
  // The answer is -1 even when there is nowhere to put the text.
  if (!cmds) return -1;
  if (InterObjRep* me = storeObj()) me->textFieldsUnload(kNames, indent ? indent : "", *cmds);
  return -1;
}
