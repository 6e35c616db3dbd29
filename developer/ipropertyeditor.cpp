// IPropertyEditor: the published "PropertyEditor": its window and frame, members, events,
// stream block and "PropTextStyle"; TMyPropertyEditor, the window that answers its hooks
// through the editor object.
#include "developer/ipropertyeditor.h"

#include <string>

#include "developer/dllinstance.h"
#include "developer/propertyeditor.h"
#include "store/podefine.h"
#include "store/poevent.h"
#include "store/storeapp.h"
#include "store/storeexcept.h"
#include "store/value.h"
#include "store/valstring.h"
#include "tool/toolframe.h"

// Runs a property editor window inside a tool frame and publishes its placement, text attributes
// and current selection. OpenWindow makes window and frame together, and CloseWindow deletes the
// frame, which takes the window with it. Text styles and colours live in this object, so they can
// be set and saved with no window open; they are copied to the window when it opens and at each
// later change. In the other direction, the window's hooks go through TMyPropertyEditor, which
// raises events on the store object and turns the handlers' answers into return values.
Faultp<InterObjRep>* IPropertyEditor::PO_Object = nullptr;
const POClassRow& IPropertyEditor::PO_Row() { return DllInstance::Row(kOvdevPropertyEditor); }

// The window of a "PropertyEditor": its hooks raise the editor's events and tell the
// other editors through the manager.
class TMyPropertyEditor : public TPropertyEditor {
 public:
  TMyPropertyEditor(IPropertyEditor* editor, InterObjRep* obj)
      : TPropertyEditor(nullptr, DllInstance::Module(), obj), editor_(editor) {}
  ~TMyPropertyEditor() override {
    // Keeps the editor from holding a dangling pointer however the window comes to be deleted. The
    // comparison leaves the pointer alone if it already refers to another window.
    if (editor_ && editor_->window_ == this) editor_->window_ = nullptr;
  }

  void NotifyChange(RefreshReason reason) override { Editor().RefreshOtherEditors(reason); }
  void NotifyReset(InterObjRep* obj) override { Editor().ResetOtherEditors(obj); }

  int OnDblClick() override {
    ValuePtr result;
    // The answer is 1 if a handler ran and returned a nonzero value, so a Basic True of -1 also
    // gives 1.
    return Raise("DblClick", nullptr, result) && result && result->asLong() != 0 ? 1 : 0;
  }

  int OnEnumPick(std::string& enumName) override { return AskForText("EnumPick", enumName); }
  int OnArrayConfig(std::string& dimStmt) override { return AskForText("ArrayConfig", dimStmt); }

  int OnObjPick(InterObjRep*& classObject, int& isReference) override {
    short asReference = 0, answered = 0;
    ValuePtr result;
    // The handler must set its second argument to exactly 1 for the pick to count. Otherwise 0 is
    // returned and classObject and isReference keep their values.
    if (!Raise("ObjPick", PO_EventArgs(&asReference, &answered), result) || !result || answered != 1) return 0;
    InterObj picked;
    // If the handler returned something other than an object, picked stays empty and the pick is
    // reported with a null classObject.
    if (result->type() == kTypeObject) result->get(picked);
    classObject = picked.get();
    isReference = asReference;
    return 1;
  }

  void OnHelp() override {
    ValuePtr none;
    // Help has no answer, so whether a handler ran is ignored.
    Raise("Help", nullptr, none);
  }

 private:
  IPropertyEditor& Editor() const {
    if (!editor_) utilsAssert("editor", __FILE__, __LINE__);
    return *editor_;
  }

  // Raises event with args (taken over) on the editor's store object; true when a
  // handler ran. A handler's error is reported here, once, and counts as no answer;
  // pausing and stopping execution go on to the caller.
  bool Raise(const char* event, ValueList* args, ValuePtr& result) {
    InterObj me(Editor().storeObj());
    if (!me.get()) {
      // The event call that would take over args is not reached on this path, so they are freed
      // here.
      delete args;
      return false;
    }
    Value* value = nullptr;
    try {
      int ran = me->evalIEvent_Return(event, args, value);
      // Hands the raw value to the caller's ValuePtr, which then releases it, whether or not a
      // handler ran.
      result.adopt(value);
      return ran != 0;
    } catch (PauseExecution&) {
      // These two clauses stand before the one for StoreException because the first matching
      // clause wins; behind it they could be swallowed if they derive from it.
      throw;
    } catch (TerminateExecution&) {
      throw;
    } catch (StoreException& e) {
      StoreApplication::HandleException(e);
      return false;
    }
  }

  // An event with one text passed by reference and an Integer answer.
  int AskForText(const char* event, std::string& text) {
    ValString inOut(text.c_str());
    ValuePtr result;
    if (!Raise(event, PO_EventArgs(&inOut), result) || !result) return 0;
    // The text is taken over even when the handler answers 0, so the hook's caller has to go by
    // the returned number and not by a changed text. With no handler, or no value, text is
    // untouched.
    text.assign(inOut.c_str(), inOut.length());
    return int(result->asLong());
  }

  // Not owned; the destructor does no more than clear the editor's pointer to this window.
  IPropertyEditor* editor_;
};

namespace {

// Names in pairs, indexed by PropTextAttr: the style at 2 * A and the colour at 2 * A + 1, so
// attribute 1 has entries 2 and 3. The order must follow that enumeration. The closing nullptr
// ends the list for textFieldsUnload, which is given no count.
const char* const kAttributeNames[] = {
    "SimplePropTextStyle",    "SimplePropTextColor",       "EmbedPropTextStyle",
    "EmbedPropTextColor",     "ReferencePropTextStyle",    "ReferencePropTextColor",
    "InheritedPropTextStyle", "InheritedPropTextColor",    "NonInheritedPropTextStyle",
    "NonInheritedPropTextColor", nullptr,
};

// The attribute is a template argument because a property accessor receives no index: each
// attribute needs its own pair of member functions to point to.
template <PropTextAttr A>
void DeclareAttribute(SignatureRep& sig) {
  PO_EnumProperty(sig, kAttributeNames[2 * A], "PropTextStyle", &IPropertyEditor::pdSetTextStyle<A>,
                  &IPropertyEditor::pdGetTextStyle<A>);
  PO_Property(sig, kAttributeNames[2 * A + 1], kTypeLong, &IPropertyEditor::pdSetTextColor<A>,
              &IPropertyEditor::pdGetTextColor<A>);
}

ValStringRep* NewString(const std::string& text) { return new ValStringRep(text); }

}  // namespace

IPropertyEditor::IPropertyEditor(IUnknown* outer) : POClass(outer) {}

TPropertyEditor* IPropertyEditor::Window() const { return window_; }

IPropertyEditor::~IPropertyEditor() { CloseWindow(); }

// Closing here and again in the destructor does no harm, as the second CloseWindow finds no frame.
void IPropertyEditor::destruct() { CloseWindow(); }

void IPropertyEditor::PO_DeclareFields(SignatureRep& sig) {
  // Must come before DeclareAttribute, which declares properties of this type. The values combine
  // as bits: 1 is bold, 2 is italic, and 3 is both.
  PO_EnsureEnum(*this, "PropTextStyle", {{"Normal", 0}, {"Bold", 1}, {"Italic", 2}, {"Bold italic", 3}});
  PO_EnumProperty(sig, "Visible", "Boolean", &IPropertyEditor::pdSetVisible, &IPropertyEditor::pdGetVisible);
  PO_Property(sig, "Left", kTypeShort, &IPropertyEditor::pdSetLeft, &IPropertyEditor::pdGetLeft);
  PO_Property(sig, "Top", kTypeShort, &IPropertyEditor::pdSetTop, &IPropertyEditor::pdGetTop);
  PO_Property(sig, "Width", kTypeShort, &IPropertyEditor::pdSetWidth, &IPropertyEditor::pdGetWidth);
  PO_Property(sig, "Height", kTypeShort, &IPropertyEditor::pdSetHeight, &IPropertyEditor::pdGetHeight);
  DeclareAttribute<kPropTextSimple>(sig);
  DeclareAttribute<kPropTextEmbedded>(sig);
  DeclareAttribute<kPropTextReference>(sig);
  DeclareAttribute<kPropTextInherited>(sig);
  DeclareAttribute<kPropTextNonInherited>(sig);
  PO_Property(sig, "SelPropName", kTypeString, nullptr, &IPropertyEditor::pdGetSelPropName);
  PO_Property(sig, "SelPropObject", kTypeObject, nullptr, &IPropertyEditor::pdGetSelPropObject);
  PO_Property(sig, "SelPropType", kTypeLong, nullptr, &IPropertyEditor::pdGetSelPropType);
  PO_EnumProperty(sig, "SelPropIsEmbed", "Boolean", nullptr, &IPropertyEditor::pdGetSelPropIsEmbed);
  PO_EnumProperty(sig, "SelPropIsArray", "Boolean", nullptr, &IPropertyEditor::pdGetSelPropIsArray);
  PO_Property(sig, "SelPropString", kTypeString, nullptr, &IPropertyEditor::pdGetSelPropString);
  PO_Property(sig, "SelPropORefType", kTypeObject, nullptr, &IPropertyEditor::pdGetSelPropORefType);
  PO_Property(sig, "hWnd", kTypeLong, nullptr, &IPropertyEditor::pdGetHWnd);
  PO_Property(sig, "CurObject", kTypeObject, nullptr, &IPropertyEditor::pdGetCurObject);
  PO_Method(sig, "Sub Edit(obj as Object)", &IPropertyEditor::imEdit);
  PO_Method(sig, "Sub Refresh(ByVal reason As RefreshReason)", &IPropertyEditor::imRefresh);
  PO_Method(sig,
            "Sub Move(ByVal x As integer, ByVal y As integer,         ByVal width As integer, ByVal height As "
            "integer)",
            &IPropertyEditor::imMove);
  PO_Method(sig, "Sub Show()", &IPropertyEditor::imShow);
  PO_Method(sig, "Sub Hide()", &IPropertyEditor::imHide);
  PO_Method(sig, "Sub BringToTop()", &IPropertyEditor::imBringToTop);
  PO_Method(sig, "Function SelPropAssign(ByVal expr as String) As Boolean", &IPropertyEditor::imSelPropAssign);
  PO_Method(sig, "Function TextUnload(ByVal indent As String, cmds As String) As Integer",
            &IPropertyEditor::imTextUnload);
  PO_Event(sig, "Event DblClick() As Integer");
  PO_Event(sig, "Event EnumPick(enumName As String) As Integer");
  PO_Event(sig, "Event ObjPick(asReference As Integer, result As Integer) As Object");
  PO_Event(sig, "Event ArrayConfig(dimStmt As String) As Integer");
  PO_Event(sig, "Event Help()");
}

// ---- stream and copies ----

void IPropertyEditor::PO_Read(OCLStream& s, unsigned revision) {
  if (revision < kRevision) {  // written before the attributes: the defaults, saved again
    changed();
    return;
  }
  // Read into locals first, so that an exception in the middle of the block leaves the present
  // attributes alone.
  uint8_t styles[kPropTextAttrCount];
  long colours[kPropTextAttrCount];
  for (int a = 0; a < kPropTextAttrCount; ++a) {
    UCHAR style = 0;
    ULONG colour = 0;
    s.read(&style);
    s.read(&colour);
    styles[a] = style;
    // Going through int32_t restores the sign whatever the width of long: 0xFFFFFFFF comes back as
    // -1.
    colours[a] = long(int32_t(colour));
  }
  // Only a whole block replaces the attributes.
  for (int a = 0; a < kPropTextAttrCount; ++a) {
    // The setters also cut the style to its two bits, mark the object changed and update an open
    // window.
    SetTextStyle(PropTextAttr(a), styles[a]);
    SetTextColor(PropTextAttr(a), colours[a]);
  }
}

void IPropertyEditor::PO_Write(OCLStream& s) {
  // Style and colour alternate, attribute by attribute, in the order PO_Read expects. Changing the
  // order or the widths calls for a new kRevision.
  for (int a = 0; a < kPropTextAttrCount; ++a) {
    s.write(UCHAR(styles_[a]));
    s.write(ULONG(uint32_t(colours_[a])));
  }
}

void IPropertyEditor::clone(const IInterObj& source) {
  POClass::clone(source);
  const IPropertyEditor* other = dynamic_cast<const IPropertyEditor*>(&source);
  // A source of another class has no attributes to give. Window and frame are not copied, since
  // two editors cannot both own them.
  if (!other || other == this) return;
  for (int a = 0; a < kPropTextAttrCount; ++a) {
    styles_[a] = other->styles_[a];
    colours_[a] = other->colours_[a];
  }
}

// ---- the window and its frame ----

void IPropertyEditor::OpenWindow(InterObjRep* obj) {
  // At most one window at a time: a second call leaves the open one and its object as they are.
  if (window_) return;
  TMyPropertyEditor* window = new TMyPropertyEditor(this, obj);
  // Set before the frame is created, so the editor already knows its window if creating it calls
  // back into the editor.
  window_ = window;
  frame_ = new TToolFrame(nullptr, "", window, true, DllInstance::Module());
  try {
    frame_->Create();
  } catch (const std::exception&) {
    // Deletes the half-made frame and window and resets both pointers, so a later call can try
    // again.
    CloseWindow();
    throw StoreException("The property editor window could not be made.");
  }
  // Styles and colours may have been set while no window was open; this brings the new window up
  // to date.
  for (int a = 0; a < kPropTextAttrCount; ++a) {
    window_->SetTextStyle(PropTextAttr(a), styles_[a]);
    window_->SetTextColor(PropTextAttr(a), colours_[a]);
  }
  frame_->MoveWindow(kFirstX, kFirstY, kFirstW, kFirstH, true);
  frame_->ShowWindow(SW_SHOWNORMAL);
}

void IPropertyEditor::CloseWindow() {
  TToolFrame* frame = frame_;
  // Cleared before Destroy, so that a nested call made while the frame goes down finds nothing to
  // close and does not delete it twice.
  frame_ = nullptr;
  if (frame) {
    frame->Destroy();
    delete frame;  // and the window with it
  }
  window_ = nullptr;
}

// which tells the frame which of the four numbers count; the single setters pass 0 for the rest.
// Without a window the call does nothing, and the value is not kept for later.
void IPropertyEditor::Place(unsigned which, int x, int y, int w, int h) {
  if (window_ && frame_) frame_->Place(which, x, y, w, h);
}

// ---- properties ----

long IPropertyEditor::pdGetVisible() { return frame_ && frame_->IsWindowVisible() ? -1 : 0; }

void IPropertyEditor::pdSetVisible(long on) {
  if (on)
    imShow();
  else
    imHide();
}

// The four placement getters read the frame's stored attributes and answer 0 while no window is
// open.
short IPropertyEditor::pdGetLeft() { return window_ && frame_ ? short(frame_->Attr.X) : 0; }
short IPropertyEditor::pdGetTop() { return window_ && frame_ ? short(frame_->Attr.Y) : 0; }
short IPropertyEditor::pdGetWidth() { return window_ && frame_ ? short(frame_->Attr.W) : 0; }
short IPropertyEditor::pdGetHeight() { return window_ && frame_ ? short(frame_->Attr.H) : 0; }
void IPropertyEditor::pdSetLeft(short v) { Place(TToolFrame::kPlaceX, v, 0, 0, 0); }
void IPropertyEditor::pdSetTop(short v) { Place(TToolFrame::kPlaceY, 0, v, 0, 0); }
void IPropertyEditor::pdSetWidth(short v) { Place(TToolFrame::kPlaceW, 0, 0, v, 0); }
void IPropertyEditor::pdSetHeight(short v) { Place(TToolFrame::kPlaceH, 0, 0, 0, v); }

void IPropertyEditor::SetTextStyle(PropTextAttr a, long style) {
  // Keeps the two style bits, so 6 is stored as 2, and the window is given the reduced value too.
  styles_[a] = uint8_t(style & 3);
  changed();
  if (window_) window_->SetTextStyle(a, styles_[a]);
}

void IPropertyEditor::SetTextColor(PropTextAttr a, long colour) {
  colours_[a] = colour;
  changed();
  if (window_) window_->SetTextColor(a, colour);
}

ValStringRep* IPropertyEditor::pdGetSelPropName() { return NewString(window_ ? window_->SelPropName() : ""); }
ValStringRep* IPropertyEditor::pdGetSelPropString() {
  return NewString(window_ ? window_->SelPropString() : "");
}
InterObjRep* IPropertyEditor::pdGetSelPropObject() { return window_ ? window_->SelPropObject() : nullptr; }
InterObjRep* IPropertyEditor::pdGetSelPropORefType() { return window_ ? window_->SelPropORefType() : nullptr; }
// No window gives -1 here, unlike the 0 used by the other numeric getters.
long IPropertyEditor::pdGetSelPropType() { return window_ ? window_->SelPropType() : -1; }
long IPropertyEditor::pdGetSelPropIsEmbed() { return window_ && window_->SelPropIsEmbed() ? -1 : 0; }
long IPropertyEditor::pdGetSelPropIsArray() { return window_ && window_->SelPropIsArray() ? -1 : 0; }
long IPropertyEditor::pdGetHWnd() {
  // Windows keeps window handles within 32 significant bits, so the cut to long loses nothing.
  return frame_ && frame_->HWindow ? long(reinterpret_cast<LONG_PTR>(frame_->HWindow)) : 0;
}
InterObjRep* IPropertyEditor::pdGetCurObject() { return window_ ? window_->Target() : nullptr; }

// ---- methods ----

void IPropertyEditor::imEdit(InterObj* obj) {
  InterObjRep* target = obj ? obj->get() : nullptr;
  // An open window accepts a null object and is emptied by it, but a null object never opens a
  // window.
  if (window_)
    window_->SetObject(target, false);
  else if (target)
    OpenWindow(target);
}

void IPropertyEditor::imRefresh(long reason) {
  if (window_) window_->Refresh(RefreshReason(reason));
}

void IPropertyEditor::imMove(short x, short y, short width, short height) {
  Place(TToolFrame::kPlaceAll, x, y, width, height);
}

void IPropertyEditor::imShow() {
  if (window_)
    frame_->ShowWindow(SW_SHOWNORMAL);
  else
    OpenWindow(nullptr);
  // The frame exists here even if there was none before, because OpenWindow either makes it or
  // throws. The style bit is kept in step with what is shown, and imHide clears it.
  frame_->Attr.Style |= WS_VISIBLE;
}

void IPropertyEditor::imHide() {
  if (!window_) return;
  frame_->ShowWindow(SW_HIDE);
  frame_->Attr.Style &= ~WS_VISIBLE;
}

void IPropertyEditor::imBringToTop() {
  if (!window_) OpenWindow(nullptr);
  if (frame_->HWindow) ::BringWindowToTop(frame_->HWindow);
}

long IPropertyEditor::imSelPropAssign(const char* expr) {
  // A null expression is applied as an empty text; with no window the answer is False.
  return window_ && window_->ApplyValue(expr ? expr : "") ? -1 : 0;
}

short IPropertyEditor::imTextUnload(const char* indent, ValString* cmds) {
  if (!cmds) return -1;
  // Passes the attribute names to the store object, which writes those fields to cmds. The answer
  // is -1 on each path, so it does not tell whether text was written.
  if (InterObjRep* me = storeObj()) me->textFieldsUnload(kAttributeNames, indent ? indent : "", *cmds);
  return -1;
}
